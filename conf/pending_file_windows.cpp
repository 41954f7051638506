// Replacing a file only once its new content is completely written, on
// Windows: the content goes to a temporary file in the same folder, which
// is moved over the target at the end (MoveFileEx replaces an existing
// target in one step), so a failure never leaves the target emptied or
// half-written. Paths are 8-bit text in the system code page, as fopen
// takes them.
#include "conf_internal.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

using namespace conf_internal;

namespace {

// The longest name of a file in a folder.
const size_t name_max = 255;

// Where the file name begins in path: after its last '\\', '/' or ':'.
size_t name_start(const char *path) {
    size_t start = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
            start = i + 1;
        }
    }
    return start;
}

} // namespace

namespace conf_internal {

ConfError pending_file_open(PendingFile *file, const char *target) {
    file->stream = nullptr;
    file->final_path = nullptr;
    size_t length = strlen(target);
    size_t name = name_start(target);
    const size_t suffix = 32; // ".~" + process id + "." + attempt
    file->temp_path = static_cast<char *>(conf_malloc(length + suffix));
    if (file->temp_path == nullptr) {
        return CONF_NO_MEMORY;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        // "NAME.~PID.N" beside the target, or ".~PID.N" where that name
        // would be longer than a name may be.
        auto pid = static_cast<unsigned long>(GetCurrentProcessId());
        int written =
            snprintf(file->temp_path, length + suffix, "%s.~%lu.%d", target, pid, attempt);
        if (written < 0 || static_cast<size_t>(written) - name > name_max) {
            snprintf(file->temp_path + name, length + suffix - name, ".~%lu.%d", pid, attempt);
        }
        handle = CreateFileA(file->temp_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    // A binary stream: the file gets the same bytes as on other systems,
    // lines ending in "\n"; the loader's text-mode reads take those as
    // they take "\r\n".
    int fd = -1;
    if (handle != INVALID_HANDLE_VALUE) {
        fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
        }
    }
    file->stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file->stream == nullptr) {
        if (fd >= 0) {
            _close(fd);
        }
        if (handle != INVALID_HANDLE_VALUE) {
            DeleteFileA(file->temp_path);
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
        DeleteFileA(file->temp_path);
        free(file->temp_path);
        file->temp_path = nullptr;
    }
}

int pending_file_commit(PendingFile *file, const char *target) {
    bool written =
        fflush(file->stream) == 0 && !ferror(file->stream) &&
        FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file->stream))));
    bool closed = fclose(file->stream) == 0;
    file->stream = nullptr;
    if (!written || !closed ||
        !MoveFileExA(file->temp_path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        pending_file_abort(file);
        return -1;
    }
    free(file->temp_path);
    file->temp_path = nullptr;
    return 0;
}
} // namespace conf_internal
