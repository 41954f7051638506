// trovanel compose: the dial string a number plays from a location, by the
// same composer the command dials with, and with --explain the rule that
// made it. trovanel play composes with it too.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"
#include "location_file.h"
#include "location_options.h"

#include "dialing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

// The command's number buffer is 1024 bytes; a longer number is refused
// there rather than cut.
const size_t longest_number = 1023;

// The built-in location, dialed from when the location file has none.
const char *const builtin_codes[code_count] = {"1", "510", "011", "1", ""};

// Parsed options are written straight into these fields, so the object has to outlive the parse;
// state() keeps the one instance for the whole run.
struct ComposeState {
    CLI::App *command = nullptr;
    ComposeOptions options;
};

ComposeState &state() {
    static ComposeState s;
    return s;
}

// An empty code is spelled out, so the explanation has no blank where a code belongs.
std::string code_shown(const std::string &code) {
    return code.empty() ? "(empty)" : shown(code);
}

// The location to compose from, and how it was chosen; an exit code when
// it cannot be had.
int choose_location(const ComposeOptions &s, std::string (&codes)[code_count], std::string &from) {
    // Codes on the command line come first: with any of them given, the location file is neither
    // looked for nor read.
    if (any_code_given(s.codes)) {
        // The count is tested and not the text, so a --country given with an empty value passes
        // here and is left to code_fault.
        if (s.codes.given[code_country]->count() == 0) {
            error("--country is needed with the other codes: the dialing rules take an empty "
                  "country code as the country of every number");
            return exit_usage;
        }
        // The codes are checked in index order and the first fault ends the run. By then codes may
        // be partly filled, so a caller must use it only after exit_ok.
        for (int k = 0; k < code_count; ++k) {
            codes[k] = s.codes.text[k];
            std::string fault = code_fault(k, codes[k]);
            if (!fault.empty()) {
                error(fault);
                return exit_usage;
            }
        }
        from = "the codes given (a code not given is empty)";
        return exit_ok;
    }
    std::string path;
    std::string why;
    if (!backend_location_file(path, why)) {
        error(why);
        return exit_setup;
    }
    LocationFile file;
    if (!read_location_file(path, false, file)) {
        return exit_setup;
    }
    // Index 0 stands for the first entry when no location was named. The index below is valid
    // because a failed search returns first, and an empty file without a named location takes the
    // built-in codes.
    int at = 0;
    if (s.location_given->count() > 0) {
        at = find_location(file, s.location);
        if (at < 0) {
            error(no_location_message(file, s.location));
            return exit_usage;
        }
    } else if (file.locations.empty()) {
        // The built-in codes stand in only when no location was asked for; a named one is looked
        // up in the file even if that file is empty.
        for (int k = 0; k < code_count; ++k) {
            codes[k] = builtin_codes[k];
        }
        from = "the built-in location, as " + shown(path) + " holds none";
        return exit_ok;
    }
    const Location &location = file.locations[static_cast<size_t>(at)];
    for (int k = 0; k < code_count; ++k) {
        codes[k] = location.codes[k].text;
    }
    from = "the location \"" + shown(location.name) + "\"" +
           (s.location_given->count() > 0 ? "" : ", the first of the dialog's list");
    return exit_ok;
}

std::string rule_text(DialRule rule, const std::string (&codes)[code_count]) {
    const std::string country = code_shown(codes[code_country]);
    const std::string area = code_shown(codes[code_area]);
    // With the built-in codes (country 1, area 510), +442079460000 is international and goes out
    // as 011442079460000, +12125550100 is national and goes out as 12125550100, and +15105550100
    // is local and goes out as 5550100. A value outside these four cases gets the empty text after
    // the switch.
    switch (rule) {
    case DIAL_RULE_AS_FILTERED:
        return "as it stands: the number has no leading '+', so it is dialed as written, with "
               "no country or area code compared";
    case DIAL_RULE_INTERNATIONAL:
        return "international: after its '+' the number does not begin with the location's "
               "country code " +
               country + ", so the international prefix " + code_shown(codes[code_int]) +
               " comes first, then the number with its own country code";
    case DIAL_RULE_NATIONAL:
        return "national: the number is of the location's country (" + country +
               ") but does not go on with its area code " + area + ", so the national prefix " +
               code_shown(codes[code_nat]) + " comes first, then the number from its area code on";
    case DIAL_RULE_LOCAL:
        return "local: the number is of the location's country (" + country + ") and area (" +
               area + "), so it is dialed without them";
    }
    return "";
}

} // namespace

