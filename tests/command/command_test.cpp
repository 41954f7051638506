// Whole commands through the stand-in platform: the argument checks, the
// settings, the location file, the contact, the dialog, the dial and every
// message box, each asserted on what the platform recorded.
#include "command.h"
#include "command_settings.h"
#include "contact_reader.h"
#include "number_dialog.h"
#include "stand_in_test_control.h"

#include "conf.h"
#include "contacts_control.h"
#include "object_model_test_control.h"
#include "registry_test_control.h"
#include "sound_test_control.h"
#include "stand_in_module.h"
#include "tone_generator.h"
#include "ui_test_control.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

// Both are declared here by hand because SetUp calls the module's entry point itself, with the
// address of this object as the instance handle.
extern "C" const StandInModule stand_in_module;
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

// Below HKEY_LOCAL_MACHINE. Tests that need the key absent must not write a value here, since the
// setters create the key.
const WCHAR settings_key[] = L"Software\\Apps\\Trovanel";

// The order matters: home is location 0 and office is location 1, and the tests select them by
// that index. The office's prefix ends in a comma, which is dialed as a pause.
const char two_locations[] = "[home]\n"
                             "country_code = 1\narea_code = 510\nint_code = 011\n"
                             "nat_code = 1\ncustom_prefix = \"\"\n"
                             "[office]\n"
                             "country_code = 44\narea_code = 20\nint_code = 00\n"
                             "nat_code = 0\ncustom_prefix = 9,\n";

// Makes each parent in turn, for "/a/b" first "/a" and then "/a/b"; the search starts at 1 to skip
// the leading slash. Results are ignored because a folder may exist already; one that could not be
// made shows up in install, when the tone files are written.
void make_folders(const std::string &path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    mkdir(path.c_str(), 0755);
}

// Each test runs on a fresh device folder, with the module's state as at
// load, a virtual clock and the silent audio device.
class Command : public ::testing::Test {
  protected:
    // Host folder that stands for the root of the device's file system, named after the running
    // test so that tests do not share files.
    std::string root;

    // The order counts: stand_in_reset puts the device root, the audio device and the clock back
    // to their defaults, so the test's own choices must follow it. The settings and the two
    // location variables are globals of the command that outlive a call, so they are put back here
    // too.
    void SetUp() override {
        root = testing::TempDir() + "trovanel_device_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        make_folders(root);
        stand_in_reset();
        set_device_root(root);
        stand_in_sound_set_audio_device("null");
        stand_in_sound_set_virtual_clock(true);
        command_settings_reset();
        location_count = 0;
        chosen_location = 0;
        // Reason 1 is DLL_PROCESS_ATTACH, as when the module is loaded. The const_cast is there
        // because a HINSTANCE is not a pointer to const.
        DllMain(reinterpret_cast<HINSTANCE>(const_cast<StandInModule *>(&stand_in_module)), 1,
                nullptr);
        install("\\Program Files\\Trovanel", two_locations);
    }

    void TearDown() override { stand_in_reset(); }

    // A device folder with a location file and the tone files.
    void install(const std::string &device_folder, const std::string &locations) {
        // Turns the device path into a host path: "\Program Files\Trovanel" becomes root followed
        // by "/Program Files/Trovanel".
        std::string host = root;
        for (char c : device_folder) {
            host += c == '\\' ? '/' : c;
        }
        make_folders(host + "/wav");
        // Replaces an earlier location file in the same folder, which is how tests swap the one
        // SetUp wrote.
        std::ofstream(host + "/location.ini") << locations;
        std::string error;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(write_dtmf_tone_files(host + "/wav", ToneOptions{}, error)) << error;
    }

    // Fields go by position: first name, last name, company, then the numbers, with home at 3,
    // work at 5 and mobile at 7. Those left out at the end become null, because the store reads
    // CONTACT_FIELD_COUNT pointers.
    static uint32_t add_contact(std::vector<const char *> fields) {
        fields.resize(CONTACT_FIELD_COUNT, nullptr);
        return stand_in_contacts_add(fields.data());
    }

