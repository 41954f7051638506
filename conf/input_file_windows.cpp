// Opening the file that a path form of the loader or the fetch reads, on
// Windows: only a file on a disk of at most CONF_MAX_FILE_SIZE bytes.
// Anything else that opens by a name (a console, a pipe, a serial port,
// the null device) is refused before a byte of it is read, since reading
// it may never end or never start. Paths are 8-bit text in the system code
// page, as fopen takes them.
#include "conf_internal.h"

#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

namespace conf_internal {

ConfError conf_open_file(const char *path, FILE **stream) {
    *stream = fopen(path, "r");
    if (*stream == nullptr) {
        return CONF_OPEN_FAILED;
    }
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(*stream)));
    LARGE_INTEGER size;
    ConfError error = CONF_OK;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileSizeEx(handle, &size)) {
        error = CONF_OPEN_FAILED;
    } else if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > CONF_MAX_FILE_SIZE) {
        error = CONF_FILE_TOO_LARGE;
    }
    if (error != CONF_OK) {
        fclose(*stream);
        *stream = nullptr;
    }
    return error;
}

} // namespace conf_internal
