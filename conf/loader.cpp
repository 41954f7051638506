// Loading a whole configuration file into a parameter table.
#include "conf_internal.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

using namespace conf_internal;

namespace {

// Sections read so far by one sectioned load.
//
// The headers' names are checked for a repeat once, when the load ends, or
// when it stops earlier on a failure and before that is reported, rather
// than header by header (names.cpp says why). The first repeated header in
// the file is then what the load reports, with its own line and text, and
// what the sections from it on stored is undone: the load ends as one that
// stopped at that header.
struct SectionLoad {
    int counter = -1;       // before the first header
    char **names = nullptr; // counter + 1 entries, their texts in `arena`
    NameArena arena = {nullptr};
    int names_capacity = 0;
    size_t *array_capacity = nullptr; // per table entry
    NameCheck seen = {};              // the names of the headers read
    int *lines = nullptr;             // by section: its header's line
    // The headers that are not "[NAME]" alone: their sections in order, and
    // their texts in `texts_arena`.
    int *odd = nullptr;
    const char **odd_texts = nullptr;
    size_t odd_count = 0;
    size_t odd_capacity = 0;
    NameArena texts_arena = {nullptr};
    // Room for "[NAME]" of any header read.
    char *header_text = nullptr;
    size_t header_room = 0;
    const ConfParam *table = nullptr;
};

void release_section_load(SectionLoad *sections) {
    free(sections->names);
    name_arena_free(&sections->arena);
    free(sections->array_capacity);
    name_check_free(&sections->seen);
    free(sections->lines);
    free(sections->odd);
    free(sections->odd_texts);
    name_arena_free(&sections->texts_arena);
    free(sections->header_text);
}

// Grows the arrays by section for section n: CONF_OK or CONF_NO_MEMORY.
ConfError grow_section_names(SectionLoad *sections, int n) {
    if (n < sections->names_capacity) {
        return CONF_OK;
    }
    if (sections->names_capacity > INT_MAX / 2) {
        return CONF_NO_MEMORY; // no count of sections past an int's range
    }
    int wanted = sections->names_capacity < 8 ? 8 : sections->names_capacity * 2;
    auto *names = static_cast<char **>(conf_realloc(sections->names, sizeof(char *) * wanted));
    if (names == nullptr) {
        return CONF_NO_MEMORY;
    }
    for (int i = sections->names_capacity; i < wanted; ++i) {
        names[i] = nullptr;
    }
    sections->names = names;
    auto *lines = static_cast<int *>(conf_realloc(sections->lines, sizeof(int) * wanted));
    if (lines == nullptr) {
        return CONF_NO_MEMORY; // the names' larger room is kept, unused
    }
    sections->lines = lines;
    sections->names_capacity = wanted;
    return CONF_OK;
}

// Notes the current header's line, and its text unless that is "[NAME]"
// alone, for a report of it as a repeat: CONF_OK or CONF_NO_MEMORY.
ConfError note_header(SectionLoad *sections, const ConfReader *reader, int n, size_t length) {
    sections->lines[n] = conf_report_line(reader->line_number);
    const char *line = reader->line;
    if (line[0] == '[' && memcmp(line + 1, sections->names[n], length) == 0 &&
        line[length + 1] == ']' && conf_line_ends(line[length + 2])) {
        if (length + 3 > sections->header_room) {
            auto *room = static_cast<char *>(conf_realloc(sections->header_text, length + 3));
            if (room == nullptr) {
                return CONF_NO_MEMORY;
            }
            sections->header_text = room;
            sections->header_room = length + 3;
        }
        return CONF_OK;
    }
    if (sections->odd_count == sections->odd_capacity) {
        size_t wanted = sections->odd_capacity < 8 ? 8 : sections->odd_capacity * 2;
        auto *odd = static_cast<int *>(conf_realloc(sections->odd, sizeof(int) * wanted));
        if (odd == nullptr) {
            return CONF_NO_MEMORY;
        }
        sections->odd = odd;
        auto *texts =
            static_cast<const char **>(conf_realloc(sections->odd_texts, sizeof(char *) * wanted));
        if (texts == nullptr) {
            return CONF_NO_MEMORY;
        }
        sections->odd_texts = texts;
        sections->odd_capacity = wanted;
    }
    const char *text = name_arena_copy(&sections->texts_arena, line, conf_line_length(line));
    if (text == nullptr) {
        return CONF_NO_MEMORY;
    }
    sections->odd[sections->odd_count] = n;
    sections->odd_texts[sections->odd_count] = text;
    ++sections->odd_count;
    return CONF_OK;
}

// The text of header n, as note_header kept it.
const char *header_text(SectionLoad *sections, int n) {
    const int *begin = sections->odd;
    const int *end = begin + sections->odd_count;
    const int *odd = std::lower_bound(begin, end, n);
    if (odd != end && *odd == n) {
        return sections->odd_texts[odd - sections->odd];
    }
    size_t length = strlen(sections->names[n]);
    char *text = sections->header_text;
    text[0] = '[';
    memcpy(text + 1, sections->names[n], length);
    text[length + 1] = ']';
    text[length + 2] = '\0';
    return text;
}

// Reports the first repeated header of the load so far, if there is one,
// and undoes what the sections from it on stored: CONF_SECTION_IN_USE after
// the report, or CONF_OK when no header repeats an earlier one.
ConfError report_repeated_header(const ConfReader *reader, SectionLoad *sections) {
    auto checked = static_cast<int>(sections->seen.count);
    auto first = static_cast<int>(name_check_first_repeat(&sections->seen, sections->names));
    if (first == checked) {
        return CONF_OK;
    }
    undo_sections(sections->table, first, checked - 1);
    conf_report(CONF_SECTION_IN_USE, reader->file, sections->lines[first],
                header_text(sections, first));
    return CONF_SECTION_IN_USE;
}

// The check that a block makes before it reports a failure of its own:
// CONF_SECTION_IN_USE when a header before it repeats an earlier one.
ConfError repeat_before_block_failure(void *context) {
    auto *sections = static_cast<SectionLoad *>(context);
    return name_check_first_repeat(&sections->seen, sections->names) < sections->seen.count
               ? CONF_SECTION_IN_USE
               : CONF_OK;
}

// An assignment, or the opening of a braces block, for the given layout and
// section (`sections` null in the plain layout). The tokens are cut into the
// reader's token room; a block's opening line and name are copied out of
// the line buffer first, since the block's own lines are read over them.
ConfError parse_assignment(ConfReader *reader, const char *line, const ConfParam *table, int layout,
                           int section, SectionLoad *sections) {
    int64_t opening_line = reader->line_number;
    const char *name = nullptr;
    size_t name_length = 0;
    const char *value_part = find_token(line, &name, &name_length, TOKEN_NAME);
    if (value_part == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    if (*value_part == '{') {
        if (!conf_ends_cleanly(value_part + 1)) {
            return CONF_SYNTAX_ERROR;
        }
        // The block's name, terminated, to be held with the line.
        memcpy(reader->tokens, name, name_length);
        reader->tokens[name_length] = '\0';
        name = reader->tokens;
        const char *held_line = nullptr;
        const char *held_name = nullptr;
        if (!conf_reader_hold(reader, line, name, &held_line, &held_name)) {
            return CONF_NO_MEMORY;
        }
        ConfError error =
            read_block(reader, held_name, table, layout, section, held_line, opening_line,
                       sections != nullptr ? repeat_before_block_failure : nullptr, sections);
        reader->line = reader->held; // a failure is reported with the opening line
        return error;
    }
    const char *value = nullptr;
    size_t length = 0;
    if (find_token(value_part, &value, &length, TOKEN_VALUE) == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    return store_value_token(table, name, name_length, value, length, reader->tokens, layout,
                             section, &reader->cache);
}

ConfError parse_header(ConfReader *reader, const char *line, const ConfParam *table,
                       SectionLoad *sections) {
    // The name is read where it lies in the line.
    const char *start = nullptr;
    size_t length = 0;
    const char *close = find_token(conf_blanks_end(line + 1), &start, &length, TOKEN_SECTION);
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
    error = grow_section_names(sections, n);
    if (error != CONF_OK) {
        return error;
    }
    if (close == nullptr) {
        return CONF_SYNTAX_ERROR;
    }
    // The name is the list's own copy.
    char **name = &sections->names[n];
    *name = name_arena_copy(&sections->arena, start, length);
    if (*name == nullptr) {
        return CONF_NO_MEMORY;
    }
    // Noted before it is checked: a header that the check holds has its
    // line and text for a report.
    error = note_header(sections, reader, n, length);
    if (error == CONF_OK) {
        error = name_check_add(&sections->seen, name_check_hash(start, length));
    }
    if (error != CONF_OK) {
        return error;
    }
    // The text after the ']' is looked at after the name: a repeated name
    // is what the failure's report gives (the load checks the names first).
    return conf_ends_cleanly(close + 1) ? CONF_OK : CONF_SYNTAX_ERROR;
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
// releases what the load holds: a repeated header before it, if there is
// one; else `error` (a line's, or with `read_failed` the reader's). Returns
// -1.
int fail_load(ConfReader *reader, SectionLoad *sections, ConfError error, bool read_failed) {
    if (report_repeated_header(reader, sections) == CONF_OK) {
        if (read_failed) {
            conf_report_read_failure(reader);
        } else {
            // The current line whole: a block's opening line when the
            // failure came from its block.
            conf_reader_report(reader, error, reader->line);
        }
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
    SectionLoad sections;
    sections.table = table;
    bool any_line = false;
    for (;;) {
        const char *first = conf_reader_next(&reader);
        if (first == nullptr) {
            if (reader.read_status != CONF_OK) {
                return fail_load(&reader, &sections, reader.read_status, true);
            }
            break;
        }
        any_line = true;
        ConfError error = layout == CONF_PLAIN
                              ? parse_plain_line(&reader, first, table)
                              : parse_sectioned_line(&reader, first, table, &sections);
        if (error != CONF_OK) {
            return fail_load(&reader, &sections, error, false);
        }
    }
    if (report_repeated_header(&reader, &sections) != CONF_OK) {
        conf_reader_release(&reader);
        release_section_load(&sections);
        return -1;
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
