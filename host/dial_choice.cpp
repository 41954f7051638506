// dial OID --location NAME --number KIND: the choice the dialog would ask
// for, made on the command line. It becomes the dialog's script (select
// the number and the location, press OK), run leniently: a box that comes
// afterwards gets its default button, as a person's Enter would.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"
#include "location_file.h"
#include "location_options.h"

#include "contact_store.h"
#include "number_dialog_contract.h"

#include <string>

namespace host {

namespace {

// What the command line gave for --location and --number, next to the option handles that tell a
// given value from an absent one. The handles are null until add_dial_choice_options has run, and
// apply_dial_choice reads them unchecked, so registration must come first.
struct ChoiceState {
    std::string location;
    std::string number;
    CLI::Option *location_given = nullptr;
    CLI::Option *number_given = nullptr;
};

// A single static instance, because the options are bound to its strings when registered and
// parsing writes them later; a local of the registering function would be gone by then.
ChoiceState &state() {
    static ChoiceState s;
    return s;
}

// Folds just A to Z, by adding 32, so the result doesn't depend on the locale. Whole strings are
// compared: "WORK2" equals "Work2", but "Work" does not.
bool same_label(const std::string &a, const char *b) {
    std::string lower_a;
    std::string lower_b;
    for (char c : a) {
        lower_a += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    for (const char *p = b; *p != '\0'; ++p) {
        lower_b += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    }
    return lower_a == lower_b;
}

// The kind is added to CONTACT_FIELD_HOME, so the contact fields must stand in the same order as
// number_kind_labels. A null or empty field counts as no number.
bool has_number(uint32_t contact, int kind) {
    const char *text =
        stand_in_contacts_field(contact, static_cast<ContactField>(CONTACT_FIELD_HOME + kind));
    return text != nullptr && text[0] != '\0';
}

// The number list's entry of the kind asked for; an exit code when the
// contact has no number of that kind.
int number_entry(uint32_t contact, RunRequest &request, int &entry) {
    ChoiceState &s = state();
    int kind = -1;
    for (int k = 0; k < number_kind_label_count; ++k) {
        if (same_label(s.number, number_kind_labels[k])) {
            kind = k;
        }
    }
    // Checked before the contacts are read, so that a mistyped kind is reported without touching
    // the file.
    if (kind < 0) {
        error("--number: a kind is one of Home, Home2, Work, Work2, Mobile, Radio, not \"" +
              visible(s.number) + "\"");
        return exit_usage;
    }
    std::string path;
    if (!load_contacts(request.contacts, path)) {
        return exit_setup;
    }
    if (!stand_in_contacts_exists(contact)) {
        error("there is no contact " + std::to_string(contact) + " in " + visible(path) +
              " (see: trovanel contacts)");
        return exit_usage;
    }
    std::string kinds;
    entry = 0;
    // The entry is the count of the contact's numbers that come before the kind asked for, as
    // kinds without a number take no place. With the labels in the order of the message above, a
    // contact with Home, Work and Mobile gives Mobile (kind 4) entry 2, not 4.
    for (int k = 0; k < number_kind_label_count; ++k) {
        if (has_number(contact, k)) {
            kinds += (kinds.empty() ? "" : ", ") + std::string(number_kind_labels[k]);
            if (k < kind) {
                ++entry;
            }
        }
    }
    // Comes after the loop so that the message can name the kinds the contact does have.
    if (!has_number(contact, kind)) {
        error("contact " + std::to_string(contact) + " has no " + number_kind_labels[kind] +
              " number; " +
              (kinds.empty() ? std::string("it has no numbers at all") : "its numbers: " + kinds));
        return exit_usage;
    }
    return exit_ok;
}

// The location list's entry of the location asked for.
int location_entry(int &entry) {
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
    entry = find_location(file, state().location);
    // A negative entry means that the file was read but has no such location: wrong usage, not a
    // setup failure.
    if (entry < 0) {
        error("--location: " + no_location_message(file, state().location));
        return exit_usage;
    }
    return exit_ok;
}

} // namespace

void add_dial_choice_options(CLI::App &dial) {
    ChoiceState &s = state();
    s.location_given = add_location_option(dial, s.location, "dial from it, without the dialog");
    s.number_given = dial.add_option(
        "--number", s.number,
        "dial the contact's number of this kind, without the dialog: Home, Home2, Work, Work2, "
        "Mobile or Radio");
}

int apply_dial_choice(uint32_t contact, RunRequest &request, bool script_given) {
    ChoiceState &s = state();
    // The count, not the text, decides: an option given with an empty value still counts as given
    // and goes through the lookup.
    bool location = s.location_given->count() > 0;
    bool number = s.number_given->count() > 0;
    // Without a choice the request stays untouched, so a script given by the user keeps its
    // settings.
    if (!location && !number) {
        return exit_ok;
    }
    if (script_given) {
        error("--location and --number make the dialog's choice; give them or --script, not "
              "both");
        return exit_usage;
    }
    std::string script;
    int entry = 0;
    if (number) {
        int code = number_entry(contact, request, entry);
        if (code != exit_ok) {
            return code;
        }
        script += "select " + std::to_string(NUMBER_LIST_ID) + " " + std::to_string(entry) + "; ";
    }
    if (location) {
        int code = location_entry(entry);
        if (code != exit_ok) {
            return code;
        }
        script += "select " + std::to_string(LOCATION_LIST_ID) + " " + std::to_string(entry) + "; ";
    }
    // Number entry 2 and location entry 0 become "select N 2; select L 0; press K", with the
    // dialog's identifiers for N, L and K. The request is written here at the end, so a failed
    // lookup leaves its script fields as they were.
    request.script = script + "press " + std::to_string(NUMBER_DIALOG_OK);
    request.scripted = true;
    request.strict = false;
    return exit_ok;
}

} // namespace host
