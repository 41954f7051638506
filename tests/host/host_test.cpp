// The trovanel program end to end: it loads the module, calls its command
// for a contact of a copy of the demo device, and the recorded dial is read
// back by a real DTMF decoder.
#include "../support/shell_run.h"
#include "../support/test_device.h"
#include "../support/tmux_pane.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;

// The program and what it printed, standard error included; no input; a
// cache folder of the tests' own, never the user's.
Outcome run(const std::string &command) {
    return shell_run::run(
        "export XDG_CACHE_HOME=" + shell_quoted(testing::TempDir() + "trovanel_cache") + "; " +
        command + " 2>&1 </dev/null");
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
    fs::path cache;

    void SetUp() override {
        const fs::path scratch = test_device::fresh_folder("trovanel_host_");
        device = test_device::copy_demo(scratch);
        recording = scratch / "dial.wav";
        cache = scratch / "cache";
    }

    Outcome trovanel(const std::string &arguments, bool quiet = true) {
        return run("XDG_CACHE_HOME=" + shell_quoted(cache) + " " + shell_quoted(TROVANEL_HOST) +
                   " " + arguments + " --device " + shell_quoted(device) +
                   " --audio-device null --record " + shell_quoted(recording) +
                   (quiet ? " -q" : ""));
    }
};

TEST_F(Host, DialsTheChosenNumberAndTheDecoderHearsIt) {
    // Adaeze Okafor's Work number, dialed from London: own country and area.
    Outcome outcome = trovanel("dial 2 --script 'select 1001 1; select 1002 2; press 1'", false);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("Dialing: 79460321"), std::string::npos) << outcome.output;
    EXPECT_EQ(decode(recording), "79460321");
    // A device without tone files gets them from the user's cache; the
    // device itself is not written.
    EXPECT_FALSE(fs::exists(device / "Program Files" / "Trovanel" / "wav"));
    EXPECT_TRUE(fs::exists(cache / "trovanel" / "tones" / "hash.wav"));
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

using test_device::write_text;

// A tone file that does not play: the command shows its box, and the
// program names the file and why after the run.
TEST_F(Host, AToneThatDidNotPlayIsNamed) {
    const fs::path wav = device / "Program Files" / "Trovanel" / "wav";
    fs::create_directories(wav);
    write_text(wav / "7.wav", "RIFF? no.\n");
    Outcome outcome = trovanel("dial 2 --script 'select 1001 1; select 1002 2; press 1; box ok'");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("DTMF play failed!"), std::string::npos) << outcome.output;
    const std::string named = "trovanel: a tone did not play (" + (wav / "7.wav").string() + "): ";
    const std::size_t at = outcome.output.find(named);
    ASSERT_NE(at, std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find_first_not_of(" \n", at + named.size()),
              outcome.output.find('\n', at + named.size()))
        << "no reason given:\n"
        << outcome.output;
}

// The lines of the program's standard error, in order, each found after
// the one before.
void expect_lines_in_order(const std::string &output, const std::vector<std::string> &lines,
                           const std::string &what) {
    std::size_t at = 0;
    for (const std::string &line : lines) {
        std::size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << what << ": no \"" << line << "\" (in order) in\n"
                                            << output;
        at = found + line.size();
    }
}

struct RunCase {
    std::string arguments;
    int status;
    std::vector<std::string> says; // lines of standard error, in order
};

