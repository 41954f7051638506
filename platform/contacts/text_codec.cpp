// Text conversions of the contact store: UTF-8 checks and character sets
// through the C library's iconv.

#include "contacts_internal.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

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

// A name iconv may be asked for: letters, digits and . _ : - only, so that
// no option suffix such as "//IGNORE" or a path reaches it.
bool plain_charset_name(const std::string &name) {
    if (name.empty() || name.size() > 40) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == ':' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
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

CharsetConverter::~CharsetConverter() {
    for (auto &entry : open_) {
        if (entry.second != nullptr) {
            iconv_close(static_cast<iconv_t>(entry.second));
        }
    }
}

bool CharsetConverter::to_utf8(const std::string &charset, const std::string &text,
                               std::string &out) {
    std::string name;
    for (char c : charset) {
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    auto found = open_.find(name);
    if (found == open_.end()) {
        void *handle = nullptr;
        if (plain_charset_name(name)) {
            iconv_t cd = iconv_open("UTF-8", name.c_str());
            if (cd != reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) {
                handle = cd;
            }
        }
        found = open_.emplace(name, handle).first;
    }
    if (found->second == nullptr) {
        return false;
    }
    auto cd = static_cast<iconv_t>(found->second);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char buffer[4096];
    while (in_left > 0) {
        char *put = buffer;
        size_t put_left = sizeof buffer;
        size_t done = iconv(cd, &in, &in_left, &put, &put_left);
        result.append(buffer, static_cast<size_t>(put - buffer));
        if (done == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // A byte that is not a character of the set, or a character cut
            // off at the end: replace one byte and go on from a clean state.
            result += replacement;
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *put = buffer;
    size_t put_left = sizeof buffer;
    iconv(cd, nullptr, nullptr, &put, &put_left);
    result.append(buffer, static_cast<size_t>(put - buffer));
    out = repair_utf8(result);
    return true;
}

} // namespace contacts_internal
