// Stand-in MultiByteToWideChar. WCHAR is wchar_t, so on this platform one
// character is one unit. CP_ACP is the process's locale, as the C library
// converts it; CP_UTF8 is decoded here whatever the locale.
#include "stand_in_win32.h"
#include "utf8_text.h"

#include <cstring>
#include <cwchar>

namespace {

// Turns bytes into wide characters one character at a time. Each pass of the loop works out one
// unit and the bytes it used, then stores the unit or, when cchWideChar is 0, only counts it. For
// CP_ACP the shift state carries over from one pass to the next.
constexpr wchar_t replacement = L'?';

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
            // A zero byte is handled before either decoder, because mbrtowc returns 0 for it and
            // the branch below would make that a '?'. The unit stays 0 and conversion goes on to
            // the end of size.
            state = std::mbstate_t{};
        } else if (CodePage == CP_UTF8) {
            std::uint32_t c = 0;
            used = utf8_text::decode(bytes + i, size - i, c);
            if (used == 0) {
                unit = replacement;
                used = 1;
            } else {
                unit = static_cast<wchar_t>(c);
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
                // Units stored so far stay in the buffer: three characters with room for two write
                // two and return 0.
                return 0;
            }
            lpWideCharStr[count] = unit;
        }
        ++count;
        i += used;
    }
    return count;
}
