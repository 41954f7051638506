// Writing a parameter table in the format the loader reads, to a file, a
// stream or memory: one writer behind the three (the file is a stream on a
// pending file).
//
// Lines are put together in a buffer of the writer's own and handed to the
// stream a large block at a time: a table of many sections is hundreds of
// thousands of short lines, and formatting each through the C library's
// streams would cost more than everything else the save does. Memory is
// written in place, in a block that doubles. Integers are written here;
// floating values go through the C library's "%f", whose fixed notation
// with six decimals is the format's form for them.
#include "conf_internal.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {

// What one scan of a text finds in it: what makes it unwritable and what
// decides its quote.
enum : unsigned char {
    has_line_feed = 1,
    has_double_quote = 2,
    has_single_quote = 4,
    has_bare_end = 8,      // ends any bare token (bare_ends): it must be quoted
    has_close_bracket = 16 // ends a bare section name only
};

struct TextTable {
    unsigned char of[256];
    constexpr TextTable() : of{} {
        // The scan stops at the terminator, so it marks nothing.
        for (int c = 1; c < 256; ++c) {
            if ((bare_ends.of[c] & BARE_ENDS_ANY) != 0) {
                of[c] = has_bare_end;
            } else if ((bare_ends.of[c] & BARE_ENDS_SECTION) != 0) {
                of[c] = has_close_bracket;
            }
        }
        of[static_cast<unsigned char>('\n')] = has_line_feed;
        of[static_cast<unsigned char>('"')] = has_double_quote;
        of[static_cast<unsigned char>('\'')] = has_single_quote;
    }
};
constexpr TextTable text_table;

// The marks of every character of text, and its length in *length.
unsigned scan_text(const char *text, size_t *length) {
    unsigned marks = 0;
    const char *p = text;
    for (; *p != '\0'; ++p) {
        marks |= text_table.of[static_cast<unsigned char>(*p)];
    }
    *length = static_cast<size_t>(p - text);
    return marks;
}

// A text that no quoting brings back unchanged: a line break splits it, and
// one token cannot hold both quote marks.
bool unwritable(unsigned marks) {
    return (marks & has_line_feed) != 0 ||
           (marks & (has_double_quote | has_single_quote)) == (has_double_quote | has_single_quote);
}

bool unwritable_text(const char *text) {
    size_t length = 0;
    return unwritable(scan_text(text, &length));
}

// The quote that makes a text of these marks load back unchanged as a token
// of `kind`, or 0 for none. A bare '{' would open a block; a bare ']' would
// end a section name.
char quote_for(const char *text, unsigned marks, TokenKind kind) {
    if ((marks & has_double_quote) != 0) {
        return '\'';
    }
    if ((marks & (has_single_quote | has_bare_end)) != 0 ||
        (kind == TOKEN_VALUE && text[0] == '{') ||
        (kind == TOKEN_SECTION && (marks & has_close_bracket) != 0)) {
        return '"';
    }
    return 0;
}

// Parameter names are written bare, so they may hold nothing that ends a
// bare name or a line, nor start a quoted one or (sectioned) a header.
bool unwritable_name(const char *name, ConfLayout layout) {
    if (name == nullptr || name[0] == '"' || name[0] == '\'' ||
        (layout == CONF_SECTIONED && name[0] == '[')) {
        return true;
    }
    const unsigned char mask = bare_end_mask(TOKEN_NAME);
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '\n' || (bare_ends.of[static_cast<unsigned char>(*p)] & mask) != 0) {
            return true;
        }
    }
    return false;
}

template <typename T> T element(const ConfParam *entry, ConfLayout layout, int section) {
    T value;
    const char *base = static_cast<const char *>(entry->target);
    if (layout == CONF_SECTIONED) {
        memcpy(&base, entry->target, sizeof base);
        base += static_cast<size_t>(section) * sizeof(T);
    }
    memcpy(&value, base, sizeof value);
    return value;
}

int refuse(const char *path, const char *name) {
    conf_report(CONF_INTERNAL_ERROR, path, 0, name);
    return -1;
}

