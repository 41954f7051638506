// Window records, the registry of live windows, and the messages the
// controls answer: window texts everywhere; entries, item data and the
// selection in list and combo boxes, with the results and errors of the
// real controls. GetDlgItem, GetWindowRect, SetWindowPos and EndDialog.
#include "ui_internal.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

namespace ui_internal {

namespace {

// Every live window, owned here. One registry per process; the platform
// serves one thread, so nothing is locked.
std::unordered_map<Window *, std::unique_ptr<Window>> &registry() {
    static std::unordered_map<Window *, std::unique_ptr<Window>> windows;
    return windows;
}

// The message numbers of one kind of list, so that list and combo boxes
// share one implementation.
struct ListMessages {
    UINT add, reset, set_selection, get_selection, get_text, get_text_length, get_count, get_data,
        set_data;
};

const ListMessages list_box_messages = {LB_ADDSTRING, LB_RESETCONTENT, LB_SETCURSEL,
                                        LB_GETCURSEL, LB_GETTEXT,      LB_GETTEXTLEN,
                                        LB_GETCOUNT,  LB_GETITEMDATA,  LB_SETITEMDATA};
const ListMessages combo_box_messages = {CB_ADDSTRING, CB_RESETCONTENT, CB_SETCURSEL,
                                         CB_GETCURSEL, CB_GETLBTEXT,    CB_GETLBTEXTLEN,
                                         CB_GETCOUNT,  CB_GETITEMDATA,  CB_SETITEMDATA};
// LB_ERR and CB_ERR are both -1, LB_ERRSPACE and CB_ERRSPACE both -2.
constexpr LRESULT list_error = -1;
constexpr LRESULT list_no_space = -2;

std::wstring text_of(LPARAM lparam) {
    const wchar_t *text = reinterpret_cast<const wchar_t *>(lparam);
    return text == nullptr ? std::wstring() : std::wstring(text);
}

// An index as the controls take it: a signed value, so that -1 passed as
// WPARAM stays -1.
bool entry_index(const Window *list, WPARAM wparam, std::size_t &index) {
    INT_PTR value = static_cast<INT_PTR>(wparam);
    if (value < 0 || static_cast<std::size_t>(value) >= list->entries.size()) {
        return false;
    }
    index = static_cast<std::size_t>(value);
    return true;
}

LRESULT list_message(Window *list, const ListMessages &m, UINT message, WPARAM wparam,
                     LPARAM lparam, bool &handled) {
    handled = true;
    std::size_t index = 0;
    if (message == m.add) {
        try {
            list->entries.push_back(Entry{text_of(lparam), 0});
        } catch (const std::bad_alloc &) {
            return list_no_space;
        }
        return static_cast<LRESULT>(list->entries.size() - 1);
    }
    if (message == m.reset) {
        list->entries.clear();
        list->selection = -1;
        list->top = 0;
        return 0;
    }
    if (message == m.set_selection) {
        // -1 clears the selection and, as on the real controls, also gives
        // the error value; an index beyond the list clears it as well.
        if (!entry_index(list, wparam, index)) {
            list->selection = -1;
            return list_error;
        }
        list->selection = static_cast<int>(index);
        return static_cast<LRESULT>(index);
    }
    if (message == m.get_selection) {
        return list->selection < 0 ? list_error : list->selection;
    }
    if (message == m.get_count) {
        return static_cast<LRESULT>(list->entries.size());
    }
    if (message == m.get_text_length) {
        return entry_index(list, wparam, index)
                   ? static_cast<LRESULT>(list->entries[index].text.size())
                   : list_error;
    }
    if (message == m.get_text) {
        // The buffer has no size here, on the real platform too: the caller
        // asks for the length first and offers length + 1 characters.
        wchar_t *buffer = reinterpret_cast<wchar_t *>(lparam);
        if (buffer == nullptr || !entry_index(list, wparam, index)) {
            return list_error;
        }
        const std::wstring &text = list->entries[index].text;
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = L'\0';
        return static_cast<LRESULT>(text.size());
    }
    if (message == m.get_data) {
        return entry_index(list, wparam, index) ? list->entries[index].data : list_error;
    }
    if (message == m.set_data) {
        // -1 gives every entry the value.
        if (static_cast<INT_PTR>(wparam) == -1) {
            for (Entry &entry : list->entries) {
                entry.data = lparam;
            }
            return 0;
        }
        if (!entry_index(list, wparam, index)) {
            return list_error;
        }
        list->entries[index].data = lparam;
        return 0;
    }
    handled = false;
    return 0;
}

// The messages every window answers itself.
LRESULT text_message(Window *window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SETTEXT:
        try {
            window->text = text_of(lparam);
        } catch (const std::bad_alloc &) {
            return FALSE;
        }
        return TRUE;
    case WM_GETTEXT: {
        wchar_t *buffer = reinterpret_cast<wchar_t *>(lparam);
        if (buffer == nullptr || wparam == 0) {
            return 0;
        }
        std::size_t count = std::min<std::size_t>(window->text.size(), wparam - 1);
        std::copy(window->text.begin(), window->text.begin() + static_cast<std::ptrdiff_t>(count),
                  buffer);
        buffer[count] = L'\0';
        return static_cast<LRESULT>(count);
    }
    case wm_gettextlength:
        return static_cast<LRESULT>(window->text.size());
    default:
        return 0;
    }
}

LRESULT dialog_message(Window *dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    INT_PTR handled = call_procedure(dialog, message, wparam, lparam);
    if (message == WM_INITDIALOG) {
        return handled;
    }
    if (handled != FALSE) {
        // What a procedure gives back for a handled message goes through
        // the dialog's message result, which nothing here sets.
        return 0;
    }
    if (message == WM_CLOSE) {
        // As the platform's dialog manager does: the command of IDCANCEL
        // (notification code 0, BN_CLICKED).
        Window *cancel = find_child(dialog, IDCANCEL);
        call_procedure(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL),
                       reinterpret_cast<LPARAM>(cancel == nullptr ? nullptr : handle_of(cancel)));
        return 0;
    }
    return text_message(dialog, message, wparam, lparam);
}

} // namespace

