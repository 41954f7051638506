// trovanel: plays the contacts application around the tone-dialer module.
// It lists the contacts of a vCard file, writes the tone files, and loads
// the module and calls its command for a contact, found by its identifier
// or by the words of its name, as the contacts application would. This file is what both systems
// share: the commands and their options, the script's check, the messages and the exit codes;
// host_backend.h names what each system does its own way.
#include "contact_search.h"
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

// The search words of the command line's arguments, as UTF-8.
std::vector<std::string> search_words(const std::vector<std::string> &arguments) {
    std::vector<std::string> words;
    for (const std::string &argument : arguments) {
        for (std::string &word : words_of(backend_utf8_of_system_text(argument))) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

std::string words_shown(const std::vector<std::string> &arguments) {
    std::string text;
    for (const std::string &argument : arguments) {
        text += (text.empty() ? "" : " ") + argument;
    }
    return "\"" + visible(backend_utf8_of_system_text(text)) + "\"";
}

std::string listing_line(uint32_t id) {
    char number[16];
    std::snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(id));
    return number + contact_title(id);
}

// The contacts, those that match the words when there are any.
int list_contacts(const std::string &given, const std::vector<std::string> &arguments) {
    std::string path;
    if (!read_contacts(given, path, ContactsReading::every_card)) {
        return exit_setup;
    }
    const std::vector<uint32_t> found = matching_contacts(search_words(arguments));
    if (found.empty()) {
        error("no contact of " + visible(path) + " matches " + words_shown(arguments));
        return exit_usage;
    }
    for (uint32_t id : found) {
        std::string text = listing_line(id) + "\n";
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

// The contact that dial's arguments name: an identifier (one argument of
// digits alone), else the one contact whose names and company the words
// match; the exit code after saying why there is none.
int contact_to_dial(const std::vector<std::string> &arguments, const std::string &given,
                    uint32_t &id) {
    if (arguments.size() == 1 && !arguments[0].empty() &&
        arguments[0].find_first_not_of("0123456789") == std::string::npos) {
        std::string fault = object_id_check(arguments[0]);
        if (!fault.empty()) {
            error(fault);
            return exit_usage;
        }
        id = object_id_of(arguments[0]);
        return exit_ok;
    }
    const std::vector<std::string> words = search_words(arguments);
    if (words.empty()) {
        error("a contact is named by its identifier or by words of its name or company, not " +
              words_shown(arguments));
        return exit_usage;
    }
    std::string path;
    if (!read_contacts(given, path, ContactsReading::every_card)) {
        return exit_setup;
    }
    const std::vector<uint32_t> found = matching_contacts(words);
    if (found.size() == 1) {
        id = found[0];
        note("dialing contact " + std::to_string(id) + ", " + contact_title(id));
        return exit_ok;
    }
    if (found.empty()) {
        error("no contact of " + visible(path) + " matches " + words_shown(arguments) +
              " (see: trovanel contacts)");
        return exit_usage;
    }
    error(words_shown(arguments) + " matches " + std::to_string(found.size()) +
          " contacts; give more words or the identifier:");
    for (uint32_t match : found) {
        error(listing_line(match));
    }
    return exit_usage;
}

// The contacts file and the dialog's script.
void add_script_options(CLI::App &command, RunRequest &request, bool &script_given) {
    command.add_option("--contacts", request.contacts, backend_contacts_help());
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
}

// The options of a run of the module; without script_given (play) those
// of the contacts and the dialog's script are left out.
void add_run_options(CLI::App &command, RunRequest &request, bool *script_given, bool &quiet_flag,
                     bool &verbose_flag) {
    command.add_option("--module", request.module, backend_module_help());
    if (script_given != nullptr) {
        add_script_options(command, request, *script_given);
    }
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

    std::vector<std::string> listed_words;
    CLI::App *contacts = app.add_subcommand(
        "contacts", "list the contacts with their identifiers: all, or those the words match");
    contacts->add_option("WORDS", listed_words,
                         "words that each begin a word of the contact's name or company, in any "
                         "letter case and with or without accents");
    contacts->add_option("--contacts", request.contacts, backend_contacts_help());
    backend_add_contacts_options(*contacts);

    std::vector<std::string> dial_words;
    CLI::App *dial = app.add_subcommand(
        "dial", "dial a contact, by its identifier or its name: the number dialog, then the tones");
    dial->add_option("CONTACT", dial_words,
                     "the contact's identifier (a number alone, see: trovanel contacts), or words "
                     "that each begin a word of its name or company, in any letter case and with "
                     "or without accents; several contacts that match are listed, not dialed")
        ->required();
    add_run_options(*dial, request, &script_given, quiet_flag, verbose_flag);
    add_dial_choice_options(*dial);

    std::vector<std::string> ids;
    CLI::App *command =
        app.add_subcommand("command", "call the command with any item type, count and identifiers");
    command->add_option("--type", request.item_type, "item type (0: contacts)")
        ->capture_default_str();
    command->add_option("--count", request.item_count, "item count")->capture_default_str();
    command->add_option("OID", ids, "identifiers of the selected items")
        ->check(CLI::Validator(object_id_check, "OID"));
    add_run_options(*command, request, &script_given, quiet_flag, verbose_flag);

    add_locations_command(app);
    add_compose_command(app);
    add_run_options(*add_play_command(app), request, nullptr, quiet_flag, verbose_flag);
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

    int playing = prepare_play_command(request);
    if (playing >= 0) {
        return playing == exit_ok ? run_command(request, false) : playing;
    }
    if (*contacts) {
        return list_contacts(request.contacts, listed_words);
    }
    if (*dial) {
        uint32_t id = 0;
        int named = contact_to_dial(dial_words, request.contacts, id);
        if (named != exit_ok) {
            return named;
        }
        request.item_ids = {id};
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