    // A null argument leaves that value as it stands in the registry; it does not remove it. With
    // either argument given, the key exists afterwards, which alone changes the default tone
    // delay.
    static void set_settings(const WCHAR *installdir, const DWORD *tone_delay) {
        if (installdir != nullptr) {
            stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, L"installdir",
                                         installdir);
        }
        if (tone_delay != nullptr) {
            stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay",
                                        *tone_delay);
        }
    }

    // Runs the command on one contact and returns its result. The default script picks the first
    // number in list 1001 and presses button 1, which dials. The sound record is cleared first, so
    // dialed() covers this run alone, while message boxes and dialogs pile up until the user
    // interface is reset.
    int run(DWORD object_id, const std::string &script = "select 1001 0; press 1") {
        EXPECT_EQ(stand_in_ui_test_script(script), "");
        stand_in_sound_clear_calls();
        return CePimCommand(reinterpret_cast<HWND>(0x1234), 0, 1, &object_id);
    }

    // The symbols played, with ',' for the pauses, in order.
    static std::string dialed() {
        // Plays count whether or not they succeeded, so a tone that was asked for and failed is
        // still in the result.
        std::string symbols;
        for (const SoundCall &call : stand_in_sound_calls()) {
            if (call.kind == SoundCall::play) {
                std::wstring name = call.path.substr(call.path.rfind(L'\\') + 1);
                // The star and hash files are named by words; for the others the first character
                // of the file name is the symbol, so "5.wav" gives 5.
                symbols += name == L"star.wav" ? '*' : name == L"hash.wav" ? '#' : char(name[0]);
            } else if (call.ms == 1000) {
                // A pause is told from the delay after a tone by its length alone, so a test must
                // not set a tone delay of 1000 ms.
                symbols += ',';
            }
        }
        return symbols;
    }

    // Each box as "caption: text", from all runs since the last reset of the user interface.
    static std::vector<std::wstring> box_texts() {
        std::vector<std::wstring> texts;
        for (const UiBoxRecord &box : stand_in_ui_boxes()) {
            texts.push_back(box.caption + L": " + box.text);
        }
        return texts;
    }
};

struct ArgumentCase {
    int type;
    int count;
    const WCHAR *text;
};

TEST_F(Command, ArgumentChecksShowOnlyTheirBox) {
    // Type 0 with a count of 1 is the one accepted combination. The case of type 3 with two items
    // breaks both rules and shows that the type is checked first.
    const ArgumentCase cases[] = {{1, 1, L"Works only with contacts"},
                                  {3, 2, L"Works only with contacts"},
                                  {0, 0, L"Select just one contact"},
                                  {0, 2, L"Select just one contact"}};
    for (const ArgumentCase &c : cases) {
        // Resetting on each round leaves just this round's box in the record, so index 0 is the
        // right one.
        stand_in_ui_reset();
        // Any answer would do; 7 is unlikely to be returned by accident, so it proves that the
        // box's result is passed on.
        ASSERT_EQ(stand_in_ui_test_script("box 7"), "");
        stand_in_registry_reset();
        stand_in_object_model_reset();
        DWORD ids[2] = {1, 2};
        int result = CePimCommand(reinterpret_cast<HWND>(0x99), c.type, c.count, ids);
        ASSERT_EQ(stand_in_ui_boxes().size(), 1u);
        const UiBoxRecord &box = stand_in_ui_boxes()[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, L"Error");
        EXPECT_EQ(box.flags, static_cast<UINT>(MB_OK));
        EXPECT_EQ(box.owner, reinterpret_cast<HWND>(0x99));
        EXPECT_EQ(result, 7); // the box's result, whatever it is
        // Empty records show that the checks come before the settings are read and before the
        // contact is looked up.
        EXPECT_TRUE(stand_in_registry_calls().empty());
        EXPECT_TRUE(stand_in_object_model_calls().empty());
        EXPECT_TRUE(stand_in_ui_dialogs().empty());
    }
}

