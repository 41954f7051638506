// Loading a whole configuration file into a parameter table.
#include "conf_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {

// An assignment, or the opening of a braces block, for the given layout and
// section. The tokens are cut into the reader's token room; a block's
// opening line and name are copied out of the line buffer first, since the
// block's own lines are read over them.
ConfError parse_assignment(ConfReader *reader, const char *line, const ConfParam *table, int layout,
                           int section) {
    int64_t opening_line = reader->line_number;
    char *name = reader->tokens;
    size_t name_length = 0;
    const char *value_part = cut_token(line, name, &name_length, TOKEN_NAME);
    if (value_part == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    if (*value_part == '{') {
        if (!conf_ends_cleanly(value_part + 1)) {
            return CONF_SYNTAX_ERROR;
        }
        const char *held_line = nullptr;
        const char *held_name = nullptr;
        if (!conf_reader_hold(reader, line, name, &held_line, &held_name)) {
            return CONF_NO_MEMORY;
        }
        ConfError error =
            read_block(reader, held_name, table, layout, section, held_line, opening_line);
        reader->line = reader->held; // a failure is reported with the opening line
        return error;
    }
    const char *value = nullptr;
    size_t length = 0;
    if (find_token(value_part, &value, &length, TOKEN_VALUE) == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    return store_value_token(table, name, value, length, name + name_length + 1, layout, section,
                             &reader->cache);
}

ConfError parse_header(ConfReader *reader, const char *line, const ConfParam *table,
                       SectionLoad *sections) {
    // The name is cut first, which changes nothing, so that its slot in the
    // set of names can be on its way into the cache while the arrays grow;
    // its failure is still reported after theirs.
    size_t length = 0;
    const char *close =
        cut_token(conf_blanks_end(line + 1), reader->tokens, &length, TOKEN_SECTION);
    size_t hash = 0;
    if (close != nullptr) {
        hash = name_set_hash(reader->tokens);
        name_set_prefetch(&sections->seen, hash);
    }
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
        if (sections->names_capacity > INT_MAX / 2) {
            return CONF_NO_MEMORY; // no count of sections past an int's range
        }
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
    if (close == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    // The name is the list's own copy.
    char **name = &sections->names[n];
    *name = name_arena_copy(&sections->arena, reader->tokens, length);
    if (*name == nullptr) {
        return CONF_NO_MEMORY;
    }
    // A repeated name is reported before any text after the ']'.
    error = name_set_add_hashed(&sections->seen, *name, hash);
    if (error != CONF_OK) {
        return error;
    }
    return conf_ends_cleanly(close + 1) ? CONF_OK : CONF_SYNTAX_ERROR;
}

void release_section_load(SectionLoad *sections) {
    free(sections->names);
    name_arena_free(&sections->arena);
    free(sections->array_capacity);
    name_set_free(&sections->seen);
}

// One meaningful line of each layout, from its first non-blank character.
// They are the loader's own, so that the compiler can inline them into the
// loop of load, their only caller.
ConfError parse_plain_line(ConfReader *reader, const char *line, const ConfParam *table) {
    return parse_assignment(reader, line, table, CONF_PLAIN, 0);
}

ConfError parse_sectioned_line(ConfReader *reader, const char *line, const ConfParam *table,
                               SectionLoad *sections) {
    if (*line == '[') {
        return parse_header(reader, line, table, sections);
    }
    if (sections->counter < 0) {
        return CONF_SYNTAX_ERROR; // an assignment before the first header
    }
    return parse_assignment(reader, line, table, CONF_SECTIONED, sections->counter);
}

} // namespace

namespace conf_internal {

// Loads from a reader set up on a file, a stream or a buffer, for a layout
// already checked; reports name the reader's file.
static int load(ConfReader &reader, const ConfParam *table, ConfLayout layout) {
    SectionLoad sections = {-1, nullptr, {nullptr}, 0, nullptr, {nullptr, 0, 0}};
    bool any_line = false;
    for (;;) {
        const char *first = conf_reader_next(&reader);
        if (first == nullptr) {
            if (reader.read_status != CONF_OK) {
                conf_report_read_failure(&reader);
                conf_reader_release(&reader);
                release_section_load(&sections);
                return -1;
            }
            break;
        }
        any_line = true;
        ConfError error = layout == CONF_PLAIN
                              ? parse_plain_line(&reader, first, table)
                              : parse_sectioned_line(&reader, first, table, &sections);
        if (error != CONF_OK) {
            // The current line whole: a block's opening line when the
            // failure came from its block.
            conf_reader_report(&reader, error, reader.line);
            conf_reader_release(&reader);
            release_section_load(&sections);
            return -1;
        }
    }
    conf_reader_release(&reader);

    int count = sections.counter + 1;
    if (layout == CONF_SECTIONED && any_line) {
        // The new list takes over the names; the earlier list is released.
        conf_install_sections(sections.names, count, sections.names_capacity, &sections.arena);
        sections.names = nullptr;
        sections.names_capacity = 0;
        sections.arena.blocks = nullptr;
    } else {
        section_count = 0;
    }
    release_section_load(&sections);
    return count;
}

extern "C" CONF_API int conf_load(const char *path, const ConfParam *table, ConfLayout layout) {
    return read_path(path, conf_valid_layout(layout),
                     [&](ConfReader &reader) { return load(reader, table, layout); });
}

extern "C" CONF_API int conf_load_stream(FILE *stream, const char *name, const ConfParam *table,
                                         ConfLayout layout) {
    return read_stream(stream, name, conf_valid_layout(layout),
                       [&](ConfReader &reader) { return load(reader, table, layout); });
}

extern "C" CONF_API int conf_load_buffer(const char *data, size_t size, const char *name,
                                         const ConfParam *table, ConfLayout layout) {
    return read_buffer(data, size, name, conf_valid_layout(layout),
                       [&](ConfReader &reader) { return load(reader, table, layout); });
}
} // namespace conf_internal
