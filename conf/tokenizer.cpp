// Cutting names, values and section names out of a line, bare or quoted.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {
bool known_kind(TokenKind kind) {
    return kind == TOKEN_NAME || kind == TOKEN_VALUE || kind == TOKEN_SECTION;
}

// Finds the token at the start of text: its characters are [*start, *end)
// and *after is where the text goes on after it (after the closing quote
// of a quoted token). False for a quote that is never closed. Inline, as is
// follower: find_token, their caller for every line, is the loader's.
inline bool scan_token(const char *text, TokenKind kind, const char **start, const char **end,
                       const char **after) {
    if (*text == '"' || *text == '\'') {
        *start = text + 1;
        const char *close = *start + strcspn(*start, *text == '"' ? "\"\n" : "'\n");
        if (*close != *text) {
            return false; // the line ends first
        }
        *end = close;
        *after = close + 1;
        return true;
    }
    // Most tokens are short and end within the first characters; a long
    // one is searched on by the C library, which looks at many characters
    // at a time.
    const unsigned char mask = bare_end_mask(kind);
    const char *p = text;
    for (int i = 0; i < 32; ++i, ++p) {
        if ((bare_ends.of[static_cast<unsigned char>(*p)] & mask) != 0) {
            break;
        }
    }
    if ((bare_ends.of[static_cast<unsigned char>(*p)] & mask) == 0) {
        p += strcspn(p, bare_end_set(kind));
    }
    *start = text;
    *end = p;
    *after = p;
    return true;
}

// What must follow a token of this kind, after blanks: the position the
// token's reader goes on from, or null when it is missing.
inline const char *follower(const char *after, TokenKind kind) {
    after = conf_blanks_end(after);
    switch (kind) {
    case TOKEN_NAME:
        return *after == '=' ? conf_blanks_end(after + 1) : nullptr;
    case TOKEN_VALUE:
        return conf_line_ends(*after) || *after == '#' ? after : nullptr;
    case TOKEN_SECTION:
        return *after == ']' ? after : nullptr;
    }
    return nullptr;
}
} // namespace

namespace conf_internal {

// The loader's own find_token, with the token copied to the heap.
const char *get_token(const char *text, char **slot, TokenKind kind) {
    *slot = nullptr;
    const char *start = nullptr;
    size_t length = 0;
    const char *result = find_token(text, &start, &length, kind);
    if (result == nullptr) {
        return nullptr;
    }
    auto *token = static_cast<char *>(conf_malloc(length + 1));
    if (token == nullptr) {
        conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
        return nullptr;
    }
    memcpy(token, start, length);
    token[length] = '\0';
    *slot = token;
    return result;
}

const char *find_token(const char *text, const char **start, size_t *length, TokenKind kind) {
    const char *end = nullptr;
    const char *after = nullptr;
    if (!known_kind(kind) || !scan_token(text, kind, start, &end, &after)) {
        return nullptr;
    }
    const char *result = follower(after, kind);
    if (result != nullptr) {
        *length = static_cast<size_t>(end - *start);
    }
    return result;
}

const char *cut_token(const char *text, char *out, size_t *length, TokenKind kind) {
    const char *start = nullptr;
    size_t n = 0;
    const char *result = find_token(text, &start, &n, kind);
    if (result == nullptr) {
        return nullptr;
    }
    memcpy(out, start, n);
    out[n] = '\0';
    if (length != nullptr) {
        *length = n;
    }
    return result;
}
} // namespace conf_internal