TEST_F(Command, DialsTheChosenNumberFromTheChosenLocation) {
    // A stored delay of 0 creates the key without an installdir, so the built-in paths stay in
    // use.
    DWORD delay = 0;
    set_settings(nullptr, &delay);
    uint32_t id = add_contact({"John", "Smith", "Acme", "(510) 555-0107", nullptr,
                               "+44 20 7946 0321", nullptr, "+1 408 555 0199"});
    // Entry 1 of the number list is Work and entry 1 of the location list is the office.
    EXPECT_EQ(run(id, "select 1001 1; select 1002 1; press 1"), 0);
    EXPECT_TRUE(stand_in_ui_boxes().empty()) << testing::PrintToString(box_texts());
    // The Work number from the office in London: custom prefix, own area.
    EXPECT_EQ(dialed(), "9,79460321");
    for (const SoundCall &call : stand_in_sound_calls()) {
        // Only plays carry a result worth checking; a sleep has none.
        EXPECT_TRUE(call.kind == SoundCall::sleep || call.result);
        if (call.kind == SoundCall::play) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(call.path.rfind(L"\\Program Files\\Trovanel\\wav\\", 0), 0u);
            EXPECT_EQ(call.flags, static_cast<uint32_t>(SND_FILENAME | SND_NODEFAULT));
        }
    }

    ASSERT_EQ(stand_in_ui_dialogs().size(), 1u);
    const UiDialogRecord &dialog = stand_in_ui_dialogs()[0];
    EXPECT_EQ(dialog.caption, L"Trovanel");
    EXPECT_EQ(dialog.owner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(stand_in_ui_find_control(dialog, NAME_LINE_ID)->text, L"Smith, John");
    EXPECT_EQ(stand_in_ui_find_control(dialog, COMPANY_LINE_ID)->text, L"Acme");
    const UiControlRecord *numbers = stand_in_ui_find_control(dialog, NUMBER_LIST_ID);
    // Number fields that are null get no line, so a line's position does not tell which number it
    // is; the entry's data does.
    ASSERT_EQ(numbers->entries.size(), 3u);
    EXPECT_EQ(numbers->entries[0].text, L"Home : (510) 555-0107");
    EXPECT_EQ(numbers->entries[0].data, NUMBER_HOME);
    EXPECT_EQ(numbers->entries[1].text, L"Work : +44 20 7946 0321");
    EXPECT_EQ(numbers->entries[1].data, NUMBER_WORK);
    EXPECT_EQ(numbers->entries[2].text, L"Mobile : +1 408 555 0199");
    EXPECT_EQ(numbers->entries[2].data, NUMBER_MOBILE);
    const UiControlRecord *locations = stand_in_ui_find_control(dialog, LOCATION_LIST_ID);
    ASSERT_EQ(locations->entries.size(), 2u);
    EXPECT_EQ(locations->entries[1].text, L"office");
    EXPECT_EQ(locations->entries[1].data, 1);
    EXPECT_EQ(locations->rect.bottom - locations->rect.top, 80);
    // The choice stays in the global after the dialog has closed.
    EXPECT_EQ(chosen_location, 1);

    // Everything of the object model was given back.
    EXPECT_EQ(stand_in_object_model_live_objects(), 0);
    EXPECT_EQ(stand_in_object_model_live_strings(), 0);
}

// Three calls without a reset in between: settings read by one call stay for the next unless the
// registry replaces them.
TEST_F(Command, SettingsFromTheRegistry) {
    uint32_t id = add_contact({"A", "B", nullptr, "5"});
    // No settings key at the first call: the built-in paths and no delay.
    EXPECT_EQ(run(id), 0);
    EXPECT_EQ(dialed(), "5");
    // One entry means a single play and no Sleep call, not even one of 0 ms.
    ASSERT_EQ(stand_in_sound_calls().size(), 1u);
    EXPECT_EQ(stand_in_sound_calls()[0].path, L"\\Program Files\\Trovanel\\wav\\5.wav");

    // A key without tonedelay: 100 ms after each tone.
    set_settings(L"\\Storage Card\\Dialer", nullptr);
    install("\\Storage Card\\Dialer", "[away]\ncountry_code = 1\n");
    EXPECT_EQ(run(id), 0);
    EXPECT_STREQ(command_settings.location_file, "\\Storage Card\\Dialer\\location.ini");
    EXPECT_STREQ(command_settings.sound_folder, "\\Storage Card\\Dialer\\wav\\");
    // The play of the tone, then the delay after it.
    ASSERT_EQ(stand_in_sound_calls().size(), 2u);
    EXPECT_EQ(stand_in_sound_calls()[0].path, L"\\Storage Card\\Dialer\\wav\\5.wav");
    EXPECT_EQ(stand_in_sound_calls()[1].ms, 100u);

    // A later key with tonedelay 250 and no installdir keeps the paths.
    stand_in_registry_remove_value(HKEY_LOCAL_MACHINE, settings_key, L"installdir");
    DWORD delay = 250;
    set_settings(nullptr, &delay);
    EXPECT_EQ(run(id), 0);
    EXPECT_STREQ(command_settings.sound_folder, "\\Storage Card\\Dialer\\wav\\");
    ASSERT_EQ(stand_in_sound_calls().size(), 2u);
    EXPECT_EQ(stand_in_sound_calls()[1].ms, 250u);
    // The box record was not reset, so this covers all three calls.
    EXPECT_TRUE(stand_in_ui_boxes().empty()) << testing::PrintToString(box_texts());
}

