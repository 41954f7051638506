// The terminal front end as a person meets it: the demo program runs in a
// pseudo-terminal (a tmux pane), keys are sent to it and the screen is
// read back. Also the program without any terminal, and scripted.
#include "../../support/tmux_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string demo = TROVANEL_UI_DEMO;

// A folder of the running test's own (ctest runs the tests of this program
// side by side in one folder), as an absolute path ending in '/'.
std::string test_folder() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    char cwd[4096];
    std::string folder = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".") + "/" +
                         test->test_suite_name() + "." + test->name() + "/";
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
    return folder;
}

using tmux_pane::eventually;
using tmux_pane::file_has;
using tmux_pane::output_of;
using tmux_pane::read_file;
using tmux_pane::Tmux;

// Echo and line editing are on again: the terminal was given back.
void expect_terminal_restored(const std::string &stty) {
    std::istringstream words(stty);
    std::vector<std::string> settings;
    for (std::string word; words >> word;) {
        settings.push_back(word);
    }
    auto has = [&](const char *setting) {
        return std::find(settings.begin(), settings.end(), setting) != settings.end();
    };
    EXPECT_TRUE(has("icanon") && has("echo")) << stty;
    EXPECT_FALSE(has("-icanon") || has("-echo")) << stty;
}

class UiTerminalFrontEnd : public ::testing::Test {
  protected:
    Tmux tmux;
    std::string dir;
    void SetUp() override {
        if (!Tmux::available()) {
            GTEST_SKIP() << "tmux is not installed (it is listed in .ci/packages; ./dev deps "
                            "installs it)";
        }
        dir = test_folder();
    }
    std::string file(const char *name) const { return dir + name; }
};

TEST_F(UiTerminalFrontEnd, DrawsTheDialogAndFollowsTheKeys) {
    ASSERT_TRUE(tmux.start(dir, demo + " > out.txt; stty -a > stty.txt"));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    std::string screen = tmux.screen();
    for (const char *part :
         {"+- Trovanel ---", "|  [home                       v] |", "Dial To Smith, John",
          "|          Acme", "|> Home : 555 0100", "|  Work : 555 0199", "|  Mobile : 555 0142",
          "[  Cancel   ]    >    OK     <", "Esc: Cancel"}) {
        EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
    }
    // Tab to the number list, down to Work, Tab to the locations, down to
    // office, Enter for OK.
    tmux.keys("Tab Tab Down");
    ASSERT_TRUE(tmux.shows("|> Work : 555 0199")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("+============================+"), std::string::npos);
    // office, Tab to OK (Enter on the location list would open it), Enter.
    tmux.keys("Tab Down");
    ASSERT_TRUE(tmux.shows(">office")) << tmux.screen();
    tmux.keys("Tab Enter");
    ASSERT_TRUE(tmux.shows("Dialing Work : 555 0199 from office")) << tmux.screen();
    screen = tmux.screen();
    EXPECT_NE(screen.find("+- Trovanel ---"), std::string::npos) << screen;
    EXPECT_NE(screen.find("| Information"), std::string::npos) << screen;
    EXPECT_NE(screen.find("> OK <"), std::string::npos) << screen;
    tmux.keys("Enter");
    ASSERT_TRUE(file_has(file("out.txt"), "end=2 location=1 box=1")) << read_file(file("out.txt"));
    ASSERT_TRUE(file_has(file("stty.txt"), "icanon"));
    expect_terminal_restored(read_file(file("stty.txt")));
}

