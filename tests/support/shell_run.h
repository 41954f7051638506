// Running a program from a test: its exit status and what it printed, and
// the DTMF symbols a real decoder hears in a recording. Header only.
#ifndef TROVANEL_TESTS_SUPPORT_SHELL_RUN_H
#define TROVANEL_TESTS_SUPPORT_SHELL_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace shell_run {

struct Outcome {
    int status = -1;    // the exit status; -1 when it did not exit normally
    std::string output; // its standard output (and whatever the command redirects there)
};

// Runs a shell command line as it stands.
inline Outcome run(const std::string &command) {
    Outcome outcome;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        outcome.output.append(buffer, n);
    }
    int raw = pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

inline std::string shell_quoted(const std::string &text) {
    return "'" + text + "'";
}

// What a DTMF decoder made of a recording.
struct Decoded {
    std::string symbols; // in the order heard
    Outcome resampling;  // sox, resampling to the decoder's rate
    Outcome decoding;    // multimon-ng
};

// The symbols that multimon-ng hears in a WAV recording, after sox has
// resampled it to the decoder's 22050 Hz; the raw file is written beside
// the recording.
inline Decoded decode_dtmf(const std::string &sox, const std::string &multimon,
                           const std::string &recording) {
    Decoded decoded;
    std::string raw = recording.substr(0, recording.rfind('.')) + ".raw";
    decoded.resampling =
        run(shell_quoted(sox) + " " + shell_quoted(recording) +
            " -t raw -r 22050 -e signed-integer -b 16 -c 1 " + shell_quoted(raw) + " 2>&1");
    decoded.decoding =
        run(shell_quoted(multimon) + " -q -c -a DTMF -t raw " + shell_quoted(raw) + " 2>/dev/null");
    const std::string marker = "DTMF: ";
    const std::string &heard = decoded.decoding.output;
    for (std::size_t at = heard.find(marker); at != std::string::npos;
         at = heard.find(marker, at + 1)) {
        decoded.symbols += heard[at + marker.size()];
    }
    return decoded;
}

} // namespace shell_run

#endif
