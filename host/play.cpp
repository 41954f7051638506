// trovanel play NUMBER: a number dialed without a contact and without the
// dialog. It is composed as compose composes it, and the module plays the
// dial string with its own tone player, tone files and settings, as a dial
// plays the number a person chose.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"
#include "location_file.h"

#include <string>

namespace host {

namespace {

struct PlayState {
    CLI::App *command = nullptr;
    ComposeOptions options;
};

PlayState &state() {
    static PlayState s;
    return s;
}

} // namespace

CLI::App *add_play_command(CLI::App &app) {
    PlayState &s = state();
    s.command = app.add_subcommand(
        "play", "dial a number without a contact: composed as compose composes it, then played "
                "by the module's tone player as a dial plays it");
    add_compose_options(*s.command, s.options,
                        "dial from it (default: the first, as the dialog has it)");
    return s.command;
}

int prepare_play_command(RunRequest &request) {
    PlayState &s = state();
    if (!*s.command) {
        return -1;
    }
    std::string dial_string;
    int code = compose_number(s.options, s.options.explain, dial_string);
    if (code != exit_ok) {
        return code;
    }
    // Refused whole rather than played up to the symbol: the tones before
    // it would dial the start of a number, which may reach somebody.
    size_t stop = first_unplayable(dial_string);
    if (stop != std::string::npos) {
        error("the dial string " + shown(dial_string) + " holds '" +
              shown(dial_string.substr(stop, 1)) + "' at symbol " + std::to_string(stop + 1) +
              ", which no tone plays; nothing was played");
        return exit_failed;
    }
    request.play = dial_string;
    // No dialog; a box after it gets its default button, as a person's
    // Enter would.
    request.scripted = true;
    request.strict = false;
    request.script.clear();
    return exit_ok;
}

} // namespace host
