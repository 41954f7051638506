// Reading a configuration file line by line, of any length.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {
const size_t first_capacity = 128;
}

namespace conf_internal {

const char *skip_blanks(const char *text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

// Reads with fgets straight into the line, doubling it while the line goes
// on. The last byte of the free space is set non-zero before each read:
// fgets zeroes it only when it filled the space, which tells a full buffer
// from a line that ended, even for lines holding NUL bytes.
char *read_line(FILE *stream, ConfError *status) {
    *status = CONF_OK;
    size_t capacity = first_capacity;
    auto *line = static_cast<char *>(conf_malloc(capacity));
    if (line == nullptr) {
        conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
        *status = CONF_NO_MEMORY;
        return nullptr;
    }
    size_t used = 0; // characters of the line held so far
    for (;;) {
        size_t room = capacity - used;
        line[capacity - 1] = 1;
        if (fgets(line + used, static_cast<int>(room), stream) == nullptr) {
            if (ferror(stream)) {
                *status = CONF_OPEN_FAILED;
                free(line);
                return nullptr;
            }
            if (used == 0) {
                free(line);
                return nullptr;
            }
            line[used] = '\0';
            return line; // a last line without a line feed
        }
        bool filled = line[capacity - 1] == '\0';
        if (!filled || line[capacity - 2] == '\n') {
            char *feed = strchr(line + used, '\n');
            if (feed != nullptr) {
                *feed = '\0';
            }
            return line;
        }
        used = capacity - 1;
        if (capacity > static_cast<size_t>(0x3fffffff)) {
            // fgets takes an int count; a line past a gigabyte is refused.
            conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
            *status = CONF_NO_MEMORY;
            free(line);
            return nullptr;
        }
        auto *grown = static_cast<char *>(conf_realloc(line, capacity * 2));
        if (grown == nullptr) {
            conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
            *status = CONF_NO_MEMORY;
            free(line);
            return nullptr;
        }
        line = grown;
        capacity *= 2;
    }
}

const char *next_line(FILE *stream, char **slot, int *line_number, ConfError *status) {
    for (;;) {
        char *line = read_line(stream, status);
        *slot = line;
        if (line == nullptr) {
            return nullptr;
        }
        ++*line_number;
        const char *first = skip_blanks(line);
        if (*first != '\0' && *first != '#') {
            return first;
        }
        free(line);
    }
}
} // namespace conf_internal
