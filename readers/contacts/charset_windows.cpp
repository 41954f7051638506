// Conversions of the contact store from named character sets on Windows:
// the names that vCard files use, mapped to the system's code pages, which
// MultiByteToWideChar reads; UTF-16 is read here. A byte that is not a
// character of its set becomes U+FFFD, as the system's conversions make it.

#include "contacts_internal.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace contacts_internal {

namespace {

struct NamedCodePage {
    const char *name; // upper case
    UINT code_page;
};

const UINT utf16_little_endian = 1200;
const UINT utf16_big_endian = 1201;

const NamedCodePage code_pages[] = {
    {"UTF-8", CP_UTF8},
    {"UTF8", CP_UTF8},
    {"UTF-7", CP_UTF7},
    {"UTF-16", utf16_big_endian}, // without a byte order mark: big-endian
    {"UTF-16BE", utf16_big_endian},
    {"UTF-16LE", utf16_little_endian},
    {"US-ASCII", 20127},
    {"ASCII", 20127},
    {"ISO-8859-1", 28591},
    {"ISO8859-1", 28591},
    {"LATIN1", 28591},
    {"ISO-8859-2", 28592},
    {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},
    {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},
    {"ISO-8859-9", 28599},
    {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},
    {"LATIN-9", 28605},
    {"WINDOWS-1250", 1250},
    {"WINDOWS-1251", 1251},
    {"WINDOWS-1252", 1252},
    {"WINDOWS-1253", 1253},
    {"WINDOWS-1254", 1254},
    {"WINDOWS-1255", 1255},
    {"WINDOWS-1256", 1256},
    {"WINDOWS-1257", 1257},
    {"WINDOWS-1258", 1258},
    {"CP1250", 1250},
    {"CP1251", 1251},
    {"CP1252", 1252},
    {"CP1253", 1253},
    {"CP1254", 1254},
    {"CP1255", 1255},
    {"CP1256", 1256},
    {"CP1257", 1257},
    {"CP1258", 1258},
    {"CP437", 437},
    {"IBM437", 437},
    {"CP850", 850},
    {"IBM850", 850},
    {"CP866", 866},
    {"KOI8-R", 20866},
    {"KOI8-U", 21866},
    {"MACINTOSH", 10000},
    {"SHIFT_JIS", 932},
    {"SHIFT-JIS", 932},
    {"SJIS", 932},
    {"CP932", 932},
    {"WINDOWS-31J", 932},
    {"EUC-JP", 20932},
    {"ISO-2022-JP", 50220},
    {"GB2312", 936},
    {"GBK", 936},
    {"CP936", 936},
    {"GB18030", 54936},
    {"BIG5", 950},
    {"CP950", 950},
    {"EUC-KR", 51949},
    {"CP949", 949},
    {"UHC", 949},
    {"TIS-620", 874},
    {"WINDOWS-874", 874},
};

// The code page of a character set's name, or 0 when the system has none.
UINT code_page_of(const std::string &upper_name) {
    for (const NamedCodePage &entry : code_pages) {
        if (upper_name == entry.name) {
            bool utf16 =
                entry.code_page == utf16_little_endian || entry.code_page == utf16_big_endian;
            return utf16 || IsValidCodePage(entry.code_page) ? entry.code_page : 0;
        }
    }
    return 0;
}

// The UTF-16 units of the text; an odd last byte becomes U+FFFD.
std::vector<wchar_t> utf16_units(const std::string &text, bool big_endian) {
    std::vector<wchar_t> units;
    units.reserve(text.size() / 2 + 1);
    for (size_t at = 0; at + 1 < text.size(); at += 2) {
        auto first = static_cast<unsigned char>(text[at]);
        auto second = static_cast<unsigned char>(text[at + 1]);
        units.push_back(
            static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    if (text.size() % 2 != 0) {
        units.push_back(static_cast<wchar_t>(0xFFFD));
    }
    return units;
}

std::vector<wchar_t> wide_of(UINT code_page, const std::string &text) {
    if (code_page == utf16_little_endian || code_page == utf16_big_endian) {
        return utf16_units(text, code_page == utf16_big_endian);
    }
    std::vector<wchar_t> units;
    if (text.empty() || text.size() > 0x7fffffff) {
        return units;
    }
    const int size = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    if (needed <= 0) {
        return units;
    }
    units.resize(static_cast<size_t>(needed));
    MultiByteToWideChar(code_page, 0, text.data(), size, units.data(), needed);
    return units;
}

std::string utf8_of(const std::vector<wchar_t> &units) {
    std::string out;
    if (units.empty() || units.size() > 0x7fffffff) {
        return out;
    }
    const int size = static_cast<int>(units.size());
    int needed = WideCharToMultiByte(CP_UTF8, 0, units.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return out;
    }
    out.resize(static_cast<size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, units.data(), size, &out[0], needed, nullptr, nullptr);
    return out;
}

} // namespace

// The system's code pages need nothing opened or closed.
CharsetConverter::~CharsetConverter() = default;

bool CharsetConverter::to_utf8(const std::string &charset, const std::string &text,
                               std::string &out) {
    std::string name;
    for (char c : charset) {
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    UINT code_page = code_page_of(name);
    if (code_page == 0) {
        return false;
    }
    out = repair_utf8(utf8_of(wide_of(code_page, text)));
    return true;
}

} // namespace contacts_internal
