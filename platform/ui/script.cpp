// The scripted front end: a list of a person's actions, checked when it is
// set and played against the dialogs and message boxes that come.
#include "script_words.h"
#include "ui_control.h"
#include "ui_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ui_internal {

namespace {

using script_words::lower;
using script_words::number_of;
using script_words::words_of;

struct Action {
    enum Kind { select, press, box };
    Kind kind = press;
    int id = 0;
    int index = 0;
    bool named = false; // box: a button's name, or a number returned as is
    int answer = 0;
    int number = 0; // the action's place in the script, from 1
    int line = 0;
    std::string source;
};

struct Script {
    std::vector<Action> actions;
    std::size_t next = 0;
    std::string fault;
};

Script &script() {
    static Script s;
    return s;
}

// The words of one action; blanks separate them.

// Bytes that could disturb a message (control characters) are shown as '?'.
std::string shown(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            c = '?';
        }
    }
    return out;
}

const struct {
    const char *name;
    int answer;
} answers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},      {"no", IDNO},
               {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE}};

// Reads one action's words into action; "" or why they are no action.
std::string parse_action(const std::vector<std::string> &words, Action &action) {
    const std::string keyword = lower(words[0]);
    const std::size_t wanted = keyword == "select"                        ? 3
                               : (keyword == "press" || keyword == "box") ? 2
                                                                          : 0;
    if (wanted == 0) {
        return "unknown action \"" + shown(words[0]) + "\"; expected select, press or box";
    }
    if (words.size() != wanted) {
        const char *form = keyword == "select"  ? "select ID INDEX"
                           : keyword == "press" ? "press ID"
                                                : "box ANSWER";
        return std::string(words.size() < wanted ? "too few" : "too many") + " words; expected \"" +
               form + "\"";
    }
    if (keyword == "box") {
        action.kind = Action::box;
        const std::string answer = lower(words[1]);
        for (const auto &a : answers) {
            if (answer == a.name) {
                action.named = true;
                action.answer = a.answer;
                return "";
            }
        }
        if (number_of(words[1], INT32_MIN, INT32_MAX, action.answer)) {
            return "";
        }
        return "the box answer \"" + shown(words[1]) +
               "\" is not ok, cancel, yes, no, abort, retry, ignore or a number";
    }
    action.kind = keyword == "select" ? Action::select : Action::press;
    if (!number_of(words[1], -32768, 65535, action.id)) {
        return "\"" + shown(words[1]) + "\" is not a control id (a number from -32768 to 65535)";
    }
    if (action.kind == Action::select && !number_of(words[2], 0, INT32_MAX, action.index)) {
        return "\"" + shown(words[2]) + "\" is not an entry index (a number from 0)";
    }
    return "";
}

std::string parse(const std::string &text, std::vector<Action> &actions) {
    int line = 1;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string piece = text.substr(start, end - start);
        std::vector<std::string> words = words_of(piece);
        if (!words.empty()) {
            Action action;
            action.number = ++number;
            action.line = line;
            action.source = piece.substr(piece.find_first_not_of(" \t\r\v\f"));
            action.source.erase(action.source.find_last_not_of(" \t\r\v\f") + 1);
            std::string why = parse_action(words, action);
            if (!why.empty()) {
                return "action " + std::to_string(number) + " (line " + std::to_string(line) +
                       "): " + why;
            }
            actions.push_back(std::move(action));
        }
        if (end < text.size() && text[end] == '\n') {
            ++line;
        }
        start = end + 1;
    }
    return "";
}

std::string described(const Action &action) {
    return "action " + std::to_string(action.number) + " (line " + std::to_string(action.line) +
           ", \"" + shown(action.source) + "\")";
}

// Keeps the first fault and drops the rest of the script.
void stop(const Action &action, const std::string &why) {
    Script &s = script();
    s.fault = described(action) + ": " + why;
    s.next = s.actions.size();
}

const Action *next_action() {
    Script &s = script();
    return s.next < s.actions.size() ? &s.actions[s.next] : nullptr;
}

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

void cancel(Window *dialog) {
    user_cancel(dialog);
    if (!dialog->ended) {
        // The procedure kept the dialog open; a script must never wait.
        dialog->ended = true;
        dialog->end_code = -1;
        dialog->forced = true;
    }
}

void copy_cut(const std::string &text, char *out, std::size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    // Cut before a UTF-8 continuation byte, so no character is split.
    while (count > 0 && count < text.size() &&
           (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) {
        --count;
    }
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}

} // namespace

std::string script_set(const char *text) {
    std::vector<Action> actions;
    std::string why = parse(text == nullptr ? "" : text, actions);
    if (!why.empty()) {
        return why;
    }
    Script &s = script();
    s.actions = std::move(actions);
    s.next = 0;
    s.fault.clear();
    use_scripted_front_end(true);
    return "";
}

std::string script_fault() {
    return script().fault;
}

std::size_t script_left() {
    return script().actions.size() - script().next;
}

void script_run_dialog(Window *dialog) {
    while (!dialog->ended) {
        const Action *action = next_action();
        if (action == nullptr || action->kind == Action::box) {
            cancel(dialog);
            return;
        }
        ++script().next;
        // The procedure may run boxes and dialogs that take actions too,
        // so the action is copied before it is performed.
        Action taken = *action;
        std::string why = perform(dialog, taken);
        if (!why.empty()) {
            stop(taken, why);
            cancel(dialog);
            return;
        }
    }
}

int script_box(const BoxRequest &box) {
    const Action *action = next_action();
    if (action == nullptr || action->kind != Action::box) {
        return box_default(box.flags);
    }
    ++script().next;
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
        if (!buttons.empty()) {
            buttons += ", ";
        }
        for (const wchar_t *p = button_label(button); *p != L'\0'; ++p) {
            buttons += static_cast<char>(*p);
        }
    }
    stop(*action, "the box has no such button (its buttons: " + buttons + ")");
    return box_default(box.flags);
}

} // namespace ui_internal

using namespace ui_internal;

extern "C" int stand_in_ui_use_script(const char *script_text, char *error, size_t error_size) {
    try {
        std::string why = script_set(script_text);
        if (why.empty()) {
            return 0;
        }
        copy_cut(why, error, error_size);
        return -1;
    } catch (...) {
        copy_cut("out of memory", error, error_size);
        return -1;
    }
}

extern "C" int stand_in_ui_script_error(char *error, size_t error_size) {
    try {
        const std::string &fault = script().fault;
        if (fault.empty()) {
            return 0;
        }
        copy_cut(fault, error, error_size);
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" size_t stand_in_ui_script_actions_left(void) {
    return script_left();
}
