// DialogBoxIndirectParamW and MessageBoxW: the template becomes a dialog
// window with its controls, the procedure gets WM_INITDIALOG, and the
// chosen front end runs the dialog until EndDialog; and the observers a
// host sets.
#include "dialog_template.h"
#include "stand_in_ui.h"
#include "ui_internal.h"

#include <cwctype>
#include <limits>

namespace ui_internal {

namespace {

struct UiState {
    StandInBoxObserver box_observer = nullptr;
    StandInDialogObserver dialog_observer = nullptr;
};

UiState &state() {
    static UiState s;
    return s;
}

// Dialog units to pixels: value * base / divisor, rounded to the nearest
// pixel (halves away from zero).
LONG to_pixels(int value, int base, int divisor) {
    int64_t scaled = int64_t{value} * base * 2;
    scaled += scaled >= 0 ? divisor : -divisor;
    return clamp_long(scaled / (2 * int64_t{divisor}));
}

// The base units of the template's font. The stand-in draws no fonts: a
// font of P points has the base units of the common dialog fonts at 96
// dots per inch, P * 3/4 pixels across (an average character) and
// P * 13/8 pixels down (a character cell), so 8 points give 6 x 13.
// Without DS_SETFONT, or with 0 points, the system font's 8 x 16.
void base_units(const ParsedDialog &parsed, int &x, int &y) {
    if (!parsed.has_font || parsed.point_size == 0) {
        x = 8;
        y = 16;
        return;
    }
    x = std::max(1, (parsed.point_size * 3 + 2) / 4);
    y = std::max(1, (parsed.point_size * 13 + 4) / 8);
}

bool same_class(const std::wstring &a, const wchar_t *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i) {
        if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == L'\0';
}

bool control_kind(const TemplateName &name, Kind &kind) {
    static const struct {
        WORD atom;
        const wchar_t *name;
        Kind kind;
    } classes[] = {
        {template_button_atom, L"Button", Kind::button},
        {template_edit_atom, L"Edit", Kind::edit},
        {template_static_atom, L"Static", Kind::static_text},
        {template_list_box_atom, L"ListBox", Kind::list_box},
        {template_scroll_bar_atom, L"ScrollBar", Kind::scroll_bar},
        {template_combo_box_atom, L"ComboBox", Kind::combo_box},
    };
    for (const auto &c : classes) {
        if ((name.kind == TemplateName::ordinal && name.number == c.atom) ||
            (name.kind == TemplateName::text && same_class(name.string, c.name))) {
            kind = c.kind;
            return true;
        }
    }
    return false;
}

// The dialog window and its controls, or null when the template asks for
// what the stand-in does not have: a menu, a dialog class of its own, or a
// control class other than the predefined ones.
Window *create_dialog(const ParsedDialog &parsed) {
    if (parsed.menu.kind != TemplateName::none || parsed.class_name.kind != TemplateName::none) {
        return nullptr;
    }
    std::vector<Kind> kinds;
    for (const ParsedItem &item : parsed.items) {
        Kind kind = Kind::static_text;
        if (!control_kind(item.class_name, kind)) {
            return nullptr;
        }
        kinds.push_back(kind);
    }
    Window *dialog = create_window(Kind::dialog, nullptr);
    try {
        dialog->style = parsed.style;
        dialog->ex_style = parsed.ex_style;
        dialog->text = parsed.caption;
        base_units(parsed, dialog->base_x, dialog->base_y);
        // The frame: a border of 1 pixel and, with WS_CAPTION, a caption
        // of 16; the template gives the size of the client area.
        if ((parsed.style & (WS_BORDER | ws_dlgframe | DS_MODALFRAME)) != 0) {
            dialog->border = 1;
        }
        if ((parsed.style & WS_CAPTION) == WS_CAPTION) {
            dialog->caption_height = 16;
        }
        RECT &r = dialog->rect;
        r.left = to_pixels(parsed.x, dialog->base_x, 4);
        r.top = to_pixels(parsed.y, dialog->base_y, 8);
        r.right = clamp_long(int64_t{r.left} + to_pixels(parsed.cx, dialog->base_x, 4) +
                             2 * dialog->border);
        r.bottom = clamp_long(int64_t{r.top} + to_pixels(parsed.cy, dialog->base_y, 8) +
                              2 * dialog->border + dialog->caption_height);
        for (std::size_t i = 0; i < parsed.items.size(); ++i) {
            const ParsedItem &item = parsed.items[i];
            Window *control = create_window(kinds[i], dialog);
            control->id = item.id;
            control->style = item.style;
            control->ex_style = item.ex_style;
            if (item.title.kind == TemplateName::text) {
                control->text = item.title.string;
            }
            RECT &c = control->rect;
            c.left = to_pixels(item.x, dialog->base_x, 4);
            c.top = to_pixels(item.y, dialog->base_y, 8);
            c.right = clamp_long(int64_t{c.left} +
                                 std::max<LONG>(0, to_pixels(item.cx, dialog->base_x, 4)));
            c.bottom = clamp_long(int64_t{c.top} +
                                  std::max<LONG>(0, to_pixels(item.cy, dialog->base_y, 8)));
        }
    } catch (...) {
        destroy_window(dialog);
        throw;
    }
    return dialog;
}

// Tells the dialog observer how a dialog ended.
void observe_dialog(const std::wstring &caption, bool created, bool shown, INT_PTR code) {
    if (state().dialog_observer != nullptr) {
        state().dialog_observer(caption.c_str(), created ? 1 : 0, shown ? 1 : 0,
                                static_cast<long>(code));
    }
}

INT_PTR run_dialog(const void *data, std::size_t size, HWND owner, DLGPROC procedure,
                   LPARAM init_param) {
    if (test_fails_dialog()) {
        observe_dialog(L"", false, false, -1);
        return -1;
    }
    ParsedDialog parsed;
    if (stand_in_parse_dialog_template(data, size, &parsed) != 0) {
        observe_dialog(L"", false, false, -1);
        return -1;
    }
    if (!scripted_front_end() && !terminal_open()) {
        observe_dialog(parsed.caption, false, false, -1);
        return -1;
    }
    Window *dialog = create_dialog(parsed);
    if (dialog == nullptr) {
        observe_dialog(parsed.caption, false, false, -1);
        return -1;
    }
    try {
        dialog->procedure = procedure;
        dialog->owner = owner;
        dialog->init_param = init_param;
        Window *first = nullptr;
        for (Window *child : dialog->children) {
            if (is_tab_stop(child)) {
                first = child;
                break;
            }
        }
        dialog->focus = first;
        call_procedure(dialog, WM_INITDIALOG,
                       reinterpret_cast<WPARAM>(first == nullptr ? nullptr : handle_of(first)),
                       init_param);
        bool shown = false;
        if (!dialog->ended) {
            test_look_at_dialog(dialog);
        }
        if (!dialog->ended) {
            shown = true;
            if (scripted_front_end()) {
                script_run_dialog(dialog);
            } else {
                terminal_run_dialog(dialog);
            }
        }
        test_keep_dialog(dialog, shown);
        INT_PTR code = dialog->end_code;
        std::wstring caption = dialog->text;
        destroy_window(dialog);
        observe_dialog(caption, true, shown, code);
        return code;
    } catch (...) {
        destroy_window(dialog);
        throw;
    }
}

} // namespace

} // namespace ui_internal

