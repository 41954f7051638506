// Conversions of the contact store from named character sets, through the
// C library's iconv.

#include "contacts_internal.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace contacts_internal {

namespace {

const char replacement[] = "\xEF\xBF\xBD"; // U+FFFD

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
