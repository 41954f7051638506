// The trovanel program end to end: it loads the module, calls its command
// for a contact of a copy of the demo device, and the recorded dial is read
// back by a real DTMF decoder.
#include "../support/shell_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;

// The program and what it printed, standard error included; no input.
Outcome run(const std::string &command) {
    return shell_run::run(command + " 2>&1 </dev/null");
}

// The symbols a DTMF decoder hears in a recording, in order.
std::string decode(const fs::path &recording) {
    shell_run::Decoded decoded =
        shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string());
    EXPECT_EQ(decoded.resampling.status, 0) << decoded.resampling.output;
    return decoded.symbols;
}

class Host : public ::testing::Test {
  protected:
    fs::path device;
    fs::path recording;

    void SetUp() override {
        fs::path scratch =
            fs::path(testing::TempDir()) /
            ("trovanel_host_" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        device = scratch / "device";
        fs::copy(TROVANEL_DEMO_DEVICE, device, fs::copy_options::recursive);
        // Tone files that a demo run left in the source tree are not part of
        // the device: the program makes its own on first use.
        fs::remove_all(device / "Program Files" / "Trovanel" / "wav");
        recording = scratch / "dial.wav";
    }

    Outcome trovanel(const std::string &arguments, bool quiet = true) {
        return run(shell_quoted(TROVANEL_HOST) + " " + arguments + " --device " +
                   shell_quoted(device) + " --audio-device null --record " +
                   shell_quoted(recording) + (quiet ? " -q" : ""));
    }
};

TEST_F(Host, DialsTheChosenNumberAndTheDecoderHearsIt) {
    // Adaeze Okafor's Work number, dialed from London: own country and area.
    Outcome outcome = trovanel("dial 2 --script 'select 1001 1; select 1002 2; press 1'", false);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("Dialing: 79460321"), std::string::npos) << outcome.output;
    EXPECT_EQ(decode(recording), "79460321");
    // The tone files were made on first use in the device's sound folder.
    EXPECT_TRUE(fs::exists(device / "Program Files" / "Trovanel" / "wav" / "hash.wav"));
}

TEST_F(Host, CustomPrefixAndPausesReachTheDecoder) {
    // Mei Lin's mobile from the San Francisco office: 9, then 011 and the number.
    Outcome outcome = trovanel("dial 3 --script 'select 1001 1; select 1002 1; press 1'", false);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(decode(recording), "901161255501234");
    EXPECT_NE(outcome.output.find("Dialing: 9,011612"), std::string::npos) << outcome.output;

    // Without a tone delay the pause still shows as a pause.
    fs::path registry = device / "no_delay.reg";
    FILE *file = fopen(registry.c_str(), "w");
    fputs("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
          "\"tonedelay\"=dword:00000000\n",
          file);
    fclose(file);
    outcome = trovanel("dial 3 --script 'select 1001 1; select 1002 1; press 1' --registry " +
                           shell_quoted(registry),
                       false);
    EXPECT_NE(outcome.output.find("Dialing: 9,011612"), std::string::npos) << outcome.output;
}

struct ExitCase {
    const char *arguments;
    int status;
    const char *says; // part of what the program prints
};

TEST_F(Host, ExitCodesMeanSomething) {
    const ExitCase cases[] = {
        {"dial 2 --script 'press 2'", 0, ""},                        // cancelled by the user
        {"dial 5 --script 'box ok'", 1, ""},                         // no numbers: a warning box
        {"dial 99 --script 'box ok'", 1, ""},                        // unknown contact
        {"command --type 1 --count 1 1 --script 'box ok'", 1, ""},   // not contacts
        {"command --type 0 --count 2 1 2 --script 'box ok'", 1, ""}, // two contacts
        {"dial 2 --script 'jump 3'", 2, "bad script"},
        {"dial 2 --contacts /nonexistent/contacts.vcf", 3, "cannot read the contacts"},
        {"dial 2 --registry /nonexistent/trovanel.reg", 3, "cannot read the registry"},
        {"dial", 2, "OID"},
        {"frobnicate", 2, ""},
    };
    for (const ExitCase &c : cases) {
        Outcome outcome = trovanel(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << "\n"
                                                                  << outcome.output;
    }
}

TEST_F(Host, HelpAndContacts) {
    for (const char *command :
         {"--help", "dial --help", "contacts --help", "command --help", "tones --help"}) {
        Outcome help = run(shell_quoted(TROVANEL_HOST) + " " + command);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.output.find("Usage"), std::string::npos) << command << help.output;
    }
    Outcome listed =
        run(shell_quoted(TROVANEL_HOST) + " contacts --device " + shell_quoted(device));
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("  2  Okafor, Adaeze  [Northwind Traders]"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("(no numbers)"), std::string::npos);
}

TEST_F(Host, WritesToneFiles) {
    fs::path folder = device / "tones";
    Outcome outcome =
        run(shell_quoted(TROVANEL_HOST) + " tones " + shell_quoted(folder) + " --ms 80");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    for (const char *name : {"0.wav", "9.wav", "star.wav", "hash.wav"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
}

} // namespace
