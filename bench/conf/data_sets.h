// The files the configuration benchmark reads: each data set in the
// library's own format and, where a peer library's format differs, in the
// peer's form of the same content.
#pragma once

#include <string>
#include <vector>

// The key names of the plain data set, in the order of their types in
// plain_types (see tables.cpp).
extern const char *const plain_keys[16];
// The five keys of every section of the location files (kind "sectioned").
extern const char *const location_keys[5];
// The five keys of every section of the files of named texts (kind "names").
extern const char *const name_keys[5];
// The list parameters of the blocks data set.
extern const char *const block_keys[4];

// The five keys of every section of a sectioned kind; null for the kinds
// without sections.
const char *const *section_keys(const std::string &kind);

struct DataSet {
    std::string name; // e.g. "sections_1000"
    // "sectioned" (locations), "names", "plain", "long_line", "blocks" or
    // "strings"
    std::string kind;
    int sections = 0;      // sectioned kinds: the number of sections
    std::string tools;     // the tools that read it, comma-separated; "" for all of its kind
    std::string conf;      // the file in the library's format
    std::string ini;       // the same content for inih and iniparser ("" when none)
    std::string keyfile;   // for GKeyFile, which needs a group ("" when none)
    std::string libconfig; // for libconfig ("" when none)
};

// Whether a comma-separated list names `name`; an empty list names all.
bool listed(const std::string &list, const std::string &name);

// Writes into folder every data set that `chosen` lists (comma-separated
// names, "" for all) and describes them. Ends the process with status 1,
// after a message, when a file cannot be written.
std::vector<DataSet> write_data_sets(const std::string &folder, const std::string &chosen);
