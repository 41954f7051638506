// Reading a configuration file's lines for the loader and the fetch. A
// stream is read in large blocks through one buffer that is reused for
// every line of the file; each line is handed out in place, its line feed
// replaced by a NUL, and stays valid until the next line is read. The
// buffer grows geometrically for a line longer than it, up to room for a
// line of CONF_MAX_LINE_LENGTH bytes, so a file costs a handful of
// allocations rather than one per line and token. A buffer's lines are
// handed out where they lie in the caller's bytes, which are neither copied
// nor written: each ends at its line feed, and only a last line without one
// is copied into the reader's buffer to be ended with a NUL. The limits are
// checked where they can be passed: the line's length where the buffer
// would grow or a buffer's line feed is looked for, the line count where a
// line is counted, and a path's size where a block is read.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {

// The buffer starts small, so that a fetch from the top of a long file
// reads little, and doubles at each refill up to block_capacity, the size
// of the reads of a long file; beyond that it grows only for a longer line.
const size_t first_capacity = 4 * 1024;
const size_t block_capacity = 64 * 1024;
const size_t first_token_capacity = 256;
// The buffer holds a longest line, one byte more that shows a line to be
// longer, and the byte kept for a NUL; a line that fills it without a line
// feed is too long.
const size_t longest_buffer = CONF_MAX_LINE_LENGTH + 2;

#ifdef TROVANEL_CONF_TESTING
int64_t test_start_line_count = 0;
#endif

// A capacity of at least `needed`, doubling from `capacity` (`first` when
// nothing is held yet) but not past what a longest line needs, unless
// `needed` itself is more.
size_t grown_capacity(size_t capacity, size_t first, size_t needed) {
    const size_t most = needed > longest_buffer ? needed : longest_buffer;
    if (capacity == 0) {
        capacity = first;
    }
    while (capacity < needed) {
        capacity = capacity > most / 2 ? most : capacity * 2;
    }
    return capacity;
}

// Room for a copy of every token of a line of `length` characters: the
// tokens of one line never hold more characters together than the line,
// plus a terminator each for the name and the value.
bool make_token_room(ConfReader *reader, size_t length) {
    size_t needed = length + 2;
    if (needed <= reader->tokens_capacity) {
        return true;
    }
    size_t capacity = grown_capacity(reader->tokens_capacity, first_token_capacity, needed);
    auto *grown = static_cast<char *>(conf_realloc(reader->tokens, capacity));
    if (grown == nullptr) {
        return false;
    }
    reader->tokens = grown;
    reader->tokens_capacity = capacity;
    return true;
}

// The next line of a buffer, where it lies, ending at its line feed; a last
// line without one is copied into the reader's buffer and ended with a NUL.
const char *next_buffer_line(ConfReader *reader, size_t *span) {
    const size_t rest = reader->memory_size - reader->memory_used;
    if (rest == 0) {
        return nullptr;
    }
    const char *line = reader->memory + reader->memory_used;
    // A line feed is looked for no further than a longest line allows.
    const size_t searched = rest < CONF_MAX_LINE_LENGTH + 1 ? rest : CONF_MAX_LINE_LENGTH + 1;
    const auto *feed = static_cast<const char *>(memchr(line, '\n', searched));
    if (feed == nullptr && rest > CONF_MAX_LINE_LENGTH) {
        reader->read_status = CONF_LINE_TOO_LONG;
        return nullptr;
    }
    if (feed != nullptr) {
        *span = static_cast<size_t>(feed - line);
        reader->memory_used += *span + 1;
        return line;
    }
    if (rest + 1 > reader->capacity) {
        auto *room = static_cast<char *>(conf_realloc(reader->buffer, rest + 1));
        if (room == nullptr) {
            reader->read_status = CONF_NO_MEMORY;
            return nullptr;
        }
        reader->buffer = room;
        reader->capacity = rest + 1;
    }
    memcpy(reader->buffer, line, rest);
    reader->buffer[rest] = '\0';
    reader->memory_used = reader->memory_size;
    *span = rest;
    return reader->buffer;
}

