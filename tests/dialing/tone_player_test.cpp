// The tone player on the stand-in sound, with a virtual clock and ALSA's
// "null" device; every call it makes is in the sound record.
#include "command_settings.h"
#include "dial_test_support.h"
#include "dialing.h"
#include "sound_test_control.h"
#include "sound_test_support.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sound record as text: "play <path> ok|failed", "sleep <ms>".
std::vector<std::string> calls() {
    std::vector<std::string> lines;
    for (const SoundCall &call : stand_in_sound_calls()) {
        if (call.kind == SoundCall::sleep) {
            lines.push_back("sleep " + std::to_string(call.ms));
        } else {
            std::string path;
            // Paths are recorded as wide strings. A character outside ASCII becomes '?', so a test
            // about such a path has to compare the recorded path itself.
            for (const wchar_t c : call.path) {
                path += c < 0x80 ? static_cast<char>(c) : '?';
            }
            lines.push_back("play " + path + (call.result ? " ok" : " failed"));
        }
    }
    return lines;
}

// The expected line for a tone that played from the built-in folder.
std::string tone(const std::string &name) {
    return "play \\Program Files\\Trovanel\\wav\\" + name + ".wav ok";
}

void set_sound_folder(const std::string &folder) {
    // Strictly less, because strcpy also writes the terminator. A failed assertion leaves this
    // function before the copy, but the calling test goes on.
    ASSERT_LT(folder.size(), sizeof command_settings.sound_folder);
    std::strcpy(command_settings.sound_folder, folder.c_str());
}

// Gives each test a fresh folder of tone files, built-in settings and an empty sound record. Tests
// change the files under wav or the global settings, and TearDown resets the settings so that
// nothing carries over into the next test.
class TonePlayer : public testing::Test {
  protected:
    void SetUp() override {
        command_settings_reset();
        stand_in_sound_reset();
        root = sound_test::scratch_folder();
        // Root, device and clock are set after the reset, in the order that the delay test repeats
        // for each symbol.
        set_device_root(root.string());
        stand_in_sound_set_audio_device("null");
        stand_in_sound_set_virtual_clock(true);
        wav = sound_test::write_tone_folder(root);
    }
    void TearDown() override {
        command_settings_reset();
        stand_in_sound_reset();
    }

    fs::path root;
    fs::path wav;
};

struct ToneSymbol {
    char symbol;
    const char *name;
};

// The file names spell out '*' and '#'; each digit is its own name.
const ToneSymbol tone_symbols[] = {{'0', "0"}, {'1', "1"}, {'2', "2"},    {'3', "3"},
                                   {'4', "4"}, {'5', "5"}, {'6', "6"},    {'7', "7"},
                                   {'8', "8"}, {'9', "9"}, {'*', "star"}, {'#', "hash"}};

// The parameter is the tone delay in milliseconds.
class TonePlayerDelay : public TonePlayer, public testing::WithParamInterface<uint32_t> {};

TEST_P(TonePlayerDelay, EveryToneSymbolPlaysItsFileThenTheDelay) {
    const uint32_t delay = GetParam();
    command_settings.tone_delay = delay;
    for (const ToneSymbol &t : tone_symbols) {
        // Resetting for each symbol leaves one symbol's calls and time in the record. The sound
        // setup has to be repeated after it, while the tone delay is kept in the command settings
        // and stays.
        stand_in_sound_reset();
        set_device_root(root.string());
        stand_in_sound_set_audio_device("null");
        stand_in_sound_set_virtual_clock(true);
        EXPECT_EQ(play_dtmf_symbol(t.symbol), 0) << t.symbol;
        std::vector<std::string> expected{tone(t.name)};
        // With a delay of 0 no sleep is made at all, not even one of 0 ms.
        if (delay != 0) {
            expected.push_back("sleep " + std::to_string(delay));
        }
        EXPECT_EQ(calls(), expected) << t.symbol;
        // Playing a file adds nothing to the virtual time, so the delay is all there is.
        EXPECT_EQ(stand_in_sound_virtual_ms(), delay) << t.symbol;
    }
}

TEST_P(TonePlayerDelay, CommaPausesOneSecondWithoutTheDelay) {
    command_settings.tone_delay = GetParam();
    EXPECT_EQ(play_dtmf_symbol(','), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"sleep 1000"});
    EXPECT_EQ(stand_in_sound_virtual_ms(), 1000u);
}

