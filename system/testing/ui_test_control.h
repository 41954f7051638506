// Test control of the stand-in dialogs and message boxes: scripted
// answers, a record of every message box and every dialog, a failure on
// demand and a look at the live dialog. C++ only; for tests.
#ifndef TROVANEL_SYSTEM_TESTING_UI_TEST_CONTROL_H
#define TROVANEL_SYSTEM_TESTING_UI_TEST_CONTROL_H

#include "stand_in_ui.h"
#include "win32.h"

#include <functional>
#include <string>
#include <vector>

// One MessageBoxW call.
struct UiBoxRecord {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption; // as shown: "Error" for a null caption
    UINT flags = 0;
    int answer = 0; // what MessageBoxW returned
};

struct UiEntryRecord {
    std::wstring text;
    LPARAM data = 0;
};

// One control as it stood when its dialog ended.
struct UiControlRecord {
    int id = 0;              // the template's 16-bit id: -1 there is 65535 here
    std::wstring class_name; // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"
    std::wstring text;       // the window text
    DWORD style = 0;
    RECT rect{};                        // GetWindowRect: screen pixels
    std::vector<UiEntryRecord> entries; // list and combo boxes
    int selection = -1;                 // list and combo boxes; -1 none
};

// One dialog that was created, from DialogBoxIndirectParamW to its end.
struct UiDialogRecord {
    HWND owner = nullptr;
    LPARAM init_param = 0;
    std::wstring caption;
    RECT rect{};          // GetWindowRect of the dialog
    bool shown = false;   // false: it ended in WM_INITDIALOG, before any front end ran
    bool forced = false;  // it did not end when the script cancelled it; ended with -1
    INT_PTR end_code = 0; // what DialogBoxIndirectParamW returned
    std::vector<UiControlRecord> controls; // in tab order
};

// The control of a record with this id (-1 and 65535 name the same id);
// null when there is none.
const UiControlRecord *stand_in_ui_find_control(const UiDialogRecord &dialog, int id);

// Back to the start for a test: records, failure and hook cleared, and the
// scripted front end with an empty script (so a test never waits for a
// person; choose the terminal explicitly to test it).
void stand_in_ui_reset();

// Sets the script as stand_in_ui_use_script does; returns "" when it was
// taken, else the message of its fault (and nothing changes).
std::string stand_in_ui_test_script(const std::string &script);
// The fault of a script action met while running, "" when none.
std::string stand_in_ui_test_script_error();

// Every message box and every created dialog since the reset, in order.
const std::vector<UiBoxRecord> &stand_in_ui_boxes();
const std::vector<UiDialogRecord> &stand_in_ui_dialogs();

// The next DialogBoxIndirectParamW returns -1 without creating anything or
// calling the procedure; one call only.
void stand_in_ui_fail_next_dialog();

// Called with the live dialog after WM_INITDIALOG, when the dialog did not
// end there, before the front end runs; it may send messages to the dialog
// and its controls and may end it. An empty function removes the hook.
void stand_in_ui_set_dialog_hook(std::function<void(HWND dialog)> hook);

// Whether a handle names a live window (a dialog or one of its controls).
bool stand_in_ui_is_window(HWND window);

#endif
