// The host's commands beyond dialing, each in a file of its own: the
// location file's editor (locations.cpp), the dial-string preview
// (compose.cpp), the tone files' maker (tones.cpp), and the choice of a
// number and a location on the command line (dial_choice.cpp). main
// registers them and runs the one given.
#ifndef TROVANEL_HOST_HOST_COMMANDS_H
#define TROVANEL_HOST_HOST_COMMANDS_H

#include "host_backend.h"

#include <CLI/CLI.hpp>

#include <cstdint>

namespace host {

// trovanel locations [add|set|remove|rename].
void add_locations_command(CLI::App &app);
// After parsing: the exit code of the locations command, or -1 when it
// was not given.
int run_locations_command();

// trovanel compose NUMBER.
void add_compose_command(CLI::App &app);
int run_compose_command();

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
