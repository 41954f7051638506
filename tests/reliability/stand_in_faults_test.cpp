// The stand-in's files and devices failing between and during commands: a
// tone file that is truncated, not a WAV file or a folder; an audio device
// that cannot be opened; a contacts file or a registry file that vanishes
// or is damaged between two commands; a location file replaced while a
// command runs. Each gives the box the command shows for it (or, read by
// the host, a clear error), nothing of the command is left held, and the
// next command works.
#include "reliability_support.h"

#include "contact_store.h"
#include "contacts_control.h"
#include "object_model_test_control.h"
#include "registry_test_control.h"
#include "sound_test_control.h"
#include "tone_generator.h"
#include "ui_test_control.h"

#include "../support/shell_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

const std::vector<std::wstring> play_failed = {L"Trovanel: DTMF play failed!"};

class StandInFaults : public CommandRun {
  protected:
    std::string wav_folder() const { return host_path("\\Program Files\\Trovanel\\wav"); }
    void restore_tones() {
        std::string error;
        ASSERT_TRUE(write_dtmf_tone_files(wav_folder(), ToneOptions{}, error)) << error;
    }
};

struct ToneCase {
    const char *what;
    std::function<void(const std::string &path)> damage;
};

TEST_F(StandInFaults, ToneFilesThatCannotPlay) {
    const uint32_t id = add_contact({"A", "B", nullptr, "4 5 6"});
    const ToneCase cases[] = {
        {"truncated in its header", [](const std::string &path) { fs::resize_file(path, 30); }},
        {"truncated to its header, without samples",
         [](const std::string &path) { fs::resize_file(path, 44); }},
        {"truncated in its samples", [](const std::string &path) { fs::resize_file(path, 144); }},
        {"not a WAV file", [](const std::string &path) { write_file(path, "RIFF? no.\n"); }},
        {"a folder",
         [](const std::string &path) {
             fs::remove(path);
             fs::create_directory(path);
         }},
        {"missing", [](const std::string &path) { fs::remove(path); }},
    };
    for (const ToneCase &c : cases) {
        const std::string five = wav_folder() + "/5.wav";
        c.damage(five);
        EXPECT_EQ(run(id), 0) << c.what;
        EXPECT_EQ(box_texts(), play_failed) << c.what;
        EXPECT_EQ(dialed(), "45") << c.what; // 5 was asked for and failed; 6 never
        ASSERT_FALSE(stand_in_sound_calls().empty());
        EXPECT_FALSE(stand_in_sound_calls().back().result) << c.what;
        EXPECT_FALSE(stand_in_sound_calls().back().failure.empty()) << c.what;
        expect_clean_release(c.what);

        fs::remove_all(five);
        restore_tones();
        EXPECT_EQ(run(id), 0) << c.what;
        EXPECT_TRUE(stand_in_ui_boxes().empty()) << c.what;
        EXPECT_EQ(dialed(), "456") << c.what;
    }
}

TEST_F(StandInFaults, AnAudioDeviceThatCannotBeOpened) {
    const uint32_t id = add_contact({"A", "B", nullptr, "5"});
    stand_in_sound_set_audio_device("trovanel_no_such_device");
    std::string reason;
    EXPECT_FALSE(stand_in_sound_audio_device_opens(reason));
    EXPECT_NE(reason, "");
    EXPECT_EQ(run(id), 0);
    EXPECT_EQ(box_texts(), play_failed);
    ASSERT_EQ(stand_in_sound_calls().size(), 1u);
    EXPECT_FALSE(stand_in_sound_calls()[0].result);
    expect_clean_release("audio device");

    stand_in_sound_set_audio_device("null");
    EXPECT_EQ(run(id), 0);
    EXPECT_TRUE(stand_in_ui_boxes().empty());
    EXPECT_EQ(dialed(), "5");
}

const char two_cards[] = "BEGIN:VCARD\nVERSION:3.0\nN:One;Ann\nTEL;TYPE=HOME:111\nEND:VCARD\n"
                         "BEGIN:VCARD\nVERSION:3.0\nN:Two;Bob\nTEL;TYPE=HOME:222\nEND:VCARD\n";

