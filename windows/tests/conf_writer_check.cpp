// Checks the configuration writer's file replacement on Windows, where the
// new content is written to a temporary file and moved over the target with
// MoveFileEx: a new file, a file written over, and a folder that does not
// exist, each followed by a load of what is there and a look for temporary
// files left behind.
//
//   conf_writer_check FOLDER     (an empty folder to work in)
//
// Prints each case's outcome; exits 0 when all hold, 1 otherwise.
#include "conf.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

int reports = 0;
void count_report(ConfError, const char *, int, const char *) {
    ++reports;
}

bool write_text(const std::string &path, const char *text) {
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

bool exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Temporary files of the writer beside `target`: its name, ".~" and more.
int leftovers(const std::string &target) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((target + ".~*").c_str(), &found);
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

struct Case {
    const char *name;
    const char *target;   // under the folder
    const char *existing; // content before the save; null for no file
    bool saved;           // conf_save succeeds
    const char *greeting; // what loads back afterwards; null for no file
};

const Case cases[] = {
    {"a new file", "new.conf", nullptr, true, "hello world"},
    {"a file written over", "old.conf", "greeting = \"old\"\ncount = 1\n", true, "hello world"},
    {"a folder that does not exist", "missing\\x.conf", nullptr, false, nullptr},
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: conf_writer_check FOLDER\n");
        return 2;
    }
    conf_set_error_handler(count_report);
    int failures = 0;
    for (const Case &c : cases) {
        std::string target = std::string(argv[1]) + "\\" + c.target;
        if (c.existing != nullptr && !write_text(target, c.existing)) {
            printf("%s: cannot prepare %s\n", c.name, target.c_str());
            ++failures;
            continue;
        }
        char *greeting = const_cast<char *>("hello world");
        int count = 7;
        const ConfParam table[] = {{"greeting", PARAM_STRING, &greeting},
                                   {"count", PARAM_INT, &count},
                                   {nullptr, PARAM_END, nullptr}};
        reports = 0;
        int saved = conf_save(target.c_str(), table, CONF_PLAIN, 0);
        std::string problems;
        if ((saved == 0) != c.saved) {
            problems += " conf_save gave " + std::to_string(saved) + ";";
        }
        if (!c.saved && reports != 1) {
            problems += " " + std::to_string(reports) + " reports of the failure;";
        }
        if (leftovers(target) != 0) {
            problems += " a temporary file was left behind;";
        }
        if (c.greeting == nullptr) {
            if (exists(target)) {
                problems += " the target exists;";
            }
        } else {
            char *loaded = nullptr;
            int loaded_count = 0;
            const ConfParam back[] = {{"greeting", PARAM_STRING, &loaded},
                                      {"count", PARAM_INT, &loaded_count},
                                      {nullptr, PARAM_END, nullptr}};
            if (conf_load(target.c_str(), back, CONF_PLAIN) != 0 || loaded == nullptr ||
                strcmp(loaded, c.greeting) != 0 || loaded_count != 7) {
                problems += " the file does not load back as written;";
            }
            free(loaded);
        }
        printf("%s: %s\n", c.name, problems.empty() ? "ok" : problems.c_str());
        failures += problems.empty() ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
