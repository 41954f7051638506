// The Windows back-end of the host (trovanel.exe): the record of what the
// command showed and did, the watch on the module's imports (which tells
// the shared run report of every box, dialog, tone and sleep), the end of
// an interrupted run, and the thread that answers the dialog and the
// message boxes.
#ifndef TROVANEL_HOST_HOST_WINDOWS_H
#define TROVANEL_HOST_HOST_WINDOWS_H

#include <windows.h>

#include <stdio.h>

#include "script_language.h"

#include <string>
#include <vector>

// --- the record ----------------------------------------------------------

// Lines of the record go to the log file when one is open. Safe to call
// from both threads.
void record_open(FILE *log);
void record_line(const std::string &line);
void record_close();

// A wide text as UTF-8 in double quotes, with \n, \r, \t, \" and \\ written
// as escapes, so that a line of the record shows every character.
std::string quoted(const std::wstring &text);
std::string utf8_of(const std::wstring &text);
std::wstring wide_of(const std::string &utf8);

// --- the module's imports ------------------------------------------------

// Routes the module's calls of PlaySoundW (winmm), Sleep (kernel32),
// MessageBoxW and DialogBoxIndirectParamW (user32) through the host, which
// records each call, tells the run report, and passes it on to the system
// unchanged. false, with why in error, when the module imports none of
// the sound calls.
bool watch_module_imports(HMODULE module, std::string &error);

// --- an interrupted run --------------------------------------------------

// Installs the console control handler: Ctrl-C ends the process with exit
// code 130, Ctrl-Break with 131, the console's closing, the user's log-off
// and the system's shutdown with 129 (128 + the signal a shell would show:
// SIGINT, SIGQUIT, SIGHUP), after "trovanel: interrupted" on standard
// error and in the record. Output written before is kept whole.
void watch_console_interrupts();
// From here on the message says how many tones the module played ("after
// 3 tones", "before any tone was played"); tone_played counts one. Safe to
// call from any thread.
void count_played_tones();
void tone_played();
// Ends the process with exit_code as an interrupt does, after cause (when
// not empty) and the message. Safe to call from any thread.
[[noreturn]] void end_interrupted(UINT exit_code, const std::string &cause);

// --- the window driver ---------------------------------------------------

struct DriverOptions {
    // Without a script a person answers; the driver only records.
    bool scripted = false;
    // A strict script: a window without its action is a fault.
    bool strict = true;
    std::vector<script_language::Action> actions;
    // How long a window may stay after the driver has answered it, and
    // how long the whole command may take, in milliseconds.
    DWORD window_timeout_ms = 10000;
    DWORD command_timeout_ms = 120000;
    // When not empty: the number dialog is captured to this BMP file once
    // its selections are made, before its button is pressed.
    std::wstring screenshot;
};

// Exit code of a run whose window did not close, or whose command did not
// return, in time.
const int exit_timeout = 4;

// Starts the thread that watches the top-level windows of the thread
// `command_thread`, which runs the command.
bool start_window_driver(DWORD command_thread, const DriverOptions &options);
// Tells the driver that the command has returned and waits for it.
void stop_window_driver();
// At the end of the run: the script's fault ("" when it fitted the run,
// actions left over included).
std::string driver_script_fault();

#endif
