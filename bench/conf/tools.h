// The tools that the benchmark times, as one table: the library's
// operations, its peers, and the floors of reading the same file without a
// parser and of writing the saved bytes without the library. The driver walks the table; a
// measurement process runs one tool's record.
#pragma once

#include "data_sets.h"
#include "tables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The state of one tool's runs on one file: what its set-up prepared and
// what its timed call leaves for its release. Each tool uses the members
// that it needs; the destructor frees whatever is left.
struct Work {
    std::string path;               // the file read
    std::string kind;               // its data set's kind
    int sections = 0;               // sectioned: the number of sections
    std::unique_ptr<Tables> tables; // the library's variables
    std::string content;            // the file in memory, or the bytes that conf_save writes
    std::vector<char *> copies;     // the floors' heap copies
    std::vector<char> block;        // the floor's read buffer
    char *text = nullptr;           // what conf_fetch stored
    uint32_t number = 0;            // what conf_fetch stored
    std::string saved;              // the file that conf_save writes
    std::string temporary;          // the write floor's file renamed over `saved`

    Work(const std::string &file, const std::string &data_kind, int data_sections)
        : path(file), kind(data_kind), sections(data_sections) {}
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
};

// One tool: its names, what it reads, and its steps.
struct Tool {
    const char *name;  // its name on the command line (--tools) and in the rows
    const char *label; // its row's label in the Markdown tables
    // The kinds of data set it reads, comma-separated; "" for every kind.
    const char *kinds;
    // Which of a data set's files it reads.
    const std::string DataSet::*file;
    // Before the runs, not timed: null when the runs can start, otherwise
    // why they cannot.
    const char *(*set_up)(Work &work);
    // The timed call; false when the tool refused the file.
    bool (*call)(Work &work);
    // After each run, not timed: frees what the call built.
    void (*release)(Work &work);
    // Whether the time that the call spends in fsync is taken off.
    bool without_fsync;
};

// Every tool, in the order of the rows.
const std::vector<Tool> &all_tools();
// The tool of that name, or null.
const Tool *find_tool(const std::string &name);
