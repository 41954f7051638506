// Reading the value lines of a braces block up to its closing line.
#include "conf_internal.h"

using namespace conf_internal;

namespace conf_internal {

// The caller has held the opening line and the name (conf_reader_hold),
// since the block's lines are read through the same buffer.
ConfError read_block(ConfReader *reader, const char *name, const ConfParam *table, int layout,
                     int section, const char *opening_text, int64_t opening_line) {
    for (;;) {
        const char *first = conf_reader_next(reader);
        if (first == nullptr) {
            if (reader->read_status != CONF_OK) {
                conf_report_read_failure(reader);
            } else {
                conf_reader_report(reader, CONF_NO_CLOSING_BRACE, nullptr);
            }
            return CONF_SILENT;
        }
        const char *line = reader->line;
        if (*first == '}') {
            bool clean = conf_ends_cleanly(first + 1);
            if (!clean) {
                conf_reader_report(reader, CONF_SYNTAX_ERROR, line);
            }
            return clean ? CONF_OK : CONF_SILENT;
        }
        const char *value = nullptr;
        size_t length = 0;
        if (find_token(first, &value, &length, TOKEN_VALUE) == nullptr) {
            conf_reader_report(reader, CONF_SYNTAX_ERROR, line);
            return CONF_SILENT;
        }
        ConfError error = store_value_token(table, name, value, length, reader->tokens, layout,
                                            section, &reader->cache);
        if (error == CONF_UNKNOWN_PARAMETER) {
            // The name belongs to the opening line, so that is where it is wrong.
            conf_report(error, reader->file, conf_report_line(opening_line), opening_text);
        } else if (error != CONF_OK) {
            conf_reader_report(reader, error, line);
        }
        if (error != CONF_OK) {
            return CONF_SILENT;
        }
    }
}
} // namespace conf_internal
