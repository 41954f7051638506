// The error handler slot and the default handler's messages.
#include "conf_internal.h"

#include <stdio.h>
#include <string.h>

using namespace conf_internal;

namespace {
ConfErrorHandler installed_handler = conf_report_error;

const char *line_message(ConfError code) {
    switch (code) {
    case CONF_SYNTAX_ERROR:
        return "%s(%d): %s\nSyntax error\n";
    case CONF_UNKNOWN_PARAMETER:
        return "%s(%d): %s\nUnrecognized parameter\n";
    case CONF_INTERNAL_ERROR:
        return "%s(%d): %s\nInternal error\n";
    case CONF_INVALID_NUMBER:
        return "%s(%d): %s\nInvalid number\n";
    case CONF_OUT_OF_RANGE:
        return "%s(%d): %s\nOut of range\n";
    case CONF_NO_MEMORY:
        return "%s(%d): %s\nCannot allocate memory.\n";
    case CONF_BAD_BOOL:
        return "%s(%d): %s\nIt must be specified TRUE or FALSE.\n";
    case CONF_SECTION_IN_USE:
        return "%s(%d): %s\nThe section name is already used.\n";
    default:
        return "%s(%d): %s\nUnexplained error\n";
    }
}
} // namespace

namespace conf_internal {

extern "C" CONF_API void conf_report_error(ConfError code, const char *file, int line,
                                           const char *text) {
    // An absent file name or line text prints as empty rather than failing.
    if (file == nullptr) {
        file = "";
    }
    if (text == nullptr) {
        text = "";
    }
    switch (code) {
    case CONF_OPEN_FAILED:
        fprintf(stderr, "Cannot open configuration file `%s'.\n", file);
        break;
    case CONF_CREATE_FAILED:
        fprintf(stderr, "Cannot create configuration file `%s'.\n", file);
        break;
    case CONF_NO_CLOSING_BRACE:
        fprintf(stderr, "%s(%d)\nThere is no closing brace.\n", file, line);
        break;
    case CONF_LINE_TOO_LONG:
        fprintf(stderr, "%s(%d)\nThe line is longer than %lu bytes.\n", file, line,
                static_cast<unsigned long>(CONF_MAX_LINE_LENGTH));
        break;
    case CONF_TOO_MANY_LINES:
        fprintf(stderr, "%s(%d)\nThe file has more than %d lines.\n", file, line, CONF_MAX_LINES);
        break;
    case CONF_FILE_TOO_LARGE:
        fprintf(stderr, "Configuration file `%s' is larger than %lu bytes.\n", file,
                static_cast<unsigned long>(CONF_MAX_FILE_SIZE));
        break;
    case CONF_SILENT:
        break;
    default:
        fprintf(stderr, line_message(code), file, line, text);
        break;
    }
}

extern "C" CONF_API void conf_set_error_handler(ConfErrorHandler handler) {
    installed_handler = handler != nullptr ? handler : conf_report_error;
}

void conf_report(ConfError code, const char *file, int line, const char *text) {
    installed_handler(code, file, line, text);
}

void conf_reader_report_at(ConfReader *reader, ConfError code, int64_t line, const char *text) {
    // A line that ends at its line feed where it lies (a buffer's) is given
    // as a string of its own, in the room for the current line's tokens,
    // which holds any line read.
    if (text != nullptr) {
        size_t length = conf_line_length(text);
        if (text[length] != '\0') {
            memcpy(reader->tokens, text, length);
            reader->tokens[length] = '\0';
            text = reader->tokens;
        }
    }
    conf_report(code, reader->file, conf_report_line(line), text);
}

void conf_reader_report(ConfReader *reader, ConfError code, const char *text) {
    conf_reader_report_at(reader, code, reader->line_number, text);
}

void conf_report_read_failure(const ConfReader *reader) {
    // The line that could not be read is the one after the last line read,
    // or, past the last line that can be numbered, that last one.
    int64_t line = reader->line_number + 1;
    if (line > CONF_MAX_LINES) {
        line = CONF_MAX_LINES;
    }
    conf_report(reader->read_status, reader->file, conf_report_line(line), nullptr);
}
} // namespace conf_internal