TEST_F(Command, InstallFoldersThatDoNotFitKeepTheEarlierPaths) {
    uint32_t id = add_contact({"A", "B", nullptr, "5"});
    // 259 characters: "\location.ini" would not fit in 260 bytes.
    std::wstring long_folder = L"\\" + std::wstring(258, L'x');
    set_settings(long_folder.c_str(), nullptr);
    EXPECT_EQ(run(id), 0);
    EXPECT_STREQ(command_settings.location_file, COMMAND_SETTINGS_LOCATION_FILE);
    EXPECT_STREQ(command_settings.sound_folder, COMMAND_SETTINGS_SOUND_FOLDER);

    // A text that fills the whole buffer without a terminator.
    std::wstring unterminated(260, L'y');
    // Written as raw bytes because the string setter would add the terminator that this case needs
    // to be absent.
    stand_in_registry_set_value(HKEY_LOCAL_MACHINE, settings_key, L"installdir", REG_SZ,
                                unterminated.data(), unterminated.size() * sizeof(WCHAR));
    EXPECT_EQ(run(id), 0);
    EXPECT_STREQ(command_settings.location_file, COMMAND_SETTINGS_LOCATION_FILE);
    // The tones still came from the built-in folder, so a refused install folder does not stop the
    // dial.
    EXPECT_EQ(dialed(), "5");
}

TEST_F(Command, LocationFileThatFailsToLoad) {
    uint32_t id = add_contact({"A", "B", nullptr, "5"});
    // The second line has no equals sign, which makes it a syntax error reported with its line
    // number, 2.
    install("\\Program Files\\Trovanel", "[home]\nno equals sign here\n");
    // The parser's report goes to standard error, not to a message box, so it has to be captured
    // around the run.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(id), 0);
    std::string report = testing::internal::GetCapturedStderr();
    // Searched as a part of the text, so what the report puts before the line number does not
    // matter.
    EXPECT_NE(report.find("(2): no equals sign here\nSyntax error\n"), std::string::npos) << report;
    EXPECT_EQ(box_texts(),
              (std::vector<std::wstring>{L"Trovanel: an error was detected with the ini file\n"}));
    EXPECT_EQ(stand_in_ui_boxes()[0].flags, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONERROR));
    // The command stops before it touches the contact; -1 in location_count marks the failed load,
    // as distinct from 0 for a file without sections.
    EXPECT_TRUE(stand_in_object_model_calls().empty());
    EXPECT_TRUE(stand_in_ui_dialogs().empty());
    EXPECT_EQ(location_count, -1);
}

// Unlike a syntax error, a file without sections is not fatal: a box is shown, the dialog opens
// with an empty location list, and the number is still dialed, here as 1 and its ten digits.
TEST_F(Command, NoSectionsFallsBackToTheBuiltInLocation) {
    install("\\Program Files\\Trovanel", "# no locations yet\n");
    uint32_t id = add_contact({"A", "B", nullptr, nullptr, nullptr, "+1 (408) 555-1234"});
    EXPECT_EQ(run(id), 0);
    EXPECT_EQ(box_texts(),
              (std::vector<std::wstring>{L"Trovanel: Unable to determine location\n"}));
    EXPECT_EQ(dialed(), "14085551234");
    EXPECT_TRUE(
        stand_in_ui_find_control(stand_in_ui_dialogs()[0], LOCATION_LIST_ID)->entries.empty());
    // With nothing in the list there is no selection, and -1 says so.
    EXPECT_EQ(chosen_location, -1);
}

TEST_F(Command, ASectionWithoutAKeyDialsItAsEmpty) {
    install("\\Program Files\\Trovanel", "[bare]\ncustom_prefix = 8\n");
    uint32_t id = add_contact({"A", "B", nullptr, "+44 20 7946 0000"});
    EXPECT_EQ(run(id), 0);
    EXPECT_TRUE(stand_in_ui_boxes().empty());
    // The prefix 8 followed by all the digits of the number: no international or national code is
    // put in front, and nothing is taken off.
    EXPECT_EQ(dialed(), "8442079460000"); // empty country and area codes match
}

// One ending of the command: the contact's fields, the dialog script, and the boxes and tones
// expected.
struct EndCase {
    const char *what;
    std::vector<const char *> contact;
    std::string script;
    std::vector<std::wstring> boxes;
    std::string dialed;
};

