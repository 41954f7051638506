// The options by which the host's commands name a location of the device's
// location file or give a location's five codes, set up in one place for
// every command that takes them (dial, compose, locations add and set).
#ifndef TROVANEL_HOST_LOCATION_OPTIONS_H
#define TROVANEL_HOST_LOCATION_OPTIONS_H

#include "location_file.h"

#include <CLI/CLI.hpp>

#include <string>

namespace host {

// --location NAME into name; use says what the command does with the
// location. The name is found without regard to letter case.
CLI::Option *add_location_option(CLI::App &command, std::string &name, const std::string &use);

// The codes a command line gives, in the order of CodeIndex; a code not
// given keeps its text and its option's count() is 0.
struct CodeOptions {
    std::string text[code_count];
    CLI::Option *given[code_count] = {};
};

extern const char *const code_option_names[code_count]; // "--country", ...

// --country, --area, --int, --nat and --prefix into codes; with required
// all but --prefix must be given.
void add_code_options(CLI::App &command, CodeOptions &codes, bool required);

// true when at least one of the codes was given.
bool any_code_given(const CodeOptions &codes);

} // namespace host

#endif