TEST_P(TonePlayerDelay, OtherSymbolsTakeNoTime) {
    command_settings.tone_delay = GetParam();
    // Some of these are outside the range of a char: 0x12B has the low byte of '+' and 0x100 that
    // of '\0', and neither has a tone.
    for (const int symbol :
         std::initializer_list<int>{'+', '(', ')', ' ', 'A', 'a', '-', '.', 'p', 'w', '\0', '\n',
                                    0x80, 0xB5, -1, -128, 0x12B, 0x100}) {
        EXPECT_EQ(play_dtmf_symbol(symbol), -1) << symbol;
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(stand_in_sound_virtual_ms(), 0u);
}

TEST_P(TonePlayerDelay, MissingToneFileFailsWithoutTheDelay) {
    command_settings.tone_delay = GetParam();
    fs::remove(wav / "7.wav");
    // The result -2 means that the tone could not be played, while -1 means that the symbol has
    // none. The attempt is still recorded, but no delay follows it.
    EXPECT_EQ(play_dtmf_symbol('7'), -2);
    EXPECT_EQ(calls(),
              std::vector<std::string>{"play \\Program Files\\Trovanel\\wav\\7.wav failed"});
    EXPECT_EQ(stand_in_sound_virtual_ms(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ToneDelays, TonePlayerDelay, testing::Values(0u, 100u, 5000u));

// 0x135 ends in 0x35, which is '5', and 0x7F2C ends in 0x2C, which is the comma.
TEST_F(TonePlayer, OnlyTheLowEightBitsCount) {
    EXPECT_EQ(play_dtmf_symbol(0x135), 0);
    EXPECT_EQ(play_dtmf_symbol(static_cast<int>(0xFFFFFF23u)), 0); // '#'
    EXPECT_EQ(play_dtmf_symbol(0x7F2C), 0);                        // ','
    EXPECT_EQ(calls(), (std::vector<std::string>{tone("5"), tone("hash"), "sleep 1000"}));
}

TEST_F(TonePlayer, FilesThatCannotBePlayedFail) {
    sound_test::write_text(wav / "3.wav", "not a WAV file");
    EXPECT_EQ(play_dtmf_symbol('3'), -2);
    stand_in_sound_set_audio_device("trovanel_no_such_device");
    // The delay is set so that a sleep after the failed tone would show up in the record.
    command_settings.tone_delay = 100;
    EXPECT_EQ(play_dtmf_symbol('4'), -2);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"play \\Program Files\\Trovanel\\wav\\3.wav failed",
                                        "play \\Program Files\\Trovanel\\wav\\4.wav failed"}));
    EXPECT_EQ(stand_in_sound_virtual_ms(), 0u);
}

TEST_F(TonePlayer, SoundFolderFromTheSettingsReplacesTheBuiltInOne) {
    sound_test::write_tone_folder(root / "Storage");
    // write_tone_folder creates the built-in path below the folder it is given, so the files are
    // moved to get a folder with a different name.
    fs::rename(root / "Storage" / "Program Files" / "Trovanel" / "wav", root / "Storage" / "tones");
    set_sound_folder("\\Storage\\tones\\");
    command_settings.tone_delay = 250;
    EXPECT_EQ(play_dtmf_symbol('1'), 0);
    // The built-in folder is gone; later tones still find theirs.
    fs::remove_all(wav);
    EXPECT_EQ(play_dtmf_symbol('*'), 0);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"play \\Storage\\tones\\1.wav ok", "sleep 250",
                                        "play \\Storage\\tones\\star.wav ok", "sleep 250"}));
    // Back to the built-in folder, which no longer has the files.
    command_settings_reset();
    EXPECT_EQ(play_dtmf_symbol('1'), -2);
}

// The file name is appended directly to the folder: "wav" and "5.wav" give "wav5.wav", which is
// why the file is moved there first.
TEST_F(TonePlayer, NoSeparatorIsAddedToTheFolder) {
    fs::rename(wav / "5.wav", root / "Program Files" / "Trovanel" / "wav5.wav");
    set_sound_folder("\\Program Files\\Trovanel\\wav");
    EXPECT_EQ(play_dtmf_symbol('5'), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{"play \\Program Files\\Trovanel\\wav5.wav ok"});
}

