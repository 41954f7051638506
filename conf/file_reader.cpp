// Reading a configuration file's lines for the loader and the fetch
// through one buffer that is reused for every line of the file. The stream
// is read in large blocks; each line is handed out in place, its line feed
// replaced by a NUL, and stays valid until the next line is read. The
// buffer grows geometrically for a line longer than it, so a line of any
// length is read whole with no limit but memory, and a file costs a
// handful of allocations rather than one per line and token.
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
// The line reader for a bare stream refuses lines past a gigabyte (the
// count of its standard read is an int); so does this one.
const size_t longest_buffer = static_cast<size_t>(1) << 30;

void out_of_memory(ConfReader *reader) {
    conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
    reader->read_status = CONF_NO_MEMORY;
}

// Room for a copy of every token of a line of `length` characters: the
// tokens of one line never hold more characters together than the line,
// plus a terminator each for the name and the value.
bool make_token_room(ConfReader *reader, size_t length) {
    size_t needed = length + 2;
    if (needed <= reader->tokens_capacity) {
        return true;
    }
    size_t capacity = reader->tokens_capacity ? reader->tokens_capacity : first_token_capacity;
    while (capacity < needed) {
        capacity *= 2;
    }
    auto *grown = static_cast<char *>(conf_realloc(reader->tokens, capacity));
    if (grown == nullptr) {
        return false;
    }
    reader->tokens = grown;
    reader->tokens_capacity = capacity;
    return true;
}

// The next physical line, NUL-terminated in the buffer, or null at the end
// of the stream or on a failure (read_status says which). *span is the
// number of bytes up to its terminator; the text may end earlier, at a NUL
// byte of the file.
char *next_physical_line(ConfReader *reader, size_t *span) {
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
            if (reader->capacity >= longest_buffer) {
                out_of_memory(reader);
                return nullptr;
            }
            size_t capacity = data == nullptr ? first_capacity : reader->capacity * 2;
            auto *grown = static_cast<char *>(conf_realloc(data, capacity));
            if (grown == nullptr) {
                out_of_memory(reader);
                return nullptr;
            }
            reader->buffer = grown;
            reader->capacity = capacity;
            data = grown;
        }
        size_t room = reader->capacity - 1 - reader->end;
        size_t got = 0;
        if (reader->stream == nullptr) {
            // A buffer is read as a stream is, a block at a time.
            got = reader->memory_size - reader->memory_used;
            got = got < room ? got : room;
            if (got > 0) {
                memcpy(data + reader->end, reader->memory + reader->memory_used, got);
            }
            reader->memory_used += got;
        } else if (reader->one_line_at_a_time) {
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
            if (reader->stream != nullptr && ferror(reader->stream)) {
                reader->read_status = CONF_OPEN_FAILED;
                return nullptr;
            }
            reader->at_end = 1;
        }
    }
}

} // namespace

namespace conf_internal {

char *conf_reader_physical_line(ConfReader *reader, size_t *span) {
    return next_physical_line(reader, span);
}

void conf_reader_init(ConfReader *reader, const char *file, FILE *stream) {
    memset(reader, 0, sizeof *reader);
    reader->file = file;
    reader->stream = stream;
    reader->read_status = CONF_OK;
}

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
        char *line = next_physical_line(reader, &span);
        if (line == nullptr) {
            reader->line = nullptr;
            return nullptr;
        }
        const char *first = conf_blanks_end(line);
        if (*first == '\0' || *first == '#') {
            ++reader->line_number; // blank or a comment
            continue;
        }
        // A line that holds a NUL byte ends there, as for the line reader
        // of a bare stream; its span is then more than its length, which
        // leaves room enough.
        if (!make_token_room(reader, span)) {
            out_of_memory(reader);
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
    size_t line_length = strlen(reader->line);
    size_t name_length = strlen(name);
    size_t needed = line_length + name_length + 2;
    char *held = reader->held;
    if (needed > reader->held_capacity) {
        size_t capacity = reader->held_capacity ? reader->held_capacity : first_token_capacity;
        while (capacity < needed) {
            capacity *= 2;
        }
        held = static_cast<char *>(conf_malloc(capacity));
        if (held == nullptr) {
            return 0;
        }
        reader->held_capacity = capacity;
    }
    size_t offset = static_cast<size_t>(first - reader->line);
    memmove(held, reader->line, line_length + 1);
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
