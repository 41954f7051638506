// Inside the stand-in dialog manager: the window records behind HWNDs, the
// steps a user's actions take, message-box helpers and the front ends.
#ifndef TROVANEL_PLATFORM_UI_UI_INTERNAL_H
#define TROVANEL_PLATFORM_UI_UI_INTERNAL_H

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ui_internal {

// Window styles the stand-in examines beyond those the header names.
constexpr DWORD ws_disabled = 0x08000000;
constexpr DWORD ws_dlgframe = 0x00400000;
constexpr DWORD bs_type_mask = 0x0000000F;
constexpr DWORD ss_type_mask = 0x0000001F;
constexpr DWORD ss_center = 0x00000001;
constexpr DWORD ss_right = 0x00000002;
constexpr DWORD ss_noprefix = 0x00000080;
constexpr UINT wm_gettextlength = 0x000E;

enum class Kind { dialog, button, edit, static_text, list_box, scroll_bar, combo_box };

struct Entry {
    std::wstring text;
    LPARAM data = 0;
};

// A window: a dialog or one of its controls. HWND is a pointer to it; only
// windows in the live registry are touched through a handle.
struct Window {
    Kind kind = Kind::dialog;
    Window *parent = nullptr;
    std::vector<Window *> children; // z-order, which is also the tab order
    WORD id = 0;
    std::wstring text;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{}; // controls: in the dialog's client pixels; dialogs: screen pixels

    // List and combo boxes.
    std::vector<Entry> entries;
    int selection = -1;
    int top = 0;        // first entry the terminal shows (of a combo box: of its list)
    int shown_rows = 0; // entries the terminal showed at once, the last time it drew them
    // Combo boxes in the terminal: whether the list is dropped down, and
    // the entry marked in it (the selection changes only when it closes).
    bool dropped = false;
    int dropped_at = -1;

    // Dialogs.
    DLGPROC procedure = nullptr;
    HWND owner = nullptr;
    LPARAM init_param = 0;
    bool ended = false;
    INT_PTR end_code = 0;
    int base_x = 0; // dialog base units: pixels per 4 horizontal dialog units
    int base_y = 0; // pixels per 8 vertical dialog units
    int border = 0; // frame and caption, in pixels
    int caption_height = 0;
    Window *focus = nullptr;
    bool forced = false; // the front end ended it after a cancel that did not
};

// A pixel value kept within the range of LONG.
inline LONG clamp_long(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<LONG>(value);
}

// The live window a handle names, or null.
Window *live_window(HWND handle);
inline HWND handle_of(Window *window) {
    return reinterpret_cast<HWND>(window);
}

// A new window in the registry, last among its parent's children.
Window *create_window(Kind kind, Window *parent);
// Removes the window and its children from the registry and frees them.
void destroy_window(Window *window);

const wchar_t *class_name(Kind kind);
RECT screen_rect(const Window *window);

// Whether a person can reach the control with Tab, and press or choose it.
bool is_enabled(const Window *control);
bool is_tab_stop(const Window *control);
bool is_push_button(const Window *control);
bool is_list(const Window *control); // list or combo box

// The first child with this id (-1 and 65535 name the same id), or null.
Window *find_child(Window *dialog, int id);

// Calls the dialog's procedure; 0 when it has none.
INT_PTR call_procedure(Window *dialog, UINT message, WPARAM wparam, LPARAM lparam);

// What a person's actions send to the dialog procedure.
// WM_COMMAND for a press of button id (the control, when there is one).
void user_press(Window *dialog, int id);
// Sets the selection of a list or combo box as a person does, with its
// notification; the index must be one of its entries.
void user_select(Window *control, int index);
// Enter: presses the focused push button, or the default push button.
void user_enter(Window *dialog);
// Esc and running out of actions: presses IDCANCEL.
void user_cancel(Window *dialog);

// A message box's buttons, in order, and its default answer; empty when
// the flags ask for a set of buttons there is none of.
std::vector<int> box_buttons(UINT flags);
int box_default(UINT flags);
const wchar_t *button_label(int answer); // "OK", "Cancel", ...
const wchar_t *icon_word(UINT flags);    // "Error", "Warning", ... or null

struct BoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT flags = 0;
};

// The test control's part in DialogBoxIndirectParamW and MessageBoxW, in
// the stand-in's test build only (ui_test_control.cpp): a dialog made to
// fail before anything is created (true), a look at the live dialog before
// the front end runs, and the record of every box and dialog.
#ifdef TROVANEL_STAND_IN_TESTING
bool test_fails_dialog();
void test_look_at_dialog(Window *dialog);
void test_keep_dialog(Window *dialog, bool shown);
void test_keep_box(const BoxRequest &box, int answer);
#else
inline bool test_fails_dialog() {
    return false;
}
inline void test_look_at_dialog(Window *) {}
inline void test_keep_dialog(Window *, bool) {}
inline void test_keep_box(const BoxRequest &, int) {}
#endif

// The size of the resource of module whose data start at data, when the
// template is one of its resources; false otherwise or without a module.
bool resource_size(HINSTANCE module, const void *data, std::size_t &size);

// The front ends, which dialog.cpp chooses and calls; they call the user's
// actions and the windows' functions above, never back into dialog.cpp.

// The scripted front end: whether it is the one in use (setting a script
// chooses it), its script ("" when taken, else the fault), the fault met
// while running ("" when none), and the actions not yet taken.
void use_scripted_front_end(bool scripted);
bool scripted_front_end();
std::string script_set(const char *text, bool strict = false);
std::string script_fault();
std::size_t script_left();
void script_run_dialog(Window *dialog);
int script_box(const BoxRequest &box);

// The terminal front end.
bool terminal_open(); // whether a terminal can show a dialog or a box
void terminal_run_dialog(Window *dialog);
int terminal_box(const BoxRequest &box); // 0 when no terminal shows it

} // namespace ui_internal

#endif