// Settles the location, composes into a buffer sized beforehand, then builds the text to print.
// dial_string is assigned only once composing has succeeded, so on any other code than exit_ok it
// keeps what the caller had in it. With print false the caller gets the dial string alone, and the
// explanation is dropped even if asked for.
int compose_number(const ComposeOptions &s, bool print, std::string &dial_string) {
    if (s.number.size() > longest_number) {
        error("a number is at most 1023 bytes, as the command's number buffer holds; this one "
              "has " +
              std::to_string(s.number.size()));
        return exit_usage;
    }
    std::string codes[code_count];
    std::string from;
    int code = choose_location(s, codes, from);
    if (code != exit_ok) {
        return code;
    }
    // The location borrows the characters of codes, so those strings must stay alive and unchanged
    // until both calls below are done.
    DialLocation location = {codes[code_country].c_str(), codes[code_area].c_str(),
                             codes[code_int].c_str(), codes[code_nat].c_str(),
                             codes[code_prefix].c_str()};
    // The composer is not told the buffer's size, so the room must suffice beforehand: the custom
    // prefix, the longer of the two dialing prefixes since only one is used, the whole number, and
    // the closing zero. For +442079460000 with the built-in codes that is 0 + 3 + 13 + 1 = 17
    // bytes, while 011442079460000 needs 16, as the '+' is not dialed.
    std::vector<char> out(codes[code_prefix].size() +
                          std::max(codes[code_int].size(), codes[code_nat].size()) +
                          s.number.size() + 1);
    DialRule rule = DIAL_RULE_AS_FILTERED;
    // The rule is asked for only after composing succeeded, and with the same number and location,
    // so that the explanation belongs to the string printed.
    if (compose_dial_string(s.number.c_str(), out.data(), location) != 0 ||
        dial_rule_of(s.number.c_str(), location, &rule) != 0) {
        error("nothing of \"" + shown(s.number) +
              "\" can be dialed (only digits, '*', '#', ',' and '+' count); the command would "
              "show \"DTMF play failed!\"");
        return exit_failed;
    }
    dial_string = out.data();
    std::string text = dial_string + "\n";
    if (s.explain) {
        text += "from: " + from + ": country " + code_shown(codes[code_country]) + ", area " +
                code_shown(codes[code_area]) + ", international " + code_shown(codes[code_int]) +
                ", national " + code_shown(codes[code_nat]) + ", custom prefix " +
                code_shown(codes[code_prefix]) + "\n";
        text += codes[code_prefix].empty()
                    ? std::string("custom prefix: none\n")
                    : "custom prefix: \"" + shown(codes[code_prefix]) +
                          "\" comes first of all, before every dial string\n";
        text += "rule: " + rule_text(rule, codes) + "\n";
        if (dial_string.find(',') != std::string::npos) {
            text += "pauses: each ',' waits a second\n";
        }
    }
    if (print) {
        backend_print(text);
    }
    return exit_ok;
}

// Gives the zero-based place of the first character without a tone or pause, or npos if there is
// none, as for an empty string. A '+' counts as unplayable here.
size_t first_unplayable(const std::string &dial_string) {
    return dial_string.find_first_not_of("0123456789*#,");
}

// The options are bound by reference, so the caller must keep the object alive until parsing is
// over.
void add_compose_options(CLI::App &command, ComposeOptions &options,
                         const std::string &location_help) {
    command.add_option("NUMBER", options.number, "the number as a contact holds it")->required();
    options.location_given = add_location_option(command, options.location, location_help);
    // Or the codes themselves, instead of a location.
    add_code_options(command, options.codes, false);
    // The parser itself refuses a location together with any single code, so choose_location need
    // not weigh one against the other. This needs location_given and the code options to be
    // registered already.
    for (CLI::Option *given : options.codes.given) {
        given->excludes(options.location_given);
    }
    command.add_flag("--explain", options.explain,
                     "also say which rule applied (international, national, local, custom "
                     "prefix) and why");
}

namespace {

int compose() {
    std::string dial_string;
    int code = compose_number(state().options, true, dial_string);
    if (code != exit_ok) {
        return code;
    }
    // The dial string has been printed by now, so an unplayable one is still shown, but the run
    // ends with exit_failed. The message counts from 1: an index of 3 is reported as symbol 4.
    size_t stop = first_unplayable(dial_string);
    if (stop != std::string::npos) {
        error("the dial would stop at symbol " + std::to_string(stop + 1) + " ('" +
              shown(dial_string.substr(stop, 1)) +
              "'), which no tone plays: the tones before it play, then the command shows "
              "\"DTMF play failed!\"");
        return exit_failed;
    }
    return exit_ok;
}

} // namespace

void add_compose_command(CLI::App &app) {
    ComposeState &s = state();
    s.command = app.add_subcommand(
        "compose", "print the dial string a number plays from a location, pauses as ','");
    add_compose_options(*s.command, s.options,
                        "compose from it (default: the first, as the dialog has it)");
    backend_add_location_options(*s.command);
}

// Needs add_compose_command to have run, since the command pointer is null until then. A
// subcommand tests true once it was parsed from the command line; -1 tells the caller that this
// one was not.
int run_compose_command() {
    if (!*state().command) {
        return -1;
    }
    return compose();
}

} // namespace host
