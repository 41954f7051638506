// Builds in-memory dialog templates in the standard binary layout for the
// tests and the demo program: little-endian values, UTF-16 strings, each
// item on a 4-byte boundary.
#ifndef TROVANEL_TESTS_UI_TEMPLATE_BUILDER_H
#define TROVANEL_TESTS_UI_TEMPLATE_BUILDER_H

#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

struct ItemShape {
    DWORD style = WS_CHILD | WS_VISIBLE;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    WORD atom = 0;           // a predefined class, or 0 for class_name
    std::wstring class_name; // written as a string when atom is 0
    std::wstring title;
    int title_ordinal = -1; // >= 0: the title is 0xFFFF and this ordinal
    std::vector<uint8_t> creation_data;
    DWORD ex_style = 0;
};

// A control of a predefined class (atom), or of the class named by
// class_name when atom is 0.
inline ItemShape control(WORD atom, WORD id, const std::wstring &title, short x, short y, short cx,
                         short cy, DWORD style, const std::wstring &class_name = L"") {
    ItemShape item;
    item.atom = atom;
    item.class_name = class_name;
    item.id = id;
    item.title = title;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = style;
    return item;
}

struct DialogShape {
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 132, cy = 114;
    int menu_ordinal = -1;  // >= 0: a menu by ordinal
    std::wstring menu_name; // a menu by name
    int class_ordinal = -1; // >= 0: a dialog class by ordinal
    std::wstring caption = L"Trovanel";
    WORD points = 8;
    std::wstring typeface = L"System";
    std::vector<ItemShape> items;
};

struct TemplateWriter {
    std::vector<uint8_t> bytes;

    void word(WORD value) {
        bytes.push_back(static_cast<uint8_t>(value & 0xff));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    void dword(DWORD value) {
        word(static_cast<WORD>(value & 0xffff));
        word(static_cast<WORD>(value >> 16));
    }
    void align4() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // A string as UTF-16 units with its terminator; characters beyond
    // U+FFFF as surrogate pairs.
    void string(const std::wstring &text) {
        for (wchar_t c : text) {
            auto value = static_cast<uint32_t>(c);
            if (value > 0xFFFF) {
                value -= 0x10000;
                word(static_cast<WORD>(0xD800 + (value >> 10)));
                word(static_cast<WORD>(0xDC00 + (value & 0x3FF)));
            } else {
                word(static_cast<WORD>(value));
            }
        }
        word(0);
    }
    void ordinal(WORD value) {
        word(0xFFFF);
        word(value);
    }
};

inline std::vector<uint8_t> build_template(const DialogShape &shape) {
    TemplateWriter w;
    w.dword(shape.style);
    w.dword(shape.ex_style);
    w.word(static_cast<WORD>(shape.items.size()));
    for (short value : {shape.x, shape.y, shape.cx, shape.cy}) {
        w.word(static_cast<WORD>(value));
    }
    if (shape.menu_ordinal >= 0) {
        w.ordinal(static_cast<WORD>(shape.menu_ordinal));
    } else if (!shape.menu_name.empty()) {
        w.string(shape.menu_name);
    } else {
        w.word(0);
    }
    if (shape.class_ordinal >= 0) {
        w.ordinal(static_cast<WORD>(shape.class_ordinal));
    } else {
        w.word(0);
    }
    w.string(shape.caption);
    if ((shape.style & DS_SETFONT) != 0) {
        w.word(shape.points);
        w.string(shape.typeface);
    }
    for (const ItemShape &item : shape.items) {
        w.align4();
        w.dword(item.style);
        w.dword(item.ex_style);
        for (short value : {item.x, item.y, item.cx, item.cy}) {
            w.word(static_cast<WORD>(value));
        }
        w.word(item.id);
        if (item.atom != 0) {
            w.ordinal(item.atom);
        } else {
            w.string(item.class_name);
        }
        if (item.title_ordinal >= 0) {
            w.ordinal(static_cast<WORD>(item.title_ordinal));
        } else {
            w.string(item.title);
        }
        if (item.creation_data.empty()) {
            w.word(0);
        } else {
            // The size counts the size word too.
            w.word(static_cast<WORD>(item.creation_data.size() + 2));
            w.bytes.insert(w.bytes.end(), item.creation_data.begin(), item.creation_data.end());
        }
    }
    return w.bytes;
}

inline LPCDLGTEMPLATEW as_template(const std::vector<uint8_t> &bytes) {
    return reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
}

// Ids of the number-and-location dialog the tests and the demo use.
constexpr WORD demo_number_list = 1001;
constexpr WORD demo_location_list = 1002;
constexpr WORD demo_name_line = 1004;
constexpr WORD demo_company_line = 1005;

// A dialog laid out as the contacts command's: OK, Cancel, a number list,
// a location list and four statics, in this tab order.
inline DialogShape number_dialog_shape() {
    DialogShape shape;
    shape.style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFOREGROUND | DS_MODALFRAME | DS_SETFONT;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    shape.items = {
        control(0x0080, IDOK, L"OK", 75, 93, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP),
        control(0x0080, IDCANCEL, L"Cancel", 7, 93, 50, 14, child | BS_PUSHBUTTON | WS_TABSTOP),
        control(0x0083, demo_number_list, L"", 7, 50, 118, 40,
                child | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY),
        control(0x0085, demo_location_list, L"", 7, 9, 118, 20,
                child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP),
        control(0x0082, 0xFFFF, L"Dial From", 7, 1, 72, 12, child | SS_LEFT | WS_GROUP),
        control(0x0082, 0xFFFF, L"Dial To", 7, 25, 26, 12, child | SS_LEFT | WS_GROUP),
        control(0x0082, demo_name_line, L"Name", 39, 25, 86, 8, child | SS_LEFT | WS_GROUP),
        control(0x0082, demo_company_line, L"Company Name", 39, 35, 86, 8,
                child | SS_LEFT | WS_GROUP),
    };
    return shape;
}

#endif
