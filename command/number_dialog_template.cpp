// The number dialog as data, and its template in the binary in-memory
// layout that the dialog manager reads: a head, then one item per control,
// each item starting on a 4-byte boundary; strings are 16-bit units.
#include "number_dialog.h"

#include <stdint.h>

#include <initializer_list>

namespace {

enum ControlClass : uint16_t {
    BUTTON = 0x0080,
    STATIC = 0x0082,
    LIST_BOX = 0x0083,
    COMBO_BOX = 0x0085
};

struct Control {
    ControlClass control_class;
    int id;
    const char *text; // ASCII; null for none
    short x, y, cx, cy;
    DWORD style;
};

const DWORD dialog_style =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFOREGROUND | DS_MODALFRAME | DS_SETFONT;
const char dialog_caption[] = "Trovanel";
const uint16_t font_points = 8;
const char font_name[] = "System";
const short dialog_x = 0, dialog_y = 0, dialog_cx = 132, dialog_cy = 114;

// In tab order.
const Control controls[] = {
    {BUTTON, IDOK, "OK", 75, 93, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {BUTTON, IDCANCEL, "Cancel", 7, 93, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {LIST_BOX, NUMBER_LIST_ID, nullptr, 7, 50, 118, 40,
     WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY},
    {COMBO_BOX, LOCATION_LIST_ID, nullptr, 7, 9, 118, 20,
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {STATIC, -1, "Dial From", 7, 1, 72, 12, SS_LEFT | WS_GROUP},
    {STATIC, -1, "Dial To", 7, 25, 26, 12, SS_LEFT | WS_GROUP},
    {STATIC, NAME_LINE_ID, "Name", 39, 25, 86, 8, SS_LEFT | WS_GROUP},
    {STATIC, COMPANY_LINE_ID, "Company Name", 39, 35, 86, 8, SS_LEFT | WS_GROUP},
};

// Big enough for the head, eight items and their texts.
uint16_t units[512];

struct Writer {
    size_t used = 0;
    void unit(uint16_t value) { units[used++] = value; }
    void dword(DWORD value) {
        unit(static_cast<uint16_t>(value & 0xffff));
        unit(static_cast<uint16_t>(value >> 16));
    }
    void text(const char *ascii) {
        for (const char *p = ascii; *p != '\0'; ++p) {
            unit(static_cast<uint16_t>(static_cast<unsigned char>(*p)));
        }
        unit(0);
    }
    void align_to_dword() {
        if (used % 2 != 0) {
            unit(0);
        }
    }
};

size_t build() {
    Writer w;
    w.dword(dialog_style);
    w.dword(0); // extended style
    w.unit(static_cast<uint16_t>(sizeof controls / sizeof controls[0]));
    for (short value : {dialog_x, dialog_y, dialog_cx, dialog_cy}) {
        w.unit(static_cast<uint16_t>(value));
    }
    w.unit(0); // no menu
    w.unit(0); // the standard dialog class
    w.text(dialog_caption);
    w.unit(font_points);
    w.text(font_name);
    for (const Control &c : controls) {
        w.align_to_dword();
        w.dword(WS_CHILD | WS_VISIBLE | c.style);
        w.dword(0); // extended style
        for (short value : {c.x, c.y, c.cx, c.cy}) {
            w.unit(static_cast<uint16_t>(value));
        }
        w.unit(static_cast<uint16_t>(c.id));
        w.unit(0xffff);
        w.unit(c.control_class);
        w.text(c.text != nullptr ? c.text : "");
        w.unit(0); // no creation data
    }
    return w.used;
}

} // namespace

const void *number_dialog_template(size_t *size) {
    static const size_t used = build();
    *size = used * sizeof(uint16_t);
    return units;
}
