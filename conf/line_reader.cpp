// The line reader of a bare stream: the loader's own reader (file_reader.cpp)
// reading one line at a time, so that nothing past the line is taken from
// the stream, with each line handed out as a heap copy.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace conf_internal {

const char *skip_blanks(const char *text) {
    return conf_blanks_end(text);
}

char *read_line(FILE *stream, ConfError *status) {
    ConfReader reader;
    conf_reader_init(&reader, "unknown", stream);
    reader.one_line_at_a_time = 1;
    size_t span = 0;
    const char *line = conf_reader_physical_line(&reader, &span);
    *status = reader.read_status;
    char *copy = nullptr;
    if (line != nullptr) {
        copy = static_cast<char *>(conf_malloc(span + 1));
        if (copy == nullptr) {
            *status = CONF_NO_MEMORY;
        } else {
            memcpy(copy, line, span);
            copy[span] = '\0';
        }
    }
    if (*status == CONF_NO_MEMORY) {
        // This reader has no file name or handler of its own to report to.
        conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
    }
    conf_reader_release(&reader);
    return copy;
}

const char *next_line(FILE *stream, char **slot, int *line_number, ConfError *status) {
    for (;;) {
        char *line = read_line(stream, status);
        *slot = line;
        if (line == nullptr) {
            return nullptr;
        }
        if (*line_number >= CONF_MAX_LINES) {
            free(line);
            *slot = nullptr;
            *status = CONF_TOO_MANY_LINES;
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
