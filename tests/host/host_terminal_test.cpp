// The trovanel program in a terminal, as a person uses it: the dialog drawn
// in a pseudo-terminal (a tmux pane) and answered with keys, also when the
// program's output goes into a pipe, and in a terminal too small for it.
#include "../support/test_device.h"
#include "../support/tmux_pane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using tmux_pane::file_has;
using tmux_pane::read_file;
using tmux_pane::Tmux;

class HostTerminal : public ::testing::Test {
  protected:
    Tmux tmux;
    fs::path dir;
    fs::path device;

    void SetUp() override {
        if (!Tmux::available()) {
            GTEST_SKIP() << "tmux is not installed (it is listed in .ci/packages; ./dev deps "
                            "installs it)";
        }
        dir = test_device::fresh_folder("trovanel_host_terminal_");
        device = test_device::copy_demo(dir);
    }

    // The program dialing contact 2, with its output and exit code in
    // files of the test's folder; then a marker that it ended.
    std::string dial(const std::string &redirect = "> out.txt 2> err.txt; echo $? > status.txt") {
        return "XDG_CACHE_HOME='" + (dir / "cache").string() + "' '" + std::string(TROVANEL_HOST) +
               "' dial 2 --device '" + device.string() +
               "' --audio-device null --record dial.wav " + redirect + "; touch done";
    }
    std::string file(const char *name) const { return (dir / name).string(); }
    bool ended() const {
        return tmux_pane::eventually([&] { return fs::exists(dir / "done"); });
    }
};

TEST_F(HostTerminal, EscapeAndTheCancelButtonCancel) {
    ASSERT_TRUE(tmux.start(dir.string(), dial()));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(ended()) << tmux.screen();
    EXPECT_EQ(read_file(file("status.txt")), "0\n");
    EXPECT_NE(read_file(file("err.txt")).find("trovanel: cancelled"), std::string::npos)
        << read_file(file("err.txt"));
    EXPECT_FALSE(fs::exists(dir / "dial.wav"));

    fs::remove(dir / "done");
    ASSERT_TRUE(tmux.start(dir.string(), dial()));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    // Tab round to the Cancel button, then press it.
    for (int i = 0; i < 6 && tmux.screen().find(">  Cancel   <") == std::string::npos; ++i) {
        tmux.keys("Tab");
        tmux_pane::eventually([] { return true; });
    }
    ASSERT_TRUE(tmux.shows(">  Cancel   <")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(ended()) << tmux.screen();
    EXPECT_EQ(read_file(file("status.txt")), "0\n");
    EXPECT_NE(read_file(file("err.txt")).find("trovanel: cancelled"), std::string::npos);
}

TEST_F(HostTerminal, ArrowsChooseInTheFocusedList) {
    ASSERT_TRUE(tmux.start(dir.string(), dial()));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    // To the number list, then right to the next number and left back.
    tmux.keys("Tab Tab Right");
    ASSERT_TRUE(tmux.shows("|> Work : +44 20 7946 0321")) << tmux.screen();
    tmux.keys("Right Right Left");
    ASSERT_TRUE(tmux.shows("|> Work : +44 20 7946 0321")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(ended()) << tmux.screen();
    EXPECT_NE(read_file(file("out.txt")).find("Dialing: "), std::string::npos);
}

// Output into a pipe: the person is still asked on the terminal.
TEST_F(HostTerminal, PipedOutputStillAsksOnTheTerminal) {
    ASSERT_TRUE(tmux.start(dir.string(), dial("2> err.txt | cat > out.txt")));
    ASSERT_TRUE(tmux.shows("Dial From")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(ended()) << tmux.screen();
    EXPECT_NE(read_file(file("out.txt")).find("Dialing: "), std::string::npos)
        << read_file(file("out.txt"));
    EXPECT_EQ(read_file(file("err.txt")).find("no terminal"), std::string::npos)
        << read_file(file("err.txt"));
}

TEST_F(HostTerminal, ATerminalTooSmallSaysHowBigItMustBe) {
    ASSERT_TRUE(tmux.start(dir.string(), dial(), 30, 12));
    ASSERT_TRUE(tmux.shows("The terminal is 30 x 12")) << tmux.screen();
    std::string screen = tmux.screen();
    EXPECT_NE(screen.find("needs at least 35 x 18"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Cancel   ]"), std::string::npos) << screen;
    tmux.keys("Escape");
    ASSERT_TRUE(ended()) << tmux.screen();
    EXPECT_EQ(read_file(file("status.txt")), "0\n");
}

} // namespace