TEST_F(StandInFaults, AContactsFileThatVanishesOrIsDamagedBetweenCommands) {
    const std::string path = root + "/contacts.vcf";
    write_file(path, two_cards);
    char error[256];
    ASSERT_EQ(stand_in_contacts_load_file(path.c_str(), error, sizeof error), 0) << error;
    EXPECT_EQ(run(2), 0);
    EXPECT_EQ(dialed(), "222");

    // A file that is gone, or that holds no card at all, is refused with a
    // message naming it; the contacts read before stay.
    for (const char *content : {static_cast<const char *>(nullptr), "name;phone\nBob;222\n"}) {
        if (content == nullptr) {
            fs::remove(path);
        } else {
            write_file(path, content);
        }
        EXPECT_EQ(stand_in_contacts_load_file(path.c_str(), error, sizeof error), -1);
        EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
        EXPECT_EQ(run(2), 0);
        EXPECT_TRUE(stand_in_ui_boxes().empty());
        EXPECT_EQ(dialed(), "222");
    }

    // A damaged card is skipped with a warning: its identifier names no
    // contact any more, and the cards after it keep theirs.
    write_file(path, std::string("BEGIN:VCARD\nVERSION:3.0\nN:One;Ann\nTEL;TYPE=HOME:111\n") +
                         "BEGIN:VCARD\nVERSION:3.0\nN:Two;Bob\nTEL;TYPE=HOME:222\nEND:VCARD\n");
    ASSERT_EQ(stand_in_contacts_load_file(path.c_str(), error, sizeof error), 0) << error;
    ASSERT_EQ(stand_in_contacts_warning_count(), 1u);
    EXPECT_NE(std::string(stand_in_contacts_warning(0)).find(path + ":"), std::string::npos);
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: Unable to lookup contact"}));
    expect_clean_release("a skipped card");
    EXPECT_EQ(run(2), 0);
    EXPECT_TRUE(stand_in_ui_boxes().empty());
    EXPECT_EQ(dialed(), "222");
}

TEST_F(StandInFaults, ARegistryFileThatVanishesOrIsDamagedBetweenCommands) {
    const std::string path = root + "/trovanel.reg";
    const std::string good = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
                             "\"installdir\"=\"\\\\Storage Card\\\\Dialer\"\n"
                             "\"tonedelay\"=dword:000000fa\n";
    install("\\Storage Card\\Dialer", "[card]\ncountry_code = 1\n");
    write_file(path, good);
    char error[256];
    ASSERT_EQ(stand_in_registry_load_file(path.c_str(), error, sizeof error), 0) << error;
    const uint32_t id = add_contact({"A", "B", nullptr, "5"});
    EXPECT_EQ(run(id), 0);
    EXPECT_EQ(stand_in_sound_calls().at(0).path, L"\\Storage Card\\Dialer\\wav\\5.wav");

    const char *const damaged[] = {
        nullptr, // the file is gone
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
        "\"installdir\"=\"\\\\Elsewhere\n",                           // a text that is not closed
        "REGEDIT9\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n", // not a registry file
    };
    for (const char *content : damaged) {
        if (content == nullptr) {
            fs::remove(path);
        } else {
            write_file(path, content);
        }
        EXPECT_EQ(stand_in_registry_load_file(path.c_str(), error, sizeof error), -1);
        EXPECT_EQ(std::string(error).rfind(path, 0), 0u) << error;
        // The settings read before stay, and the next command uses them.
        EXPECT_EQ(run(id), 0);
        EXPECT_TRUE(stand_in_ui_boxes().empty()) << error;
        EXPECT_EQ(stand_in_sound_calls().at(0).path, L"\\Storage Card\\Dialer\\wav\\5.wav")
            << error;
        EXPECT_EQ(stand_in_sound_calls().at(1).ms, 250u);
        expect_clean_release(error);
    }
}

TEST_F(StandInFaults, ALocationFileReplacedWhileACommandRuns) {
    const std::string path = host_path("\\Program Files\\Trovanel\\location.ini");
    const uint32_t id = add_contact({"A", "B", nullptr, "+44 20 7946 0321"});
    struct Replacement {
        const char *what;
        std::function<void()> replace;
        std::vector<std::wstring> next_boxes; // of the command after it
        std::string next_dialed;
    };
    const Replacement replacements[] = {
        {"with other locations",
         [&] {
             write_file(path, "[moved]\ncountry_code = 44\narea_code = 20\ncustom_prefix = 8\n");
         },
         {},
         "879460321"},
        {"with a damaged file",
         [&] { write_file(path, "[home]\ncountry_code = 1\nno equals sign\n"); },
         {L"Trovanel: an error was detected with the ini file\n"},
         ""},
        {"by nothing",
         [&] { fs::remove(path); },
         {L"Trovanel: an error was detected with the ini file\n"},
         ""},
    };
    for (const Replacement &r : replacements) {
        write_file(path, two_locations);
        // While the dialog is up, after the file was loaded.
        EXPECT_EQ(run(id, "select 1001 0; select 1002 1; press 1", [&](HWND) { r.replace(); }), 0)
            << r.what;
        // The running command dials from the office it loaded.
        EXPECT_TRUE(stand_in_ui_boxes().empty()) << r.what;
        EXPECT_EQ(dialed(), "9,79460321") << r.what;
        expect_clean_release(r.what);

        testing::internal::CaptureStderr();
        EXPECT_EQ(run(id, "select 1001 0; select 1002 0; press 1"), 0) << r.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(box_texts(), r.next_boxes) << r.what;
        EXPECT_EQ(dialed(), r.next_dialed) << r.what;
        expect_clean_release(r.what);
    }
    write_file(path, two_locations);
    EXPECT_EQ(run(id, "select 1001 0; select 1002 1; press 1"), 0);
    EXPECT_EQ(dialed(), "9,79460321");
}