// True when a text of one value (the variable, or one section's element)
// could not be written.
bool unwritable_value(const ConfParam *entry, ConfLayout layout, int section) {
    if (entry->type == PARAM_STRING) {
        const char *text = element<const char *>(entry, layout, section);
        return text != nullptr && unwritable_text(text);
    }
    if (entry->type == PARAM_STRING_LIST) {
        for (auto *node = element<const StringListNode *>(entry, layout, section); node != nullptr;
             node = node->next) {
            if (node->text == nullptr || unwritable_text(node->text)) {
                return true;
            }
        }
    }
    return false;
}

// True when the entry itself cannot be written, whatever its values.
bool unwritable_entry(const ConfParam *entry, ConfLayout layout, int sections) {
    return !conf_valid_type(entry->type) || unwritable_name(entry->name, layout) ||
           entry->target == nullptr ||
           // no per-section array to write from
           (layout == CONF_SECTIONED && sections > 0 &&
            element<const void *>(entry, CONF_PLAIN, 0) == nullptr);
}

// The first `sections` names of the section list: the first that holds a
// line break or both quotes, or repeats an earlier one, is refused. Names
// that a load installed are known to differ; only names added since are
// checked for a repeat. 0, or -1 after the report.
int check_section_names(const char *path, int sections) {
    const bool check_repeats = conf_section_names_distinct() == 0;
    NameCheck seen = {};
    int stop = 0; // the names before it are written, and checked for a repeat
    ConfError added = CONF_OK;
    while (stop < sections && !unwritable_text(conf_section_name(stop)) && added == CONF_OK) {
        const char *name = conf_section_name(stop);
        if (check_repeats) {
            added = name_check_add(&seen, name_check_hash(name, strlen(name)));
        }
        stop += added == CONF_OK ? 1 : 0;
    }
    auto repeat = static_cast<int>(name_check_first_repeat(&seen, conf_section_names()));
    bool repeated = repeat < static_cast<int>(seen.count);
    name_check_free(&seen);
    if (repeated) {
        return refuse(path, conf_section_name(repeat));
    }
    if (added == CONF_NO_MEMORY) {
        conf_report(CONF_NO_MEMORY, path, 0, nullptr);
        return -1;
    }
    return stop < sections ? refuse(path, conf_section_name(stop)) : 0;
}

// Everything that would make the written file load back differently, or
// not at all, is found here, before anything is written; but with `texts`
// false, the texts only when something else is refused (the file and
// memory forms check them as they write, and then call this again).
int validate(const char *path, const ConfParam *table, ConfLayout layout, int count, bool texts) {
    if (table == nullptr) {
        return refuse(path, nullptr);
    }
    int sections = layout == CONF_SECTIONED ? count : 0;
    if (sections > section_count) {
        return refuse(path, nullptr);
    }
    if (check_section_names(path, sections) != 0) {
        return -1;
    }
    // The table is refused at its first entry, in table order, that cannot
    // be written itself or holds a text that cannot: `sound` entries come
    // before the first of the former, and their texts are looked at section
    // by section, the order a load leaves them in memory (entry by entry
    // would jump through the heap for each).
    size_t sound = 0;
    while (table[sound].type != PARAM_END && !unwritable_entry(&table[sound], layout, sections)) {
        ++sound;
    }
    size_t refused = sound;
    // Without `texts`, the texts are looked at only when an entry is
    // refused: one before it may hold a text that is refused first.
    texts = texts || table[sound].type != PARAM_END;
    const int rows = !texts ? 0 : layout == CONF_PLAIN ? 1 : sections;
    for (int i = 0; i < rows && refused > 0; ++i) {
        for (size_t e = 0; e < refused; ++e) {
            if (unwritable_value(&table[e], layout, i)) {
                refused = e;
                break;
            }
        }
    }
    if (table[refused].type == PARAM_END) {
        return 0;
    }
    if (!conf_valid_type(table[refused].type)) {
        conf_report(CONF_INTERNAL_ERROR, "?", 0, nullptr);
        return -1;
    }
    return refuse(path, table[refused].name);
}

