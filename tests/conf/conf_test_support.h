// Shared pieces of the configuration library's tests: a handler that
// records every report, fixture paths, and small file helpers.
#pragma once

#include "../support/conf_report_recorder.h"
#include "conf.h"
#include "conf_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace conf_internal;

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// A value stored over an earlier one leaves the earlier copy to the caller,
// who no longer holds it: by design, the library never releases values.
// Tests that overwrite strings on purpose mark that scope.
#define EARLIER_VALUES_ARE_NOT_RELEASED __lsan::ScopedDisabler lsan_disabled_in_this_scope
#else
#define EARLIER_VALUES_ARE_NOT_RELEASED
#endif

using conf_report_recorder::record;
using conf_report_recorder::Report;
using conf_report_recorder::reports;
inline void record_report(ConfError code, const char *file, int line, const char *text) {
    record(code, file, line, text);
}

// Installs the recording handler for the length of each test and clears
// the injected allocation failure.
class ConfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reports().clear();
        conf_set_error_handler(record_report);
        conf_test_fail_allocation(-1);
    }
    void TearDown() override {
        conf_set_error_handler(nullptr);
        conf_test_fail_allocation(-1);
    }
};

inline std::string fixture(const std::string &name) {
    return std::string(TROVANEL_TEST_DATA) + "/conf/" + name;
}

inline void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline std::vector<std::string> list_texts(const StringListNode *node) {
    std::vector<std::string> texts;
    for (; node != nullptr; node = node->next) {
        texts.emplace_back(node->text);
    }
    return texts;
}

inline void free_list(StringListNode *node) {
    while (node != nullptr) {
        StringListNode *next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
}

// Releases `count` strings of a per-section array and the array itself.
inline void free_strings(char **array, int count) {
    if (array == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        free(array[i]);
    }
    free(array);
}

// Calls with a layout value outside the enumeration, made from C.
extern "C" int conf_load_layout(const char *path, const ConfParam *table, int layout);
extern "C" int conf_fetch_layout(const char *path, const char *name, void *target, ParamType type,
                                 int layout);
extern "C" int conf_save_layout(const char *path, const ConfParam *table, int layout);
