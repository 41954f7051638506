// Checks that the dialog resource compiled from trovanel.rc describes the
// same dialog as the in-memory template that the stand-in platform shows on
// Linux: resource 101 of type RT_DIALOG, in English (United States) only,
// read both from the .res file that windres makes of trovanel.rc and from
// trovanel.dll as the system loads it, each compared with the template
// control by control. Both are read with the stand-in's own template reader.
//
//   dialog_resource_check TROVANEL.RES TROVANEL.DLL
//
// Prints every difference; exits 0 when there is none, 1 otherwise.
#include "dialog_template.h"
#include "number_dialog.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// MAKELANGID puts the sublanguage above the low ten bits, so English with the United States
// sublanguage is 0x0409, which the messages print as 1033.
const WORD english_us = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// What one source yields, filled by dialog_of_res or dialog_of_module and judged by compare. A
// non-empty error means the source could not be read, and compare then looks at nothing else.
// Otherwise languages lists each language the dialog was found in, while data holds only the
// English (United States) bytes and stays empty when there are none.
struct Found {
    std::vector<unsigned char> data;
    std::vector<WORD> languages;
    std::string error;
};

// Used for printing only. Two different texts can come out alike, since each character outside
// 0x20 to 0x7E becomes a question mark, so the comparison itself is made on the wide strings.
std::string narrow(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text) {
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    return out;
}

// --- the .res file ---------------------------------------------------------
//
// A sequence of entries, each on a 4-byte boundary: the data size and the
// header size (DWORDs), the type and the name (each 0xFFFF and an ordinal,
// or a string), padding to 4 bytes, the data version (DWORD), the memory
// flags and the language (WORDs), the version and the characteristics
// (DWORDs), then the data.

bool read_file(const char *path, std::vector<unsigned char> &bytes) {
    FILE *file = fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
    // read from a broken one. It has to be asked before fclose.
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

// A little-endian cursor over the bytes, which it refers to and does not copy. A read past the end
// clears ok, returns 0 and leaves the position alone. Nothing sets ok again, so a caller can make
// a run of reads and test it once at the end.
struct Reader {
    const std::vector<unsigned char> &bytes;
    size_t at;
    bool ok = true;

    uint32_t u16() {
        if (at + 2 > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t value = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        return value;
    }
    uint32_t u32() {
        // The low half is read in a statement of its own because both calls move the cursor, and
        // C++ does not fix which operand of | is evaluated first.
        uint32_t low = u16();
        return low | (u16() << 16);
    }
    // An ordinal (returned) or a string (skipped, returns 0xFFFFFFFF).
    uint32_t name() {
        uint32_t first = u16();
        if (first == 0xFFFF) {
            return u16();
        }
        // A string ends at its zero WORD, which is consumed too, so an empty string takes just two
        // bytes. A file that ends inside the string also stops the loop.
        while (ok && first != 0) {
            first = u16();
        }
        // An ordinal is at most 0xFFFF, so this value cannot be mistaken for one.
        return 0xFFFFFFFF;
    }
};

Found dialog_of_res(const char *path) {
    Found found;
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes)) {
        found.error = std::string("cannot read ") + path;
        return found;
    }
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        Reader reader{bytes, at};
        uint32_t data_size = reader.u32();
        uint32_t header_size = reader.u32();
        uint32_t type = reader.name();
        uint32_t name = reader.name();
        // Rounds up to the next multiple of 4. Two ordinals end at offset 16 of the entry and need
        // no padding; an ordinal type and a two-letter name end at 18, which becomes 20. Rounding
        // the file position works because entries themselves start on multiples of 4.
        reader.at = (reader.at + 3) & ~static_cast<size_t>(3);
        reader.u32(); // data version
        reader.u16(); // memory flags
        auto language = static_cast<WORD>(reader.u16());
        // Nothing read above is used before this test. The minimum header size guarantees that
        // each pass moves forward, and the bound on the sum keeps the copy below inside the file.
        if (!reader.ok || header_size < 8 || at + header_size + data_size > bytes.size()) {
            found.error = std::string(path) + " is not a resource file, or is cut short";
            return found;
        }
        // 5 is the number behind RT_DIALOG. The empty entry that opens a 32-bit .res file fails
        // this test and is stepped over like any other resource.
        if (type == 5 && name == NUMBER_DIALOG_RESOURCE) {
            // Recorded for every match, so a second copy, even in the same language, makes the
            // list longer than one and compare reports it.
            found.languages.push_back(language);
            if (language == english_us) {
                // The data is located by the header size, not by the reader, which has not read
                // the version and characteristics fields.
                found.data.assign(bytes.begin() + static_cast<long>(at + header_size),
                                  bytes.begin() + static_cast<long>(at + header_size + data_size));
            }
        }
        // An entry at 32 with a 32-byte header and 5 bytes of data ends at 69, so the next one
        // starts at 72.
        at = (at + header_size + data_size + 3) & ~static_cast<size_t>(3);
    }
    return found;
}

