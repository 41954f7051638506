// What the configuration library's fuzz targets share: a table with a
// parameter of every type, a handler that records every report, the
// physical lines of an input as the line reader must see them, and the
// checks that every report must pass.
#ifndef TROVANEL_CONF_FUZZ_SUPPORT_H
#define TROVANEL_CONF_FUZZ_SUPPORT_H

#include "../tests/support/conf_report_recorder.h"
#include "conf.h"
#include "fuzz_support.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A value stored over an earlier one, or into a per-section array whose
// length a failed load leaves unknown, is the caller's and out of its
// reach: by design, the library releases no value but a text that one load
// or fetch stored and then stored over itself. The leak checker
// is told to leave the allocations of the value store alone (by the
// functions that store values; the last three are where an optimised
// build leaves them); the library's own temporaries stay checked.
#define CONF_FUZZ_VALUES_ARE_THE_CALLERS                                                           \
    extern "C" const char *__lsan_default_suppressions() {                                         \
        return "leak:store_value\nleak:store_text_over\n"                                          \
               "leak:convert_and_store\nleak:append_to_list\n";                                    \
    }

using ConfReport = conf_report_recorder::Report;
using conf_report_recorder::describe;

// Every report through the installed handler since the last clear.
inline std::vector<ConfReport> &conf_reports() {
    return conf_report_recorder::reports();
}
// Installs the recording handler (once) and clears the record.
void conf_start_recording();

// The lines a file of these bytes holds as the line reader returns them:
// split at each line feed, a last line without one kept, each cut at its
// first NUL byte (where the C text ends).
std::vector<std::string> physical_lines(const std::string &bytes);
// Whether a line is neither blank nor a comment.
bool meaningful(const std::string &line);

// Checks one report against the file it names: the path, a line number
// within the file (0 where no line applies, or the line after the last
// when reading stopped there), and a text that is the end of that line
// (the whole line, or the line from its first non-blank character).
void check_report(const ConfReport &report, const std::string &path,
                  const std::vector<std::string> &lines);
// The reports of a call that failed (-1): the first is a real failure, and
// at most a second, silent one follows it (the loader's report of a
// failure that a braces block reported already).
void check_failure_reports(const std::vector<ConfReport> &reports, const std::string &path,
                           const std::vector<std::string> &lines);

// Case-insensitive equality of names, as the library compares them.
bool same_name(const std::string &a, const std::string &b);

// One parameter of every type (two lists and two integers, and the five
// location keys), each with storage for its plain variable or for its
// per-section array pointer.
struct FuzzTable {
    static constexpr int entries = 16;
    ConfParam table[entries + 1];
    // Plain variables (8 bytes each, enough for every type) or array
    // pointers, by entry.
    std::uint64_t storage[entries];

    explicit FuzzTable(ConfLayout layout);
    ~FuzzTable();
    FuzzTable(const FuzzTable &) = delete;
    FuzzTable &operator=(const FuzzTable &) = delete;

    // Plain layout: sets every variable to its "never stored" mark.
    void mark_plain();
    // Releases what the table's variables hold: plain values, or the
    // per-section arrays with `sections` elements of values each.
    void release(int sections);
    void *array(int entry) const;

    ConfLayout layout;
};

// The "never stored" mark of a plain variable of the type.
void set_unstored(ParamType type, void *variable);
// What a newly opened section's element of the type holds.
void set_fresh_element(ParamType type, void *element);
// Whether two variables (or elements) of the type hold equal values:
// texts and lists by content, numbers by their bits.
bool same_value(ParamType type, const void *a, const void *b);
std::string show_value(ParamType type, const void *value);
// Releases what one variable or element holds (a text or a list).
void release_value(ParamType type, void *value);
std::size_t element_size(ParamType type);

#endif
