// Reading one parameter's value straight from a file.
#include "conf_internal.h"

#include <string.h>

using namespace conf_internal;

namespace {

// Reads past another parameter's block up to its '}' line. A file that ends
// inside it is not a failure.
int skip_block(ConfReader *reader) {
    // Blank and comment lines never arrive here, so a '}' closes the block only as the first
    // character of a line that has other content.
    for (;;) {
        const char *first = conf_reader_next(reader);
        if (first == nullptr) {
            // Null means either the end of the input or a failed read, and only read_status tells
            // them apart. At a plain end the caller's loop goes on and meets the same end itself.
            if (reader->read_status != CONF_OK) {
                conf_report_read_failure(reader);
                return -1;
            }
            return 0;
        }
        if (*first == '}') {
            // Only blanks or a comment may follow the brace: "} # done" closes the block, "} x" is
            // a syntax error.
            if (!conf_ends_cleanly(first + 1)) {
                conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
                return -1;
            }
            return 0;
        }
    }
}

// The wanted parameter's value, single or as a block, into the target. The
// value is cut into the token room after the name, which takes `used`
// bytes of it.
int fetch_value(ConfReader *reader, const char *first, const char *value_part, size_t used,
                const ConfParam *table, int *result) {
    if (*value_part == '{') {
        if (!conf_ends_cleanly(value_part + 1)) {
            conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
            return -1;
        }
        // The block's lines are read over the opening line's buffer.
        const char *held_first = nullptr;
        const char *held_name = nullptr;
        // When this fails nothing has moved, so reader->line still holds the opening line for the
        // report below.
        if (!conf_reader_hold(reader, first, table[0].name, &held_first, &held_name)) {
            conf_reader_report(reader, CONF_NO_MEMORY, reader->line);
            return -1;
        }
        // The opening line's number is passed by value here, before reading the block advances
        // reader->line_number. A failure has already been reported by read_block, since no
        // earlier-failure callback is given, so this only returns -1.
        if (read_block(reader, table[0].name, table, CONF_PLAIN, 0, held_first, reader->line_number,
                       nullptr, nullptr) != CONF_OK) {
            return -1;
        }
        *result = 0;
        return 0;
    }
    const char *value = nullptr;
    size_t length = 0;
    if (find_token(value_part, &value, &length, TOKEN_VALUE) == nullptr) {
        conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
        return -1;
    }
    // The target is a single variable whatever the file's layout, hence CONF_PLAIN and section 0
    // even when called for a sectioned file. For "width = 80" the name and its NUL take 6 bytes,
    // so the value is copied to tokens + 6 and ends with its NUL at tokens + 8, within the 12
    // bytes that a 10-character line is given.
    ConfError error = store_value_token(table, table[0].name, strlen(table[0].name), value, length,
                                        reader->tokens + used, CONF_PLAIN, 0, &reader->cache);
    if (error != CONF_OK) {
        conf_reader_report(reader, error, reader->line);
        return -1;
    }
    *result = 0;
    return 0;
}

} // namespace

