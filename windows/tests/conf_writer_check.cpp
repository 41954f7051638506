// Checks the configuration writer's file replacement on Windows, where the
// new content is written to a temporary file and moved over the target with
// MoveFileEx: a new file, a file written over, a hidden one (which stays
// hidden), and the targets that are refused with nothing changed (a folder
// that does not exist, a folder, a read-only file, the NUL device), each
// followed by a load of what is there and a look for temporary files left
// behind; then the leftovers of killed saves, which the next save removes
// (only old ones of a process that is gone), and the stream and memory
// forms, which give the bytes of the file.
//
//   conf_writer_check FOLDER     (an empty folder to work in)
//
// Prints each case's outcome; exits 0 when all hold, 1 otherwise.
#include "conf.h"
#include "conf_check_support.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// An unreadable file and an empty one both give an empty string, so a caller that compares
// contents has to rule out empty first.
std::string read_bytes(const std::string &path) {
    std::string content;
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return content;
    }
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;) {
        content.append(block, got);
    }
    fclose(file);
    return content;
}

// A path where nothing exists gives INVALID_FILE_ATTRIBUTES, which exists() and check_case test
// for.
DWORD attributes_of(const std::string &path) {
    return GetFileAttributesA(path.c_str());
}

bool exists(const std::string &path) {
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

// Temporary files of the writer in the folder: any name, ".~" and more.
int leftovers(const std::string &folder) {
    WIN32_FIND_DATAA found;
    // The leading star also matches nothing, so bare names such as ".~12.1" are counted along with
    // "kept.conf.~12.0". A search that finds no match counts as 0.
    HANDLE search = FindFirstFileA((folder + "\\*.~*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// What prepare() puts at the target before the save; the last three start from old_text.
enum Before { NOTHING, TEXT, FOLDER, READ_ONLY, HIDDEN };

// One save and the state expected after it. A refused save over an existing file still has a
// greeting, because the old content must load back.
struct Case {
    const char *name;
    const char *target; // under the folder, or a device name as it stands
    bool under_folder;
    bool device;
    Before before;
    bool saved;           // conf_save succeeds
    const char *greeting; // what loads back afterwards; null for no file
    DWORD kept;           // attributes the target has afterwards
};

// Both values differ from those in table, so a load tells whether the old or the new content is
// there.
const char old_text[] = "greeting = \"old\"\ncount = 1\n";

const Case cases[] = {
    {"a new file", "new.conf", true, false, NOTHING, true, "hello world", 0},
    {"a file written over", "old.conf", true, false, TEXT, true, "hello world", 0},
    {"a hidden file", "hidden.conf", true, false, HIDDEN, true, "hello world",
     FILE_ATTRIBUTE_HIDDEN},
    {"a folder that does not exist", "missing\\x.conf", true, false, NOTHING, false, nullptr, 0},
    {"a folder", "folder.conf", true, false, FOLDER, false, nullptr, FILE_ATTRIBUTE_DIRECTORY},
    {"a read-only file", "read-only.conf", true, false, READ_ONLY, false, "old",
     FILE_ATTRIBUTE_READONLY},
    {"the NUL device", "NUL", false, true, NOTHING, false, nullptr, 0},
    {"the NUL device in a folder", "NUL", true, true, NOTHING, false, nullptr, 0},
};

bool prepare(const std::string &target, Before before) {
    switch (before) {
    case NOTHING:
        return true;
    case FOLDER:
        // A folder left by an earlier run will do as well as a new one.
        return CreateDirectoryA(target.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    case TEXT:
    case READ_ONLY:
    case HIDDEN:
        // A hidden or read-only file from an earlier run would refuse to be opened for writing, so
        // its attributes are cleared first. When there is no file yet the call fails, which does
        // no harm.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!write_text(target, old_text)) {
            return false;
        }
        return before == TEXT ||
               SetFileAttributesA(target.c_str(), before == HIDDEN ? FILE_ATTRIBUTE_HIDDEN
                                                                   : FILE_ATTRIBUTE_READONLY);
    }
    return false;
}

// The values that every save in this program writes; check_case expects them back as "hello world"
// and 7.
char *greeting = const_cast<char *>("hello world");
int count = 7;
const ConfParam table[] = {{"greeting", PARAM_STRING, &greeting},
                           {"count", PARAM_INT, &count},
                           {nullptr, PARAM_END, nullptr}};

// Returns the problems found, each with a leading space and a closing semicolon, so they can be
// strung together; an empty string means the case holds.
std::string check_case(const Case &c, const std::string &folder) {
    std::string target = c.under_folder ? folder + "\\" + c.target : c.target;
    if (!prepare(target, c.before)) {
        return " cannot prepare " + target + ";";
    }
    reports = 0;
    int saved = conf_save(target.c_str(), table, CONF_PLAIN, 0);
    std::string problems;
    if ((saved == 0) != c.saved) {
        problems += " conf_save gave " + std::to_string(saved) + ";";
    }
    // A refusal must be reported exactly once. last_code is not reset between cases, but with one
    // report since the reset above it belongs to this save.
    if (!c.saved && (reports != 1 || last_code != CONF_CREATE_FAILED)) {
        problems += " " + std::to_string(reports) + " reports of the failure;";
    }
    if (leftovers(folder) != 0) {
        problems += " a temporary file was left behind;";
    }
    // INVALID_FILE_ATTRIBUTES has all bits set, so the mask test alone would pass for a missing
    // file: 0xFFFFFFFF & 2 is 2, as if it were hidden.
    if (c.kept != 0 && (attributes_of(target) == INVALID_FILE_ATTRIBUTES ||
                        (attributes_of(target) & c.kept) != c.kept)) {
        problems += " the attributes were not kept;";
    }
    if (c.greeting == nullptr) {
        // Only a target that started out absent can be required to stay absent: the folder case
        // has its folder there, and a device name is not a file in the folder.
        if (c.before == NOTHING && !c.device && exists(target)) {
            problems += " the target exists;";
        }
        return problems;
    }
    char *loaded = nullptr;
    int loaded_count = 0;
    const ConfParam back[] = {{"greeting", PARAM_STRING, &loaded},
                              {"count", PARAM_INT, &loaded_count},
                              {nullptr, PARAM_END, nullptr}};
    // After a successful save the count is 7 from table; after a refused one it must still be the
    // 1 of old_text.
    if (conf_load(target.c_str(), back, CONF_PLAIN) != 0 || loaded == nullptr ||
        strcmp(loaded, c.greeting) != 0 || loaded_count != (c.saved ? 7 : 1)) {
        problems += " the file does not load back as written;";
    }
    free(loaded);
    return problems;
}

// The ID of a process that has ended: this program run again with "--exit".
DWORD ended_process() {
    char program[MAX_PATH];
    if (GetModuleFileNameA(nullptr, program, sizeof program) == 0) {
        return 0;
    }
    // The quotes keep a program path with spaces in one piece; main returns at once when it sees
    // the argument.
    std::string command = std::string("\"") + program + "\" --exit";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0;
    }
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

// Creates the file and then sets back its last write time, since writing afterwards would make it
// new again.
bool make_old(const std::string &path) {
    if (!write_text(path, "someone's\n")) {
        return false;
    }
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME holds the time as two 32-bit halves in units of 100 ns. Joining them lets the
    // subtraction of 1,200,000,000 units borrow across the halves.
    ULARGE_INTEGER time;
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 120ull * 10000000ull; // two minutes ago
    FILETIME old = {time.LowPart, time.HighPart};
    bool set = SetFileTime(file, nullptr, nullptr, &old);
    CloseHandle(file);
    return set;
}

std::string check_leftovers(const std::string &folder) {
    DWORD dead = ended_process();
    if (dead == 0) {
        return " cannot start a process;";
    }
    const std::string target = folder + "\\kept.conf";
    const std::string dead_id = std::to_string(dead);
    const std::string alive_id = std::to_string(GetCurrentProcessId());
    // The first two must go: old, from an ended process, and named after the target or with no
    // name before ".~". Each of the others misses one condition: it is new, its process is this
    // running one, it belongs to another target, or its name goes on after the number.
    struct Leftover {
        std::string name;
        bool old;
        bool removed;
    } entries[] = {
        {"kept.conf.~" + dead_id + ".0", true, true},
        {".~" + dead_id + ".1", true, true},
        {"kept.conf.~" + dead_id + ".2", false, false},
        {"kept.conf.~" + alive_id + ".3", true, false},
        {"other.conf.~" + dead_id + ".4", true, false},
        {"kept.conf.~" + dead_id + ".5.bak", true, false},
    };
    for (const Leftover &entry : entries) {
        std::string path = folder + "\\" + entry.name;
        if (!(entry.old ? make_old(path) : write_text(path, "someone's\n"))) {
            return " cannot prepare " + entry.name + ";";
        }
    }
    reports = 0;
    std::string problems;
    // Saving kept.conf is what sets off the removal; the cleaning must not raise a report either.
    if (conf_save(target.c_str(), table, CONF_PLAIN, 0) != 0 || reports != 0) {
        problems += " conf_save failed;";
    }
    for (const Leftover &entry : entries) {
        std::string path = folder + "\\" + entry.name;
        // Equal values mean the wrong outcome: a file that exists though it should be removed, or
        // one that is gone though it should stay.
        if (exists(path) == entry.removed) {
            problems += " " + entry.name + (entry.removed ? " was kept;" : " was removed;");
        }
        // Clears away the files that rightly survived, as leftovers() would count them in a later
        // run on the same folder.
        DeleteFileA(path.c_str());
    }
    return problems;
}

std::string check_other_forms(const std::string &folder) {
    const std::string target = folder + "\\forms.conf";
    const std::string streamed = folder + "\\streamed.conf";
    std::string problems;
    // Binary mode keeps line ends as they are written; text mode would turn each \n into \r\n and
    // the bytes would differ from the other forms.
    FILE *stream = fopen(streamed.c_str(), "wb");
    if (conf_save(target.c_str(), table, CONF_PLAIN, 0) != 0 || stream == nullptr ||
        conf_save_stream(stream, nullptr, table, CONF_PLAIN, 0) != 0) {
        problems += " a save failed;";
    }
    // Closing flushes what is still buffered, so it must come before read_bytes opens the file
    // again.
    if (stream != nullptr) {
        fclose(stream);
    }
    char *data = nullptr;
    size_t size = 0;
    if (conf_save_buffer(&data, &size, table, CONF_PLAIN, 0) != 0 || data == nullptr) {
        return problems + " conf_save_buffer failed;";
    }
    const std::string file = read_bytes(target);
    // Two files that cannot be read would compare equal as empty strings, hence the test for
    // empty.
    if (file.empty() || read_bytes(streamed) != file) {
        problems += " the stream holds other bytes than the file;";
    }
    // The size does not count the closing null, which must stand just after the content.
    if (std::string(data, size) != file || data[size] != '\0') {
        problems += " memory holds other bytes than the file;";
    }
    free(data);
    return problems;
}

} // namespace

int main(int argc, char **argv) {
    // This comes before the folder is taken from the arguments: "--exit" is also a single
    // argument, and the child would otherwise run all the checks with it as the folder.
    if (argc == 2 && strcmp(argv[1], "--exit") == 0) {
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: conf_writer_check FOLDER\n");
        return 2;
    }
    // Must be set before the first save, since the checks of refused saves count on reports going
    // up.
    conf_set_error_handler(count_report);
    int failures = 0;
    auto show = [&](const char *name, const std::string &problems) {
        printf("%s: %s\n", name, problems.empty() ? "ok" : problems.c_str());
        failures += problems.empty() ? 0 : 1;
    };
    for (const Case &c : cases) {
        show(c.name, check_case(c, argv[1]));
    }
    // Runs after the cases because it plants temporary files of its own, which the leftovers()
    // test in check_case would count.
    show("leftovers of killed saves", check_leftovers(argv[1]));
    show("the stream and memory forms", check_other_forms(argv[1]));
    return failures == 0 ? 0 : 1;
}
