// Bounded conversions between the platform's wide text and 8-bit text in
// the system code page. A character that the code page cannot hold becomes
// '?'; a text that does not fit is cut at a character boundary. Neither
// ever writes past the buffer.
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

// True when the wide text is absent or of length 0.
bool is_empty_text(const WCHAR *text);

#endif
