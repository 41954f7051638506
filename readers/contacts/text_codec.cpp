// Text conversions of the contact store: UTF-8 checks and repair. The
// conversions from other character sets are per system: charset_posix.cpp
// (the C library's iconv) and charset_windows.cpp (the system's code pages).

#include "contacts_internal.h"
#include "utf8_text.h"

#include <cstdint>

namespace contacts_internal {

namespace {

const char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 character at text[at], or 0.
size_t utf8_length(std::string_view text, size_t at) {
    uint32_t c = 0;
    return utf8_text::decode(reinterpret_cast<const unsigned char *>(text.data()) + at,
                             text.size() - at, c);
}

} // namespace

bool valid_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at; // ASCII, the most of most files
            continue;
        }
        size_t length = utf8_length(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repair_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8_length(text, at);
        if (length == 0) {
            out += replacement;
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace contacts_internal