// Where the lines go: into a block of the writer's own that is handed to a
// stream whenever it is full, or into memory that grows to hold them all.
// A write that fails sets `failed` (and `out_of_memory` when memory ran
// out); everything after it is dropped.
struct Output {
    FILE *stream; // null: memory
    char *block;  // the stream's block, or the memory written so far
    size_t limit; // bytes that `block` may hold (memory: one more for a NUL)
    size_t used;
    bool failed;
    bool out_of_memory;
    bool refused; // a text that cannot be written was met (failed too)
    // The lengths of the table's first names, measured once for all
    // sections; a longer table measures the rest at every line.
    const ConfParam *table;
    size_t name_lengths[64];

    size_t name_length(const ConfParam *entry) const {
        auto index = static_cast<size_t>(entry - table);
        return index < sizeof name_lengths / sizeof name_lengths[0] ? name_lengths[index]
                                                                    : strlen(entry->name);
    }

    // Hands the block to the stream.
    void flush() {
        if (!failed && used > 0 && fwrite(block, 1, used, stream) != used) {
            failed = true;
        }
        used = 0;
    }
    // Memory: room for `length` more bytes, or false.
    bool grow(size_t length) {
        size_t wanted = limit + 1;
        while (wanted - 1 - used < length) {
            if (wanted > SIZE_MAX / 2) {
                wanted = 0;
                break;
            }
            wanted *= 2;
        }
        auto *grown = wanted > 0 ? static_cast<char *>(conf_realloc(block, wanted)) : nullptr;
        if (grown == nullptr) {
            failed = true;
            out_of_memory = true;
            return false;
        }
        block = grown;
        limit = wanted - 1;
        return true;
    }
    void put(const char *text, size_t length) {
        if (length > limit - used) {
            if (stream == nullptr) {
                if (!grow(length)) {
                    return;
                }
            } else {
                flush();
                if (length > limit) {
                    failed = failed || fwrite(text, 1, length, stream) != length;
                    return;
                }
            }
        }
        memcpy(block + used, text, length);
        used += length;
    }
    void put(char c) {
        if (used == limit) {
            if (stream == nullptr) {
                if (!grow(1)) {
                    return;
                }
            } else {
                flush();
            }
        }
        block[used++] = c;
    }
    // The decimal digits of a magnitude, with a minus before them when
    // negative: what "%d" and "%u" write.
    void put_decimal(uint64_t magnitude, bool negative) {
        char digits[24];
        char *p = digits + sizeof digits;
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            *--p = '-';
        }
        put(p, static_cast<size_t>(digits + sizeof digits - p));
    }
    void put_signed(int32_t value) {
        put_decimal(value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value))
                              : static_cast<uint64_t>(value),
                    value < 0);
    }
    void put_real(double value) {
        // "%f" of the largest double is 316 characters.
        char text[512];
        int length = snprintf(text, sizeof text, "%f", value);
        if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
            failed = true;
            return;
        }
        put(text, static_cast<size_t>(length));
    }
    // "NAME\t= ", the start of every value line.
    void put_name(const char *name, size_t length) {
        put(name, length);
        put("\t= ", 3);
    }
};

// A text, quoted where it must be; one that no quoting brings back (met
// where its table's texts are checked as they are written) stops the
// writing.
void put_quoted(Output *out, const char *text, TokenKind kind) {
    size_t length = 0;
    unsigned marks = scan_text(text, &length);
    if (unwritable(marks)) {
        out->refused = true;
        out->failed = true;
        return;
    }
    char quote = quote_for(text, marks, kind);
    if (quote != 0) {
        out->put(quote);
    }
    out->put(text, length);
    if (quote != 0) {
        out->put(quote);
    }
}

void put_text_line(Output *out, const char *name, size_t name_length, const char *text) {
    out->put_name(name, name_length);
    put_quoted(out, text, TOKEN_VALUE);
    out->put('\n');
}