TEST_F(Command, EndingsWithoutADial) {
    const EndCase cases[] = {
        {"no numbers", {"Noah", "Nobody", "Acme"}, "", {L"Warning: Contact has no numbers"}, ""},
        {"cancel", {"A", "B", nullptr, "5"}, "press 2", {}, ""},
        {"nothing dialable",
         {"A", "B", nullptr, "n/a"},
         "press 1",
         {L"Trovanel: DTMF play failed!"},
         ""},
        {"stops at a symbol without a tone",
         {"A", "B", nullptr, "1+2"},
         "press 1",
         {L"Trovanel: DTMF play failed!"},
         "1"},
    };
    // Boxes and model calls are cleared on each round because box_texts() would otherwise return
    // those of earlier rounds as well.
    for (const EndCase &c : cases) {
        stand_in_ui_reset();
        stand_in_object_model_reset();
        stand_in_contacts_clear();
        uint32_t id = add_contact(c.contact);
        // A cancelled or failed dial also returns 0; the boxes and the tones tell the endings
        // apart.
        EXPECT_EQ(run(id, c.script), 0) << c.what;
        EXPECT_EQ(box_texts(), c.boxes) << c.what;
        EXPECT_EQ(dialed(), c.dialed) << c.what;
        EXPECT_EQ(stand_in_object_model_live_objects(), 0) << c.what;
        EXPECT_EQ(stand_in_object_model_live_strings(), 0) << c.what;
    }
}

TEST_F(Command, NoNumbersBoxIsAWarning) {
    uint32_t id = add_contact({"Noah", "Nobody"});
    EXPECT_EQ(run(id, ""), 0);
    ASSERT_EQ(stand_in_ui_boxes().size(), 1u);
    EXPECT_EQ(stand_in_ui_boxes()[0].flags, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONWARNING));
    ASSERT_EQ(stand_in_ui_dialogs().size(), 1u);
    // The dialog was created but ended in WM_INITDIALOG, before anyone could see it; its end code
    // is what leads to the warning.
    EXPECT_FALSE(stand_in_ui_dialogs()[0].shown);
    EXPECT_EQ(stand_in_ui_dialogs()[0].end_code, NUMBER_DIALOG_NO_NUMBERS);
}

TEST_F(Command, ContactFailuresShowTheirMessage) {
    uint32_t id = add_contact({"A", "B", nullptr, "5"});
    // A good run first, so that the failures below are known to come from the faults set and not
    // from the contact.
    EXPECT_EQ(run(id), 0);
    ObjectModelFailures failures;
    failures.create = E_FAIL;
    stand_in_object_model_set_failures(failures);
    EXPECT_EQ(run(id), 0); // no application object: nothing to release
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: CoCreateInstance FAILED"}));
    // Clears the creation failure, or the next run would stop at the same place and not reach the
    // lookup.
    stand_in_object_model_reset();
    stand_in_ui_reset();
    // No contact with id 77 was added, so the application object is created and only the lookup
    // fails.
    EXPECT_EQ(run(77), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: Unable to lookup contact"}));
    // The application object must be released on the failing path too, and as the last step.
    EXPECT_EQ(stand_in_object_model_calls().back(), "Application.Release");
    EXPECT_EQ(stand_in_object_model_live_objects(), 0);
}

TEST_F(Command, NoMemoryForTheLocationRecord) {
    uint32_t id = add_contact({"A", "B", nullptr, "5"});
    // command_alloc is a global pointer to the allocator; a lambda without captures converts to
    // it.
    command_alloc = [](size_t) -> void * { return nullptr; };
    int result = run(id);
    // Restored before the checks, because SetUp does not do it and later tests need a working
    // allocator.
    command_alloc = malloc;
    EXPECT_EQ(result, 0); // no application object was created
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: Halvek memory init error"}));
    // The record is allocated before the object model is used, so there is nothing to release
    // here.
    EXPECT_TRUE(stand_in_object_model_calls().empty());
    EXPECT_TRUE(stand_in_ui_dialogs().empty());
    EXPECT_EQ(dialed(), "");
}

TEST_F(Command, NumbersAtTheBufferLimit) {
    // 1023 digits fit the number buffer with its terminator; one more is
    // refused whole rather than cut into somebody else's number.
    std::string fits(1023, '1');
    std::string too_long(1024, '1');
    uint32_t a = add_contact({"A", "B", nullptr, fits.c_str()});
    uint32_t b = add_contact({"C", "D", nullptr, too_long.c_str()});
    EXPECT_EQ(run(a), 0);
    // Checked before the second run, whose box goes into the same record.
    EXPECT_TRUE(stand_in_ui_boxes().empty());
    EXPECT_EQ(dialed(), fits);
    EXPECT_EQ(run(b), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}));
    // No digit at all is played, not the first 1023.
    EXPECT_EQ(dialed(), "");
}

