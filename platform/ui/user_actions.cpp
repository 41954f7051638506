// What a person's actions send to a dialog's procedure, the same for every
// front end: a press of a button, a choice in a list, Enter and Esc.
#include "ui_internal.h"

namespace ui_internal {

void user_press(Window *dialog, int id) {
    Window *control = find_child(dialog, id);
    WPARAM wparam =
        static_cast<WPARAM>(static_cast<WORD>(id)) | (static_cast<WPARAM>(BN_CLICKED) << 16);
    call_procedure(dialog, WM_COMMAND, wparam,
                   reinterpret_cast<LPARAM>(control == nullptr ? nullptr : handle_of(control)));
}

void user_select(Window *control, int index) {
    control->selection = index;
    Window *dialog = control->parent;
    WORD code = 0;
    if (control->kind == Kind::combo_box) {
        code = CBN_SELCHANGE;
    } else if ((control->style & LBS_NOTIFY) != 0) {
        code = LBN_SELCHANGE;
    } else {
        return;
    }
    WPARAM wparam = static_cast<WPARAM>(control->id) | (static_cast<WPARAM>(code) << 16);
    call_procedure(dialog, WM_COMMAND, wparam, reinterpret_cast<LPARAM>(handle_of(control)));
}

void user_enter(Window *dialog) {
    Window *focus = dialog->focus;
    if (focus != nullptr && is_push_button(focus) && is_enabled(focus)) {
        user_press(dialog, focus->id);
        return;
    }
    for (Window *child : dialog->children) {
        if (child->kind == Kind::button && (child->style & bs_type_mask) == BS_DEFPUSHBUTTON &&
            is_enabled(child)) {
            user_press(dialog, child->id);
            return;
        }
    }
    user_press(dialog, IDOK);
}

void user_cancel(Window *dialog) {
    user_press(dialog, IDCANCEL);
}

} // namespace ui_internal
