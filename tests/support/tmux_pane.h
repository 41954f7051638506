// A pseudo-terminal for tests: a tmux server of its own, with no user
// configuration, one pane running a shell command, keys sent to it and its
// screen read back. Every wait is bounded. Header only.
#ifndef TROVANEL_TESTS_SUPPORT_TMUX_PANE_H
#define TROVANEL_TESTS_SUPPORT_TMUX_PANE_H

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace tmux_pane {

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string output_of(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Waits for a condition, a bounded number of times, so that a program
// that never gets there fails the test instead of hanging it.
inline bool eventually(const std::function<bool()> &condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

inline bool file_has(const std::string &path, const std::string &text) {
    return eventually([&] { return read_file(path).find(text) != std::string::npos; });
}

struct Tmux {
    std::string socket = "trovanel-test-" + std::to_string(getpid());

    std::string tmux() const { return "env -u TMUX tmux -L " + socket + " -f /dev/null "; }
    static bool available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

    // Runs command in folder in a pane of columns x rows.
    bool start(const std::string &folder, const std::string &command, int columns = 80,
               int rows = 24) const {
        return std::system((tmux() + "new-session -d -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " -c '" + folder + "' 'cd \"" + folder +
                            "\" && " + command + "'")
                               .c_str()) == 0;
    }
    std::string screen() const { return output_of(tmux() + "capture-pane -p 2>/dev/null"); }
    void keys(const std::string &keys) const {
        std::system((tmux() + "send-keys " + keys).c_str());
    }
    bool shows(const std::string &text) const {
        return eventually([&] { return screen().find(text) != std::string::npos; });
    }
    ~Tmux() { std::system((tmux() + "kill-server > /dev/null 2>&1").c_str()); }
};

} // namespace tmux_pane

#endif