// --- the module --------------------------------------------------------------

BOOL CALLBACK add_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
    // The list travels through the enumeration as an integer and is turned back into a pointer
    // here. Returning TRUE keeps the enumeration going to the next language.
    reinterpret_cast<std::vector<WORD> *>(list)->push_back(language);
    return TRUE;
}

Found dialog_of_module(const char *path) {
    Found found;
    // Loaded as data, the module is mapped for its resources without its entry point being run.
    HMODULE module =
        LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        found.error = std::string("cannot load ") + path;
        return found;
    }
    EnumResourceLanguagesW(module, RT_DIALOG, MAKEINTRESOURCEW(NUMBER_DIALOG_RESOURCE),
                           add_language, reinterpret_cast<LONG_PTR>(&found.languages));
    HRSRC resource =
        FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(NUMBER_DIALOG_RESOURCE), english_us);
    // A failed step passes null on to the next, so a missing resource ends as empty data, not as
    // an error text.
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void *data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data != nullptr) {
        auto *begin = static_cast<const unsigned char *>(data);
        // The bytes must be copied before FreeLibrary, because the locked pointer points into the
        // loaded module.
        found.data.assign(begin, begin + SizeofResource(module, resource));
    }
    FreeLibrary(module);
    return found;
}

// --- comparing -----------------------------------------------------------------

struct Comparison {
    std::string source;
    int differences = 0;

    void differ(const std::string &what, const std::string &theirs, const std::string &ours) {
        printf("%s: %s is %s, the template's is %s\n", source.c_str(), what.c_str(), theirs.c_str(),
               ours.c_str());
        ++differences;
    }
    void number(const std::string &what, long theirs, long ours) {
        if (theirs != ours) {
            differ(what, std::to_string(theirs), std::to_string(ours));
        }
    }
    void hex(const std::string &what, DWORD theirs, DWORD ours) {
        if (theirs != ours) {
            char a[16];
            char b[16];
            snprintf(a, sizeof a, "0x%08lx", static_cast<unsigned long>(theirs));
            snprintf(b, sizeof b, "0x%08lx", static_cast<unsigned long>(ours));
            differ(what, a, b);
        }
    }
    void text(const std::string &what, const std::wstring &theirs, const std::wstring &ours) {
        if (theirs != ours) {
            differ(what, "\"" + narrow(theirs) + "\"", "\"" + narrow(ours) + "\"");
        }
    }
};