Window *live_window(HWND handle) {
    auto found = registry().find(reinterpret_cast<Window *>(handle));
    return found == registry().end() ? nullptr : found->second.get();
}

Window *create_window(Kind kind, Window *parent) {
    auto window = std::make_unique<Window>();
    window->kind = kind;
    window->parent = parent;
    Window *raw = window.get();
    if (parent != nullptr) {
        parent->children.push_back(raw);
    }
    try {
        registry().emplace(raw, std::move(window));
    } catch (...) {
        if (parent != nullptr) {
            parent->children.pop_back();
        }
        throw;
    }
    return raw;
}

void destroy_window(Window *window) {
    std::vector<Window *> children;
    children.swap(window->children);
    for (Window *child : children) {
        child->parent = nullptr; // so that it leaves no list being walked here
        destroy_window(child);
    }
    if (window->parent != nullptr) {
        auto &siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    registry().erase(window);
}

const wchar_t *class_name(Kind kind) {
    switch (kind) {
    case Kind::dialog:
        return L"Dialog";
    case Kind::button:
        return L"Button";
    case Kind::edit:
        return L"Edit";
    case Kind::static_text:
        return L"Static";
    case Kind::list_box:
        return L"ListBox";
    case Kind::scroll_bar:
        return L"ScrollBar";
    case Kind::combo_box:
        return L"ComboBox";
    }
    return L"";
}

RECT screen_rect(const Window *window) {
    if (window->parent == nullptr) {
        return window->rect;
    }
    const Window *dialog = window->parent;
    int64_t x = int64_t{dialog->rect.left} + dialog->border;
    int64_t y = int64_t{dialog->rect.top} + dialog->border + dialog->caption_height;
    RECT rect = window->rect;
    rect.left = clamp_long(int64_t{rect.left} + x);
    rect.right = clamp_long(int64_t{rect.right} + x);
    rect.top = clamp_long(int64_t{rect.top} + y);
    rect.bottom = clamp_long(int64_t{rect.bottom} + y);
    return rect;
}

bool is_enabled(const Window *control) {
    return (control->style & WS_VISIBLE) != 0 && (control->style & ws_disabled) == 0;
}

bool is_tab_stop(const Window *control) {
    return control->kind != Kind::static_text && control->kind != Kind::scroll_bar &&
           (control->style & WS_TABSTOP) != 0 && is_enabled(control);
}

bool is_push_button(const Window *control) {
    DWORD type = control->style & bs_type_mask;
    return control->kind == Kind::button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool is_list(const Window *control) {
    return control->kind == Kind::list_box || control->kind == Kind::combo_box;
}

Window *find_child(Window *dialog, int id) {
    for (Window *child : dialog->children) {
        if (child->id == static_cast<WORD>(id) &&
            (id == child->id || id == static_cast<short>(child->id))) {
            return child;
        }
    }
    return nullptr;
}

INT_PTR call_procedure(Window *dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (dialog->procedure == nullptr) {
        return 0;
    }
    return dialog->procedure(handle_of(dialog), message, wparam, lparam);
}

LRESULT send_message(Window *window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window->kind == Kind::dialog) {
        return dialog_message(window, message, wparam, lparam);
    }
    bool handled = false;
    LRESULT result = 0;
    if (window->kind == Kind::list_box) {
        result = list_message(window, list_box_messages, message, wparam, lparam, handled);
    } else if (window->kind == Kind::combo_box) {
        result = list_message(window, combo_box_messages, message, wparam, lparam, handled);
    }
    return handled ? result : text_message(window, message, wparam, lparam);
}

} // namespace ui_internal

