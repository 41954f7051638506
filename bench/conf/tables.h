// The library's side of the benchmark: the variables and the parameter
// table a caller would hand conf_load for each kind of data set.
#pragma once

#include "conf.h"

#include <cstdint>
#include <string>
#include <vector>

// Variables of every kind of data set, bound to `table`. What the library
// stores into them (per-section arrays, texts, list nodes) is the caller's
// to free, which release() does; it may be called any number of times.
// The table points into the object itself, which therefore stays in place.
struct Tables {
    std::string kind;
    int sections = 0;
    char **codes[5] = {}; // sectioned kinds: the per-section arrays of the five keys
    int32_t integers[17] = {};
    uint32_t unsigned_integers[17] = {};
    double reals[17] = {};
    float singles[17] = {};
    StringListNode *lists[17] = {};
    char *blob = nullptr;
    std::vector<ConfParam> table;

    // as_text: the plain data set's keys are all string lists, so that
    // every value is stored as a heap copy of its text and none converted.
    Tables(const std::string &data_kind, int data_sections, bool as_text = false);
    ~Tables() { release(); }
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;

    void release();
};

// The layout that a data set of this kind is read in.
ConfLayout layout_of(const std::string &kind);
// What conf_load returns for a whole data set of this kind.
int expected_load_result(const std::string &kind, int sections);
