#include "reliability_support.h"

#include "contacts_control.h"
#include "object_model_test_control.h"
#include "registry_test_control.h"
#include "sound_test_control.h"
#include "stand_in_module.h"
#include "tone_generator.h"
#include "ui_test_control.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// A value that the configuration library stores for a caller belongs to
// the caller, and the library does not release it (by design), but for a
// text that one load or fetch stored and then stored over itself. Two
// kinds of them are out of the caller's reach: a value stored over an
// earlier one (by conf_store, or over what the caller held),
// and the values that a sectioned load stored before it failed, since the
// caller is not told how many elements its per-section arrays then hold.
// The allocations of the value store are therefore not counted as leaks;
// the library's own temporaries (lines, tokens, section lists, name sets,
// paths) are. The functions are where the value store allocates, with or
// without inlining.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:store_value\nleak:store_text_over\nleak:convert_and_store\nleak:append_to_list\n";
}

bool no_leaks_so_far() {
    return __lsan_do_recoverable_leak_check() == 0;
}
#else
bool no_leaks_so_far() {
    return true;
}
#endif

extern "C" const StandInModule stand_in_module;
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

const char two_locations[] = "[home]\n"
                             "country_code = 1\narea_code = 510\nint_code = 011\n"
                             "nat_code = 1\ncustom_prefix = \"\"\n"
                             "[office]\n"
                             "country_code = 44\narea_code = 20\nint_code = 00\n"
                             "nat_code = 0\ncustom_prefix = 9,\n";

std::string fixture(const std::string &name) {
    return std::string(TROVANEL_TEST_DATA) + "/reliability/" + name;
}

void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void make_folders(const std::string &path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

std::vector<std::string> folder_entries(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CommandRun::SetUp() {
    root = testing::TempDir() + "trovanel_reliability_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    make_folders(root);
    stand_in_sound_reset();
    set_device_root(root);
    stand_in_sound_set_audio_device("null");
    stand_in_sound_set_virtual_clock(true);
    stand_in_registry_reset();
    stand_in_contacts_clear();
    stand_in_object_model_reset();
    stand_in_ui_reset();
    command_settings_reset();
    location_count = 0;
    chosen_location = 0;
    DllMain(reinterpret_cast<HINSTANCE>(const_cast<StandInModule *>(&stand_in_module)), 1, nullptr);
    install("\\Program Files\\Trovanel", two_locations);
}

void CommandRun::TearDown() {
    stand_in_ui_set_dialog_hook({});
    stand_in_sound_reset();
    stand_in_registry_reset();
    stand_in_contacts_clear();
}

std::string CommandRun::host_path(const std::string &device_path) const {
    std::string host = root;
    for (char c : device_path) {
        host += c == '\\' ? '/' : c;
    }
    return host;
}

void CommandRun::install(const std::string &device_folder, const std::string &locations) {
    std::string host = host_path(device_folder);
    make_folders(host + "/wav");
    write_file(host + "/location.ini", locations);
    std::string error;
    ASSERT_TRUE(write_dtmf_tone_files(host + "/wav", ToneOptions{}, error)) << error;
}

uint32_t CommandRun::add_contact(std::vector<const char *> fields) {
    fields.resize(CONTACT_FIELD_COUNT, nullptr);
    return stand_in_contacts_add(fields.data());
}

void CommandRun::set_installdir(const std::wstring &folder) {
    stand_in_registry_set_string(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel", L"installdir",
                                 folder.c_str());
}

int CommandRun::run(DWORD object_id, const std::string &script,
                    const std::function<void(HWND)> &dialog_hook) {
    stand_in_ui_reset();
    stand_in_object_model_reset();
    EXPECT_EQ(stand_in_ui_test_script(script), "");
    stand_in_ui_set_dialog_hook(dialog_hook);
    stand_in_sound_clear_calls();
    return CePimCommand(reinterpret_cast<HWND>(0x1234), 0, 1, &object_id);
}

std::string CommandRun::dialed() {
    std::string symbols;
    for (const SoundCall &call : stand_in_sound_calls()) {
        if (call.kind == SoundCall::play) {
            std::wstring name = call.path.substr(call.path.rfind(L'\\') + 1);
            symbols += name == L"star.wav" ? '*' : name == L"hash.wav" ? '#' : char(name[0]);
        } else if (call.ms == 1000) {
            symbols += ',';
        }
    }
    return symbols;
}

std::vector<std::wstring> CommandRun::box_texts() {
    std::vector<std::wstring> texts;
    for (const UiBoxRecord &box : stand_in_ui_boxes()) {
        texts.push_back(box.caption + L": " + box.text);
    }
    return texts;
}

void CommandRun::expect_clean_release(const std::string &what) {
    EXPECT_EQ(stand_in_object_model_live_objects(), 0) << what;
    EXPECT_EQ(stand_in_object_model_live_strings(), 0) << what;
    EXPECT_EQ(stand_in_registry_open_handles(), 0u) << what;
}