using namespace ui_internal;

extern "C" INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance,
                                                  LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    try {
        if (hDialogTemplate == nullptr) {
            return -1;
        }
        // The template's size is known when it is one of the module's
        // resources; otherwise only the reader's limits bound the read.
        std::size_t size = std::numeric_limits<std::size_t>::max();
        resource_size(hInstance, hDialogTemplate, size);
        return run_dialog(hDialogTemplate, size, hWndParent, lpDialogFunc, dwInitParam);
    } catch (...) {
        return -1;
    }
}

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    try {
        BoxRequest box;
        box.owner = hWnd;
        box.text = lpText == nullptr ? L"" : lpText;
        box.caption = lpCaption == nullptr ? L"Error" : lpCaption;
        box.flags = uType;
        // A set of buttons that does not exist is a failure: 0.
        int answer = 0;
        if (!box_buttons(uType).empty()) {
            answer = scripted_front_end() ? script_box(box) : terminal_box(box);
        }
        test_keep_box(box, answer);
        if (state().box_observer != nullptr) {
            state().box_observer(box.text.c_str(), box.caption.c_str(), box.flags, answer);
        }
        return answer;
    } catch (...) {
        return 0;
    }
}

extern "C" void stand_in_ui_set_box_observer(StandInBoxObserver observer) {
    state().box_observer = observer;
}

extern "C" void stand_in_ui_set_dialog_observer(StandInDialogObserver observer) {
    state().dialog_observer = observer;
}

extern "C" void stand_in_ui_use_terminal(void) {
    use_scripted_front_end(false);
}
