// Loading a whole configuration file into a parameter table.
#include "conf_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {

// Finishes the check of the current section's header, if it is pending:
// CONF_OK, or CONF_SECTION_IN_USE when its name repeats an earlier one.
// Then what the section stored since its header is undone, so that the
// values are those of a load that stopped at the header, as the report
// says it did.
ConfError finish_name_check(SectionLoad *sections, const ConfParam *table) {
    if (!sections->unchecked) {
        return CONF_OK;
    }
    sections->unchecked = false;
    // Room was made at the header: this allocates nothing.
    ConfError error = name_check_add(&sections->seen, sections->names, sections->unchecked_hash);
    if (error == CONF_SECTION_IN_USE) {
        clear_section_values(table, sections->counter);
    }
    return error;
}

// Holds the current header's line and number until its check is finished.
bool hold_unchecked(SectionLoad *sections, const ConfReader *reader) {
    size_t length = strlen(reader->line);
    if (length >= sections->unchecked_room) {
        size_t room = sections->unchecked_room < 64 ? 64 : sections->unchecked_room;
        while (room <= length) {
            room *= 2;
        }
        auto *text = static_cast<char *>(conf_realloc(sections->unchecked_text, room));
        if (text == nullptr) {
            return false;
        }
        sections->unchecked_text = text;
        sections->unchecked_room = room;
    }
    memcpy(sections->unchecked_text, reader->line, length + 1);
    sections->unchecked_line = reader->line_number;
    return true;
}

// An assignment, or the opening of a braces block, for the given layout and
// section (`sections` null in the plain layout). The tokens are cut into the
// reader's token room; a block's opening line and name are copied out of
// the line buffer first, since the block's own lines are read over them.
ConfError parse_assignment(ConfReader *reader, const char *line, const ConfParam *table, int layout,
                           int section, SectionLoad *sections) {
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
        // The block reports its own failures: a repeated header before it
        // is found first.
        ConfError repeated = sections != nullptr ? finish_name_check(sections, table) : CONF_OK;
        if (repeated != CONF_OK) {
            return repeated;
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
    ConfError error = finish_name_check(sections, table);
    if (error != CONF_OK) {
        return error;
    }
    size_t length = 0;
    const char *close =
        cut_token(conf_blanks_end(line + 1), reader->tokens, &length, TOKEN_SECTION);
    if (sections->counter < 0 && sections->array_capacity == nullptr) {
        size_t entries = conf_table_length(table);
        sections->array_capacity =
            static_cast<size_t *>(conf_malloc(sizeof(size_t) * (entries + 1)));
        if (sections->array_capacity == nullptr) {
            return CONF_NO_MEMORY;
        }
    }
    error = grow_section_arrays(table, &sections->counter, sections->array_capacity);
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
    if (*name == nullptr || name_check_reserve(&sections->seen) != CONF_OK ||
        !hold_unchecked(sections, reader)) {
        return CONF_NO_MEMORY;
    }
    sections->unchecked_hash = name_check_hash(*name, length);
    name_check_prefetch(&sections->seen, sections->unchecked_hash);
    sections->unchecked = true;
    // A repeated name is reported before any text after the ']'.
    if (!conf_ends_cleanly(close + 1)) {
        error = finish_name_check(sections, table);
        return error != CONF_OK ? error : CONF_SYNTAX_ERROR;
    }
    return CONF_OK;
}

void release_section_load(SectionLoad *sections) {
    free(sections->names);
    name_arena_free(&sections->arena);
    free(sections->array_capacity);
    name_check_free(&sections->seen);
    free(sections->unchecked_text);
}

// One meaningful line of each layout, from its first non-blank character.
// They are the loader's own, so that the compiler can inline them into the
// loop of load, their only caller.
ConfError parse_plain_line(ConfReader *reader, const char *line, const ConfParam *table) {
    return parse_assignment(reader, line, table, CONF_PLAIN, 0, nullptr);
}

ConfError parse_sectioned_line(ConfReader *reader, const char *line, const ConfParam *table,
                               SectionLoad *sections) {
    if (*line == '[') {
        return parse_header(reader, line, table, sections);
    }
    if (sections->counter < 0) {
        return CONF_SYNTAX_ERROR; // an assignment before the first header
    }
    return parse_assignment(reader, line, table, CONF_SECTIONED, sections->counter, sections);
}

// Reports the failure that stopped a load at the reader's current line and
// releases what the load holds: `error` (a line's, or with `read_failed` the
// reader's), unless the check of the current section's header, finished
// first, finds its name repeated, which the header's line and text report.
int fail_load(ConfReader *reader, SectionLoad *sections, const ConfParam *table, ConfError error,
              bool read_failed) {
    if (error != CONF_SECTION_IN_USE && finish_name_check(sections, table) == CONF_SECTION_IN_USE) {
        error = CONF_SECTION_IN_USE;
    }
    if (error == CONF_SECTION_IN_USE) {
        conf_report(error, reader->file, conf_report_line(sections->unchecked_line),
                    sections->unchecked_text);
    } else if (read_failed) {
        conf_report_read_failure(reader);
    } else {
        // The current line whole: a block's opening line when the failure
        // came from its block.
        conf_reader_report(reader, error, reader->line);
    }
    conf_reader_release(reader);
    release_section_load(sections);
    return -1;
}

} // namespace

namespace conf_internal {

// Loads from a reader set up on a file, a stream or a buffer, for a layout
// already checked; reports name the reader's file.
static int load(ConfReader &reader, const ConfParam *table, ConfLayout layout) {
    SectionLoad sections = {};
    sections.counter = -1;
    bool any_line = false;
    for (;;) {
        const char *first = conf_reader_next(&reader);
        if (first == nullptr) {
            if (reader.read_status != CONF_OK) {
                return fail_load(&reader, &sections, table, reader.read_status, true);
            }
            // The end of the file finishes the last header's check.
            ConfError error = finish_name_check(&sections, table);
            if (error != CONF_OK) {
                return fail_load(&reader, &sections, table, error, false);
            }
            break;
        }
        any_line = true;
        ConfError error = layout == CONF_PLAIN
                              ? parse_plain_line(&reader, first, table)
                              : parse_sectioned_line(&reader, first, table, &sections);
        if (error != CONF_OK) {
            return fail_load(&reader, &sections, table, error, false);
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
