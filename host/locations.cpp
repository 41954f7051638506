// trovanel locations: the device's dialing locations listed, added,
// changed, removed and renamed through the configuration library, so that
// nobody has to edit location.ini by hand.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"
#include "location_file.h"
#include "location_options.h"

#include <string>
#include <vector>

namespace host {

namespace {

// What the parser fills between add_locations_command and run_locations_command. The subcommands
// share name, as at most one of them can be parsed. The codes are kept apart: add_code_options
// stores option pointers, so registering set on add's codes would overwrite them and lose what add
// was given.
struct LocationsState {
    CLI::App *list = nullptr;
    CLI::App *add = nullptr;
    CLI::App *set = nullptr;
    CLI::App *remove = nullptr;
    CLI::App *rename = nullptr;
    std::string name;
    std::string new_name;
    CodeOptions add_codes;
    CodeOptions set_codes;
    bool force = false;
    bool quiet = false;
};

// CLI11 holds references to these fields until the command line is parsed, so they must outlive
// add_locations_command.
LocationsState &state() {
    static LocationsState s;
    return s;
}

// The device's options on locations and on each of its subcommands, so
// that every command's help lists what it accepts.
void add_common_options(CLI::App &command, bool &quiet) {
    // quiet is one variable for every command it is registered on, so -q counts before or after
    // the subcommand's name.
    backend_add_location_options(command);
    command.add_flag("-q,--quiet", quiet, "say only what fails");
}

void add_force_option(CLI::App &command, bool &force) {
    command.add_flag("--force", force,
                     "rewrite a file that holds comments or a layout of its own, keeping the old "
                     "one as location.ini.bak");
}

// The device's location file, as the settings name it; an exit code when
// there is none.
int device_file_path(std::string &path) {
    std::string why;
    if (!backend_location_file(path, why)) {
        error(why);
        return exit_setup;
    }
    return exit_ok;
}

// Reads the device's location file; an exit code when it cannot be.
int read_device_file(bool missing_is_empty, LocationFile &file) {
    std::string path;
    int code = device_file_path(path);
    if (code != exit_ok) {
        return code;
    }
    return read_location_file(path, missing_is_empty, file) ? exit_ok : exit_setup;
}

// Takes the device's location file for an edit: a device the program may
// change, the edit's lock, then the file read under it; an exit code when
// it cannot be had.
int start_edit(bool missing_is_empty, EditLock &lock, LocationFile &file) {
    std::string why;
    if (!backend_device_for_edit(why)) {
        error(why);
        return exit_setup;
    }
    std::string path;
    int code = device_file_path(path);
    // The lock comes before the read: with the file read first, another edit could write in
    // between, and this one would then write back the older list.
    if (code == exit_ok) {
        code = lock_for_edit(path, lock);
    }
    if (code != exit_ok) {
        return code;
    }
    return read_location_file(path, missing_is_empty, file) ? exit_ok : exit_setup;
}

// Collects a block per location, with an empty line between blocks, and prints them at once. A
// missing file is not taken as empty here, while a file without locations ends in exit_ok.
int list_locations() {
    LocationFile file;
    int code = read_device_file(false, file);
    if (code != exit_ok) {
        return code;
    }
    if (file.locations.empty()) {
        note(shown(file.path) +
             " holds no locations: the dialog's location list is empty, and the command "
             "dials from its built-in location");
        return exit_ok;
    }
    std::string text;
    for (const Location &location : file.locations) {
        text += text.empty() ? "" : "\n";
        text += shown(location.name) + "\n";
        for (int k = 0; k < code_count; ++k) {
            // Each code by the name of its option ("--int": "int"), so that
            // the listing and the commands that change it say the same.
            std::string key = code_option_names[k] + 2;
            // Pads the name so that the codes line up: "country", the longest with 7 letters, gets
            // two blanks, "int" gets six.
            key.resize(9, ' ');
            const Code &c = location.codes[k];
            text += "  " + key +
                    (!c.set           ? "(not set: dials as empty)"
                     : c.text.empty() ? "(empty)"
                                      : shown(c.text)) +
                    "\n";
        }
    }
    backend_print(text);
    return exit_ok;
}

// The codes given, checked; an exit code when one is not a code.
int check_codes(const CodeOptions &codes) {
    for (int k = 0; k < code_count; ++k) {
        if (codes.given[k] != nullptr && codes.given[k]->count() > 0) {
            std::string fault = code_fault(k, codes.text[k]);
            if (!fault.empty()) {
                error(std::string(code_option_names[k]) + ": " + fault);
                return exit_usage;
            }
        }
    }
    return exit_ok;
}

// Changes only the codes given: after set with --area 20 alone, the other four stay as they were
// read. An empty text counts as given and leaves the code set but empty.
void apply_codes(const CodeOptions &codes, Location &location) {
    for (int k = 0; k < code_count; ++k) {
        if (codes.given[k] != nullptr && codes.given[k]->count() > 0) {
            location.codes[k].set = true;
            location.codes[k].text = codes.text[k];
        }
    }
}

// Runs before the file is looked for, so a bad name is a usage error even where the device has no
// location file.
int check_name(const std::string &name) {
    std::string fault = location_name_fault(name);
    if (!fault.empty()) {
        error(fault + ": \"" + shown(name) + "\"");
        return exit_usage;
    }
    return exit_ok;
}

// The position of the location named name; -1 after saying that there is
// none, and which there are.
int existing(const LocationFile &file, const std::string &name) {
    int at = find_location(file, name);
    if (at < 0) {
        error(no_location_message(file, name));
    }
    return at;
}

// Returns true, after the error, when another location has the name. except is the position that
// may have it: the location's own for rename, and -1, which is no position, for add.
bool refuse_taken(const LocationFile &file, const std::string &name, int except) {
    int at = find_location(file, name);
    if (at < 0 || at == except) {
        return false;
    }
    const std::string &taken = file.locations[static_cast<size_t>(at)].name;
    error("there is a location \"" + shown(taken) + "\" already" +
          (taken == name ? "" : " (names must differ by more than letter case)"));
    return true;
}

// Carries out add, set, remove or rename. What the command line alone can show to be wrong comes
// first and ends in exit_usage; then the lock is taken, the file read, and a copy of its list
// changed and written. A failure before the write leaves the locations in the file as they were.
int edit_locations() {
    LocationsState &s = state();
    // remove and rename get set's codes, of which none can have been given, so check_codes passes.
    const CodeOptions &codes = s.add->parsed() ? s.add_codes : s.set_codes;
    int code = check_name(s.name);
    if (code == exit_ok && *s.rename) {
        code = check_name(s.new_name);
    }
    if (code == exit_ok) {
        code = check_codes(codes);
    }
    if (code != exit_ok) {
        return code;
    }
    // The parser lets set through without codes, since it requires none there; this refuses it
    // before the lock is taken.
    if (*s.set) {
        if (!any_code_given(codes)) {
            error("locations set: give at least one of --country, --area, --int, --nat, "
                  "--prefix");
            return exit_usage;
        }
    }
    // Lives until the function returns, and so past the write.
    EditLock lock;
    LocationFile file;
    // Only add may start from a missing file, taken as an empty list; the others need a location
    // that exists.
    code = start_edit(s.add->parsed(), lock, file);
    if (code != exit_ok) {
        return code;
    }
    std::vector<Location> locations = file.locations;
    std::string done;
    if (*s.add) {
        if (refuse_taken(file, s.name, -1)) {
            return exit_usage;
        }
        Location location;
        location.name = s.name;
        // add does not require --prefix, so without this line a new location could have a code
        // that is not set; apply_codes marks the other four.
        location.codes[code_prefix].set = true; // "" unless given
        apply_codes(codes, location);
        locations.push_back(location);
        done = "added the location \"" + shown(s.name) + "\"";
    } else {
        // A position in file.locations fits the copy too, which is still unchanged here.
        int at = existing(file, s.name);
        if (at < 0) {
            return exit_usage;
        }
        Location &location = locations[static_cast<size_t>(at)];
        // Copied before the change: a rename overwrites location.name, and after the erase the
        // reference no longer names this location.
        const std::string old_name = shown(location.name);
        if (*s.set) {
            apply_codes(codes, location);
            done = "changed the location \"" + old_name + "\"";
        } else if (*s.remove) {
            locations.erase(locations.begin() + at);
            done = "removed the location \"" + old_name + "\"";
        } else {
            // Passing at lets a location take its own name in other letter case: "tokyo desk" to
            // "Tokyo Desk" finds itself and is not refused.
            if (refuse_taken(file, s.new_name, at)) {
                return exit_usage;
            }
            location.name = s.new_name;
            done = "renamed the location \"" + old_name + "\" to \"" + shown(s.new_name) + "\"";
        }
    }
    code = write_location_file(file, locations, s.force);
    if (code == exit_ok) {
        note(done + " in " + shown(file.path));
    }
    return code;
}

} // namespace

void add_locations_command(CLI::App &app) {
    LocationsState &s = state();
    s.list = app.add_subcommand(
        "locations",
        "list the device's dialing locations, or add, set, remove or rename one.\n"
        "Example:\n"
        "  trovanel locations add \"Tokyo desk\" --country 81 --area 3 --int 010 --nat 0\n"
        "  trovanel locations set \"Tokyo desk\" --prefix 0,\n"
        "  trovanel compose \"+81 3 1234 5678\" --location \"Tokyo desk\" --explain");
    add_common_options(*s.list, s.quiet);
    // Set before the subcommands are added, because CLI11 copies this setting into a subcommand
    // when it is created. Options that locations does not know go on to the parent app.
    s.list->fallthrough();
    // No subcommand means the listing; two edits in one command line are refused.
    s.list->require_subcommand(0, 1);

    s.add = s.list->add_subcommand("add", "add a location at the end of the list");
    s.add->add_option("NAME", s.name, "the location's name (any text but a line break)")
        ->required();
    add_code_options(*s.add, s.add_codes, true);
    add_force_option(*s.add, s.force);
    add_common_options(*s.add, s.quiet);

    s.set = s.list->add_subcommand("set", "change codes of a location");
    s.set->add_option("NAME", s.name, "the location (letter case does not matter)")->required();
    add_code_options(*s.set, s.set_codes, false);
    add_force_option(*s.set, s.force);
    add_common_options(*s.set, s.quiet);

    s.remove = s.list->add_subcommand("remove", "remove a location");
    s.remove->add_option("NAME", s.name, "the location (letter case does not matter)")->required();
    add_force_option(*s.remove, s.force);
    add_common_options(*s.remove, s.quiet);

    s.rename = s.list->add_subcommand("rename", "rename a location");
    s.rename->add_option("OLD", s.name, "the location (letter case does not matter)")->required();
    s.rename->add_option("NEW", s.new_name, "its new name")->required();
    add_force_option(*s.rename, s.force);
    add_common_options(*s.rename, s.quiet);
}

// Returns -1 when the command line did not name locations, which the caller can tell from an exit
// code.
int run_locations_command() {
    LocationsState &s = state();
    if (!*s.list) {
        return -1;
    }
    if (s.quiet) {
        set_verbosity(true, false);
    }
    if (*s.add || *s.set || *s.remove || *s.rename) {
        return edit_locations();
    }
    return list_locations();
}

} // namespace host