namespace conf_internal {

// Returns 0 to go on reading and -1 after a failure has been reported. Finding the value is told
// apart from that: *result becomes 0 only once a value is stored, and other lines leave it as it
// was.
int fetch_line(ConfReader *reader, const char *first, const ConfParam *table, int *result) {
    char *name = reader->tokens;
    size_t length = 0;
    const char *value_part = cut_token(first, name, &length, TOKEN_NAME);
    if (value_part == nullptr) {
        conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
        return -1;
    }
    if (compare_names(name, table[0].name) == 0) {
        // The name's NUL is counted in, so that the value does not overwrite it in the shared
        // token room.
        return fetch_value(reader, first, value_part, length + 1, table, result);
    }
    if (*value_part == '{') {
        // Another parameter's block: its lines are not examined.
        if (!conf_ends_cleanly(value_part + 1)) {
            conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
            return -1;
        }
        // The block has to be read past here, or its value lines would come back to the caller's
        // loop and be parsed as parameters.
        return skip_block(reader);
    }
    return 0;
}

// Reads to the end even after a match, so a repeated parameter ends up with its last value, and a
// malformed line further down still gives -1 although the target has been written. Without a match
// the result stays -1 and nothing is reported.
int fetch_plain(ConfReader *reader, const ConfParam *table) {
    int result = -1;
    for (;;) {
        const char *first = conf_reader_next(reader);
        if (first == nullptr) {
            break;
        }
        if (fetch_line(reader, first, table, &result) != 0) {
            return -1;
        }
    }
    if (reader->read_status != CONF_OK) {
        conf_report_read_failure(reader);
        return -1;
    }
    return result;
}

// A section_position of 1 or more picks the section by counting headers from 1; otherwise the
// first section whose name matches is used. Outside that section only header lines are parsed.
int fetch_sectioned(ConfReader *reader, const ConfParam *table, int section_position,
                    const char *section_name) {
    int result = -1;
    int headers = 0;
    bool inside = false;
    for (;;) {
        const char *first = conf_reader_next(reader);
        if (first == nullptr) {
            break;
        }
        if (*first == '[') {
            // Tested before the header is parsed, so nothing from this line on is checked. The
            // result is final here, -1 if the section lacked the parameter, even when a later
            // section has the same name.
            if (inside) {
                return result; // the wanted section has ended
            }
            char *name = reader->tokens;
            const char *close = cut_token(conf_blanks_end(first + 1), name, nullptr, TOKEN_SECTION);
            if (close == nullptr || !conf_ends_cleanly(close + 1)) {
                conf_reader_report(reader, CONF_SYNTAX_ERROR, reader->line);
                return -1;
            }
            ++headers;
            // With position 2 the first header gives false and the second true. The name is
            // compared only when no position is given, as section_name may then be null. It must
            // happen now, because fetch_line reuses the token room.
            inside = section_position >= 1 ? section_position == headers
                                           : compare_names(name, section_name) == 0;
            continue;
        }
        if (inside && fetch_line(reader, first, table, &result) != 0) {
            return -1;
        }
    }
    if (reader->read_status != CONF_OK) {
        conf_report_read_failure(reader);
        return -1;
    }
    return result;
}

// A layout, a name, a target of one of the nine types, and (when choosing
// a section by name) the section name are required; without them nothing
// can be fetched.
static bool fetch_usable(const char *name, void *target, ParamType type, ConfLayout layout,
                         int section_position, const char *section_name) {
    // With the plain layout the position and section name are ignored, so neither is checked.
    return conf_valid_layout(layout) && name != nullptr && target != nullptr &&
           conf_valid_type(type) &&
           !(layout == CONF_SECTIONED && section_position <= 0 && section_name == nullptr);
}

// Fetches from a reader set up on a file, a stream or a buffer, for
// arguments already checked.
static int fetch(ConfReader &reader, const char *name, void *target, ParamType type,
                 ConfLayout layout, int section_position, const char *section_name) {
    // A one-entry table lets the fetch share the loader's storing code. The reader's cache may
    // refer to this local table, so the reader is released before it goes out of scope.
    const ConfParam table[2] = {{name, type, target}, {nullptr, PARAM_END, nullptr}};
    int result = layout == CONF_PLAIN
                     ? fetch_plain(&reader, table)
                     : fetch_sectioned(&reader, table, section_position, section_name);
    conf_reader_release(&reader);
    return result == 0 ? 0 : -1;
}

// Gives 0 when a value was stored and -1 otherwise. A missing parameter or section gives -1
// without a report, unlike unusable arguments or a failed read.
extern "C" CONF_API int conf_fetch(const char *path, const char *name, void *target, ParamType type,
                                   ConfLayout layout, int section_position,
                                   const char *section_name) {
    return read_path(path, fetch_usable(name, target, type, layout, section_position, section_name),
                     [&](ConfReader &reader) {
                         return fetch(reader, name, target, type, layout, section_position,
                                      section_name);
                     });
}

// The stream remains the caller's to close: releasing the reader frees only its buffers.
extern "C" CONF_API int conf_fetch_stream(FILE *stream, const char *stream_name, const char *name,
                                          void *target, ParamType type, ConfLayout layout,
                                          int section_position, const char *section_name) {
    return read_stream(stream, stream_name,
                       fetch_usable(name, target, type, layout, section_position, section_name),
                       [&](ConfReader &reader) {
                           return fetch(reader, name, target, type, layout, section_position,
                                        section_name);
                       });
}

extern "C" CONF_API int conf_fetch_buffer(const char *data, size_t size, const char *buffer_name,
                                          const char *name, void *target, ParamType type,
                                          ConfLayout layout, int section_position,
                                          const char *section_name) {
    // Null data is accepted when size is 0 and refused otherwise.
    return read_buffer(data, size, buffer_name,
                       fetch_usable(name, target, type, layout, section_position, section_name),
                       [&](ConfReader &reader) {
                           return fetch(reader, name, target, type, layout, section_position,
                                        section_name);
                       });
}
} // namespace conf_internal
