// trovanel: plays the contacts application around the tone-dialer module.
// It lists the contacts of a vCard file, writes the tone files, and loads
// the module and calls its command for a contact, as the contacts
// application would. This file is what both systems share: the commands
// and their options, the script's check, the messages and the exit codes;
// host_backend.h names what each system does its own way.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"
#include "run_report.h"

#include "contact_store.h"
#include "number_dialog_contract.h"
#include "script_language.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#ifndef TROVANEL_VERSION
#define TROVANEL_VERSION "0"
#endif

namespace {

using namespace host;

std::string field(uint32_t id, ContactField f) {
    const char *text = stand_in_contacts_field(id, f);
    return text != nullptr ? visible(text) : std::string();
}

int list_contacts(const std::string &given) {
    std::string path;
    if (!read_contacts(given, path, ContactsReading::every_card)) {
        return exit_setup;
    }
    for (uint32_t id = 1; id <= stand_in_contacts_last_id(); ++id) {
        if (!stand_in_contacts_exists(id)) {
            continue;
        }
        std::string name = field(id, CONTACT_FIELD_LAST_NAME);
        std::string first = field(id, CONTACT_FIELD_FIRST_NAME);
        if (!first.empty()) {
            name += (name.empty() ? "" : ", ") + first;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(id));
        std::string text = number + (name.empty() ? std::string("(no name)") : name);
        std::string company = field(id, CONTACT_FIELD_COMPANY);
        if (!company.empty()) {
            text += "  [" + company + "]";
        }
        text += "\n";
        bool any = false;
        for (int k = 0; k < number_kind_label_count; ++k) {
            std::string phone = field(id, static_cast<ContactField>(CONTACT_FIELD_HOME + k));
            if (!phone.empty()) {
                char label[16];
                std::snprintf(label, sizeof label, "       %-6s ", number_kind_labels[k]);
                text += label + phone + "\n";
                any = true;
            }
        }
        if (!any) {
            text += "       (no numbers)\n";
        }
        backend_print(text);
    }
    return exit_ok;
}

int run_command(RunRequest &request, bool script_given) {
    if (script_given) {
        std::vector<script_language::Action> actions;
        std::string why = script_language::parse(request.script, actions);
        if (!why.empty()) {
            error("bad script: " + why);
            return exit_usage;
        }
        request.scripted = true;
    }
    RunResult result = backend_run(request);
    if (result.setup_exit != 0) {
        return result.setup_exit;
    }
    int code = report_exit_code(result.script_fault);
    if (code == exit_ok && result.recording_exit != 0) {
        code = result.recording_exit;
    }
    return code;
}

// An object identifier: a decimal number of 32 bits, nothing else.
std::string object_id_check(const std::string &text) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(text) > 0xFFFFFFFFull) {
        return "an object identifier is a number from 0 to 4294967295, not \"" +
               script_language::shown(text) + "\"";
    }
    return "";
}

uint32_t object_id_of(const std::string &text) {
    return static_cast<uint32_t>(std::stoull(text));
}

void add_run_options(CLI::App &command, RunRequest &request, bool &script_given, bool &quiet_flag,
                     bool &verbose_flag) {
    command.add_option("--contacts", request.contacts, backend_contacts_help());
    command.add_option("--module", request.module, backend_module_help());
    const std::string numbers = std::to_string(NUMBER_LIST_ID);
    const std::string locations = std::to_string(LOCATION_LIST_ID);
    const std::string ok = std::to_string(NUMBER_DIALOG_OK);
    command
        .add_option("--script", request.script,
                    "answer the dialog and the boxes with these actions instead of a person, "
                    "e.g. \"select " +
                        numbers + " 1; select " + locations + " 0; press " + ok + "; box ok\" (" +
                        numbers + " the number list, " + locations + " the location list, " + ok +
                        " OK, " + std::to_string(NUMBER_DIALOG_CANCEL) +
                        " Cancel); every dialog and box needs its action, and every action its "
                        "dialog or box")
        ->each([&script_given](const std::string &) { script_given = true; });
    backend_add_run_options(command);
    command.add_flag("-q,--quiet", quiet_flag, "say only what fails");
    command.add_flag("-v,--verbose", verbose_flag, "also say what the command returned");
}

} // namespace

// Reads the contacts file into the contact store, every card or each when
// it is looked up; false after saying why. A run reads it once: asked
// again for the same file (the choice of a number, then the run), the
// store already holds it, read as asked or whole.
bool host::read_contacts(const std::string &given, std::string &path, ContactsReading reading) {
    static std::string loaded;
    static ContactsReading loaded_reading = ContactsReading::when_looked_up;
    std::string why;
    if (!backend_contacts_file(given, path, why)) {
        error(why);
        return false;
    }
    if (!loaded.empty() && loaded == path &&
        (loaded_reading == reading || loaded_reading == ContactsReading::every_card)) {
        return true;
    }
    char message[512];
    int (*read)(const char *, char *, size_t) = reading == ContactsReading::every_card
                                                    ? stand_in_contacts_load_file
                                                    : stand_in_contacts_open_file;
    if (read(path.c_str(), message, sizeof message) != 0) {
        error(std::string("cannot read the contacts: ") + visible(message));
        return false;
    }
    for (size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
        error("warning: " + visible(stand_in_contacts_warning(i)));
    }
    if (stand_in_contacts_last_id() == 0) {
        error("the contacts file " + path + " holds no cards (BEGIN:VCARD ... END:VCARD)");
        return false;
    }
    loaded = path;
    loaded_reading = reading;
    return true;
}