// The same faults met by the host program: a clear error and an exit code
// that says what failed, and then a dial that works.
using shell_run::Outcome;

// The program with a cache folder of the test's own.
Outcome run_host(const std::string &arguments) {
    return shell_run::run(
        "XDG_CACHE_HOME=" + shell_run::shell_quoted(testing::TempDir() + "trovanel_cache") + " " +
        shell_run::shell_quoted(TROVANEL_HOST) + " " + arguments + " 2>&1 </dev/null");
}

struct HostCase {
    const char *what;
    std::function<void(const fs::path &device)> damage;
    const char *audio_device;
    int status;
    const char *says;
    const char *script = "select 1001 1; press 1"; // the user's answers to what shows
};

TEST(HostFaults, ClearErrorsAndThenADial) {
    const fs::path scratch = fs::path(testing::TempDir()) / "trovanel_reliability_host";
    const fs::path pristine = scratch / "pristine";
    const fs::path device = scratch / "device";
    const fs::path wav = device / "Program Files" / "Trovanel" / "wav";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy(TROVANEL_DEMO_DEVICE, pristine, fs::copy_options::recursive);
    // No tone delay, so that the dials take no time.
    write_file((pristine / "trovanel.reg").string(),
               "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
               "\"tonedelay\"=dword:00000000\n");
    auto dial = [&](const fs::path &folder, const char *audio_device,
                    const char *script = "select 1001 1; press 1") {
        return run_host("dial 2 --script '" + std::string(script) + "' -q --audio-device " +
                        std::string(audio_device) + " --device '" + folder.string() + "'");
    };
    // The device has tone files of its own, so that one can be damaged.
    Outcome tones = run_host("tones '" + wav.string() + "'");
    ASSERT_EQ(tones.status, 0) << tones.output;
    fs::copy(wav, pristine / "Program Files" / "Trovanel" / "wav",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Outcome first = dial(pristine, "null");
    ASSERT_EQ(first.status, 0) << first.output;

    const HostCase cases[] = {
        {"the contacts file is gone", [](const fs::path &d) { fs::remove(d / "contacts.vcf"); },
         "null", 3, "cannot read the contacts"},
        {"the registry file is damaged",
         [](const fs::path &d) { write_file((d / "trovanel.reg").string(), "REGEDIT9\n[x\n"); },
         "null", 3, "trovanel.reg:1"},
        {"the audio device cannot be opened", [](const fs::path &) {}, "trovanel_no_such_device", 3,
         "trovanel_no_such_device"},
        {"a tone file is a folder",
         [&](const fs::path &) {
             fs::remove(wav / "7.wav");
             fs::create_directory(wav / "7.wav");
         },
         "null", 1, "7.wav", "select 1001 1; press 1; box ok"},
        {"the location file is damaged",
         [](const fs::path &d) {
             write_file((d / "Program Files" / "Trovanel" / "location.ini").string(), "[x]\ny\n");
         },
         "null", 1, "Syntax error", "box ok"},
    };
    for (const HostCase &c : cases) {
        fs::remove_all(device);
        fs::copy(pristine, device, fs::copy_options::recursive);
        c.damage(device);
        Outcome failed = dial(device, c.audio_device, c.script);
        EXPECT_EQ(failed.status, c.status) << c.what << "\n" << failed.output;
        EXPECT_NE(failed.output.find(c.says), std::string::npos) << c.what << "\n" << failed.output;
        // Put right, the device dials again.
        fs::remove_all(device);
        fs::copy(pristine, device, fs::copy_options::recursive);
        Outcome again = dial(device, "null");
        EXPECT_EQ(again.status, 0) << c.what << "\n" << again.output;
    }
    fs::remove_all(scratch);
}

} // namespace