// Every box of the command, every way a script can fail to fit the run, and
// the program's usage errors: the lines a person or a script reads, and the
// exit code.
TEST_F(Host, EveryOutcomeSaysWhatHappened) {
    // A registry whose installdir names a folder with nothing in it: no
    // location file.
    write_text(device / "nowhere.reg",
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
               "\"installdir\"=\"\\\\Nowhere\"\n");
    fs::create_directories(device / "empty");
    write_text(device / "empty" / "contacts.vcf", "");
    write_text(device / "plain.txt", "not a folder");
    const std::string nowhere = "--registry " + shell_quoted(device / "nowhere.reg");
    const RunCase cases[] = {
        {"dial 2 --script 'select 1001 1; select 1002 2; press 1'", 0, {"recorded to"}},
        {"dial 2 --script 'press 2'", 0, {"cancelled"}},
        {"dial 5 --script 'box ok'", 1, {"box \"Warning\": Contact has no numbers -> ok"}},
        {"dial 99 --script 'box ok'", 1, {"box \"Trovanel\": Unable to lookup contact -> ok"}},
        {"command --type 1 --count 1 1 --script 'box ok'",
         1,
         {"box \"Error\": Works only with contacts -> ok"}},
        {"command --type 0 --count 2 1 2 --script 'box ok'",
         1,
         {"box \"Error\": Select just one contact -> ok"}},
        {"dial 2 --script 'box ok' " + nowhere,
         1,
         {"Cannot open configuration file",
          "box \"Trovanel\": an error was detected with the ini file -> ok"}},
        // Scripts that do not fit the run.
        {"dial 2 --script 'box ok'",
         2,
         {"the script did not fit the run: the dialog \"Trovanel\" had no action left before "
          "action 1 (line 1, \"box ok\")"}},
        {"dial 5 --script ''",
         2,
         {"box \"Warning\": Contact has no numbers -> ok",
          "the message box \"Warning\" had no box action at the end of the script"}},
        {"dial 5 --script 'box yes'",
         2,
         {"action 1 (line 1, \"box yes\"): the box has no button yes (its buttons: ok)"}},
        {"dial 2 --script 'select 1003 0'",
         2,
         {"action 1 (line 1, \"select 1003 0\"): the dialog has no control 1003"}},
        {"dial 2 --script 'select 1001 7'", 2, {"control 1001 has 3 entries; there is no entry 7"}},
        {"dial 2 --script 'press 2; box ok'",
         2,
         {"1 action was left over, from action 2 (line 1, \"box ok\")"}},
        {"dial 2 --script 'jump 3'", 2, {"bad script: action 1 (line 1): unknown action"}},
        // Usage and set-up.
        {"dial ''",
         2,
         {"trovanel: a contact is named by its identifier or by words of its name or company, "
          "not \"\""}},
        {"dial 4294967296", 2, {"trovanel: an object identifier is a number from 0 to 4294967295"}},
        {"dial 12x", 2, {"no contact of ", " matches \"12x\""}},
        {"dial", 2, {"trovanel: CONTACT is required"}},
        {"dial 2 --frobnicate", 2, {"trovanel: "}},
        {"dial 2 --contacts /nonexistent/contacts.vcf", 3, {"cannot read the contacts"}},
        {"dial 2 --contacts " + shell_quoted(device / "empty" / "contacts.vcf"),
         3,
         {"holds no cards"}},
        {"dial 2 --registry /nonexistent/trovanel.reg", 3, {"cannot read the registry"}},
    };
    for (const RunCase &c : cases) {
        Outcome outcome = trovanel(c.arguments, false);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        expect_lines_in_order(outcome.output, c.says, c.arguments);
        EXPECT_EQ(outcome.output.find("the command returned"), std::string::npos) << c.arguments;
    }
    // A device that is a file, and an unusable audio device however it is
    // named.
    Outcome file_device =
        run(shell_quoted(TROVANEL_HOST) + " dial 2 --device " + shell_quoted(device / "plain.txt"));
    EXPECT_EQ(file_device.status, 3);
    EXPECT_NE(file_device.output.find("is not a folder"), std::string::npos) << file_device.output;
    for (const std::string &how :
         {std::string("TROVANEL_AUDIO_DEVICE=trovanel_nonesuch ") + shell_quoted(TROVANEL_HOST) +
              " dial 2",
          shell_quoted(TROVANEL_HOST) + " dial 2 --audio-device trovanel_nonesuch"}) {
        Outcome outcome = run(how + " --device " + shell_quoted(device) + " --script 'press 1'");
        EXPECT_EQ(outcome.status, 3) << how << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find("the audio device trovanel_nonesuch cannot be used"),
                  std::string::npos)
            << outcome.output;
    }
}

TEST_F(Host, QuietAndVerbose) {
    Outcome quiet = trovanel("dial 2 --script 'press 1'");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "") << quiet.output;
    Outcome verbose = trovanel("dial 2 --script 'press 1' -v", false);
    EXPECT_NE(verbose.output.find("trovanel: the command returned 0"), std::string::npos)
        << verbose.output;
    // -q keeps the boxes: they are what went wrong.
    Outcome failed = trovanel("dial 5 --script 'box ok'");
    EXPECT_EQ(failed.output, "trovanel: box \"Warning\": Contact has no numbers -> ok\n");
    Outcome version = run(shell_quoted(TROVANEL_HOST) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("trovanel ", 0), 0u) << version.output;
}

