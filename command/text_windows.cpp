// The system code page of Windows: CP_ACP through WideCharToMultiByte and
// MultiByteToWideChar, one character at a time, so that a text is cut only
// between characters. The C runtime's locale plays no part.
#include "text.h"

#include <string.h>

namespace {

bool is_high_surrogate(WCHAR unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(WCHAR unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of a UTF-8 character from its lead byte and the bytes after
// it; 1 for a byte that starts none.
size_t utf8_length(const unsigned char *bytes, size_t remaining) {
    unsigned char lead = bytes[0];
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 1;
    if (length > remaining) {
        return 1;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

} // namespace

size_t narrow_char_length(const char *text, size_t remaining) {
    if (remaining == 0) {
        return 0;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    UINT code_page = GetACP();
    if (code_page == CP_UTF8) {
        return utf8_length(bytes, remaining);
    }
    return remaining >= 2 && bytes[1] != 0 && IsDBCSLeadByteEx(code_page, bytes[0]) ? 2 : 1;
}

bool to_narrow(const WCHAR *text, char *out, size_t size) {
    if (size == 0) {
        return text == nullptr || *text == 0;
    }
    size_t used = 0;
    bool whole = true;
    for (const WCHAR *p = text; p != nullptr && *p != 0;) {
        int units = is_high_surrogate(p[0]) && is_low_surrogate(p[1]) ? 2 : 1;
        char bytes[8];
        // No best fit: a character the code page lacks becomes '?', never a look-alike
        // (a best fit can turn a sign of a number into a digit).
        int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, p, units, bytes, sizeof bytes,
                                    nullptr, nullptr);
        if (n <= 0) {
            bytes[0] = '?';
            n = 1;
        }
        if (used + static_cast<size_t>(n) > size - 1) {
            whole = false;
            break;
        }
        memcpy(out + used, bytes, static_cast<size_t>(n));
        used += static_cast<size_t>(n);
        p += units;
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
    const char *p = text != nullptr ? text : "";
    size_t remaining = strlen(p);
    while (remaining > 0) {
        size_t n = narrow_char_length(p, remaining);
        WCHAR units[2];
        int got = MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(n), units, 2);
        if (got <= 0) {
            units[0] = L'?';
            got = 1;
        }
        if (used + static_cast<size_t>(got) > size - 1) {
            whole = false;
            break;
        }
        for (int i = 0; i < got; ++i) {
            out[used++] = units[i];
        }
        p += n;
        remaining -= n;
    }
    out[used] = 0;
    return whole;
}
