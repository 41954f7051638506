// The test control of the stand-in dialogs and message boxes
// (ui_test_control.h): a dialog made to fail, the hook on the live dialog
// and the record of every box and dialog, which DialogBoxIndirectParamW and
// MessageBoxW reach through ui_internal.h in the test build.
#include "ui_test_control.h"
#include "ui_internal.h"

namespace ui_internal {

namespace {

// Keeps one process-wide state with two sides. The test_ functions use up the armed failure, run
// the hook and append records; the stand_in_ui_ functions arm, set, read and clear that same
// state. Records pile up until stand_in_ui_reset, so a test that counts them has to reset first.
struct UiTestState {
    bool fail_next = false;
    std::function<void(HWND)> hook;
    std::vector<UiBoxRecord> boxes;
    std::vector<UiDialogRecord> dialogs;
};

UiTestState &test_state() {
    static UiTestState s;
    return s;
}

UiDialogRecord record_of(Window *dialog, bool shown) {
    UiDialogRecord record;
    record.owner = dialog->owner;
    record.init_param = dialog->init_param;
    record.caption = dialog->text;
    record.rect = screen_rect(dialog);
    record.shown = shown;
    record.forced = dialog->forced;
    record.end_code = dialog->end_code;
    for (Window *child : dialog->children) {
        UiControlRecord control;
        control.id = child->id;
        control.class_name = class_name(child->kind);
        control.text = child->text;
        control.style = child->style;
        // Screen coordinates, though the child's own rect is relative to the client area: with the
        // dialog at left 100, a border of 3 and the control at left 10, this gives 113.
        control.rect = screen_rect(child);
        for (const Entry &entry : child->entries) {
            control.entries.push_back({entry.text, entry.data});
        }
        control.selection = child->selection;
        record.controls.push_back(std::move(control));
    }
    return record;
}

} // namespace

bool test_fails_dialog() {
    UiTestState &s = test_state();
    // Read and cleared in one call, so an armed failure hits one dialog only, however often it was
    // armed before.
    const bool fails = s.fail_next;
    s.fail_next = false;
    return fails;
}

void test_look_at_dialog(Window *dialog) {
    if (test_state().hook) {
        // A copy: the hook may replace itself.
        std::function<void(HWND)> hook = test_state().hook;
        hook(handle_of(dialog));
    }
}

void test_keep_dialog(Window *dialog, bool shown) {
    test_state().dialogs.push_back(record_of(dialog, shown));
}

void test_keep_box(const BoxRequest &box, int answer) {
    test_state().boxes.push_back({box.owner, box.text, box.caption, box.flags, answer});
}

} // namespace ui_internal

using namespace ui_internal;

// An id matches as an unsigned or a signed 16-bit value, the same rule as find_child: 65535 and -1
// both find a control with id 0xFFFF, while 65541 does not find id 5. The first match wins, and
// the pointer leads into the given record, so it lasts no longer than that.
const UiControlRecord *stand_in_ui_find_control(const UiDialogRecord &dialog, int id) {
    for (const UiControlRecord &control : dialog.controls) {
        if (control.id == static_cast<WORD>(id) &&
            (id == control.id || id == static_cast<short>(control.id))) {
            return &control;
        }
    }
    return nullptr;
}

void stand_in_ui_reset() {
    UiTestState &s = test_state();
    s.fail_next = false;
    // An empty function makes test_look_at_dialog skip the call.
    s.hook = nullptr;
    s.boxes.clear();
    s.dialogs.clear();
    stand_in_ui_set_box_observer(nullptr);
    stand_in_ui_set_dialog_observer(nullptr);
    script_set("");
}

std::string stand_in_ui_test_script(const std::string &script) {
    return script_set(script.c_str());
}
std::string stand_in_ui_test_script_error() {
    return script_fault();
}
// The reference is to the live list: later boxes show up in it, a reset empties it, and references
// to single records may dangle once it grows.
const std::vector<UiBoxRecord> &stand_in_ui_boxes() {
    return test_state().boxes;
}
const std::vector<UiDialogRecord> &stand_in_ui_dialogs() {
    return test_state().dialogs;
}
void stand_in_ui_fail_next_dialog() {
    test_state().fail_next = true;
}
void stand_in_ui_set_dialog_hook(std::function<void(HWND dialog)> hook) {
    test_state().hook = std::move(hook);
}
// The handle is only looked up in the registry, not dereferenced, so one whose window is already
// destroyed may be asked about.
bool stand_in_ui_is_window(HWND window) {
    return live_window(window) != nullptr;
}
