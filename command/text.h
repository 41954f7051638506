// Bounded conversions between the platform's wide text and 8-bit text in
// the system code page. A character that the code page cannot hold becomes
// '?'; a text that does not fit is cut at a character boundary. Neither
// ever writes past the buffer. On Windows the code page is the system's
// (CP_ACP, whatever C runtime locale the calling program set); natively it
// is the process's locale. CMake chooses text_windows.cpp or
// text_posix.cpp.
#ifndef TROVANEL_COMMAND_TEXT_H
#define TROVANEL_COMMAND_TEXT_H

#include "win32.h"

#include <stddef.h>

// Converts `text` (null counts as empty) into `out` of `size` bytes,
// terminated. Returns false when the text had to be cut.
bool to_narrow(const WCHAR *text, char *out, size_t size);
// Converts `text` into `out` of `size` units, terminated. Returns false
// when the text had to be cut.
bool to_wide(const char *text, WCHAR *out, size_t size);

// The bytes of the one character of the code page at text (remaining bytes
// there); 1 for a byte that starts no character, 0 when remaining is 0.
size_t narrow_char_length(const char *text, size_t remaining);

// True when the wide text is absent or of length 0.
inline bool is_empty_text(const WCHAR *text) {
    return text == nullptr || *text == 0;
}

#endif