// The next physical line, NUL-terminated in the buffer, or null at the end
// of the stream or on a failure (read_status says which). *span is the
// number of bytes up to its terminator; the text may end earlier, at a NUL
// byte of the file.
const char *next_physical_line(ConfReader *reader, size_t *span) {
    if (reader->stream == nullptr) {
        return next_buffer_line(reader, span);
    }
    size_t scanned = reader->start; // bytes before this hold no line feed
    for (;;) {
        char *data = reader->buffer;
        if (data != nullptr) {
            auto *feed = static_cast<char *>(memchr(data + scanned, '\n', reader->end - scanned));
            if (feed != nullptr) {
                char *line = data + reader->start;
                *feed = '\0';
                *span = static_cast<size_t>(feed - line);
                reader->start = static_cast<size_t>(feed - data) + 1;
                return line;
            }
            scanned = reader->end;
            if (reader->at_end) {
                if (reader->start == reader->end) {
                    return nullptr;
                }
                // A last line without a line feed; the buffer always keeps
                // a byte free after what was read for its terminator.
                char *line = data + reader->start;
                data[reader->end] = '\0';
                *span = reader->end - reader->start;
                reader->start = reader->end;
                return line;
            }
        }
        // More of the stream is needed: move the unfinished line to the
        // front, grow the buffer when the line fills it (or while it is
        // still smaller than a block), and read on.
        if (reader->start > 0) {
            size_t kept = reader->end - reader->start;
            memmove(data, data + reader->start, kept);
            scanned -= reader->start;
            reader->end = kept;
            reader->start = 0;
        }
        if (data == nullptr || reader->end + 1 >= reader->capacity ||
            reader->capacity < block_capacity) {
            // The buffer holds the unfinished line alone, with no line feed.
            if (reader->end > CONF_MAX_LINE_LENGTH) {
                reader->read_status = CONF_LINE_TOO_LONG;
                return nullptr;
            }
            size_t capacity = data == nullptr ? first_capacity : reader->capacity * 2;
            capacity = capacity < longest_buffer ? capacity : longest_buffer;
            auto *grown = static_cast<char *>(conf_realloc(data, capacity));
            if (grown == nullptr) {
                reader->read_status = CONF_NO_MEMORY;
                return nullptr;
            }
            reader->buffer = grown;
            reader->capacity = capacity;
            data = grown;
        }
        size_t room = reader->capacity - 1 - reader->end;
        size_t got = 0;
        if (reader->one_line_at_a_time) {
            // Up to the next line feed, and not a byte further.
            int c = 0;
            while (got < room && (c = getc(reader->stream)) != EOF) {
                data[reader->end + got++] = static_cast<char>(c);
                if (c == '\n') {
                    break;
                }
            }
        } else {
            got = fread(data + reader->end, 1, room, reader->stream);
        }
        reader->end += got;
        if (got == 0) {
            if (ferror(reader->stream)) {
                reader->read_status = CONF_OPEN_FAILED;
                return nullptr;
            }
            reader->at_end = 1;
        } else if (reader->byte_limit != 0) {
            // A file that has grown past its limit since it was opened.
            reader->bytes_read += got;
            if (reader->bytes_read > reader->byte_limit) {
                reader->read_status = CONF_FILE_TOO_LARGE;
                return nullptr;
            }
        }
    }
}

} // namespace

namespace conf_internal {

const char *conf_reader_physical_line(ConfReader *reader, size_t *span) {
    return next_physical_line(reader, span);
}

void conf_reader_init(ConfReader *reader, const char *file, FILE *stream) {
    memset(reader, 0, sizeof *reader);
    reader->file = file;
    reader->stream = stream;
    reader->read_status = CONF_OK;
#ifdef TROVANEL_CONF_TESTING
    reader->line_number = test_start_line_count;
#endif
}

#ifdef TROVANEL_CONF_TESTING
void conf_test_start_line_count(int64_t lines) {
    test_start_line_count = lines;
}
#endif

void conf_reader_init_buffer(ConfReader *reader, const char *file, const char *data, size_t size) {
    conf_reader_init(reader, file, nullptr);
    reader->memory = data;
    reader->memory_size = size;
}

void conf_reader_release(ConfReader *reader) {
    free(reader->buffer);
    free(reader->tokens);
    free(reader->held);
    free(reader->cache.stored_texts);
    reader->cache.stored_texts = nullptr;
    reader->cache.stored_table = nullptr;
    reader->buffer = nullptr;
    reader->tokens = nullptr;
    reader->held = nullptr;
    reader->line = nullptr;
}

const char *conf_reader_next(ConfReader *reader) {
    for (;;) {
        size_t span = 0;
        const char *line = next_physical_line(reader, &span);
        if (line == nullptr) {
            reader->line = nullptr;
            return nullptr;
        }
        // Every line is counted below; one past the last number a report
        // can give is refused before it is counted.
        if (reader->line_number >= CONF_MAX_LINES) {
            reader->read_status = CONF_TOO_MANY_LINES;
            reader->line = nullptr;
            return nullptr;
        }
        const char *first = conf_blanks_end(line);
        if (conf_line_ends(*first) || *first == '#') {
            ++reader->line_number; // blank or a comment
            continue;
        }
        // A line that holds a NUL byte ends there, as for the line reader
        // of a bare stream; its span is then more than its length, which
        // leaves room enough.
        if (!make_token_room(reader, span)) {
            reader->read_status = CONF_NO_MEMORY;
            reader->line = nullptr;
            return nullptr;
        }
        ++reader->line_number;
        reader->line = line;
        return first;
    }
}

int conf_reader_hold(ConfReader *reader, const char *first, const char *name,
                     const char **held_first, const char **held_name) {
    size_t line_length = conf_line_length(reader->line);
    size_t name_length = strlen(name);
    size_t needed = line_length + name_length + 2;
    char *held = reader->held;
    if (needed > reader->held_capacity) {
        size_t capacity = grown_capacity(reader->held_capacity, first_token_capacity, needed);
        held = static_cast<char *>(conf_malloc(capacity));
        if (held == nullptr) {
            return 0;
        }
        reader->held_capacity = capacity;
    }
    size_t offset = static_cast<size_t>(first - reader->line);
    memmove(held, reader->line, line_length);
    held[line_length] = '\0';
    memmove(held + line_length + 1, name, name_length + 1);
    if (held != reader->held) {
        free(reader->held);
        reader->held = held;
    }
    reader->line = held;
    *held_first = held + offset;
    *held_name = held + line_length + 1;
    return 1;
}
} // namespace conf_internal
