// Reading the value lines of a braces block up to its closing line.
#include "conf_internal.h"

#include <stdlib.h>

extern "C" {

ConfError read_block(ConfReader *reader, const char *name, const ConfParam *table, int layout,
                     int section, const char *opening_text, int opening_line) {
    for (;;) {
        char *line = nullptr;
        const char *first =
            next_line(reader->stream, &line, &reader->line_number, &reader->read_status);
        if (first == nullptr) {
            if (reader->read_status != CONF_OK) {
                conf_report_read_failure(reader);
            } else {
                conf_report(CONF_NO_CLOSING_BRACE, reader->file, reader->line_number, nullptr);
            }
            return CONF_SILENT;
        }
        if (*first == '}') {
            const char *rest = skip_blanks(first + 1);
            bool clean = *rest == '\0' || *rest == '#';
            if (!clean) {
                conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
            }
            free(line);
            return clean ? CONF_OK : CONF_SILENT;
        }
        char *value = nullptr;
        if (get_token(first, &value, TOKEN_VALUE) == nullptr) {
            conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
            free(line);
            return CONF_SILENT;
        }
        ConfError error = store_value(table, name, value, layout, section);
        free(value);
        if (error == CONF_UNKNOWN_PARAMETER) {
            // The name belongs to the opening line, so that is where it is wrong.
            conf_report(error, reader->file, opening_line, opening_text);
        } else if (error != CONF_OK) {
            conf_report(error, reader->file, reader->line_number, line);
        }
        free(line);
        if (error != CONF_OK) {
            return CONF_SILENT;
        }
    }
}
}
