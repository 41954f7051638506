// Shared pieces of the reliability tests: a look for leaks after one step
// (with AddressSanitizer), the record of the configuration library's
// reports, and a whole command driven through the stand-in platform.
#pragma once

#include "../support/conf_report_recorder.h"
#include "command.h"
#include "command_settings.h"
#include "conf.h"
#include "number_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// True when no memory has leaked since the last look; always true in a
// build without LeakSanitizer. The values that the configuration library
// stores for a caller and the caller cannot reach (see
// reliability_support.cpp) are not counted.
bool no_leaks_so_far();

using conf_report_recorder::describe;
using conf_report_recorder::Report;
using conf_report_recorder::reports;
inline void record_report(ConfError code, const char *file, int line, const char *text) {
    conf_report_recorder::record(code, file, line, text);
}

std::string fixture(const std::string &name); // under tests/data/reliability
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
void make_folders(const std::string &path);
// The entries of a folder, sorted, "." and ".." left out.
std::vector<std::string> folder_entries(const std::string &folder);

// A fresh device folder per test with a location file and the tone files,
// the module's state as at load, a virtual clock and the silent audio
// device; commands run with a script.
class CommandRun : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override;
    void TearDown() override;

    // A device folder with a location file and the tone files.
    void install(const std::string &device_folder, const std::string &locations);
    // The host path of a device path.
    std::string host_path(const std::string &device_path) const;

    static uint32_t add_contact(std::vector<const char *> fields);
    static void set_installdir(const std::wstring &folder);
    // Runs one command with the script (and the hook, called when the
    // dialog is up); the records of boxes, dialogs, object-model calls and
    // sounds are of this command.
    int run(DWORD object_id, const std::string &script = "select 1001 0; press 1",
            const std::function<void(HWND)> &dialog_hook = {});

    // The symbols played, with ',' for the pauses, in order.
    static std::string dialed();
    // "caption: text" of every box since the last reset.
    static std::vector<std::wstring> box_texts();
    // Nothing of the object model or the registry is held any more.
    static void expect_clean_release(const std::string &what);
};

extern const char two_locations[];
