// Text conversions of the contact store: UTF-8 checks and repair. The
// conversions from other character sets are per system: charset_iconv.cpp
// (the C library's iconv) and charset_windows.cpp (the system's code pages).

#include "contacts_internal.h"

#include <cstdint>

namespace contacts_internal {

namespace {

const char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 character at text[at], or 0.
size_t utf8_length(const std::string &text, size_t at) {
    auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
        return 1;
    }
    size_t length;
    uint32_t c;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1Fu;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0Fu;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

bool valid_utf8(const std::string &text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_length(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repair_utf8(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_length(text, at);
        if (length == 0) {
            out += replacement;
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

} // namespace contacts_internal
