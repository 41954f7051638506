// The scripted front end: a list of a person's actions, checked when it is
// set and played against the dialogs and message boxes that come.
#include "script_language.h"
#include "stand_in_ui.h"
#include "ui_internal.h"
#include "utf8_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ui_internal {

namespace {

using script_language::Action;

// Plays a parsed list of actions against dialogs and message boxes, with the progress and the
// fault kept in one Run that lasts as long as the process. Setting a script starts the run and
// selects this front end; script_run_dialog and script_box then take actions from it as windows
// come. An action that does not fit stops the run with a reason, and the window is cancelled or
// gets its default answer. The extern "C" functions turn reasons and exceptions into return codes
// and text.
script_language::Run &script() {
    static script_language::Run run;
    return run;
}

// Whether dialogs and boxes go to the script rather than to the terminal.
bool g_in_use = false;

// Returns an empty string when the action was carried out, else the reason it was not. Every check
// comes before the user_select or user_press call, so a refused action has not touched the dialog.
std::string perform(Window *dialog, const Action &action) {
    Window *control = find_child(dialog, action.id);
    const std::string id = std::to_string(action.id);
    if (action.kind == Action::select) {
        if (control == nullptr) {
            return "the dialog has no control " + id;
        }
        if (!is_list(control)) {
            return "control " + id + " is not a list box or combo box";
        }
        if (!is_enabled(control)) {
            return "control " + id + " is hidden or disabled";
        }
        // The cast turns a negative index into a huge one, so this single comparison refuses it
        // too; with 3 entries, 0 to 2 pass.
        if (static_cast<std::size_t>(action.index) >= control->entries.size()) {
            return "control " + id + " has " + std::to_string(control->entries.size()) +
                   " entries; there is no entry " + std::to_string(action.index);
        }
        user_select(control, action.index);
        return "";
    }
    if (control == nullptr) {
        if (action.id == IDOK || action.id == IDCANCEL) {
            user_press(dialog, action.id); // as Enter and Esc do without the button
            return "";
        }
        return "the dialog has no button " + id;
    }
    if (control->kind != Kind::button) {
        return "control " + id + " is not a button";
    }
    if (!is_enabled(control)) {
        return "button " + id + " is hidden or disabled";
    }
    user_press(dialog, action.id);
    return "";
}

// Each character outside printable ASCII becomes one '?', so a script sees the caption "Zoë" as
// "Zo?".
std::string narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text) {
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

void cancel(Window *dialog) {
    user_cancel(dialog);
    if (!dialog->ended) {
        // The procedure kept the dialog open; a script must never wait.
        dialog->ended = true;
        // run_dialog returns this code, so the caller gets the same -1 as for a dialog that could
        // not be created.
        dialog->end_code = -1;
        dialog->forced = true;
    }
}

} // namespace

// Only the flag changes: after a switch to the terminal the run keeps its fault and its remaining
// actions.
void use_scripted_front_end(bool scripted) {
    g_in_use = scripted;
}
bool scripted_front_end() {
    return g_in_use;
}

// Parses into a local list first, so a script with an error leaves the previous run and the chosen
// front end as they were. Null text counts as an empty script.
std::string script_set(const char *text, bool strict) {
    std::vector<Action> actions;
    std::string why = script_language::parse(text == nullptr ? "" : text, actions);
    if (!why.empty()) {
        return why;
    }
    script_language::start(script(), std::move(actions), strict);
    use_scripted_front_end(true);
    return "";
}

std::string script_fault() {
    return script().fault;
}

std::size_t script_left() {
    return script_language::actions_left(script());
}

void script_run_dialog(Window *dialog) {
    // Testing ended before each action leaves the actions after the one that closed the dialog for
    // the windows that follow. The caption is read anew on each turn, as the procedure may have
    // changed it.
    while (!dialog->ended) {
        const Action *action = script_language::next_for_dialog(script(), narrow(dialog->text));
        if (action == nullptr) {
            cancel(dialog);
            return;
        }
        // The procedure may run boxes and dialogs that take actions too,
        // so the action is copied before it is performed.
        Action taken = *action;
        std::string why = perform(dialog, taken);
        if (!why.empty()) {
            script_language::stop(script(), taken, why);
            cancel(dialog);
            return;
        }
    }
}

int script_box(const BoxRequest &box) {
    const Action *action = script_language::next_for_box(script(), narrow(box.caption));
    if (action == nullptr) {
        return box_default(box.flags);
    }
    // An answer that is not named is returned without a look at the box's buttons; a named one
    // must be among them, or the run stops and the box gets its default answer.
    if (!action->named) {
        return action->answer;
    }
    for (int button : box_buttons(box.flags)) {
        if (button == action->answer) {
            return button;
        }
    }
    std::string buttons;
    for (int button : box_buttons(box.flags)) {
        buttons += (buttons.empty() ? "" : "|") + script_language::answer_word(button);
    }
    script_language::stop(script(), *action,
                          "the box has no button " + script_language::answer_word(action->answer) +
                              " (its buttons: " + buttons + ")");
    return box_default(box.flags);
}

} // namespace ui_internal

using namespace ui_internal;

namespace {

int use_script(const char *script_text, bool strict, char *error, size_t error_size) {
    try {
        std::string why = script_set(script_text, strict);
        if (why.empty()) {
            return 0;
        }
        utf8_text::copy_cut(why, error, error_size);
        return -1;
    } catch (...) {
        utf8_text::copy_cut("out of memory", error, error_size);
        return -1;
    }
}

} // namespace

extern "C" int stand_in_ui_use_script(const char *script_text, char *error, size_t error_size) {
    return use_script(script_text, false, error, error_size);
}

extern "C" int stand_in_ui_use_strict_script(const char *script_text, char *error,
                                             size_t error_size) {
    return use_script(script_text, true, error, error_size);
}

extern "C" int stand_in_ui_script_finish(char *error, size_t error_size) {
    try {
        // An exception here is dropped so that the fault recorded so far is still reported below.
        script_language::finish(script());
    } catch (...) {
    }
    return stand_in_ui_script_error(error, error_size);
}

extern "C" int stand_in_ui_script_error(char *error, size_t error_size) {
    try {
        // Reading the fault does not clear it, so it can be asked for again.
        const std::string &fault = script().fault;
        if (fault.empty()) {
            return 0;
        }
        utf8_text::copy_cut(fault, error, error_size);
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" size_t stand_in_ui_script_actions_left(void) {
    return script_left();
}
