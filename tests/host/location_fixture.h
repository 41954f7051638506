// The location commands' tests share this: a device of the test's own with
// a location file in the writer's form, the program run on it, and the
// file as the loader reads it back. Header only.
#ifndef TROVANEL_TESTS_HOST_LOCATION_FIXTURE_H
#define TROVANEL_TESTS_HOST_LOCATION_FIXTURE_H

#include "../support/shell_run.h"
#include "../support/test_device.h"
#include "../support/tmux_pane.h"

#include "conf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace location_fixture {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;

// A location as the writer writes it.
inline std::string written(const std::string &header, const std::string &country,
                           const std::string &area, const std::string &int_code,
                           const std::string &nat_code, const std::string &prefix) {
    return header + "\ncountry_code\t= " + country + "\narea_code\t= " + area +
           "\nint_code\t= " + int_code + "\nnat_code\t= " + nat_code +
           "\ncustom_prefix\t= " + prefix + "\n\n";
}

inline const std::string home = written("[home]", "1", "510", "011", "1", "");
inline const std::string office = written("[office]", "44", "20", "00", "0", "9,");
inline const std::string fixture = home + office;

// Any text as one word of the shell.
inline std::string word(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

using test_device::write_text;

inline std::string read_text(const fs::path &path) {
    return tmux_pane::read_file(path.string());
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The section names and the five codes of a location file as conf_load
// reads them; "-" for a key that is not there.
inline std::vector<std::string> loaded(const fs::path &path) {
    char **arrays[5] = {};
    const char *keys[5] = {"country_code", "area_code", "int_code", "nat_code", "custom_prefix"};
    ConfParam table[6];
    for (int k = 0; k < 5; ++k) {
        table[k] = {keys[k], PARAM_STRING, &arrays[k]};
    }
    table[5] = {nullptr, PARAM_END, nullptr};
    int count = conf_load(path.c_str(), table, CONF_SECTIONED);
    std::vector<std::string> sections;
    for (int s = 0; s < count; ++s) {
        std::string line = conf_section_name(s);
        for (int k = 0; k < 5; ++k) {
            line += std::string("|") + (arrays[k][s] != nullptr ? arrays[k][s] : "-");
            std::free(arrays[k][s]);
        }
        sections.push_back(line);
    }
    for (char **array : arrays) {
        std::free(array);
    }
    return sections;
}

class Locations : public ::testing::Test {
  protected:
    fs::path scratch;
    fs::path device;
    fs::path file;
    fs::path recording;

    void SetUp() override {
        const ::testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        scratch = fs::path(testing::TempDir()) /
                  ("trovanel_" + std::string(test->test_suite_name()) + "_" + test->name());
        fs::remove_all(scratch);
        device = scratch / "device";
        fs::create_directories(device / "Program Files" / "Trovanel");
        fs::copy_file(fs::path(TROVANEL_DEMO_DEVICE) / "contacts.vcf", device / "contacts.vcf");
        file = device / "Program Files" / "Trovanel" / "location.ini";
        recording = scratch / "dial.wav";
        write_text(file, fixture);
    }

    // The program on the device; standard output, then standard error
    // after a line "--".
    Outcome trovanel(const std::string &arguments, const std::string &prefix = "") {
        fs::path errors = scratch / "stderr";
        Outcome outcome =
            shell_run::run("export XDG_CACHE_HOME=" + shell_quoted(scratch / "cache") + "; " +
                           prefix + shell_quoted(TROVANEL_HOST) + " " + arguments + " --device " +
                           shell_quoted(device) + " 2>" + shell_quoted(errors) + " </dev/null");
        outcome.output += "--\n" + read_text(errors);
        return outcome;
    }
};

} // namespace location_fixture

#endif
