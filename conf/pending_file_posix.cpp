// Replacing a file only once its new content is completely written: the
// content goes to a temporary file in the same folder, which is renamed
// over the target at the end, so a failure never leaves the target emptied
// or half-written.
//
// A target that is a symbolic link stays a link: the file it leads to
// (over every link of a chain) is the one replaced, through a temporary
// file in that file's own folder. A link that leads to nothing is refused.
//
// Only a regular file is replaced: a rename over a device node, a FIFO or
// a socket would put a plain file in its place. And only one the caller may
// write (faccessat with the effective IDs, so root may, as the system lets
// it) that has a write permission at all: a file without one (0444) is
// meant to be kept as it is, even by root.
#include "conf_internal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace conf_internal;

namespace {

// Links followed before giving up, as the system itself does.
const int max_links = 40;
// The name of a file on most file systems, when the folder does not say.
const long usual_name_max = 255;
// The longest ".~PID.N" and its terminator.
const size_t pending_suffix_room = 32;

// Where the file name begins in path: after its last '/'.
size_t name_start(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// The text of the symbolic link at path, or null with *error set.
char *read_link(const char *path, off_t size, ConfError *error) {
    size_t room = size > 0 ? static_cast<size_t>(size) + 1 : 256;
    for (;;) {
        auto *text = static_cast<char *>(conf_malloc(room));
        if (text == nullptr) {
            *error = CONF_NO_MEMORY;
            return nullptr;
        }
        ssize_t got = readlink(path, text, room);
        if (got < 0) {
            free(text);
            *error = CONF_CREATE_FAILED;
            return nullptr;
        }
        if (static_cast<size_t>(got) < room) {
            text[got] = '\0';
            return text;
        }
        free(text); // the link changed meanwhile: try with more room
        room *= 2;
    }
}

// The path that a link's text leads to: the text itself when it is
// absolute, else the text taken in the link's folder.
char *follow(const char *link_path, const char *text) {
    size_t folder = text[0] == '/' ? 0 : name_start(link_path);
    size_t length = strlen(text);
    auto *path = static_cast<char *>(conf_malloc(folder + length + 1));
    if (path != nullptr) {
        memcpy(path, link_path, folder);
        memcpy(path + folder, text, length + 1);
    }
    return path;
}

// The file that saving to target replaces. *final is null when that is
// the target itself, else the path of the file the links lead to; *status
// is that file's, and *exists false when the target is missing (it is
// created). CONF_CREATE_FAILED for a link that leads to nothing (or round in
// a circle), and for a target that cannot be looked at.
ConfError final_target(const char *target, char **final, struct stat *status, bool *exists) {
    *final = nullptr;
    *exists = false;
    char *followed = nullptr;
    const char *path = target;
    for (int links = 0;; ++links) {
        if (lstat(path, status) != 0) {
            // A missing target is created; a missing file behind a link is
            // not.
            ConfError result =
                errno == ENOENT && followed == nullptr ? CONF_OK : CONF_CREATE_FAILED;
            free(followed);
            return result;
        }
        if (!S_ISLNK(status->st_mode)) {
            *final = followed;
            *exists = true;
            return CONF_OK;
        }
        if (links == max_links) {
            free(followed);
            return CONF_CREATE_FAILED;
        }
        ConfError error = CONF_OK;
        char *text = read_link(path, status->st_size, &error);
        if (text == nullptr) {
            free(followed);
            return error;
        }
        char *next = follow(path, text);
        free(text);
        free(followed);
        if (next == nullptr) {
            return CONF_NO_MEMORY;
        }
        followed = next;
        path = followed;
    }
}

// True for a file (no link) that a save may replace: a regular file that
// the caller may write and that has a write permission at all.
bool replaceable(const char *path, const struct stat *status) {
    return S_ISREG(status->st_mode) && (status->st_mode & 0222) != 0 &&
           faccessat(AT_FDCWD, path, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// True unless pid is a process that is gone (one of another user's counts
// as running).
bool process_running(unsigned long pid) {
    if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) {
        return false;
    }
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes from `folder` ("" for the current one) the temporary files that
// killed saves of a file named `name` left: regular files of the pattern
// that have not changed for PENDING_LEFTOVER_AGE seconds and whose process
// is gone. What cannot be looked at or removed stays.
void remove_leftovers(const char *folder, const char *name) {
    DIR *dir = opendir(folder[0] != '\0' ? folder : ".");
    if (dir == nullptr) {
        return;
    }
    const time_t now = time(nullptr);
    const int fd = dirfd(dir);
    for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        unsigned long pid = 0;
        struct stat status;
        if (pending_name_parse(entry->d_name, name, &pid) &&
            fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime >= PENDING_LEFTOVER_AGE &&
            !process_running(pid)) {
            unlinkat(fd, entry->d_name, 0);
        }
    }
    closedir(dir);
}

// Gives the new file at fd the old one's owner and group where the process
// may (else its group alone, else neither), then its permissions; after a
// change of owner, since that clears the set-ID bits. The group's
// permissions go only to the old file's group, never to another.
bool take_over(int fd, const struct stat *old) {
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
        if (errno != EPERM) {
            return false;
        }
        if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0 && errno != EPERM) {
            return false;
        }
    }
    mode_t mode = old->st_mode & 07777;
    struct stat made;
    if (fstat(fd, &made) != 0) {
        return false;
    }
    if (made.st_gid != old->st_gid) {
        mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    }
    return fchmod(fd, mode) == 0;
}

// Creates the temporary file beside `replaced` under the first free name,
// in file->temp_path (the folder's part already there, `name` bytes of
// `room`). The file descriptor, or -1.
int create_pending(PendingFile *file, const char *replaced, size_t name, size_t room, bool exists,
                   const struct stat *old) {
    long name_max = pathconf(name > 0 ? file->temp_path : ".", _PC_NAME_MAX);
    if (name_max <= 0) {
        name_max = usual_name_max;
    }
    remove_leftovers(file->temp_path, replaced + name);
    const auto pid = static_cast<unsigned long>(getpid());
    int fd = -1;
    for (int attempt = 0; attempt < PENDING_ATTEMPTS && fd < 0; ++attempt) {
        if (pending_name(file->temp_path + name, room - name, replaced + name,
                         strlen(replaced + name), pid, attempt,
                         static_cast<size_t>(name_max)) == 0) {
            return -1;
        }
        // A new file gets 0666 before the umask, as fopen would create it;
        // a replacement starts private and takes the old file's permissions.
        fd = open(file->temp_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return -1;
        }
    }
    if (fd >= 0 && exists && !take_over(fd, old)) {
        close(fd);
        unlink(file->temp_path);
        return -1;
    }
    return fd;
}

void release_paths(PendingFile *file) {
    free(file->temp_path);
    free(file->final_path);
    file->temp_path = nullptr;
    file->final_path = nullptr;
}

} // namespace

