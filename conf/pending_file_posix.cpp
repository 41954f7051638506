// Replacing a file only once its new content is completely written: the
// content goes to a temporary file in the same folder, which is renamed
// over the target at the end, so a failure never leaves the target emptied
// or half-written.
#include "conf_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

ConfError pending_file_open(PendingFile *file, const char *target) {
    file->stream = nullptr;
    size_t length = strlen(target);
    const size_t suffix = 32; // ".~" + pid + "." + attempt
    file->temp_path = static_cast<char *>(conf_malloc(length + suffix));
    if (file->temp_path == nullptr) {
        return CONF_NO_MEMORY;
    }
    struct stat existing;
    bool keep_mode = stat(target, &existing) == 0 && S_ISREG(existing.st_mode);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        snprintf(file->temp_path, length + suffix, "%s.~%ld.%d", target,
                 static_cast<long>(getpid()), attempt);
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
        file->temp_path = nullptr;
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
}

int pending_file_commit(PendingFile *file, const char *target) {
    bool written =
        fflush(file->stream) == 0 && !ferror(file->stream) && fsync(fileno(file->stream)) == 0;
    bool closed = fclose(file->stream) == 0;
    file->stream = nullptr;
    if (!written || !closed || rename(file->temp_path, target) != 0) {
        pending_file_abort(file);
        return -1;
    }
    free(file->temp_path);
    file->temp_path = nullptr;
    return 0;
}
}
