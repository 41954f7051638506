// The report of one run of the command.
#include "run_report.h"

#include "host.h"
#include "script_language.h"

#include <cstdio>
#include <vector>

namespace host {

namespace {

// The box after which dialing goes on: a warning, not a failure.
const wchar_t location_fallback[] = L"Unable to determine location\n";
const uint32_t pause_ms = 1000;

struct Report {
    uint32_t tone_delay = 0;
    bool dial_line = false;
    bool last_was_tone = false;
    unsigned tones = 0;
    bool dialog_created = true;
    bool dialog_shown = false;
    bool cancelled = false;
    bool box_not_shown = false;
    unsigned failure_boxes = 0;
    std::vector<std::string> tone_failures;
};

Report &report() {
    static Report r;
    return r;
}

void show_symbol(char symbol) {
    Report &r = report();
    if (quiet()) {
        return;
    }
    if (!r.dial_line) {
        std::fputs("Dialing: ", stdout);
        r.dial_line = true;
    }
    std::fputc(symbol, stdout);
    std::fflush(stdout);
}

// The symbol whose tone a file holds, from its name; '?' for another file.
char symbol_of(const std::wstring &path) {
    std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    for (wchar_t &c : name) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    if (name == L"star.wav") {
        return '*';
    }
    if (name == L"hash.wav") {
        return '#';
    }
    return name.size() == 5 && name[0] >= L'0' && name[0] <= L'9' && name.substr(1) == L".wav"
               ? static_cast<char>(name[0])
               : '?';
}

void end_dial_line() {
    Report &r = report();
    if (r.dial_line) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        r.dial_line = false;
    }
}

} // namespace

void report_start(uint32_t tone_delay) {
    report() = Report{};
    report().tone_delay = tone_delay;
}

void report_dialog(bool created, bool shown, long end_code) {
    Report &r = report();
    if (!created) {
        r.dialog_created = false;
        error("the number dialog could not be shown (no terminal or display for it)");
        return;
    }
    r.dialog_shown = r.dialog_shown || shown;
    r.cancelled = shown && end_code == -1;
}

void report_box(const std::wstring &caption, const std::wstring &text, int answer) {
    Report &r = report();
    std::wstring said = text;
    if (!said.empty() && said.back() == L'\n') {
        said.pop_back();
    }
    end_dial_line();
    std::string line = "box \"" + visible(utf8_of(caption)) + "\": " + visible(utf8_of(said));
    if (text != location_fallback) {
        ++r.failure_boxes;
    }
    // No button has a value of 0 or less: the box was not shown (Windows
    // documents 0; Wine gives the -1 of the dialog it could not create).
    if (answer <= 0) {
        r.box_not_shown = true;
        error(line + " -> not shown (no terminal or display for it)");
        return;
    }
    error(line + " -> " + script_language::answer_word(answer));
}

void report_tone(const std::wstring &path) {
    Report &r = report();
    ++r.tones;
    show_symbol(symbol_of(path));
    r.last_was_tone = true;
}

void report_tone_failed(const std::string &path, const std::string &why) {
    report().tone_failures.push_back("a tone did not play (" + visible(path) +
                                     "): " + visible(why));
}

void report_sleep(uint32_t ms) {
    Report &r = report();
    // A sleep right after a tone is the tone delay, unless there is none;
    // every other sleep of a second is a pause of the dial string.
    bool tone_delay = r.last_was_tone && r.tone_delay != 0;
    if (ms == pause_ms && !tone_delay) {
        show_symbol(',');
    }
    r.last_was_tone = false;
}

void report_end(int result) {
    end_dial_line();
    for (const std::string &failure : report().tone_failures) {
        error(failure);
    }
    if (verbose()) {
        error("the command returned " + std::to_string(result));
    }
}

unsigned report_tones() {
    return report().tones;
}

bool report_showed_failure() {
    return report().failure_boxes > 0;
}

int report_exit_code(const std::string &script_fault) {
    const Report &r = report();
    // Nothing could be shown: that is the cause, and a script that then did
    // not fit is only its consequence.
    if (!r.dialog_created || r.box_not_shown) {
        return exit_setup;
    }
    if (!script_fault.empty()) {
        error("the script did not fit the run: " + script_fault);
        return exit_usage;
    }
    if (r.failure_boxes > 0) {
        return exit_failed;
    }
    if (r.cancelled && r.tones == 0) {
        note("cancelled");
    }
    return exit_ok;
}

} // namespace host