TEST_F(TonePlayer, FolderOfTheLongestLengthThatFits) {
    // 251 characters: the longest tone path, with "star.wav", is 259
    // characters and the terminator.
    std::string folder = "\\";
    // Each pass adds up to 50 letters and a separator: the length goes 1, 52, 103, 154, 205, and
    // the last pass adds 45 letters and a separator to reach 251.
    while (folder.size() < 251) {
        folder += std::string(std::min<size_t>(50, 251 - folder.size() - 1), 'd') + "\\";
    }
    ASSERT_EQ(folder.size(), 251u);
    std::string host = folder;
    std::replace(host.begin(), host.end(), '\\', '/');
    // The leading separator has to go, since joining an absolute path to root would discard root.
    // Without the trailing one, parent_path() names the folder above, so the rename target itself
    // does not exist yet.
    const fs::path host_folder = root / host.substr(1, host.size() - 2);
    fs::create_directories(host_folder.parent_path());
    fs::rename(sound_test::write_tone_folder(root / "long"), host_folder);
    set_sound_folder(folder);
    EXPECT_EQ(play_dtmf_symbol('*'), 0);
    EXPECT_EQ(play_dtmf_symbol('0'), 0);
    ASSERT_EQ(stand_in_sound_calls().size(), 2u);
    EXPECT_EQ(stand_in_sound_calls()[0].path.size(), 259u);
    EXPECT_TRUE(stand_in_sound_calls()[0].result);
}

TEST_F(TonePlayer, FolderTooLongFailsEveryToneWithinTheBuffers) {
    command_settings.tone_delay = 100;
    // The limit applies to the folder and not to each path: at 252 characters "0.wav" would make
    // just 257, yet it fails like "star.wav", which would make 260.
    for (const size_t length : {252u, 255u, 259u}) {
        set_sound_folder(std::string(length - 1, 'x') + "\\");
        for (const ToneSymbol &t : tone_symbols) {
            EXPECT_EQ(play_dtmf_symbol(t.symbol), -2) << length << " " << t.symbol;
        }
        // A pause needs no file, so it works with a folder that is too long.
        EXPECT_EQ(play_dtmf_symbol(','), 0);
    }
    // A folder that fills its whole buffer without a terminator.
    std::memset(command_settings.sound_folder, 'x', sizeof command_settings.sound_folder);
    for (const ToneSymbol &t : tone_symbols) {
        EXPECT_EQ(play_dtmf_symbol(t.symbol), -2) << t.symbol;
    }
    // One pause for each of the three lengths and no play line: the tones fail before the sound
    // call is made, and without a delay.
    EXPECT_EQ(calls(), (std::vector<std::string>{"sleep 1000", "sleep 1000", "sleep 1000"}));
}

TEST_F(TonePlayer, FolderInTheSystemCodePage) {
    // The folder's bytes are converted by the current locale. In UTF-8 the pair C3 BA is one
    // character, U+00FA.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    sound_test::write_tone_folder(root / "M\xc3\xbasica");
    set_sound_folder("\\M\xc3\xbasica\\Program Files\\Trovanel\\wav\\");
    EXPECT_EQ(play_dtmf_symbol('8'), 0);
    // Restored before the assertion below, which could otherwise leave the test with the locale
    // still changed.
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(stand_in_sound_calls().size(), 1u);
    EXPECT_EQ(stand_in_sound_calls()[0].path,
              L"\\M\u00fasica\\Program Files\\Trovanel\\wav\\8.wav");
}

TEST_F(TonePlayer, DialStringWithPausesAndDelays) {
    command_settings.tone_delay = 100;
    EXPECT_EQ(for_each_symbol("9,55", play_dtmf_symbol), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{tone("9"), "sleep 100", "sleep 1000", tone("5"),
                                                 "sleep 100", tone("5"), "sleep 100"}));
    // Three tones with 100 ms each and one pause of 1000 ms; the comma gets no delay of its own.
    EXPECT_EQ(stand_in_sound_virtual_ms(), 1300u);
}

TEST_F(TonePlayer, WalkStopsAtTheFirstSymbolThatCannotBePlayed) {
    // The '+' is not at the start, so it stays in the dial string and reaches the player, whose -1
    // ends the walk and becomes the result. The 2 is never played.
    EXPECT_EQ(
        dial_number_with_check("1+2", play_dtmf_symbol, nullptr, dial_test::default_location()),
        -1);
    EXPECT_EQ(calls(), std::vector<std::string>{tone("1")});

    // Clears the recorded calls but keeps the root, device and clock for the second dial.
    stand_in_sound_clear_calls();
    fs::remove(wav / "0.wav");
    // The dial string is "9,79460000". The first 0 fails, so the other three are not tried and the
    // player's -2 is returned.
    EXPECT_EQ(dial_number("+44 20 7946 0000", play_dtmf_symbol, dial_test::london_location()), -2);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           tone("9"), "sleep 1000", tone("7"), tone("9"), tone("4"), tone("6"),
                           "play \\Program Files\\Trovanel\\wav\\0.wav failed"}));
}

} // namespace