// A control class by its atom's name, so that "Button" and atom 0x0080 are
// the same class, as the dialog manager takes them.
std::wstring class_name(const TemplateName &name) {
    static const wchar_t *const atoms[] = {L"button",  L"edit",      L"static",
                                           L"listbox", L"scrollbar", L"combobox"};
    if (name.kind == TemplateName::ordinal) {
        if (name.number >= 0x80 && name.number <= 0x85) {
            return atoms[name.number - 0x80];
        }
        return L"#" + std::to_wstring(name.number);
    }
    std::wstring lower;
    for (wchar_t c : name.string) {
        lower += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return name.kind == TemplateName::none ? L"(none)" : lower;
}

std::wstring name_text(const TemplateName &name) {
    switch (name.kind) {
    case TemplateName::none:
        return L"(none)";
    case TemplateName::ordinal:
        return L"#" + std::to_wstring(name.number);
    default:
        return name.string;
    }
}

int compare(const std::string &source, const Found &found, const ParsedDialog &ours) {
    Comparison c{source};
    if (!found.error.empty()) {
        printf("%s\n", found.error.c_str());
        return 1;
    }
    // Exactly one entry, in the expected language, is accepted. The comparison still goes on after
    // a mismatch, as the English dialog may be there beside others.
    if (found.languages.size() != 1 || found.languages[0] != english_us) {
        std::string languages;
        for (WORD language : found.languages) {
            languages += (languages.empty() ? "" : ", ") + std::to_string(language);
        }
        c.differ("the languages of resource 101", languages.empty() ? "none" : languages,
                 std::to_string(english_us) + " alone");
    }
    // Without data there is nothing to parse. The added 1 keeps the result from being zero even if
    // the language list was as expected.
    if (found.data.empty()) {
        return c.differences + 1;
    }
    ParsedDialog theirs;
    if (stand_in_parse_dialog_template(found.data.data(), found.data.size(), &theirs) != 0) {
        printf("%s: resource 101 cannot be read: %s\n", source.c_str(), theirs.error.c_str());
        return 1;
    }
    c.hex("the dialog's style", theirs.style, ours.style);
    c.hex("the dialog's extended style", theirs.ex_style, ours.ex_style);
    c.number("the dialog's x", theirs.x, ours.x);
    c.number("the dialog's y", theirs.y, ours.y);
    c.number("the dialog's width", theirs.cx, ours.cx);
    c.number("the dialog's height", theirs.cy, ours.cy);
    c.text("the dialog's menu", name_text(theirs.menu), name_text(ours.menu));
    c.text("the dialog's class", name_text(theirs.class_name), name_text(ours.class_name));
    c.text("the caption", theirs.caption, ours.caption);
    c.number("the font's points", theirs.point_size, ours.point_size);
    c.text("the typeface", theirs.typeface, ours.typeface);
    c.number("the number of controls", static_cast<long>(theirs.items.size()),
             static_cast<long>(ours.items.size()));
    // Controls are paired by position, up to the end of the shorter list; a surplus on either side
    // has already been counted by the number of controls. One control inserted early therefore
    // shows up as differences in those after it.
    for (size_t i = 0; i < theirs.items.size() && i < ours.items.size(); ++i) {
        const ParsedItem &a = theirs.items[i];
        const ParsedItem &b = ours.items[i];
        // Numbered from 1 and labelled with the template's id, so the label stays recognisable
        // when the file's id is the thing that differs.
        std::string control =
            "control " + std::to_string(i + 1) + " (id " + std::to_string(b.id) + ")";
        c.number(control + "'s id", a.id, b.id);
        c.text(control + "'s class", class_name(a.class_name), class_name(b.class_name));
        // A title can be an ordinal as well as text, so both forms go through name_text.
        c.text(control + "'s text", name_text(a.title), name_text(b.title));
        c.hex(control + "'s style", a.style, b.style);
        c.hex(control + "'s extended style", a.ex_style, b.ex_style);
        c.number(control + "'s x", a.x, b.x);
        c.number(control + "'s y", a.y, b.y);
        c.number(control + "'s width", a.cx, b.cx);
        c.number(control + "'s height", a.cy, b.cy);
        c.number(control + "'s creation data bytes", static_cast<long>(a.creation_data.size()),
                 static_cast<long>(b.creation_data.size()));
    }
    if (c.differences == 0) {
        printf("%s: resource 101 (language %u, %u controls) is the template's dialog\n",
               source.c_str(), static_cast<unsigned>(english_us),
               static_cast<unsigned>(theirs.items.size()));
    }
    return c.differences;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: dialog_resource_check TROVANEL.RES TROVANEL.DLL\n");
        // Wrong usage exits with 2, apart from the 1 that reports differences.
        return 2;
    }
    size_t size = 0;
    const void *data = number_dialog_template(&size);
    ParsedDialog ours;
    // The template is parsed first because both sources are measured against it.
    if (stand_in_parse_dialog_template(data, size, &ours) != 0) {
        printf("the in-memory template cannot be read: %s\n", ours.error.c_str());
        return 1;
    }
    int differences = compare(argv[1], dialog_of_res(argv[1]), ours);
    // The module is checked even when the .res file already differed, so one run reports on both.
    differences += compare(argv[2], dialog_of_module(argv[2]), ours);
    // The count is reduced to 0 or 1 and is not itself used as the exit status.
    return differences == 0 ? 0 : 1;
}
