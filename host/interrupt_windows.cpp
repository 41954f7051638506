// An interrupted run: the console's control events end the process with the
// exit code of the signal a shell would show, after saying what the dial
// had played. Windows runs the handler on a thread of its own while the
// command's thread goes on, so the handler first holds the output streams:
// the command's thread then writes nothing more, and what it wrote stays
// whole.
#include "host_windows.h"

#include <stdio.h>

#include <string>

namespace {

volatile LONG counting_tones = 0;
volatile LONG tones_played = 0;

// The exit code of an event, as the shell shows the signal that stands for
// it (128 + N); 0 for an event that is not an ending one.
UINT exit_code_of(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return 130; // SIGINT
    case CTRL_BREAK_EVENT:
        return 131; // SIGQUIT, the terminal's other interrupt key
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return 129; // SIGHUP: the terminal went away
    default:
        return 0;
    }
}

// "trovanel: interrupted", and in a run the tones that had played.
std::string interrupted_message() {
    std::string message = "trovanel: interrupted";
    if (InterlockedCompareExchange(&counting_tones, 0, 0) == 0) {
        return message;
    }
    const LONG tones = InterlockedCompareExchange(&tones_played, 0, 0);
    if (tones == 0) {
        return message + " before any tone was played";
    }
    return message + " after " + std::to_string(tones) + (tones == 1 ? " tone" : " tones");
}

BOOL WINAPI on_console_event(DWORD event) {
    const UINT code = exit_code_of(event);
    if (code == 0) {
        return FALSE;
    }
    end_interrupted(code, "");
}

} // namespace

void end_interrupted(UINT exit_code, const std::string &cause) {
    // Held until the process ends: a symbol or a line that the command's
    // thread is writing is finished first, and nothing follows it.
    _lock_file(stdout);
    _lock_file(stderr);
    fflush(stdout);
    const std::string message = interrupted_message();
    // The line break ends a "Dialing:" line that the interrupt cut short.
    fputs("\n", stderr);
    if (!cause.empty()) {
        fprintf(stderr, "trovanel: %s\n", cause.c_str());
        record_line(cause);
    }
    fprintf(stderr, "%s\n", message.c_str());
    fflush(stderr);
    record_line(message.substr(sizeof "trovanel: " - 1));
    // Ended at once, without the libraries' own ending, which a dial
    // stopped in the middle of a sound must not wait for.
    TerminateProcess(GetCurrentProcess(), exit_code);
    ExitProcess(exit_code); // where the process may not terminate itself
}

void watch_console_interrupts() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void count_played_tones() {
    InterlockedExchange(&tones_played, 0);
    InterlockedExchange(&counting_tones, 1);
}

void tone_played() {
    InterlockedIncrement(&tones_played);
}
