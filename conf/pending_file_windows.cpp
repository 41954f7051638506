// Replacing a file only once its new content is completely written, on
// Windows: the content goes to a temporary file in the same folder, which
// is moved over the target at the end (MoveFileEx replaces an existing
// target in one step), so a failure never leaves the target emptied or
// half-written. Paths are 8-bit text in the system code page, as fopen
// takes them.
//
// Only a disk file is replaced: not a folder, nor a device (NUL, CON, a
// port), whatever its name; nor a file with the read-only attribute. The
// new file takes the old one's attributes.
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
// The longest ".~PID.N" and its terminator.
const size_t pending_suffix_room = 32;
// The attributes that a replacement takes over from the file it replaces.
const DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// PENDING_LEFTOVER_AGE in the 100-nanosecond steps of a FILETIME.
const ULONGLONG leftover_age = static_cast<ULONGLONG>(PENDING_LEFTOVER_AGE) * 10000000u;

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

// Whether a save may replace what is at path: CONF_OK with *exists false
// when nothing is there (it is created) or true and *attributes for a disk
// file that is neither a folder nor read-only; CONF_CREATE_FAILED for
// anything else, and for what cannot be looked at.
ConfError replaceable_target(const char *path, bool *exists, DWORD *attributes) {
    *exists = false;
    *attributes = 0;
    HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? CONF_OK : CONF_CREATE_FAILED;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    bool disk_file = GetFileType(handle) == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(handle, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    if (!disk_file || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return CONF_CREATE_FAILED;
    }
    *exists = true;
    *attributes = info.dwFileAttributes;
    return CONF_OK;
}

// True unless pid is a process that is gone.
bool process_running(unsigned long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

ULONGLONG filetime_value(FILETIME time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes from the folder in `path` (its first `folder` bytes; the room of
// `path` holds any name after them) the temporary files that killed saves
// of a file named `name` left: files of the pattern that have not changed
// for PENDING_LEFTOVER_AGE seconds and whose process is gone. What cannot
// be looked at or removed stays.
void remove_leftovers(char *path, size_t folder, size_t room, const char *name) {
    if (room - folder < 2) {
        return;
    }
    memcpy(path + folder, "*", 2);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        path[folder] = '\0';
        return;
    }
    FILETIME now_time;
    GetSystemTimeAsFileTime(&now_time);
    const ULONGLONG now = filetime_value(now_time);
    do {
        unsigned long pid = 0;
        size_t length = strlen(found.cFileName);
        ULONGLONG changed = filetime_value(found.ftLastWriteTime);
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            pending_name_parse(found.cFileName, name, &pid) && now >= changed &&
            now - changed >= leftover_age && !process_running(pid) && length < room - folder) {
            memcpy(path + folder, found.cFileName, length + 1);
            DeleteFileA(path);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    path[folder] = '\0';
}

} // namespace

namespace conf_internal {

ConfError pending_file_open(PendingFile *file, const char *target) {
    file->stream = nullptr;
    file->final_path = nullptr;
    file->temp_path = nullptr;
    bool exists = false;
    DWORD old_attributes = 0;
    ConfError checked = replaceable_target(target, &exists, &old_attributes);
    if (checked != CONF_OK) {
        return checked;
    }
    size_t length = strlen(target);
    size_t name = name_start(target);
    // Room for the target's folder and any name of it: the leftovers' too.
    size_t room = (length > name + name_max ? length : name + name_max) + pending_suffix_room;
    file->temp_path = static_cast<char *>(conf_malloc(room));
    if (file->temp_path == nullptr) {
        return CONF_NO_MEMORY;
    }
    memcpy(file->temp_path, target, name);
    file->temp_path[name] = '\0';
    remove_leftovers(file->temp_path, name, room, target + name);
    DWORD attributes = exists && (old_attributes & kept_attributes) != 0
                           ? old_attributes & kept_attributes
                           : FILE_ATTRIBUTE_NORMAL;
    const auto pid = static_cast<unsigned long>(GetCurrentProcessId());
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < PENDING_ATTEMPTS && handle == INVALID_HANDLE_VALUE; ++attempt) {
        if (pending_name(file->temp_path + name, room - name, target + name, length - name, pid,
                         attempt, name_max) == 0) {
            break;
        }
        handle = CreateFileA(file->temp_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                             nullptr);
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
    // The target is looked at again right before the move: it may have been
    // swapped for something else while the file was written.
    bool exists = false;
    DWORD attributes = 0;
    if (!written || !closed || replaceable_target(target, &exists, &attributes) != CONF_OK ||
        !MoveFileExA(file->temp_path, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        pending_file_abort(file);
        return -1;
    }
    free(file->temp_path);
    file->temp_path = nullptr;
    return 0;
}
} // namespace conf_internal