namespace conf_internal {

ConfError pending_file_open(PendingFile *file, const char *target) {
    file->stream = nullptr;
    file->temp_path = nullptr;
    file->final_path = nullptr;
    struct stat old;
    bool exists = false;
    ConfError resolved = final_target(target, &file->final_path, &old, &exists);
    if (resolved != CONF_OK) {
        return resolved;
    }
    const char *replaced = file->final_path != nullptr ? file->final_path : target;
    if (exists && !replaceable(replaced, &old)) {
        release_paths(file);
        return CONF_CREATE_FAILED;
    }
    size_t length = strlen(replaced);
    size_t name = name_start(replaced);
    size_t room = length + pending_suffix_room;
    file->temp_path = static_cast<char *>(conf_malloc(room));
    if (file->temp_path == nullptr) {
        release_paths(file);
        return CONF_NO_MEMORY;
    }
    memcpy(file->temp_path, replaced, name);
    file->temp_path[name] = '\0';
    int fd = create_pending(file, replaced, name, room, exists, &old);
    file->stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file->stream == nullptr) {
        if (fd >= 0) {
            close(fd);
            unlink(file->temp_path);
        }
        release_paths(file);
        return CONF_CREATE_FAILED;
    }
    return CONF_OK;
}

void pending_file_abort(PendingFile *file) {
    if (file->stream != nullptr) {
        fclose(file->stream);
        file->stream = nullptr;
    }
    if (file->temp_path != nullptr) {
        unlink(file->temp_path);
    }
    release_paths(file);
}

int pending_file_commit(PendingFile *file, const char *target) {
    bool written =
        fflush(file->stream) == 0 && !ferror(file->stream) && fsync(fileno(file->stream)) == 0;
    bool closed = fclose(file->stream) == 0;
    file->stream = nullptr;
    const char *replaced = file->final_path != nullptr ? file->final_path : target;
    // The target is looked at again right before the rename: it may have
    // been swapped for something else while the file was written.
    struct stat at_rename;
    bool replaceable_at_rename =
        lstat(replaced, &at_rename) != 0 ? errno == ENOENT : replaceable(replaced, &at_rename);
    if (!written || !closed || !replaceable_at_rename || rename(file->temp_path, replaced) != 0) {
        pending_file_abort(file);
        return -1;
    }
    release_paths(file);
    return 0;
}
} // namespace conf_internal
