// Opening the file that a path form of the loader or the fetch reads: only
// a regular file, after following links, of at most CONF_MAX_FILE_SIZE
// bytes. Anything else (a folder, a FIFO, a socket, a device) is refused
// before a byte of it is read, since reading it may never end or never
// start.
#include "conf_internal.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conf_internal {

ConfError conf_open_file(const char *path, FILE **stream) {
    *stream = nullptr;
    // Without O_NONBLOCK, opening a FIFO waits for a writer (and a
    // terminal line for its carrier); the open file is looked at first.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return CONF_OPEN_FAILED;
    }
    struct stat status;
    ConfError error = CONF_OK;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = CONF_OPEN_FAILED;
    } else if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > CONF_MAX_FILE_SIZE) {
        error = CONF_FILE_TOO_LARGE;
    } else {
        int flags = fcntl(fd, F_GETFL);
        if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
            error = CONF_OPEN_FAILED;
        }
    }
    if (error == CONF_OK) {
        *stream = fdopen(fd, "r");
        error = *stream != nullptr ? CONF_OK : CONF_OPEN_FAILED;
    }
    if (error != CONF_OK) {
        close(fd);
    }
    return error;
}

} // namespace conf_internal