// A recording replaces the file only when a tone was played: a cancelled
// or failed dial leaves it as it was, and says so.
TEST_F(Host, ARecordingNeverLosesTheFileBeforeIt) {
    const std::string kept = "the user's own file";
    for (const char *script : {"press 2", "box ok"}) {
        write_text(recording, kept);
        Outcome outcome = trovanel(std::string("dial ") + (script[0] == 'b' ? "5" : "2") +
                                       " --script '" + script + "'",
                                   false);
        EXPECT_EQ(tmux_pane::read_file(recording), kept) << script << "\n" << outcome.output;
        EXPECT_EQ(outcome.output.find("recorded to"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("was left as it was"), std::string::npos) << outcome.output;
    }
    Outcome dialed = trovanel("dial 2 --script 'select 1001 1; select 1002 2; press 1'", false);
    EXPECT_NE(dialed.output.find("recorded to " + recording.string()), std::string::npos)
        << dialed.output;
    EXPECT_EQ(decode(recording), "79460321");
    // Nothing else is left beside it.
    for (const auto &entry : fs::directory_iterator(recording.parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".trovanel-recording"), std::string::npos)
            << entry.path();
    }
}

// A recording that cannot be written (a file size limit, a full disk) ends
// with a clear error, the dial goes on, and nothing is left of it.
TEST_F(Host, ARecordingThatCannotBeWrittenEndsAndTheDialGoesOn) {
    const std::string dial = "dial 2 --script 'select 1001 1; select 1002 2; press 1'";
    write_text(recording, "the user's own file");
    // 8 blocks of 512 bytes: the first tones fit, the rest do not.
    Outcome limited =
        run("ulimit -f 8; XDG_CACHE_HOME=" + shell_quoted(cache) + " " +
            shell_quoted(TROVANEL_HOST) + " " + dial + " --device " + shell_quoted(device) +
            " --audio-device null --record " + shell_quoted(recording));
    EXPECT_EQ(limited.status, 3) << limited.output;
    EXPECT_NE(limited.output.find("Dialing: 79460321"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("the recording to " + recording.string() +
                                  " failed: File too large; " + recording.string() +
                                  " was left as it was"),
              std::string::npos)
        << limited.output;
    EXPECT_EQ(tmux_pane::read_file(recording), "the user's own file");

    // A full disk: a small file system of its own, in a mount namespace of
    // the test's own, where the machine allows one.
    const fs::path full = recording.parent_path() / "full";
    fs::create_directories(full);
    if (run("unshare -m --propagation private true").status != 0) {
        GTEST_SKIP() << "no mount namespace here (unshare -m needs root or user namespaces), so "
                        "the full file system is not tried";
    }
    const fs::path script = recording.parent_path() / "full.sh";
    write_text(script, "mount -t tmpfs -o size=12k tmpfs " + shell_quoted(full) +
                           " || exit 99\nXDG_CACHE_HOME=" + shell_quoted(cache) + " " +
                           shell_quoted(TROVANEL_HOST) + " " + dial + " --device " +
                           shell_quoted(device) + " --audio-device null --record " +
                           shell_quoted(full / "dial.wav") + "\necho status $?\nls -a " +
                           shell_quoted(full) + "\n");
    Outcome filled = run("unshare -m --propagation private sh " + shell_quoted(script));
    if (filled.status == 99) {
        GTEST_SKIP() << "a small file system cannot be mounted here, so the full disk is not "
                        "tried: "
                     << filled.output;
    }
    EXPECT_NE(filled.output.find("status 3"), std::string::npos) << filled.output;
    EXPECT_NE(filled.output.find("Dialing: 79460321"), std::string::npos) << filled.output;
    EXPECT_NE(filled.output.find("failed: No space left on device"), std::string::npos)
        << filled.output;
    EXPECT_EQ(filled.output.find(".trovanel-recording"), std::string::npos) << filled.output;
}

// A dial ended by a signal leaves a valid WAV of what was played so far,
// says how many tones that is, and ends with the signal's status (128 + its
// number); without a recording it says how many tones were played. SIGQUIT,
// whose default is a core dump, as the others. The program starts with
// every signal at its default, as from an interactive shell (a shell's
// background command would start with SIGINT and SIGQUIT ignored).
TEST_F(Host, AnInterruptedDialKeepsAValidRecordingAndSaysWhatItHolds) {
    // Tones 400 ms apart, so the dial is under way for seconds.
    write_text(device / "slow.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
                                    "\"tonedelay\"=dword:00000190\n");
    struct Case {
        int sig;
        bool recorded;
    };
    const Case cases[] = {{SIGINT, true},  {SIGTERM, true}, {SIGHUP, true},
                          {SIGQUIT, true}, {SIGINT, false}, {SIGTERM, false}};
    const fs::path folder = recording.parent_path();
    const std::string pid_file = (folder / "pid").string();
    const std::string status_file = (folder / "status").string();
    const fs::path out_file = folder / "out.txt";
    const fs::path err_file = folder / "err.txt";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + (c.recorded ? " recorded" : " not recorded"));
        // The last case's output goes too: its dial line would otherwise
        // end the wait before this dial has even started.
        for (const fs::path &stale :
             {recording, fs::path(pid_file), fs::path(status_file), out_file, err_file}) {
            fs::remove(stale);
        }
        Outcome started = shell_run::run(
            "(ulimit -c 0; XDG_CACHE_HOME=" + shell_quoted(cache) + " env --default-signal " +
            shell_quoted(TROVANEL_HOST) + " dial 2 --device " + shell_quoted(device) +
            " --registry " + shell_quoted(device / "slow.reg") +
            " --audio-device null --script 'select 1001 1; select 1002 2; press 1'" +
            (c.recorded ? " --record " + shell_quoted(recording) + " -q" : "") + " > " +
            shell_quoted(out_file) + " 2> " + shell_quoted(err_file) + " < /dev/null & echo $! > " +
            pid_file + "; wait $!; echo $? > " + status_file + ") > /dev/null 2>&1 &");
        ASSERT_EQ(started.status, 0);
        ASSERT_TRUE(tmux_pane::file_has(pid_file, "\n"));
        pid_t pid = static_cast<pid_t>(std::atol(tmux_pane::read_file(pid_file).c_str()));
        // Wait until a few tones are in the temporary file (or on the dial
        // line), then end it.
        ASSERT_TRUE(tmux_pane::eventually([&] {
            if (!c.recorded) {
                return tmux_pane::read_file(out_file.string()).find("Dialing: 794") !=
                       std::string::npos;
            }
            for (const auto &entry : fs::directory_iterator(folder)) {
                if (entry.path().filename().string().rfind(".trovanel-recording", 0) == 0 &&
                    fs::file_size(entry.path()) > 44 + 3 * 2 * 8000 * 500 / 1000) {
                    return true;
                }
            }
            return false;
        }));
        ASSERT_EQ(kill(pid, c.sig), 0);
        ASSERT_TRUE(tmux_pane::file_has(status_file, "\n"));
        EXPECT_EQ(std::atoi(tmux_pane::read_file(status_file).c_str()), 128 + c.sig);
        const std::string said = tmux_pane::read_file(err_file.string());
        const std::string before = c.recorded ? "trovanel: interrupted; the recording " +
                                                    recording.string() + " holds the "
                                              : "trovanel: interrupted after ";
        const std::size_t at = said.find(before);
        ASSERT_NE(at, std::string::npos) << said;
        char *after = nullptr;
        const unsigned long tones = std::strtoul(said.c_str() + at + before.size(), &after, 10);
        EXPECT_EQ(std::string(after),
                  std::string(tones == 1 ? " tone" : " tones") + (c.recorded ? " played\n" : "\n"))
            << said;
        EXPECT_GE(tones, 2u) << said;
        EXPECT_LT(tones, 8u) << "the signal did not end the dial: " << said;
        if (!c.recorded) {
            // The dial line shows each tone as it starts: the one that was
            // playing, too.
            const std::string out = tmux_pane::read_file(out_file.string());
            const std::size_t shown = out.size() - out.find("Dialing: ") - 9;
            EXPECT_TRUE(shown == tones || shown == tones + 1) << out << said;
            EXPECT_FALSE(fs::exists(recording));
            continue;
        }
        ASSERT_TRUE(fs::exists(recording));
        // The header's length is the data there is, and a decoder hears the
        // first digits of the dial: as many as the message said.
        Outcome seconds = shell_run::run("soxi -D " + shell_quoted(recording) + " 2>&1");
        double expected = static_cast<double>(fs::file_size(recording) - 44) / (2 * 8000);
        EXPECT_NEAR(std::atof(seconds.output.c_str()), expected, 0.01) << seconds.output;
        std::string heard = decode(recording);
        EXPECT_EQ(heard.size(), tones) << heard << "\n" << said;
        EXPECT_EQ(std::string("79460321").rfind(heard, 0), 0u) << heard;
    }
}