using namespace ui_internal;

extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    try {
        Window *window = live_window(hWnd);
        return window == nullptr ? 0 : send_message(window, Msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window *dialog = live_window(hDlg);
    if (dialog == nullptr) {
        return nullptr;
    }
    Window *control = find_child(dialog, nIDDlgItem);
    return control == nullptr ? nullptr : handle_of(control);
}

extern "C" BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window *window = live_window(hWnd);
    if (window == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    *lpRect = screen_rect(window);
    return TRUE;
}

namespace {

// Where hWndInsertAfter puts a control among its siblings: HWND_TOP (0),
// HWND_BOTTOM (1), HWND_TOPMOST (-1) and HWND_NOTOPMOST (-2) or after a
// sibling. The order of the siblings is also the tab order.
bool reorder(Window *control, HWND after) {
    auto &siblings = control->parent->children;
    const auto value = reinterpret_cast<intptr_t>(after);
    Window *sibling = nullptr;
    if (value != 0 && value != 1 && value != -1 && value != -2) {
        sibling = live_window(after);
        if (sibling == nullptr || sibling->parent != control->parent) {
            return false;
        }
        if (sibling == control) {
            return true;
        }
    }
    siblings.erase(std::remove(siblings.begin(), siblings.end(), control), siblings.end());
    if (value == 1) {
        siblings.push_back(control);
    } else if (sibling == nullptr) {
        siblings.insert(siblings.begin(), control);
    } else {
        auto at = std::find(siblings.begin(), siblings.end(), sibling);
        siblings.insert(at + 1, control);
    }
    return true;
}

} // namespace

extern "C" BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                    UINT uFlags) {
    try {
        Window *window = live_window(hWnd);
        if (window == nullptr) {
            return FALSE;
        }
        if ((uFlags & SWP_NOZORDER) == 0 && window->parent != nullptr &&
            !reorder(window, hWndInsertAfter)) {
            return FALSE;
        }
        RECT &rect = window->rect;
        if ((uFlags & SWP_NOMOVE) == 0) {
            // A control's position is in its dialog's client area, a
            // dialog's on the screen.
            int64_t width = int64_t{rect.right} - rect.left;
            int64_t height = int64_t{rect.bottom} - rect.top;
            rect.left = X;
            rect.top = Y;
            rect.right = clamp_long(X + width);
            rect.bottom = clamp_long(Y + height);
        }
        if ((uFlags & SWP_NOSIZE) == 0) {
            rect.right = clamp_long(int64_t{rect.left} + std::max(cx, 0));
            rect.bottom = clamp_long(int64_t{rect.top} + std::max(cy, 0));
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window *dialog = live_window(hDlg);
    if (dialog == nullptr || dialog->kind != Kind::dialog) {
        return FALSE;
    }
    // The dialog ends when the procedure returns to the dialog manager.
    dialog->ended = true;
    dialog->end_code = nResult;
    return TRUE;
}
