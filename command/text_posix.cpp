// The system code page of the stand-in: the process's locale, as the C
// library converts it.
#include "text.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// With size 0 not even the terminator is written, and the result is true only for a null or empty
// text.
bool to_narrow(const WCHAR *text, char *out, size_t size) {
    if (size == 0) {
        return text == nullptr || *text == 0;
    }
    size_t used = 0;
    bool whole = true;
    mbstate_t state;
    memset(&state, 0, sizeof state);
    for (const WCHAR *p = text; p != nullptr && *p != 0; ++p) {
        char bytes[MB_LEN_MAX];
        size_t n = wcrtomb(bytes, static_cast<wchar_t>(*p), &state);
        // A failed wcrtomb leaves the state unspecified, so it is reset before the next character.
        if (n == static_cast<size_t>(-1)) {
            bytes[0] = '?';
            n = 1;
            memset(&state, 0, sizeof state);
        }
        // One byte stays reserved for the terminator: with size 4 and used 2, a two-byte character
        // gives 4 > 3 and is dropped whole.
        if (used + n > size - 1) {
            whole = false;
            break;
        }
        memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = '\0';
    return whole;
}

bool to_wide(const char *text, WCHAR *out, size_t size) {
    if (size == 0) {
        return text == nullptr || *text == '\0';
    }
    size_t used = 0;
    bool whole = true;
    mbstate_t state;
    memset(&state, 0, sizeof state);
    const char *p = text != nullptr ? text : "";
    size_t remaining = strlen(p);
    while (remaining > 0) {
        wchar_t unit = 0;
        size_t n = mbrtowc(&unit, p, remaining, &state);
        if (n == 0) {
            break;
        }
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            unit = L'?';
            n = 1;
            memset(&state, 0, sizeof state);
        }
        if (used + 1 > size - 1) {
            whole = false;
            break;
        }
        out[used++] = static_cast<WCHAR>(unit);
        p += n;
        remaining -= n;
    }
    out[used] = 0;
    return whole;
}

size_t narrow_char_length(const char *text, size_t remaining) {
    if (remaining == 0) {
        return 0;
    }
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t n = mbrlen(text, remaining, &state);
    // A NUL byte, for which mbrlen gives 0, also counts as 1, so stepping by the result moves
    // forward while bytes remain.
    return n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0 ? 1 : n;
}