// The lines of one value by the entry's type.
void put_value(Output *out, const ConfParam *entry, ConfLayout layout, int section) {
    const char *name = entry->name;
    size_t name_length = out->name_length(entry);
    switch (entry->type) {
    case PARAM_BOOL: {
        int32_t value = element<int32_t>(entry, layout, section);
        // A section that never set the flag (-1) leaves it out, so that it
        // loads back unset.
        if (layout == CONF_SECTIONED && value == -1) {
            return;
        }
        out->put_name(name, name_length);
        if (value != 0) {
            out->put("True\n", 5);
        } else {
            out->put("False\n", 6);
        }
        return;
    }
    case PARAM_STRING: {
        const char *text = element<const char *>(entry, layout, section);
        if (text != nullptr) {
            put_text_line(out, name, name_length, text);
        }
        return;
    }
    case PARAM_INT:
    case PARAM_LONG:
        out->put_name(name, name_length);
        out->put_signed(element<int32_t>(entry, layout, section));
        break;
    case PARAM_UINT:
    case PARAM_ULONG:
        out->put_name(name, name_length);
        out->put_decimal(element<uint32_t>(entry, layout, section), false);
        break;
    case PARAM_STRING_LIST:
        for (auto *node = element<const StringListNode *>(entry, layout, section); node != nullptr;
             node = node->next) {
            if (node->text == nullptr) {
                out->refused = true;
                out->failed = true;
                return;
            }
            put_text_line(out, name, name_length, node->text);
        }
        return;
    case PARAM_FLOAT:
        out->put_name(name, name_length);
        out->put_real(static_cast<double>(element<float>(entry, layout, section)));
        break;
    case PARAM_DOUBLE:
        out->put_name(name, name_length);
        out->put_real(element<double>(entry, layout, section));
        break;
    default:
        return; // validated before
    }
    out->put('\n');
}

void put_entries(Output *out, const ConfParam *table, ConfLayout layout, int section) {
    for (const ConfParam *entry = table; entry->type != PARAM_END && !out->failed; ++entry) {
        put_value(out, entry, layout, section);
    }
}

void put_plain(Output *out, const ConfParam *table) {
    put_entries(out, table, CONF_PLAIN, 0);
}

void put_sectioned(Output *out, const ConfParam *table, int count) {
    for (int i = 0; i < count && !out->failed; ++i) {
        out->put('[');
        put_quoted(out, conf_section_name(i), TOKEN_SECTION);
        out->put("]\n", 2);
        put_entries(out, table, CONF_SECTIONED, i);
        out->put('\n');
    }
}

// The lines of the (validated) table, to out.
void put_table(Output *out, const ConfParam *table, ConfLayout layout, int count) {
    out->table = table;
    for (size_t i = 0;
         i < sizeof out->name_lengths / sizeof out->name_lengths[0] && table[i].type != PARAM_END;
         ++i) {
        out->name_lengths[i] = strlen(table[i].name);
    }
    if (layout == CONF_PLAIN) {
        put_plain(out, table);
    } else {
        put_sectioned(out, table, count);
    }
}

// The stream forms write through a block of this size.
const size_t stream_block_size = 64 * 1024;
// Memory starts with this much room and doubles.
const size_t buffer_start_size = 4 * 1024;

// What every form checks before it writes: the layout, that there is a
// destination, and the table (its texts too, unless `texts` is false: the
// file and memory forms check them as they write, since a refusal found
// then leaves nothing behind). 0, or -1 after the report, under `file`.
int check_save(const char *file, bool destination, const ConfParam *table, ConfLayout layout,
               int count, bool texts) {
    if (layout != CONF_PLAIN && layout != CONF_SECTIONED) {
        conf_report(CONF_INTERNAL_ERROR, file, 0, nullptr);
        return -1;
    }
    if (!destination) {
        conf_report(CONF_CREATE_FAILED, file, 0, nullptr);
        return -1;
    }
    return validate(file, table, layout, count, texts);
}

