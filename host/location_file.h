// The device's location file as the host edits it: read once, bounded,
// and loaded from its bytes with the configuration library's loader into a
// list of locations, and written back with its writer, never losing what
// the user wrote without being told to (--force), and then keeping the old
// file as location.ini.bak. What rewriting would lose is found in memory:
// an edit writes no file but the location file, its backup and the lock
// file beside it, location.ini.lock, which serialises the edits of one
// file.
#ifndef TROVANEL_HOST_LOCATION_FILE_H
#define TROVANEL_HOST_LOCATION_FILE_H

#include "host_backend.h"

#include <string>
#include <vector>

namespace host {

// The five codes of a location in the order of the file's keys and of
// DialLocation.
enum CodeIndex { code_country, code_area, code_int, code_nat, code_prefix, code_count };
extern const char *const code_keys[code_count]; // "country_code", ...

// A code of a location; a key the section lacks is not set (and dials as
// the empty text).
struct Code {
    bool set = false;
    std::string text;
};

// Names and codes are 8-bit text of the system's code page.
struct Location {
    std::string name;
    Code codes[code_count];
};

struct LocationFile {
    std::string path;
    bool exists = false; // false: there is no file yet (an empty list)
    std::string bytes;   // the file as it was read
    std::vector<Location> locations;
};

// Reads the location file at path: its bytes once (a regular file of at
// most CONF_MAX_FILE_SIZE bytes; a FIFO, a device or a folder is refused at
// once), then conf_load_buffer of them. false after saying why (the file,
// the line and the reason when it does not load); a file that does not
// exist is an empty list when missing_is_empty, else an error.
bool read_location_file(const std::string &path, bool missing_is_empty, LocationFile &file);

// The lock of an edit of a location file, held while the object lives.
struct EditLock {
    FileLock held;
    EditLock() = default;
    EditLock(const EditLock &) = delete;
    EditLock &operator=(const EditLock &) = delete;
    ~EditLock();
};

// Takes the lock for an edit of the location file at path (the lock file
// PATH.lock beside it), waiting at most 10 s for another edit to end; then
// removes the temporary files that interrupted edits left beside the file.
// Take it before the file is read, and keep it until it is written.
// Returns exit_ok, or an exit code after saying why not.
int lock_for_edit(const std::string &path, EditLock &lock);

// The location whose name equals name without regard to letter case, as
// the loader compares section names; -1 when there is none.
int find_location(const LocationFile &file, const std::string &name);

// "there is no location "NAME" in PATH; its locations: ..." (or "(it holds
// none)"), for a name find_location did not find.
std::string no_location_message(const LocationFile &file, const std::string &name);

// Text in the system's code page (a location name, a path) as printable
// UTF-8, its control characters shown.
std::string shown(const std::string &system_text);

// Why a name cannot be a location's name ("" when it can): the writer has
// no form for it that loads back unchanged.
std::string location_name_fault(const std::string &name);

// Why text cannot be the code of that index ("" when it can), as the
// dialing rules use the codes.
std::string code_fault(int index, const std::string &text);

// Writes locations to file.path with the library's writer, under the
// lock of lock_for_edit. A file whose permissions forbid writing it is
// refused (exit_setup), nothing changed. When the old file holds text that
// rewriting loses (comments, layout, another form of the lines) it is
// refused with what would be lost, unless force; with force the old file
// is kept beside it as PATH.bak, with its permissions, once the new file
// is complete. Returns an exit code after saying what happened.
int write_location_file(const LocationFile &file, const std::vector<Location> &locations,
                        bool force);

} // namespace host

#endif
