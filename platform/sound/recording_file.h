// The files of a recording: the target it may replace, the temporary file
// it is written to beside that target, and the temporary files that dials
// ended by SIGKILL (or a power cut) left behind.
//
// A recording replaces only a regular file, or creates a missing one. A
// target that is a symbolic link is followed over its whole chain: the file
// it leads to is the one replaced, and the link stays a link. Anything else
// (a device, a FIFO, a socket, a folder, a link that leads to nothing or
// round in a circle) is refused, and so is a file the caller may not write
// or that has no write permission for anyone (read-only also for root).
//
// The temporary file is named temporary_prefix and six letters or digits
// (mkstemp's), in the folder of the file it replaces, and is locked
// (flock) for as long as its recording runs. A file of that name that is a
// regular file, unlocked and unchanged for leftover_age_s seconds is a
// leftover, removed by the next recording into the same folder.
#ifndef TROVANEL_PLATFORM_SOUND_RECORDING_FILE_H
#define TROVANEL_PLATFORM_SOUND_RECORDING_FILE_H

#include <sys/types.h>

#include <climits>
#include <string>

namespace recording_file {

constexpr char temporary_prefix[] = ".trovanel-recording.";
constexpr size_t temporary_random_length = 6;
constexpr int leftover_age_s = 60;

// Whether name (no folder) is the name of a recording's temporary file.
bool is_temporary_name(const char *name);

// The file a recording replaces, as check_target found it.
struct Target {
    std::string final_path; // the target, or the file its links lead to
    bool exists = false;
    mode_t mode = 0; // with exists: its permissions and owner
    uid_t owner = 0;
    gid_t group = 0;
};

// Whether a recording may replace path; false with why in reason ("it is
// a folder, not a regular file"; the caller names the path).
bool check_target(const std::string &path, Target &target, std::string &reason);

// Creates, opens for writing and locks the temporary file beside
// target.final_path, with the target's permissions and, where the process
// may set them, its owner and group (a group that cannot be kept gets no
// permissions); a new file gets 0666 less the umask. Its path goes to
// path. The descriptor, or -1 with why in reason.
int create_temporary(const Target &target, char (&path)[PATH_MAX], std::string &reason);

// Removes the leftovers in the folder of path; how many.
unsigned remove_leftovers_beside(const std::string &path);

// Async-signal-safe: whether final_path is still missing or a regular file
// (not a link), so that a rename may put a recording there.
bool still_replaceable(const char *final_path);

} // namespace recording_file

#endif