TEST_F(UiTerminalFrontEnd, EscapeCancelsAndShiftTabGoesBack) {
    ASSERT_TRUE(tmux.start(dir, demo + " > out.txt; stty -a > stty.txt"));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    tmux.keys("BTab"); // from OK back to the location list
    ASSERT_TRUE(tmux.shows("|  >home                       v< |")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(file_has(file("out.txt"), "end=-1 location=-1 box=none"))
        << read_file(file("out.txt"));
    ASSERT_TRUE(file_has(file("stty.txt"), "icanon"));
    expect_terminal_restored(read_file(file("stty.txt")));
}

// The location list opens as a combo box does, on both screens: Enter,
// F4 or Alt-Down (as xterm sends it, or as Esc before Down) drops the list
// with every entry in it, the arrows move the mark, and Enter, F4 or
// Alt-Down closes it with the marked entry chosen, Esc with the choice
// there was; neither Enter nor Esc reaches the dialog while it is open.
TEST_F(UiTerminalFrontEnd, TheLocationListDropsDownAndItsChoiceIsTaken) {
    struct Case {
        const char *screen; // what the demo runs with
        const char *open;   // tmux keys
        const char *close;
        const char *shown_after; // the field once closed
        const char *out;
    };
    const Case cases[] = {
        {"", "Enter", "Enter", ">travel", "end=0 location=2 box=1"},
        {"", "F4", "F4", ">travel", "end=0 location=2 box=1"},
        {"", "M-Down", "M-Up", ">travel", "end=0 location=2 box=1"},
        {"", "-H 1b 1b 5b 42", "Enter", ">travel", "end=0 location=2 box=1"},
        {"", "Enter", "Escape", ">home", "end=0 location=0 box=1"},
        {"TERM=dumb ", "Enter", "Enter", ">travel", "end=0 location=2 box=1"},
        {"TERM=dumb ", "F4", "M-Down", ">travel", "end=0 location=2 box=1"},
        {"TERM=dumb ", "-H 1b 1b 5b 42", "F4", ">travel", "end=0 location=2 box=1"},
        {"TERM=dumb ", "M-Down", "Escape", ">home", "end=0 location=0 box=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + "open " + c.open + ", close " + c.close);
        std::remove(file("out.txt").c_str());
        // A pane taller than the dialog drawn twice, so that the plain
        // screen's last drawing is the only one in view.
        ASSERT_TRUE(tmux.start(dir, std::string(c.screen) + demo + " > out.txt", 80, 20));
        ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
        tmux.keys("BTab"); // from OK back to the location list
        ASSERT_TRUE(tmux.shows("Enter/F4/Alt-Down: open")) << tmux.screen();
        tmux.keys(c.open);
        ASSERT_TRUE(tmux.shows("Esc: keep the one before")) << tmux.screen();
        std::string screen = tmux.screen();
        for (const char *part : {"|  |> home", "|  |  office", "|  |  travel", "|  >home"}) {
            EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
        }
        tmux.keys("Down Down");
        ASSERT_TRUE(tmux.shows("|  |> travel")) << tmux.screen();
        tmux.keys(c.close);
        ASSERT_TRUE(tmux.shows("Enter/F4/Alt-Down: open")) << tmux.screen();
        screen = tmux.screen();
        EXPECT_NE(screen.find(c.shown_after), std::string::npos) << screen;
        EXPECT_EQ(screen.find("|  |  office"), std::string::npos) << "the list stayed\n" << screen;
        EXPECT_EQ(read_file(file("out.txt")), "") << "the dialog ended";
        // Tab to OK, Enter; Enter again for the box.
        tmux.keys("Tab Enter");
        ASSERT_TRUE(tmux.shows("> OK <")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(file_has(file("out.txt"), c.out)) << read_file(file("out.txt"));
        std::system((tmux.tmux() + "kill-server > /dev/null 2>&1").c_str());
    }
}

// A signal that ends the program gives the terminal back first.
TEST_F(UiTerminalFrontEnd, SignalsGiveTheTerminalBack) {
    for (const char *how : {"SIGTERM", "Ctrl-C"}) {
        SCOPED_TRACE(how);
        std::remove(file("stty.txt").c_str());
        std::remove(file("pid.txt").c_str());
        // The shell that runs the demo ignores SIGINT, so that it goes on
        // to stty after Ctrl-C; the demo gets the default action back.
        ASSERT_TRUE(tmux.start(dir, "trap \"\" INT; env --default-signal=INT " + demo +
                                        " --pid pid.txt > out.txt; stty -a > stty.txt"));
        ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
        if (std::string(how) == "SIGTERM") {
            ASSERT_TRUE(file_has(file("pid.txt"), "\n"));
            pid_t pid = static_cast<pid_t>(std::atol(read_file(file("pid.txt")).c_str()));
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, SIGTERM), 0);
        } else {
            tmux.keys("C-c");
        }
        ASSERT_TRUE(file_has(file("stty.txt"), "icanon"));
        expect_terminal_restored(read_file(file("stty.txt")));
        EXPECT_EQ(read_file(file("out.txt")), ""); // it ended before printing
    }
}

// Ctrl-Z in a shell with job control: the terminal is the shell's while
// the program is stopped, and after fg the dialog is drawn again and
// follows the keys.
TEST_F(UiTerminalFrontEnd, AStoppedDialogGoesOnAfterFg) {
    ASSERT_TRUE(tmux.start(dir, "HISTFILE=/dev/null PS1=$ bash --norc --noprofile -i"));
    tmux.keys("-l '" + demo + " > out.txt; stty -a > stty.txt'");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    tmux.keys("C-z");
    ASSERT_TRUE(tmux.shows("Stopped")) << tmux.screen();
    tmux.keys("-l 'stty -a > stopped.txt'");
    tmux.keys("Enter");
    ASSERT_TRUE(file_has(file("stopped.txt"), "icanon"));
    expect_terminal_restored(read_file(file("stopped.txt")));
    tmux.keys("-l fg");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    tmux.keys("Tab Tab Down");
    ASSERT_TRUE(tmux.shows("|> Work : 555 0199")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.shows("> OK <")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(file_has(file("out.txt"), "end=2 location=0 box=1")) << read_file(file("out.txt"));
    ASSERT_TRUE(file_has(file("stty.txt"), "icanon"));
    expect_terminal_restored(read_file(file("stty.txt")));
}

// The dialog, and the box shown after it, are drawn anew for the size the
// terminal has when it changes.
TEST_F(UiTerminalFrontEnd, FollowsTheTerminalsSize) {
    auto resize = [&](int columns, int rows) {
        std::system((tmux.tmux() + "resize-window -x " + std::to_string(columns) + " -y " +
                     std::to_string(rows))
                        .c_str());
    };
    ASSERT_TRUE(tmux.start(dir, demo + " > out.txt"));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    resize(30, 12);
    ASSERT_TRUE(tmux.shows("The terminal is 30 x 12")) << tmux.screen();
    resize(80, 24);
    ASSERT_TRUE(tmux.shows("Dial To Smith, John")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.shows("> OK <")) << tmux.screen();
    // The box, centred in 80 columns, would be cut in 40 unless drawn anew.
    resize(40, 20);
    ASSERT_TRUE(tmux.shows("|              > OK <")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(file_has(file("out.txt"), "end=0 location=0 box=1")) << read_file(file("out.txt"));
}

// TERM=dumb: the same dialog as plain lines, not one escape sequence.
TEST_F(UiTerminalFrontEnd, ADumbTerminalGetsPlainText) {
    ASSERT_TRUE(tmux.start(dir, "while [ ! -e go ]; do sleep 0.05; done; TERM=dumb " + demo +
                                    " > out.txt"));
    ASSERT_EQ(
        std::system((tmux.tmux() + "pipe-pane -o \"cat >> '" + file("raw.txt") + "'\"").c_str()),
        0);
    std::ofstream(file("go")).put('\n');
    ASSERT_TRUE(tmux.shows("Esc: Cancel")) << tmux.screen();
    tmux.keys("Tab");
    ASSERT_TRUE(file_has(file("raw.txt"), "|  >  Cancel   <    [    OK     ] |"))
        << read_file(file("raw.txt"));
    tmux.keys("Enter");
    ASSERT_TRUE(file_has(file("out.txt"), "end=-1 location=-1 box=none"))
        << read_file(file("out.txt"));
    std::string raw = read_file(file("raw.txt"));
    EXPECT_NE(raw.find("|> Home : 555 0100"), std::string::npos) << raw;
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << raw;
}

// Runs the demo with no controlling terminal (a session of its own) and
// gives its standard output; its standard error goes to err.txt.
std::string run_without_terminal(const std::string &dir, const std::vector<std::string> &args) {
    const std::string out_path = dir + "detached.txt";
    const std::string err_path = dir + "err.txt";
    pid_t child = fork();
    if (child == 0) {
        setsid();
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(demo.c_str()));
        for (const std::string &arg : args) {
            argv.push_back(const_cast<char *>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(demo.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return read_file(out_path);
}

TEST(UiDemoWithoutTerminal, ADialogCannotBeCreatedAndABoxFails) {
    const std::string dir = test_folder();
    EXPECT_EQ(run_without_terminal(dir, {}), "end=-1 location=-1 box=none\n");
    EXPECT_EQ(run_without_terminal(dir, {"--box", "Contact has no numbers"}), "box=0\n");
    // The box's text is not lost: it goes to the standard error stream.
    EXPECT_EQ(read_file(dir + "err.txt"), "Trovanel: Error: Contact has no numbers\n");
}

TEST(UiDemoWithoutTerminal, AScriptRunsIt) {
    const std::string dir = test_folder();
    EXPECT_EQ(run_without_terminal(dir, {"--script", "select 1001 2; select 1002 2; press 1"}),
              "end=4 location=2 box=1\n");
    EXPECT_EQ(run_without_terminal(dir, {"--script", "press 2"}), "end=-1 location=-1 box=none\n");
    EXPECT_EQ(run_without_terminal(dir, {"--script", "press"}), "");
    EXPECT_NE(read_file(dir + "err.txt").find("too few words"), std::string::npos);
}

} // namespace
