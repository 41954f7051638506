// Replacing a file only once its new content is completely written: the
// content goes to a temporary file in the same folder, which is renamed
// over the target at the end, so a failure never leaves the target emptied
// or half-written.
//
// A target that is a symbolic link stays a link: the file it leads to
// (over every link of a chain) is the one replaced, through a temporary
// file in that file's own folder. A link that leads to nothing is refused.
#include "conf_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace conf_internal;

namespace {

// Links followed before giving up, as the system itself does.
const int max_links = 40;
// The name of a file on most file systems, when the folder does not say.
const long usual_name_max = 255;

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
// the target itself (no link; a missing target is created), else the path
// of the file the links lead to. CONF_CREATE_FAILED for a link that leads
// to nothing (or round in a circle).
ConfError final_target(const char *target, char **final) {
    *final = nullptr;
    char *followed = nullptr;
    const char *path = target;
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(path, &status) != 0) {
            if (followed == nullptr) {
                return CONF_OK; // created, or refused by the open
            }
            free(followed);
            return CONF_CREATE_FAILED;
        }
        if (!S_ISLNK(status.st_mode)) {
            *final = followed;
            return CONF_OK;
        }
        if (links == max_links) {
            free(followed);
            return CONF_CREATE_FAILED;
        }
        ConfError error = CONF_OK;
        char *text = read_link(path, status.st_size, &error);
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

} // namespace

namespace conf_internal {

ConfError pending_file_open(PendingFile *file, const char *target) {
    file->stream = nullptr;
    file->temp_path = nullptr;
    file->final_path = nullptr;
    ConfError resolved = final_target(target, &file->final_path);
    if (resolved != CONF_OK) {
        return resolved;
    }
    const char *replaced = file->final_path != nullptr ? file->final_path : target;
    size_t length = strlen(replaced);
    size_t name = name_start(replaced);
    const size_t suffix = 32; // ".~" + pid + "." + attempt
    file->temp_path = static_cast<char *>(conf_malloc(length + suffix));
    if (file->temp_path == nullptr) {
        free(file->final_path);
        file->final_path = nullptr;
        return CONF_NO_MEMORY;
    }
    // The temporary file is named after the target, "NAME.~PID.N", unless
    // that is longer than a name may be in the folder: then ".~PID.N".
    memcpy(file->temp_path, replaced, name);
    file->temp_path[name] = '\0';
    long name_max = pathconf(name > 0 ? file->temp_path : ".", _PC_NAME_MAX);
    if (name_max <= 0) {
        name_max = usual_name_max;
    }
    struct stat existing;
    bool keep_mode = stat(replaced, &existing) == 0 && S_ISREG(existing.st_mode);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        long pid = static_cast<long>(getpid());
        int written =
            snprintf(file->temp_path, length + suffix, "%s.~%ld.%d", replaced, pid, attempt);
        if (written < 0 || static_cast<size_t>(written) - name > static_cast<size_t>(name_max)) {
            snprintf(file->temp_path + name, length + suffix - name, ".~%ld.%d", pid, attempt);
        }
        // 0666 before the umask, as fopen would create a new file.
        fd = open(file->temp_path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd >= 0 && keep_mode) {
        fchmod(fd, existing.st_mode & 07777);
    }
    file->stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file->stream == nullptr) {
        if (fd >= 0) {
            close(fd);
            unlink(file->temp_path);
        }
        free(file->temp_path);
        free(file->final_path);
        file->temp_path = nullptr;
        file->final_path = nullptr;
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
        free(file->temp_path);
        file->temp_path = nullptr;
    }
    free(file->final_path);
    file->final_path = nullptr;
}

int pending_file_commit(PendingFile *file, const char *target) {
    bool written =
        fflush(file->stream) == 0 && !ferror(file->stream) && fsync(fileno(file->stream)) == 0;
    bool closed = fclose(file->stream) == 0;
    file->stream = nullptr;
    const char *replaced = file->final_path != nullptr ? file->final_path : target;
    if (!written || !closed || rename(file->temp_path, replaced) != 0) {
        pending_file_abort(file);
        return -1;
    }
    free(file->temp_path);
    free(file->final_path);
    file->temp_path = nullptr;
    file->final_path = nullptr;
    return 0;
}
} // namespace conf_internal
