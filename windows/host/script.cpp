// Reading a script of a person's answers: the same actions, in the same
// words, as the Linux host's scripts.
#include "host_windows.h"
#include "script_words.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

using script_words::lower;
using script_words::number_of;
using script_words::words_of;

struct NamedButton {
    const char *name;
    int id;
};
// The names must be in lower case, because parse_action lowers the answer before it compares them.
const NamedButton buttons[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                               {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                               {"no", IDNO}};

// The text must hold at least one word, since words[0] is read at once; parse_script passes over
// blank pieces for this reason.
bool parse_action(const std::string &text, ScriptAction &action, std::string &why) {
    std::vector<std::string> words = words_of(text);
    std::string keyword = lower(words[0]);
    // Only the ends are trimmed; case and inner spacing stay as written, so " Press  1 " is kept
    // as "Press  1".
    action.source = text.substr(text.find_first_not_of(" \t\r\v\f"));
    action.source = action.source.substr(0, action.source.find_last_not_of(" \t\r\v\f") + 1);
    if (keyword == "select") {
        action.kind = ScriptAction::select;
        // The range of the id takes a 16-bit value written either signed or unsigned.
        if (words.size() != 3 || !number_of(words[1], -32768, 65535, action.id) ||
            !number_of(words[2], 0, 2147483647, action.index)) {
            why = "select takes a control id and an entry index";
            return false;
        }
        return true;
    }
    if (keyword == "press") {
        action.kind = ScriptAction::press;
        if (words.size() != 2 || !number_of(words[1], -32768, 65535, action.id)) {
            why = "press takes a button id";
            return false;
        }
        return true;
    }
    if (keyword == "box") {
        action.kind = ScriptAction::box;
        if (words.size() != 2) {
            why = "box takes one answer";
            return false;
        }
        std::string answer = lower(words[1]);
        for (const NamedButton &button : buttons) {
            if (answer == button.name) {
                action.answer = button.id;
                return true;
            }
        }
        // Names are tried first; a button that is not in the table can still be given by its
        // number.
        if (!number_of(words[1], 1, 65535, action.answer)) {
            why = "not an answer of a message box: '" + words[1] + "'";
            return false;
        }
        return true;
    }
    why = "unknown action '" + words[0] + "'";
    return false;
}

} // namespace

// Actions are gathered in a local list and handed over only at the end, so a script with a fault
// leaves the caller's list untouched. An empty script is valid and gives no actions.
bool parse_script(const std::string &text, std::vector<ScriptAction> &actions, std::string &error) {
    std::vector<ScriptAction> parsed;
    int line = 1;
    size_t start = 0;
    // For "press 1;box ok", 14 characters long, the pieces start at 0 and 8; then start becomes 15
    // and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string piece = text.substr(start, end - start);
        // Blank pieces get no number: in "press 1;;box ok" the box is action 2.
        if (!words_of(piece).empty()) {
            ScriptAction action;
            action.number = static_cast<int>(parsed.size()) + 1;
            std::string why;
            if (!parse_action(piece, action, why)) {
                error = "action " + std::to_string(action.number) + " (line " +
                        std::to_string(line) + "): " + why;
                return false;
            }
            parsed.push_back(action);
        }
        // Only a line end counts as a line; actions parted by ';' share one. This comes after
        // parsing, so an error names the line the piece stands on.
        if (end < text.size() && text[end] == '\n') {
            ++line;
        }
        start = end + 1;
    }
    actions = parsed;
    return true;
}
