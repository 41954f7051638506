// Checks what the configuration library's path forms read on Windows: a
// file on a disk of at most CONF_MAX_FILE_SIZE bytes. A folder, the null
// device, a named pipe (whose server never writes) and a larger file are
// refused at once with one report, by conf_load and conf_fetch alike.
//
//   conf_sources_check FOLDER     (an empty folder to work in)
//
// Prints each case's outcome; exits 0 when all hold, 1 otherwise.
#include "conf.h"
#include "conf_check_support.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

bool make_sized(const std::string &path, LONGLONG size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return sized;
}

// Closes a pipe's server end after a while, so that a reader that waits on
// it is let go rather than hanging the check.
DWORD WINAPI close_later(void *server) {
    Sleep(5000);
    CloseHandle(static_cast<HANDLE>(server));
    return 0;
}

struct Case {
    const char *name;
    std::string path;
    ConfError code; // CONF_OK: read
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: conf_sources_check FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    conf_set_error_handler(count_report);
    int failures = 0;

    const std::string regular = folder + "\\regular.conf";
    const std::string large = folder + "\\large.conf";
    const std::string pipe =
        "\\\\.\\pipe\\trovanel_conf_sources_" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    if (!write_text(regular, "count = 7\n") ||
        !make_sized(large, static_cast<LONGLONG>(CONF_MAX_FILE_SIZE) + 1) ||
        server == INVALID_HANDLE_VALUE) {
        printf("cannot prepare the files and the pipe\n");
        return 1;
    }
    HANDLE closer = CreateThread(nullptr, 0, close_later, server, 0, nullptr);

    const Case cases[] = {
        {"a file", regular, CONF_OK},
        {"a folder", folder, CONF_OPEN_FAILED},
        {"the null device", "NUL", CONF_OPEN_FAILED},
        {"a named pipe", pipe, CONF_OPEN_FAILED},
        {"a file past the limit", large, CONF_FILE_TOO_LARGE},
    };
    for (const Case &c : cases) {
        for (int fetch = 0; fetch < 2; ++fetch) {
            int count = 0;
            const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
            reports = 0;
            last_code = CONF_OK;
            ULONGLONG start = GetTickCount64();
            int result = fetch ? conf_fetch(c.path.c_str(), "count", &count, PARAM_INT, CONF_PLAIN,
                                            0, nullptr)
                               : conf_load(c.path.c_str(), table, CONF_PLAIN);
            ULONGLONG took = GetTickCount64() - start;
            std::string problems;
            if (c.code == CONF_OK) {
                if (result != 0 || count != 7 || reports != 0) {
                    problems += " not read as a file;";
                }
            } else {
                if (result != -1 || reports != 1 || last_code != c.code) {
                    problems += " gave " + std::to_string(result) + " after " +
                                std::to_string(reports) + " reports, the last " +
                                std::to_string(static_cast<int>(last_code)) + ";";
                }
                if (took > 1000) {
                    problems += " took " + std::to_string(took) + " ms;";
                }
            }
            printf("%s (%s): %s\n", c.name, fetch ? "fetch" : "load",
                   problems.empty() ? "ok" : problems.c_str());
            failures += problems.empty() ? 0 : 1;
        }
    }
    DeleteFileA(large.c_str());
    DeleteFileA(regular.c_str());
    CloseHandle(closer); // the process ends it
    return failures == 0 ? 0 : 1;
}
