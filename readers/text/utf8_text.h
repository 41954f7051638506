// UTF-8 helpers shared by the stand-in's file readers. Header only, so that
// every part of the platform (and the Windows build of the contact store)
// can use it without another library.
#ifndef TROVANEL_READERS_TEXT_UTF8_TEXT_H
#define TROVANEL_READERS_TEXT_UTF8_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace utf8_text {

// Decodes strict UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF). Returns the count of bytes of the one character at p (n bytes
// available), with its code point in c; 0 when the bytes there are not
// valid UTF-8.
inline std::size_t decode(const unsigned char *p, std::size_t n, std::uint32_t &c) {
    unsigned char b = p[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t length;
    std::uint32_t min;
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
    if (n < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (p[k] & 0x3Fu);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Copies a UTF-8 message into error (error_size bytes, terminator
// included), cut at a character boundary; nothing without a buffer.
inline void copy_cut(const std::string &message, char *error, std::size_t error_size) {
    if (error == nullptr || error_size == 0) {
        return;
    }
    std::size_t length = message.size() < error_size - 1 ? message.size() : error_size - 1;
    while (length > 0 && length < message.size() &&
           (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(error, message.data(), length);
    error[length] = '\0';
}

// Appends the UTF-8 bytes of code point c (a value past U+10FFFF or a
// surrogate becomes U+FFFD).
inline void encode(std::string &out, std::uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Wide text as UTF-8: UTF-32 where wchar_t has 32 bits, UTF-16 (with its
// surrogate pairs) where it has 16; a lone surrogate becomes U+FFFD.
inline std::string of_wide(const std::wstring &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        encode(out, c);
    }
    return out;
}

} // namespace utf8_text

#endif
