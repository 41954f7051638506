// Stand-in MultiByteToWideChar. WCHAR is wchar_t, so on this platform one
// character is one unit. CP_ACP is the process's locale, as the C library
// converts it; CP_UTF8 is decoded here whatever the locale.
#include "stand_in_win32.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr wchar_t replacement = L'?';

// Decodes one UTF-8 character of at most available bytes; false for a byte
// sequence that is not well-formed UTF-8 (overlong, surrogate, beyond
// U+10FFFF, or cut short).
bool decode_utf8(const unsigned char *s, size_t available, wchar_t &out, size_t &used) {
    const unsigned char lead = s[0];
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        out = lead;
        used = 1;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (length > available) {
        return false;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (s[i] & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    out = static_cast<wchar_t>(value);
    used = length;
    return true;
}

} // namespace

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                          int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
    (void)dwFlags;
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr) ||
        (CodePage != CP_ACP && CodePage != CP_UTF8)) {
        return 0;
    }
    const size_t size =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const auto *bytes = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
    std::mbstate_t state{};
    int count = 0;
    for (size_t i = 0; i < size;) {
        wchar_t unit = 0;
        size_t used = 1;
        if (bytes[i] == 0) {
            state = std::mbstate_t{};
        } else if (CodePage == CP_UTF8) {
            if (!decode_utf8(bytes + i, size - i, unit, used)) {
                unit = replacement;
                used = 1;
            }
        } else {
            const size_t r = std::mbrtowc(&unit, lpMultiByteStr + i, size - i, &state);
            if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2) || r == 0) {
                unit = replacement;
                state = std::mbstate_t{};
            } else {
                used = r;
            }
        }
        if (cchWideChar > 0) {
            if (count >= cchWideChar) {
                return 0;
            }
            lpWideCharStr[count] = unit;
        }
        ++count;
        i += used;
    }
    return count;
}
