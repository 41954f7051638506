// The per-system part of the host: what differs between the stand-in
// platform on Linux and Windows. Each system's back-end implements these;
// CMake chooses the sources.
#ifndef TROVANEL_HOST_HOST_BACKEND_H
#define TROVANEL_HOST_HOST_BACKEND_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

// One call of the command, as the shared part has checked it.
struct RunRequest {
    int item_type = 0;
    int item_count = 1;
    std::vector<uint32_t> item_ids;
    std::string contacts; // the contacts file given, "" for the default
    std::string module;   // the module given, "" for the default
    bool scripted = false;
    std::string script; // with scripted: the user's actions, already parsed once
    bool strict = true; // with scripted: a dialog or box without its action is a fault
    // Not empty: the module's dial string player plays it instead of the
    // command being called (item_type, item_count and item_ids unused).
    std::string play;
};

// How a run went, beyond what run_report saw.
struct RunResult {
    int setup_exit = 0;       // not 0: the run could not be set up (exit code)
    int result = 0;           // what CePimCommand (or the player) returned
    std::string script_fault; // "" when the script fitted the run
    int recording_exit = 0;   // not 0: the recording asked for failed
};

// Called first of all: what the system needs before anything is read.
void backend_start();

// The back-end's own options of the contacts command, and of dial and
// command.
void backend_add_contacts_options(CLI::App &command);
void backend_add_run_options(CLI::App &command);
// The help line of --module, and of --contacts.
std::string backend_module_help();
std::string backend_contacts_help();

// The contacts file to read: the one given, or the system's default; false
// with why in error when there is none or the device is unusable.
bool backend_contacts_file(const std::string &given, std::string &path, std::string &error);

// Creates the folder and those it is in; false with why in error.
bool backend_make_folder(const std::string &folder, std::string &error);

// Prints UTF-8 text on standard output.
void backend_print(const std::string &utf8);

// The back-end's own options of the location commands (the device).
void backend_add_location_options(CLI::App &command);

// The location file the command reads, as a path of this system, from the
// settings the command reads; false with why in error when the device or
// its settings are unusable.
bool backend_location_file(std::string &path, std::string &error);

// Before a command changes the device's files: makes sure that the device
// it changes is not the program's own data. On Linux the demo device
// chosen by default is first copied to the user's own device, which the
// command then uses (and it says so); the demo device named by --device or
// TROVANEL_DEVICE is refused. false with why in error.
bool backend_device_for_edit(std::string &error);

// Text of the system's code page (location names, arguments) as UTF-8.
std::string backend_utf8_of_system_text(const std::string &text);

// Whether the UTF-8 text begins with the UTF-8 start when letter case and
// accents are ignored as the user's locale ignores them: equal at its
// collation's primary strength, so that "Renee" with an accent begins with
// "RENE", while in a Swedish locale an A with a ring is a letter of its
// own. Bytes that are not UTF-8 compare as a replacement character. An
// empty start begins every text.
bool backend_begins_alike(const std::string &text, const std::string &start);

// An exclusive lock held on a lock file, for as long as the process keeps
// it (or until backend_unlock_file).
struct FileLock {
    std::intptr_t handle = -1; // the system's handle of the open lock file
};
enum class LockResult { taken, busy, failed };

// Takes the exclusive lock of the lock file at path, which is created when
// there is none and stays afterwards; a lock file that is a link or not a
// regular file is refused. Waits at most wait_ms for another process that
// holds it: busy then. failed with why in error when the file cannot be
// made or locked.
LockResult backend_lock_file(const std::string &path, int wait_ms, FileLock &lock,
                             std::string &error);
// Releases the lock (nothing when none is held).
void backend_unlock_file(FileLock &lock);

// Whether the existing file at path may be replaced: false with why in
// error ("it is read-only") when the file's permissions forbid writing it,
// also to a user whom the system would let.
bool backend_file_writable(const std::string &path, std::string &error);

// Removes the regular files (not links, not folders) in folder whose names
// is_leftover accepts and that were last written more than min_age_s
// seconds ago. Returns the names it removed.
std::vector<std::string>
backend_remove_old_files(const std::string &folder,
                         const std::function<bool(const std::string &name)> &is_leftover,
                         int min_age_s);

// Writes bytes to a new file at path with the permissions (and, where it
// may, the owner and group) of the file at like, and makes sure they are
// on the disk; false with why in error. The new file is never readable by
// more users than like is, not even while it is written.
bool backend_write_new_file(const std::string &path, const std::string &bytes,
                            const std::string &like, std::string &error);

// Gives the file at from the name to in one step, replacing what was there;
// false with why in error.
bool backend_replace_file(const std::string &from, const std::string &to, std::string &error);

// Sets up the platform, loads the module, calls its command (or its dial
// string player) and watches it, telling run_report what it sees.
RunResult backend_run(const RunRequest &request);

} // namespace host

#endif