TEST_F(Command, LongNamesAreCutInTheDialog) {
    std::string name(5000, 'n');
    // Last name, separator and first name together far exceed the name line, which keeps 259
    // characters, one short of 260 to leave room for the terminator. The company is not cut.
    uint32_t id = add_contact({name.c_str(), name.c_str(), name.c_str(), "5"});
    install("\\Program Files\\Trovanel", "[" + std::string(400, 'L') + "]\ncountry_code = 1\n");
    EXPECT_EQ(run(id), 0);
    const UiDialogRecord &dialog = stand_in_ui_dialogs()[0];
    EXPECT_EQ(stand_in_ui_find_control(dialog, NAME_LINE_ID)->text.size(), 259u);
    EXPECT_EQ(stand_in_ui_find_control(dialog, COMPANY_LINE_ID)->text.size(),
              5000u); // as it stands
    EXPECT_EQ(stand_in_ui_find_control(dialog, LOCATION_LIST_ID)->entries[0].text.size(), 259u);
    // Cutting what is displayed leaves the number untouched.
    EXPECT_EQ(dialed(), "5");
}

TEST_F(Command, MissingToneFileFailsTheDial) {
    uint32_t id = add_contact({"A", "B", nullptr, "57"});
    // Must come after SetUp, which wrote the whole set of tone files.
    remove((root + "/Program Files/Trovanel/wav/7.wav").c_str());
    EXPECT_EQ(run(id), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}));
    EXPECT_EQ(dialed(), "57"); // 7 was asked for and failed
    // The record ends with the failed play: nothing is played or waited for after it.
    EXPECT_FALSE(stand_in_sound_calls().back().result);
}

} // namespace

namespace {

// The module's dial string player: the dial string as it stands, with the
// registry's tone delay; what it cannot play shows the dial's failure box,
// and a string longer than the command's number buffer plays nothing.
TEST_F(Command, TheDialStringPlayerPlaysWithTheCommandsSettings) {
    // 40 ms differs from the 1000 ms of a comma's pause, so the two kinds of sleep can be told
    // apart below.
    DWORD delay = 40;
    set_settings(nullptr, &delay);
    // The same limit as for a contact's number: 1023 characters play and 1024 are refused.
    const std::string longest(1023, '5');
    const std::string too_long(1024, '5');
    struct Case {
        const char *dial_string;
        int result;
        std::string played;
        bool box;
    };
    const Case cases[] = {
        {"9,0114420#*", 0, "9,0114420#*", false},
        {longest.c_str(), 0, longest, false},
        {too_long.c_str(), -10, "", true},
        {"", -10, "", true},
        {nullptr, -10, "", true},
        {"12+3", -1, "12", true},
    };
    for (const Case &c : cases) {
        // A std::string must not be built from a null pointer, so the null case gets a name of its
        // own.
        const std::string what = c.dial_string == nullptr ? "null" : c.dial_string;
        EXPECT_EQ(stand_in_ui_test_script(""), "");
        stand_in_sound_clear_calls();
        // The user interface is not reset between cases, so the number of boxes so far is kept and
        // those are taken off the front of the list afterwards.
        const size_t boxes_before = box_texts().size();
        EXPECT_EQ(TrovanelPlayDialString(reinterpret_cast<HWND>(0x1234), c.dial_string), c.result)
            << what.substr(0, 20);
        EXPECT_EQ(dialed(), c.played) << what.substr(0, 20);
        std::vector<std::wstring> boxes = box_texts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxes_before));
        EXPECT_EQ(boxes, c.box ? std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}
                               : std::vector<std::wstring>{})
            << what.substr(0, 20);
        for (const SoundCall &call : stand_in_sound_calls()) {
            // A sleep is either the delay from the registry or a comma's pause.
            EXPECT_TRUE(call.kind != SoundCall::sleep || call.ms == 40 || call.ms == 1000);
        }
    }
    // The player goes straight to the tones and does not open the number dialog.
    EXPECT_TRUE(stand_in_ui_dialogs().empty());
}

} // namespace