// Text from a vCard someone else wrote cannot reach the terminal raw.
TEST_F(Host, ControlCharactersOfContactsAreShownNotSent) {
    write_text(device / "hostile.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Evil\x1b]2 owned\x07;Eve\r\n"
               "ORG:\x1b[2JWipe\r\nTEL;TYPE=HOME:555 0100\r\n"
               "END:VCARD\r\n");
    Outcome listed = run(shell_quoted(TROVANEL_HOST) + " contacts --contacts " +
                         shell_quoted(device / "hostile.vcf"));
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output.find('\x1b'), std::string::npos) << listed.output;
    EXPECT_EQ(listed.output.find('\x07'), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("Evil\\x1b]2 owned\\x07, Eve"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("[\\x1b[2JWipe]"), std::string::npos) << listed.output;
}

// A dial reads the card it dials and checks the file's limits over the
// whole file; trovanel contacts reads every card and warns of the damaged
// ones. Both refuse a file past the limits with the same message.
TEST_F(Host, ADialReadsItsCardAndTheListingReadsThemAll) {
    const fs::path cards = device / "cards.vcf";
    // Card 2 is never closed: card 3 is inside it, and the file ends in it.
    write_text(cards, "BEGIN:VCARD\r\nN:One;A\r\nTEL;TYPE=HOME:111\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nN:Two;B\r\n"
                      "BEGIN:VCARD\r\nN:Three;C\r\nTEL;TYPE=WORK:333\r\nEND:VCARD\r\n");
    std::string most;
    for (int i = 0; i < 100001; ++i) {
        most += "BEGIN:VCARD\r\nN:Many\r\nEND:VCARD\r\n";
    }
    const fs::path many = device / "many.vcf";
    write_text(many, most);
    const std::string past_limit = "cannot read the contacts: " + many.string() +
                                   ":300001: more than the 100000 cards a file may have";
    const std::string skipped = "warning: " + cards.string() +
                                ":10: card 2 (from line 5) skipped: the file ends before END:VCARD";
    struct Case {
        std::string arguments;
        int status;
        std::vector<std::string> says;
        bool warns;
    };
    const std::string dial = "dial --device " + shell_quoted(device) +
                             " --audio-device null --record " + shell_quoted(recording) +
                             " --contacts ";
    const Case cases[] = {
        {dial + shell_quoted(cards) + " 3 --script 'press 2'", 0, {"cancelled"}, false},
        {dial + shell_quoted(cards) + " 2 --script 'box ok'",
         1,
         {"box \"Trovanel\": Unable to lookup contact -> ok"},
         false},
        {"contacts --contacts " + shell_quoted(cards),
         0,
         {skipped, "  1  One, A", "  3  Three, C", "Work   333"},
         true},
        {dial + shell_quoted(many) + " 1 --script 'press 2'", 3, {past_limit}, false},
        {"contacts --contacts " + shell_quoted(many), 3, {past_limit}, false},
    };
    for (const Case &c : cases) {
        Outcome outcome = run(shell_quoted(TROVANEL_HOST) + " " + c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        expect_lines_in_order(outcome.output, c.says, c.arguments);
        EXPECT_EQ(outcome.output.find("warning:") != std::string::npos, c.warns)
            << c.arguments << "\n"
            << outcome.output;
    }
}

TEST_F(Host, HelpAndContacts) {
    for (const char *command : {"--help", "dial --help", "contacts --help", "command --help",
                                "play --help", "tones --help"}) {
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
