// The script language: reading a script, and the rules by which its
// actions meet the dialogs and boxes of a run.
#include "script_language.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace script_language {

namespace {

// '\n' is not among them, since parse ends a piece there. '\r' is, so a script with CRLF line ends
// reads the same.
const char blanks[] = " \t\r\v\f";

std::vector<std::string> words_of(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::strchr(blanks, text[i]) != nullptr) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && std::strchr(blanks, text[i]) == nullptr) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

std::string lower(std::string word) {
    for (char &c : word) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return word;
}

// A decimal number within [low, high], all of the word.
bool number_of(const std::string &word, long long low, long long high, int &out) {
    // 20 characters are enough for a sign and the 19 digits of the largest long long. Longer words
    // are refused even when they are only leading zeros.
    if (word.empty() || word.size() > 20) {
        return false;
    }
    std::size_t start = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (start == word.size()) {
        return false;
    }
    for (std::size_t i = start; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
    }
    // strtoll reports overflow through errno and does not clear it on success.
    errno = 0;
    long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (errno != 0 || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

const struct {
    const char *name;
    int answer;
} answers[] = {{"ok", answer_ok},        {"cancel", answer_cancel}, {"yes", answer_yes},
               {"no", answer_no},        {"abort", answer_abort},   {"retry", answer_retry},
               {"ignore", answer_ignore}};

// Reads one action's words into action; "" or why they are no action.
std::string parse_action(const std::vector<std::string> &words, Action &action) {
    const std::string keyword = lower(words[0]);
    // The number of words wanted, keyword included; 0 marks an unknown keyword. "press 5 2" has 3
    // words where 2 are wanted and is refused as too many.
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
                // Set for a word but not for a number, so that the two can be told apart when
                // their values are equal.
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
    // The range takes a 16-bit id written signed or unsigned; the number is kept as written, so -1
    // and 65535 stay different.
    if (!number_of(words[1], -32768, 65535, action.id)) {
        return "\"" + shown(words[1]) + "\" is not a control id (a number from -32768 to 65535)";
    }
    if (action.kind == Action::select && !number_of(words[2], 0, INT32_MAX, action.index)) {
        return "\"" + shown(words[2]) + "\" is not an entry index (a number from 0)";
    }
    return "";
}

} // namespace

// Puts '?' for each ASCII control character, so that a text cannot break a message's line; bytes
// from 0x80 on pass unchanged.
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

// Splits the text at ';' and line ends and parses each piece that has words. actions is replaced
// only when the whole script is good; on a fault it keeps what it held. An empty script is no
// fault and gives no actions.
std::string parse(const std::string &text, std::vector<Action> &actions) {
    std::vector<Action> parsed;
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
            action.source = piece.substr(piece.find_first_not_of(blanks));
            action.source.erase(action.source.find_last_not_of(blanks) + 1);
            std::string why = parse_action(words, action);
            if (!why.empty()) {
                return "action " + std::to_string(number) + " (line " + std::to_string(line) +
                       "): " + why;
            }
            parsed.push_back(std::move(action));
        }
        if (end < text.size() && text[end] == '\n') {
            ++line;
        }
        // After the last piece this is one past the size, which ends the loop: "press 1" has 7
        // characters, so start becomes 8.
        start = end + 1;
    }
    actions = std::move(parsed);
    return "";
}

const char *answer_name(int answer) {
    for (const auto &a : answers) {
        if (a.answer == answer) {
            return a.name;
        }
    }
    return nullptr;
}

std::string answer_word(int answer) {
    const char *name = answer_name(answer);
    return name != nullptr ? name : std::to_string(answer);
}

std::string described(const Action &action) {
    return "action " + std::to_string(action.number) + " (line " + std::to_string(action.line) +
           ", \"" + shown(action.source) + "\")";
}

void start(Run &run, std::vector<Action> actions, bool strict) {
    run.actions = std::move(actions);
    run.next = 0;
    run.strict = strict;
    run.fault.clear();
}

// Hands out the next action if it is a select or a press, and moves past it. Otherwise it returns
// null: without strict a waiting box action keeps its place for a later box, with strict this is a
// fault. The pointer goes into run.actions and is good only until that vector changes.
const Action *next_for_dialog(Run &run, const std::string &dialog_caption) {
    if (run.next < run.actions.size() && run.actions[run.next].kind != Action::box) {
        return &run.actions[run.next++];
    }
    if (run.strict && run.fault.empty()) {
        run.fault = "the dialog \"" + shown(dialog_caption) + "\" had no action left " +
                    (run.next < run.actions.size() ? "before " + described(run.actions[run.next])
                                                   : "at the end of the script");
        // Skips the rest, so that no later dialog or box gets an action after the fault.
        run.next = run.actions.size();
    }
    return nullptr;
}

// The same for boxes: with "press 1; box ok", a box that comes before any dialog gets null, and
// without strict "press 1" still waits for its dialog.
const Action *next_for_box(Run &run, const std::string &box_caption) {
    if (run.next < run.actions.size() && run.actions[run.next].kind == Action::box) {
        return &run.actions[run.next++];
    }
    if (run.strict && run.fault.empty()) {
        run.fault = "the message box \"" + shown(box_caption) + "\" had no box action " +
                    (run.next < run.actions.size() ? "before " + described(run.actions[run.next])
                                                   : "at the end of the script");
        run.next = run.actions.size();
    }
    return nullptr;
}

// Ends the script with a fault on this action, in runs without strict too. An earlier fault is
// kept, as it is the first cause.
void stop(Run &run, const Action &action, const std::string &why) {
    if (run.fault.empty()) {
        run.fault = described(action) + ": " + why;
    }
    run.next = run.actions.size();
}

// A strict run must use every action: with three actions and one taken, the fault says 2 were left
// over, from action 2. Without strict leftovers are ignored, but a fault from stop is still
// returned. A second call returns the same text.
std::string finish(Run &run) {
    if (run.strict && run.fault.empty() && run.next < run.actions.size()) {
        std::size_t left = run.actions.size() - run.next;
        run.fault = std::to_string(left) + (left == 1 ? " action was" : " actions were") +
                    " left over, from " + described(run.actions[run.next]);
        run.next = run.actions.size();
    }
    return run.fault;
}

// next never passes the size, so the subtraction cannot wrap.
std::size_t actions_left(const Run &run) {
    return run.actions.size() - run.next;
}

} // namespace script_language
