/*
 * Ties the location options to the caller's variables through CLI11 and tells after parsing which
 * codes were given. Slot k of the names, the helps, the texts and the option pointers belongs to
 * one code, so both arrays here must keep the order of CodeIndex. add_code_options fills the
 * pointers that any_code_given later counts.
 */
#include "location_options.h"

namespace host {

namespace {

const char *const code_option_help[code_count] = {
    "country calling code, digits without '+' (44)", "area code, digits (20); may be empty",
    "international prefix, dialed before another country's numbers (00); ',' pauses a second",
    "national prefix, dialed before another area's numbers (0); ',' pauses a second",
    "custom prefix, dialed first of all (9, for an outside line); ',' pauses a second"};

} // namespace

const char *const code_option_names[code_count] = {"--country", "--area", "--int", "--nat",
                                                   "--prefix"};

CLI::Option *add_location_option(CLI::App &command, std::string &name, const std::string &use) {
    return command.add_option("--location", name,
                              "a location of the device's location file (letter case does not "
                              "matter): " +
                                  use);
}

void add_code_options(CLI::App &command, CodeOptions &codes, bool required) {
    for (int k = 0; k < code_count; ++k) {
        codes.given[k] =
            command.add_option(code_option_names[k], codes.text[k], code_option_help[k]);
        if (required && k != code_prefix) {
            codes.given[k]->required();
        }
    }
}

bool any_code_given(const CodeOptions &codes) {
    for (const CLI::Option *option : codes.given) {
        // Counts the option rather than looking at its text, since an empty code may be given too.
        // A slot is null until add_code_options has filled it.
        if (option != nullptr && option->count() > 0) {
            return true;
        }
    }
    return false;
}

} // namespace host
