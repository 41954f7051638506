// Reading the value lines of a braces block up to its closing line.
#include "conf_internal.h"

#include <string.h>

using namespace conf_internal;

namespace {

// A block's failure (CONF_OK: the reader's own), reported unless the caller
// has a failure further up the file to report instead: CONF_SILENT, or the
// caller's code.
ConfError fail_block(ConfReader *reader, ConfError code, int64_t line, const char *text,
                     ConfError (*earlier_failure)(void *context), void *context) {
    ConfError earlier = earlier_failure != nullptr ? earlier_failure(context) : CONF_OK;
    if (earlier != CONF_OK) {
        return earlier;
    }
    if (code == CONF_OK) {
        conf_report_read_failure(reader);
    } else {
        conf_reader_report_at(reader, code, line, text);
    }
    return CONF_SILENT;
}

} // namespace

namespace conf_internal {

// The caller has held the opening line and the name (conf_reader_hold),
// since the block's lines are read through the same buffer.
ConfError read_block(ConfReader *reader, const char *name, const ConfParam *table, int layout,
                     int section, const char *opening_text, int64_t opening_line,
                     ConfError (*earlier_failure)(void *context), void *context) {
    const size_t name_length = strlen(name);
    for (;;) {
        const char *first = conf_reader_next(reader);
        if (first == nullptr) {
            ConfError code = reader->read_status != CONF_OK ? CONF_OK : CONF_NO_CLOSING_BRACE;
            return fail_block(reader, code, reader->line_number, nullptr, earlier_failure, context);
        }
        const char *line = reader->line;
        if (*first == '}') {
            if (conf_ends_cleanly(first + 1)) {
                return CONF_OK;
            }
            return fail_block(reader, CONF_SYNTAX_ERROR, reader->line_number, line, earlier_failure,
                              context);
        }
        const char *value = nullptr;
        size_t length = 0;
        if (find_token(first, &value, &length, TOKEN_VALUE) == nullptr) {
            return fail_block(reader, CONF_SYNTAX_ERROR, reader->line_number, line, earlier_failure,
                              context);
        }
        ConfError error = store_value_token(table, name, name_length, value, length, reader->tokens,
                                            layout, section, &reader->cache);
        if (error == CONF_UNKNOWN_PARAMETER) {
            // The name belongs to the opening line, so that is where it is wrong.
            return fail_block(reader, error, opening_line, opening_text, earlier_failure, context);
        }
        if (error != CONF_OK) {
            return fail_block(reader, error, reader->line_number, line, earlier_failure, context);
        }
    }
}
} // namespace conf_internal
