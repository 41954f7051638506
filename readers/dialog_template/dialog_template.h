// Reading an in-memory dialog template in the standard binary layout:
// a DLGTEMPLATE head, then the menu, class and caption, with DS_SETFONT the
// point size and the typeface, then one item per control, each starting on
// a 4-byte boundary from the template's start: a DLGITEMTEMPLATE, the class
// (0xFFFF and an atom, or a string), the title (0xFFFF and an ordinal, or a
// string) and the creation data. All values are little-endian and strings
// are null-terminated UTF-16 (16-bit units, whatever the size of WCHAR).
// C++ only; for the dialog manager, tests and fuzzing.
#ifndef TROVANEL_READERS_DIALOG_TEMPLATE_DIALOG_TEMPLATE_H
#define TROVANEL_READERS_DIALOG_TEMPLATE_DIALOG_TEMPLATE_H

#include "win32.h"

#include <cstddef>
#include <string>
#include <vector>

// Limits of what is read; a template beyond them cannot be read. With them,
// and the creation data of a control at most 65,533 bytes (its size is a
// WORD), time and memory grow in proportion to the template.
constexpr std::size_t template_max_items = 512;
// Units of one string, its terminator not counted.
constexpr std::size_t template_max_string = 4096;

// The predefined control classes, as class atoms.
constexpr WORD template_button_atom = 0x0080;
constexpr WORD template_edit_atom = 0x0081;
constexpr WORD template_static_atom = 0x0082;
constexpr WORD template_list_box_atom = 0x0083;
constexpr WORD template_scroll_bar_atom = 0x0084;
constexpr WORD template_combo_box_atom = 0x0085;

// A menu, class or title: absent (0x0000), an ordinal (0xFFFF and a WORD)
// or a string, converted to WCHAR (surrogate pairs joined; a lone
// surrogate becomes U+FFFD).
struct TemplateName {
    enum Kind { none, ordinal, text };
    Kind kind = none;
    WORD number = 0;
    std::wstring string;
};

struct ParsedItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    TemplateName class_name; // ordinal (an atom) or text
    TemplateName title;      // ordinal or text; an empty string is text ""
    // The bytes that follow the creation data's size word. The size word
    // counts the bytes of the creation data including itself, as the
    // layout documents it, so a size of 0 means none and 1 is malformed.
    std::vector<unsigned char> creation_data;
};

struct ParsedDialog {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName class_name;
    std::wstring caption;
    bool has_font = false; // DS_SETFONT
    WORD point_size = 0;
    std::wstring typeface;
    std::vector<ParsedItem> items;
    std::size_t size = 0; // bytes read, up to the end of the last item
    std::string error;    // why the template could not be read
};

// Reads the template in data, reading nothing at or beyond data + size.
// Returns 0 with *out filled, or -1 with out->error saying why: the
// template is cut short, has more than template_max_items items or a
// string longer than template_max_string units, is an extended template
// (DLGTEMPLATEEX, not read here), or data or out is null (out untouched).
int stand_in_parse_dialog_template(const void *data, std::size_t size, ParsedDialog *out);

#endif