bool host::load_contacts(const std::string &given, std::string &path) {
    return read_contacts(given, path, ContactsReading::when_looked_up);
}

namespace {

// "trovanel locations add --help": the help of the command a usage error
// was made in, found by the subcommands that were parsed.
std::string help_of_failed_command(const CLI::App &app) {
    std::string command = program_name;
    const CLI::App *at = &app;
    while (!at->get_subcommands().empty()) {
        at = at->get_subcommands().front();
        command += " " + at->get_name();
    }
    return command + " --help";
}

// The program once the system is set up. doing names what it does, for the
// message when memory runs out.
int run_program(int argc, char **argv, const char *&doing) {
    doing = "setting up the options";
    CLI::App app{"trovanel: the tone dialer, with the contacts application played around it.\n"
                 "Exit codes: 0 dialed, cancelled or done; 1 the command showed a failure in a "
                 "box; 2 wrong usage, or a script that did not fit the run; 3 a file, the "
                 "module, or the audio device or display could not be used.",
                 program_name};
    app.set_version_flag("--version", std::string(program_name) + " " + TROVANEL_VERSION);
    app.require_subcommand(1);
    app.failure_message([](const CLI::App *failed, const CLI::Error &e) {
        return std::string(program_name) + ": " + e.what() + "\n" + program_name +
               ": see: " + help_of_failed_command(*failed) + "\n";
    });

    RunRequest request;
    bool script_given = false;
    bool quiet_flag = false;
    bool verbose_flag = false;

    CLI::App *contacts = app.add_subcommand("contacts", "list the contacts with their identifiers");
    contacts->add_option("--contacts", request.contacts, backend_contacts_help());
    backend_add_contacts_options(*contacts);

    std::string dial_id;
    CLI::App *dial =
        app.add_subcommand("dial", "dial a contact: the number dialog, then the tones");
    dial->add_option("OID", dial_id, "the contact's identifier (see: trovanel contacts)")
        ->required()
        ->check(CLI::Validator(object_id_check, "OID"));
    add_run_options(*dial, request, script_given, quiet_flag, verbose_flag);
    add_dial_choice_options(*dial);

    std::vector<std::string> ids;
    CLI::App *command =
        app.add_subcommand("command", "call the command with any item type, count and identifiers");
    command->add_option("--type", request.item_type, "item type (0: contacts)")
        ->capture_default_str();
    command->add_option("--count", request.item_count, "item count")->capture_default_str();
    command->add_option("OID", ids, "identifiers of the selected items")
        ->check(CLI::Validator(object_id_check, "OID"));
    add_run_options(*command, request, script_given, quiet_flag, verbose_flag);

    add_locations_command(app);
    add_compose_command(app);
    add_tones_command(app);

    doing = "reading the command line";
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e);
        return code == 0 ? exit_ok : exit_usage;
    }
    set_verbosity(quiet_flag, verbose_flag);
    doing = "running the command";

    for (int (*run)() : {run_locations_command, run_compose_command, run_tones_command}) {
        int code = run();
        if (code >= 0) {
            return code;
        }
    }

    if (*contacts) {
        return list_contacts(request.contacts);
    }
    if (*dial) {
        request.item_ids = {object_id_of(dial_id)};
        int chosen = apply_dial_choice(request.item_ids[0], request, script_given);
        if (chosen != exit_ok) {
            return chosen;
        }
        return run_command(request, script_given);
    }
    if (*command) {
        for (const std::string &id : ids) {
            request.item_ids.push_back(object_id_of(id));
        }
        return run_command(request, script_given);
    }
    return exit_usage; // not reached: the parser requires a command
}

// Says that the program cannot go on, with what it was doing, without
// taking memory for the message.
void say_cannot_go_on(const char *why, const char *doing) {
    std::fputs(program_name, stderr);
    std::fputs(": ", stderr);
    std::fputs(why, stderr);
    std::fputs(" while ", stderr);
    std::fputs(doing, stderr);
    std::fputs("\n", stderr);
}

} // namespace

// Running out of memory anywhere, or another failure that throws, ends the
// program with a message and exit_setup rather than an abort.
int main(int argc, char **argv) {
    backend_start();
    const char *doing = "starting";
    try {
        return run_program(argc, argv, doing);
    } catch (const std::bad_alloc &) {
        say_cannot_go_on("not enough memory", doing);
    } catch (const std::exception &e) {
        say_cannot_go_on(e.what(), doing);
    }
    return exit_setup;
}
