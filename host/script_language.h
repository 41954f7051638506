// The script language of a person's answers to the dialog and the message
// boxes, read the same way by the stand-in's scripted front end and by the
// Windows host's window driver, and the rules by which the actions meet the
// dialogs and boxes of a run. Portable C++: nothing of a platform.
//
// A script is one text of actions separated by ';' or newlines; blanks
// around words are free and empty actions are skipped. Keywords are not
// case-sensitive.
//
//   select ID INDEX   choose entry INDEX (from 0) of list or combo box ID
//   press ID          press button ID (1 is OK, 2 Cancel)
//   box ANSWER        close the next message box with ANSWER: ok, cancel,
//                     yes, no, abort, retry or ignore (one of the box's
//                     buttons), or a number
//
// IDs are from -32768 to 65535, an INDEX from 0 to 2147483647, a box's
// number any 32-bit value (the stand-in returns it as is; a real box must
// have a button of that number).
//
// A dialog takes the select and press actions in turn; when the next
// action is none or a box answer, the dialog has no action left. A message
// box takes the next action when it is a box answer; otherwise it has none.
// A dialog or box without an action is cancelled, or closed with its
// default button, so that a script never waits. In a strict run (the host
// with a script of the user's) that is also a fault, as are actions left
// over at the end; in a lenient run (tests, and the host's built-in answer)
// it is not. The first fault stops the script: the rest is dropped.
#ifndef TROVANEL_HOST_SCRIPT_LANGUAGE_H
#define TROVANEL_HOST_SCRIPT_LANGUAGE_H

#include <cstddef>
#include <string>
#include <vector>

namespace script_language {

// The answers of a message box, with the values the platform gives them.
enum BoxAnswer {
    answer_ok = 1,
    answer_cancel = 2,
    answer_abort = 3,
    answer_retry = 4,
    answer_ignore = 5,
    answer_yes = 6,
    answer_no = 7,
};

struct Action {
    enum Kind { select, press, box };
    Kind kind = press;
    int id = 0;         // select and press: the control
    int index = 0;      // select: the entry
    bool named = false; // box: a button's name, or a number
    int answer = 0;     // box: the button's value, or the number
    int number = 0;     // the action's place in the script, from 1
    int line = 0;       // the line it is on, from 1
    std::string source; // the action as written, without blanks around it
};

// Reads a script. "" when it is sound, with its actions in actions; else
// the fault, naming the action and line: "action 2 (line 1): ...".
std::string parse(const std::string &text, std::vector<Action> &actions);

// The name of a box answer ("ok", ...), or null for another value.
const char *answer_name(int answer);
// The answer as a script writes it: its name, or its number.
std::string answer_word(int answer);

// An action as the faults name it: action 3 (line 1, "box yes").
std::string described(const Action &action);

// Text with its control characters shown as '?', so that a word of a
// script cannot disturb a message.
std::string shown(const std::string &text);

// One run of a script against the dialogs and boxes that come.
struct Run {
    std::vector<Action> actions;
    std::size_t next = 0;
    bool strict = false;
    std::string fault; // the first fault, "" while none
};

// Starts a run of the actions.
void start(Run &run, std::vector<Action> actions, bool strict);

// The next action for a dialog (select or press), taken; null when the
// dialog has none left (a fault in a strict run).
const Action *next_for_dialog(Run &run, const std::string &dialog_caption);

// The next action for a message box (a box answer), taken; null when it
// has none (a fault in a strict run).
const Action *next_for_box(Run &run, const std::string &box_caption);

// Records that the action did not fit what it met, and drops the rest.
void stop(Run &run, const Action &action, const std::string &why);

// At the end of a strict run: a fault for the actions left over. Returns
// the fault of the run ("" when none).
std::string finish(Run &run);

std::size_t actions_left(const Run &run);

} // namespace script_language

#endif
