// The parts of trovanel.exe, the host that plays the contacts application
// on Windows: the script of a person's answers, the record of what the
// command showed and did, the watch on the module's imports, and the
// thread that drives the dialog and the message boxes.
#ifndef TROVANEL_WINDOWS_HOST_WINDOWS_H
#define TROVANEL_WINDOWS_HOST_WINDOWS_H

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

// --- the script ----------------------------------------------------------

// One action of a person, as the Linux host's scripts write them:
//   select ID INDEX   choose entry INDEX (from 0) of list or combo box ID
//   press ID          press button ID (1 is OK, 2 Cancel)
//   box ANSWER        close the next message box with its button ANSWER:
//                     ok, cancel, yes, no, abort, retry, ignore, or a
//                     button's number
struct ScriptAction {
    enum Kind { select, press, box };
    Kind kind = press;
    int id = 0;
    int index = 0;
    int answer = 0;     // box: the button's id
    int number = 0;     // the action's place in the script, from 1
    std::string source; // the action as written
};

// Actions are separated by ';' or new lines; keywords are not
// case-sensitive. false, with the fault in error, for a script that does
// not parse.
bool parse_script(const std::string &text, std::vector<ScriptAction> &actions, std::string &error);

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

// The message boxes that the driver saw, in order.
struct BoxSeen {
    std::wstring caption;
    std::wstring text;
};
void record_box(const BoxSeen &box);
std::vector<BoxSeen> boxes_seen();

// --- the module's imports ------------------------------------------------

// Routes the module's calls of PlaySoundW (winmm) and Sleep (kernel32)
// through the host, which records each call and passes it on to the
// system unchanged. false, with why in error, when the module imports
// neither.
bool watch_module_imports(HMODULE module, std::string &error);
// Shows the symbols on standard output as they play ("Dialing: 5551234");
// the tone delay that the module will sleep after each tone tells those
// sleeps from the pauses of the dial string.
void show_dial_symbols(bool on, DWORD tone_delay_ms);
// True when a "Dialing: " line was started (it then needs its line end).
bool dial_line_started();

// --- the window driver ---------------------------------------------------

struct DriverOptions {
    // Without a script a person answers; the driver only records.
    bool scripted = false;
    std::vector<ScriptAction> actions;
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
// The first action that did not fit what it met, "" when none.
std::string driver_script_fault();
size_t driver_actions_left();

#endif
