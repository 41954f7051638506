// The host's commands beyond dialing, each in a file of its own: the
// location file's editor (locations.cpp), the dial-string preview
// (compose.cpp), the dial of a number without a contact (play.cpp), the
// tone files' maker (tones.cpp), and the choice of a number and a location
// on the command line (dial_choice.cpp). main registers them and runs the
// one given.
#ifndef TROVANEL_HOST_HOST_COMMANDS_H
#define TROVANEL_HOST_HOST_COMMANDS_H

#include "host_backend.h"
#include "location_options.h"

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// trovanel locations [add|set|remove|rename].
void add_locations_command(CLI::App &app);
// After parsing: the exit code of the locations command, or -1 when it
// was not given.
int run_locations_command();

// trovanel compose NUMBER.
void add_compose_command(CLI::App &app);
int run_compose_command();

// A number and where it is dialed from, as compose and play take them.
struct ComposeOptions {
    std::string number;
    std::string location;
    CLI::Option *location_given = nullptr;
    CodeOptions codes; // instead of a location
    bool explain = false;
};

// NUMBER, --location NAME (location_help says what the command does with
// it), the codes' options and --explain.
void add_compose_options(CLI::App &command, ComposeOptions &options,
                         const std::string &location_help);

// Composes the number as the command would from the location (or the
// codes) given, else the first of the location file, else the built-in
// one; with print the dial string goes to standard output, and with
// explain its rule. 0, or the exit code after saying why there is no dial
// string. A dial string may hold a symbol that no tone plays (a custom
// prefix's letter, a '+' within the number): see first_unplayable.
int compose_number(const ComposeOptions &options, bool print, std::string &dial_string);

// Where the first symbol that no tone plays is in a dial string, from 0;
// std::string::npos when every one plays.
std::size_t first_unplayable(const std::string &dial_string);

// trovanel play NUMBER: the command, to which main adds the run's options
// that play shares with dial.
CLI::App *add_play_command(CLI::App &app);
// After parsing: the request for the module's dial string player, or the
// exit code; -1 when play was not given.
int prepare_play_command(RunRequest &request);

// trovanel tones DIR.
void add_tones_command(CLI::App &app);
int run_tones_command();

// dial's --location NAME and --number KIND.
void add_dial_choice_options(CLI::App &dial);
// Turns the choice, when there is one, into the dialog's script for the
// contact: 0, or the exit code after saying why not.
int apply_dial_choice(uint32_t contact, RunRequest &request, bool script_given);

} // namespace host

#endif
