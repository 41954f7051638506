// Reading one parameter's value straight from a file.
#include "conf_internal.h"

#include <stdlib.h>

namespace {

bool ends_cleanly(const char *rest) {
    rest = skip_blanks(rest);
    return *rest == '\0' || *rest == '#';
}

// Reads past another parameter's block up to its '}' line. A file that ends
// inside it is not a failure.
int skip_block(ConfReader *reader) {
    for (;;) {
        char *line = nullptr;
        const char *first =
            next_line(reader->stream, &line, &reader->line_number, &reader->read_status);
        if (first == nullptr) {
            if (reader->read_status != CONF_OK) {
                conf_report_read_failure(reader);
                return -1;
            }
            return 0;
        }
        if (*first == '}') {
            int result = 0;
            if (!ends_cleanly(first + 1)) {
                conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
                result = -1;
            }
            free(line);
            return result;
        }
        free(line);
    }
}

// The wanted parameter's value, single or as a block, into the target.
int fetch_value(ConfReader *reader, const char *line, const char *first, const char *value_part,
                const ConfParam *table, int *result) {
    if (*value_part == '{') {
        if (!ends_cleanly(value_part + 1)) {
            conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
            return -1;
        }
        if (read_block(reader, table[0].name, table, CONF_PLAIN, 0, first, reader->line_number) !=
            CONF_OK) {
            return -1;
        }
        *result = 0;
        return 0;
    }
    char *value = nullptr;
    if (get_token(value_part, &value, TOKEN_VALUE) == nullptr) {
        conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
        return -1;
    }
    ConfError error = store_value(table, table[0].name, value, CONF_PLAIN, 0);
    free(value);
    if (error != CONF_OK) {
        conf_report(error, reader->file, reader->line_number, line);
        return -1;
    }
    *result = 0;
    return 0;
}

} // namespace

extern "C" {

int fetch_line(ConfReader *reader, const char *line, const char *first, const ConfParam *table,
               int *result) {
    char *name = nullptr;
    const char *value_part = get_token(first, &name, TOKEN_NAME);
    if (value_part == nullptr) {
        conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
        return -1;
    }
    int outcome = 0;
    if (compare_names(name, table[0].name) == 0) {
        outcome = fetch_value(reader, line, first, value_part, table, result);
    } else if (*value_part == '{') {
        // Another parameter's block: its lines are not examined.
        if (!ends_cleanly(value_part + 1)) {
            conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
            outcome = -1;
        } else {
            outcome = skip_block(reader);
        }
    }
    free(name);
    return outcome;
}

int fetch_plain(ConfReader *reader, const ConfParam *table) {
    int result = -1;
    for (;;) {
        char *line = nullptr;
        const char *first =
            next_line(reader->stream, &line, &reader->line_number, &reader->read_status);
        if (first == nullptr) {
            break;
        }
        int outcome = fetch_line(reader, line, first, table, &result);
        free(line);
        if (outcome != 0) {
            return -1;
        }
    }
    if (reader->read_status != CONF_OK) {
        conf_report_read_failure(reader);
        return -1;
    }
    return result;
}

int fetch_sectioned(ConfReader *reader, const ConfParam *table, int section_position,
                    const char *section_name) {
    int result = -1;
    int headers = 0;
    bool inside = false;
    for (;;) {
        char *line = nullptr;
        const char *first =
            next_line(reader->stream, &line, &reader->line_number, &reader->read_status);
        if (first == nullptr) {
            break;
        }
        if (*first == '[') {
            if (inside) {
                free(line); // the wanted section has ended
                return result;
            }
            char *name = nullptr;
            const char *close = get_token(skip_blanks(first + 1), &name, TOKEN_SECTION);
            if (close == nullptr || !ends_cleanly(close + 1)) {
                conf_report(CONF_SYNTAX_ERROR, reader->file, reader->line_number, line);
                free(name);
                free(line);
                return -1;
            }
            ++headers;
            inside = section_position >= 1 ? section_position == headers
                                           : compare_names(name, section_name) == 0;
            free(name);
            free(line);
            continue;
        }
        int outcome = inside ? fetch_line(reader, line, first, table, &result) : 0;
        free(line);
        if (outcome != 0) {
            return -1;
        }
    }
    if (reader->read_status != CONF_OK) {
        conf_report_read_failure(reader);
        return -1;
    }
    return result;
}

int conf_fetch(const char *path, const char *name, void *target, ParamType type, ConfLayout layout,
               int section_position, const char *section_name) {
    if (path == nullptr) {
        conf_report(CONF_OPEN_FAILED, "", 0, nullptr);
        return -1;
    }
    FILE *stream = fopen(path, "r");
    if (stream == nullptr) {
        conf_report(CONF_OPEN_FAILED, path, 0, nullptr);
        return -1;
    }
    // A name, a target, and (when choosing a section by name) the section
    // name are required; without them nothing can be fetched.
    bool usable = (layout == CONF_PLAIN || layout == CONF_SECTIONED) && name != nullptr &&
                  target != nullptr &&
                  !(layout == CONF_SECTIONED && section_position <= 0 && section_name == nullptr);
    if (!usable) {
        fclose(stream);
        conf_report(CONF_INTERNAL_ERROR, path, 0, nullptr);
        return -1;
    }
    const ConfParam table[2] = {{name, type, target}, {nullptr, PARAM_END, nullptr}};
    ConfReader reader = {path, stream, 0, CONF_OK};
    int result = layout == CONF_PLAIN
                     ? fetch_plain(&reader, table)
                     : fetch_sectioned(&reader, table, section_position, section_name);
    fclose(stream);
    return result == 0 ? 0 : -1;
}
}
