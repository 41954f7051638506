// The files the configuration benchmark reads: each data set in the
// library's own format and, where a peer library's format differs, in the
// peer's form of the same content.
#pragma once

#include <string>
#include <vector>

// The key names of the plain data set, in the order of their types in
// plain_types (see tables.cpp).
extern const char *const plain_keys[16];
// The five keys of every section of the sectioned data sets.
extern const char *const location_keys[5];
// The list parameters of the blocks data set.
extern const char *const block_keys[4];

struct DataSet {
    std::string name;      // e.g. "sections_1000"
    std::string kind;      // "sectioned", "plain", "long_line", "blocks" or "strings"
    int sections = 0;      // sectioned: the number of sections
    std::string conf;      // the file in the library's format
    std::string ini;       // the same content for inih and iniparser ("" when none)
    std::string keyfile;   // for GKeyFile, which needs a group ("" when none)
    std::string libconfig; // for libconfig ("" when none)
};

// Writes every data set into folder and describes them.
std::vector<DataSet> write_data_sets(const std::string &folder);
