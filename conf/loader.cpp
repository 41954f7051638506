// Loading a whole configuration file into a parameter table.
#include "conf_internal.h"

#include <stdlib.h>

namespace {

bool ends_cleanly(const char *rest) {
    rest = skip_blanks(rest);
    return *rest == '\0' || *rest == '#';
}

// An assignment, or the opening of a braces block, for the given layout and
// section.
ConfError parse_assignment(ConfReader *reader, const char *line, const ConfParam *table, int layout,
                           int section) {
    int opening_line = reader->line_number;
    char *name = nullptr;
    const char *value_part = get_token(line, &name, TOKEN_NAME);
    if (value_part == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    ConfError error = CONF_OK;
    if (*value_part == '{') {
        error = ends_cleanly(value_part + 1)
                    ? read_block(reader, name, table, layout, section, line, opening_line)
                    : CONF_SYNTAX_ERROR;
    } else {
        char *value = nullptr;
        if (get_token(value_part, &value, TOKEN_VALUE) == nullptr) {
            error = CONF_SYNTAX_ERROR;
        } else {
            error = store_value(table, name, value, layout, section);
        }
        free(value);
    }
    free(name);
    return error;
}

ConfError parse_header(const char *line, const ConfParam *table, SectionLoad *sections) {
    if (sections->counter < 0 && sections->array_capacity == nullptr) {
        size_t entries = conf_table_length(table);
        sections->array_capacity =
            static_cast<size_t *>(conf_malloc(sizeof(size_t) * (entries + 1)));
        if (sections->array_capacity == nullptr) {
            return CONF_NO_MEMORY;
        }
    }
    ConfError error = grow_section_arrays(table, &sections->counter, sections->array_capacity);
    if (error != CONF_OK) {
        return error;
    }
    int n = sections->counter;
    if (n >= sections->names_capacity) {
        int wanted = sections->names_capacity < 8 ? 8 : sections->names_capacity * 2;
        auto *grown = static_cast<char **>(conf_realloc(sections->names, sizeof(char *) * wanted));
        if (grown == nullptr) {
            return CONF_NO_MEMORY;
        }
        for (int i = sections->names_capacity; i < wanted; ++i) {
            grown[i] = nullptr;
        }
        sections->names = grown;
        sections->names_capacity = wanted;
    }
    char **name = &sections->names[n];
    const char *close = get_token(skip_blanks(line + 1), name, TOKEN_SECTION);
    if (close == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    // A repeated name is reported before any text after the ']'.
    error = name_set_add(&sections->seen, *name);
    if (error != CONF_OK) {
        return error;
    }
    return ends_cleanly(close + 1) ? CONF_OK : CONF_SYNTAX_ERROR;
}

void release_section_load(SectionLoad *sections) {
    for (int i = 0; i < sections->names_capacity; ++i) {
        free(sections->names[i]);
    }
    free(sections->names);
    free(sections->array_capacity);
    name_set_free(&sections->seen);
}

} // namespace

extern "C" {

ConfError parse_plain_line(ConfReader *reader, const char *line, const ConfParam *table) {
    return parse_assignment(reader, line, table, CONF_PLAIN, 0);
}

ConfError parse_sectioned_line(ConfReader *reader, const char *line, const ConfParam *table,
                               SectionLoad *sections) {
    if (*line == '[') {
        return parse_header(line, table, sections);
    }
    if (sections->counter < 0) {
        return CONF_SYNTAX_ERROR; // an assignment before the first header
    }
    return parse_assignment(reader, line, table, CONF_SECTIONED, sections->counter);
}

int conf_load(const char *path, const ConfParam *table, ConfLayout layout) {
    if (path == nullptr) {
        conf_report(CONF_OPEN_FAILED, "", 0, nullptr);
        return -1;
    }
    FILE *stream = fopen(path, "r");
    if (stream == nullptr) {
        conf_report(CONF_OPEN_FAILED, path, 0, nullptr);
        return -1;
    }
    ConfReader reader = {path, stream, 0, CONF_OK};
    SectionLoad sections = {-1, nullptr, 0, nullptr, {nullptr, 0, 0}};
    bool any_line = false;
    for (;;) {
        char *line = nullptr;
        const char *first = next_line(stream, &line, &reader.line_number, &reader.read_status);
        if (first == nullptr) {
            if (reader.read_status != CONF_OK) {
                fclose(stream);
                conf_report_read_failure(&reader);
                release_section_load(&sections);
                return -1;
            }
            break;
        }
        any_line = true;
        ConfError error = CONF_OK;
        if (layout == CONF_PLAIN) {
            error = parse_plain_line(&reader, first, table);
        } else if (layout == CONF_SECTIONED) {
            error = parse_sectioned_line(&reader, first, table, &sections);
        } else {
            free(line);
            fclose(stream);
            conf_report(CONF_INTERNAL_ERROR, path, 0, nullptr);
            release_section_load(&sections);
            return -1;
        }
        if (error != CONF_OK) {
            fclose(stream);
            conf_report(error, path, reader.line_number, line);
            free(line);
            release_section_load(&sections);
            return -1;
        }
        free(line);
    }
    fclose(stream);

    int count = sections.counter + 1;
    if (layout == CONF_SECTIONED && any_line) {
        // The new list takes over the names; the earlier list is released.
        conf_install_sections(sections.names, count, sections.names_capacity);
        sections.names = nullptr;
        sections.names_capacity = 0;
    } else {
        section_count = 0;
    }
    release_section_load(&sections);
    return count;
}
}
