// trovanel play NUMBER: the number composed as compose composes it, then
// played by the module's tone player with the device's tone files and
// tone delay, and recorded as a dial is; a real DTMF decoder reads the
// recording back.
#include "../support/shell_run.h"
#include "../support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;
using test_device::write_text;

class Play : public ::testing::Test {
  protected:
    fs::path scratch;
    fs::path device;
    fs::path recording;

    void SetUp() override {
        scratch = test_device::fresh_folder("trovanel_play_");
        device = test_device::copy_demo(scratch);
        recording = scratch / "dial.wav";
    }

    // A registry file of the device's settings with this tone delay.
    fs::path registry_with_delay(unsigned ms) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
                      "\"installdir\"=\"\\\\Program Files\\\\Trovanel\"\n"
                      "\"tonedelay\"=dword:%08x\n",
                      ms);
        fs::path path = scratch / ("delay" + std::to_string(ms) + ".reg");
        write_text(path, text);
        return path;
    }

    Outcome trovanel(const std::string &arguments) {
        return shell_run::run("XDG_CACHE_HOME=" + shell_quoted(scratch / "cache") + " " +
                              shell_quoted(TROVANEL_HOST) + " " + arguments + " --device " +
                              shell_quoted(device) + " 2>&1 </dev/null");
    }

    Outcome play(const std::string &arguments) {
        return trovanel("play " + arguments + " --audio-device null --record " +
                        shell_quoted(recording));
    }

    std::string decode() {
        shell_run::Decoded decoded =
            shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string());
        EXPECT_EQ(decoded.resampling.status, 0) << decoded.resampling.output;
        return decoded.symbols;
    }
};

// The first line of compose's output: the dial string.
std::string composed(const Outcome &outcome) {
    return outcome.output.substr(0, outcome.output.find('\n'));
}

// What compose prints is what play plays, at either tone delay, and the
// delay is slept after every tone: the longer delay makes the recording
// longer by its difference for each tone.
TEST_F(Play, PlaysWhatComposeComposesAtEitherToneDelay) {
    struct Case {
        std::string number_and_location;
        std::string dial_string; // as compose prints it
        std::string heard;       // the tones, without the pauses
    };
    const Case cases[] = {
        {"'+44 20 7946 0321' --location London", "79460321", "79460321"},
        {"'+61 2 5550 1234' --location 'San Francisco office'", "9,01161255501234",
         "901161255501234"},
        {"'+1 (510) 555-0142' --country 44 --area 20 --int 00 --nat 0", "0015105550142",
         "0015105550142"},
        {"'*67 555 0100##'", "*675550100##", "*675550100##"},
    };
    for (const Case &c : cases) {
        Outcome compose = trovanel("compose " + c.number_and_location);
        ASSERT_EQ(compose.status, 0) << c.number_and_location << "\n" << compose.output;
        const std::string dial_string = composed(compose);
        EXPECT_EQ(dial_string, c.dial_string) << c.number_and_location;
        std::uintmax_t sizes[2] = {0, 0};
        const unsigned delays[2] = {0, 100};
        for (int d = 0; d < 2; ++d) {
            const std::string what = c.number_and_location + " at " + std::to_string(delays[d]);
            fs::remove(recording);
            Outcome played = play(c.number_and_location + " --registry " +
                                  shell_quoted(registry_with_delay(delays[d])));
            EXPECT_EQ(played.status, 0) << what << "\n" << played.output;
            EXPECT_NE(played.output.find("Dialing: " + dial_string + "\n"), std::string::npos)
                << what << "\n"
                << played.output;
            EXPECT_EQ(decode(), c.heard) << what;
            sizes[d] = fs::file_size(recording);
        }
        // 8000 samples of 2 bytes a second: 1600 bytes of each 100 ms.
        EXPECT_EQ(sizes[1] - sizes[0], 1600u * c.heard.size()) << c.number_and_location;
    }
}

// --explain says what compose says, before the tones.
TEST_F(Play, ExplainsAsComposeDoes) {
    const std::string number = "'+44 161 496 0800' --location London --explain";
    Outcome compose = trovanel("compose " + number);
    Outcome played = play(number);
    ASSERT_EQ(compose.status, 0) << compose.output;
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(played.output.compare(0, compose.output.size(), compose.output), 0)
        << compose.output << "\n---\n"
        << played.output;
    EXPECT_EQ(decode(), "01614960800");
}

// What cannot be played is refused before a tone, with the exit code of a
// failure; a tone that fails shows the dial's box; a number too long for
// the command's buffer is a usage error.
TEST_F(Play, RefusesWhatItCannotPlay) {
    const fs::path ini = device / "Program Files" / "Trovanel" / "location.ini";
    write_text(device / "letter.ini", "[Office]\ncountry_code=1\narea_code=510\nint_code=011\n"
                                      "nat_code=1\ncustom_prefix=9w\n");
    struct Case {
        std::string arguments;
        int status;
        std::string says;
        bool recorded;
    };
    const Case cases[] = {
        {"'call me'", 1, "nothing of \"call me\" can be dialed", false},
        {"'123+456'", 1, "which no tone plays; nothing was played", false},
        {"'" + std::string(1024, '5') + "'", 2, "a number is at most 1023 bytes", false},
        {"5550100 --location Nowhere", 2, "Nowhere", false},
        {"5550100 --location London --country 1", 2, "excludes", false},
    };
    for (const Case &c : cases) {
        fs::remove(recording);
        Outcome played = play(c.arguments);
        EXPECT_EQ(played.status, c.status) << c.arguments << "\n" << played.output;
        EXPECT_NE(played.output.find(c.says), std::string::npos) << c.arguments << "\n"
                                                                 << played.output;
        EXPECT_EQ(played.output.find("Dialing"), std::string::npos) << played.output;
        EXPECT_EQ(fs::exists(recording), c.recorded) << c.arguments;
    }

    // A custom prefix with a letter, from the location file.
    fs::copy_file(ini, scratch / "kept.ini");
    fs::copy_file(device / "letter.ini", ini, fs::copy_options::overwrite_existing);
    Outcome letter = play("5550100");
    EXPECT_EQ(letter.status, 1) << letter.output;
    EXPECT_NE(letter.output.find("9w5550100 holds 'w' at symbol 2, which no tone plays; nothing "
                                 "was played"),
              std::string::npos)
        << letter.output;
    EXPECT_FALSE(fs::exists(recording));
    fs::copy_file(scratch / "kept.ini", ini, fs::copy_options::overwrite_existing);

    // A tone file that does not play: the module's box, and the tones
    // before it played.
    const fs::path wav = device / "Program Files" / "Trovanel" / "wav";
    fs::create_directories(wav);
    Outcome tones = shell_run::run(shell_quoted(TROVANEL_HOST) + " tones " + shell_quoted(wav));
    ASSERT_EQ(tones.status, 0) << tones.output;
    write_text(wav / "7.wav", "RIFF? no.\n");
    Outcome failed = play("5557");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("box \"Trovanel\": DTMF play failed! -> ok"), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("Dialing: 555"), std::string::npos) << failed.output;
}

} // namespace