// A failure of a form that checks the texts as it writes: a text that
// cannot be written is what the report gives, as it would have been found
// before the writing; else `code`. Returns -1.
int fail_save(const char *file, const ConfParam *table, ConfLayout layout, int count,
              ConfError code) {
    if (validate(file, table, layout, count, true) == 0) {
        conf_report(code, file, 0, nullptr);
    }
    return -1;
}

// The writer of both stream forms: the checked table to stream through
// `block` (stream_block_size bytes). False when a write failed or a text
// could not be written.
bool put_to_stream(FILE *stream, char *block, const ConfParam *table, ConfLayout layout,
                   int count) {
    Output out = {stream, block, stream_block_size, 0, false, false, false, nullptr, {}};
    put_table(&out, table, layout, count);
    out.flush();
    return !out.failed;
}

} // namespace

namespace conf_internal {

extern "C" CONF_API int conf_save(const char *path, const ConfParam *table, ConfLayout layout,
                                  int count) {
    const char *file = path != nullptr ? path : "";
    if (check_save(file, path != nullptr, table, layout, count, false) != 0) {
        return -1;
    }
    auto *block = static_cast<char *>(conf_malloc(stream_block_size));
    if (block == nullptr) {
        return fail_save(path, table, layout, count, CONF_NO_MEMORY);
    }
    PendingFile pending = {nullptr, nullptr, nullptr};
    ConfError opened = pending_file_open(&pending, path);
    if (opened != CONF_OK) {
        free(block);
        return fail_save(path, table, layout, count, opened);
    }
    // The writer hands the stream whole blocks; the stream's own buffer
    // would split each into two system writes.
    setvbuf(pending.stream, nullptr, _IONBF, 0);
    bool written = put_to_stream(pending.stream, block, table, layout, count);
    free(block);
    if (!written) {
        // The temporary file goes, the old one stays: nothing is touched.
        pending_file_abort(&pending);
        return fail_save(path, table, layout, count, CONF_CREATE_FAILED);
    }
    if (pending_file_commit(&pending, path) != 0) {
        conf_report(CONF_CREATE_FAILED, path, 0, nullptr);
        return -1;
    }
    return 0;
}

extern "C" CONF_API int conf_save_stream(FILE *stream, const char *name, const ConfParam *table,
                                         ConfLayout layout, int count) {
    const char *file = name != nullptr ? name : "<stream>";
    if (check_save(file, stream != nullptr, table, layout, count, true) != 0) {
        return -1;
    }
    auto *block = static_cast<char *>(conf_malloc(stream_block_size));
    if (block == nullptr) {
        conf_report(CONF_NO_MEMORY, file, 0, nullptr);
        return -1;
    }
    bool written = put_to_stream(stream, block, table, layout, count);
    free(block);
    if (!written || fflush(stream) != 0) {
        conf_report(CONF_CREATE_FAILED, file, 0, nullptr);
        return -1;
    }
    return 0;
}

extern "C" CONF_API int conf_save_buffer(char **data, size_t *size, const ConfParam *table,
                                         ConfLayout layout, int count) {
    const char *file = "<buffer>";
    if (data != nullptr) {
        *data = nullptr;
    }
    if (size != nullptr) {
        *size = 0;
    }
    if (check_save(file, data != nullptr && size != nullptr, table, layout, count, false) != 0) {
        return -1;
    }
    auto *block = static_cast<char *>(conf_malloc(buffer_start_size));
    if (block == nullptr) {
        return fail_save(file, table, layout, count, CONF_NO_MEMORY);
    }
    Output out = {nullptr, block, buffer_start_size - 1, 0, false, false, false, nullptr, {}};
    put_table(&out, table, layout, count);
    if (out.failed) {
        free(out.block);
        return fail_save(file, table, layout, count,
                         out.out_of_memory ? CONF_NO_MEMORY : CONF_CREATE_FAILED);
    }
    out.block[out.used] = '\0';
    *data = out.block;
    *size = out.used;
    return 0;
}
} // namespace conf_internal
