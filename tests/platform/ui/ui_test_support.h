// A dialog procedure for the tests and a fixture that resets the stand-in
// user interface around each test.
#ifndef TROVANEL_TESTS_UI_TEST_SUPPORT_H
#define TROVANEL_TESTS_UI_TEST_SUPPORT_H

#include "template_builder.h"
#include "ui_test_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the test procedure puts into the dialog and what it saw.
struct TestDialog {
    // Set up.
    std::vector<std::wstring> numbers;   // list 1001; entry i carries 10 + i
    std::vector<std::wstring> locations; // combo 1002; entry i carries 20 + i
    std::wstring name = L"Smith, John";
    std::wstring company = L"Acme";
    bool end_in_init = false; // EndDialog(-2) in WM_INITDIALOG
    bool never_end = false;   // neither OK nor Cancel ends the dialog
    bool ask_on_ok = false;   // OK asks in a yes/no box; No keeps the dialog open

    // Seen.
    struct Command {
        WORD id;
        WORD code;
        HWND control;
    };
    HWND dialog = nullptr;
    WPARAM init_wparam = 0;
    LPARAM init_lparam = 0;
    HWND first_button = nullptr; // GetDlgItem(IDOK) in WM_INITDIALOG
    int init_focus_id = 0;       // the control WM_INITDIALOG offered the focus
    std::vector<Command> commands;
    LRESULT chosen_location = -100;
};

inline TestDialog *current_test_dialog = nullptr;

// Fills the lists in WM_INITDIALOG; OK ends with the selected number's
// item data (nothing without a selection) and notes the location's, Cancel
// ends with -1.
inline INT_PTR CALLBACK test_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    TestDialog &t = *current_test_dialog;
    if (message == WM_INITDIALOG) {
        t.dialog = dialog;
        t.init_wparam = wparam;
        t.init_lparam = lparam;
        t.first_button = GetDlgItem(dialog, IDOK);
        for (int id : {IDOK, IDCANCEL, int{demo_number_list}, int{demo_location_list}}) {
            if (GetDlgItem(dialog, id) == reinterpret_cast<HWND>(wparam)) {
                t.init_focus_id = id;
            }
        }
        SendMessageW(GetDlgItem(dialog, demo_name_line), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(t.name.c_str()));
        SendMessageW(GetDlgItem(dialog, demo_company_line), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(t.company.c_str()));
        HWND numbers = GetDlgItem(dialog, demo_number_list);
        for (std::size_t i = 0; i < t.numbers.size(); ++i) {
            LRESULT at = SendMessageW(numbers, LB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(t.numbers[i].c_str()));
            SendMessageW(numbers, LB_SETITEMDATA, static_cast<WPARAM>(at),
                         static_cast<LPARAM>(10 + i));
        }
        HWND locations = GetDlgItem(dialog, demo_location_list);
        for (std::size_t i = 0; i < t.locations.size(); ++i) {
            LRESULT at = SendMessageW(locations, CB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(t.locations[i].c_str()));
            SendMessageW(locations, CB_SETITEMDATA, static_cast<WPARAM>(at),
                         static_cast<LPARAM>(20 + i));
        }
        if (t.end_in_init) {
            EndDialog(dialog, -2);
            return TRUE;
        }
        SendMessageW(numbers, LB_SETCURSEL, 0, 0);
        SendMessageW(locations, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    t.commands.push_back({LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam)});
    if (t.never_end) {
        return TRUE;
    }
    if (LOWORD(wparam) == IDOK) {
        LRESULT selected = SendMessageW(GetDlgItem(dialog, demo_number_list), LB_GETCURSEL, 0, 0);
        if (selected == LB_ERR) {
            return TRUE;
        }
        if (t.ask_on_ok && MessageBoxW(dialog, L"Dial this number?", L"Trovanel",
                                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return TRUE;
        }
        HWND locations = GetDlgItem(dialog, demo_location_list);
        LRESULT location = SendMessageW(locations, CB_GETCURSEL, 0, 0);
        t.chosen_location = location == CB_ERR ? -1
                                               : SendMessageW(locations, CB_GETITEMDATA,
                                                              static_cast<WPARAM>(location), 0);
        EndDialog(dialog, SendMessageW(GetDlgItem(dialog, demo_number_list), LB_GETITEMDATA,
                                       static_cast<WPARAM>(selected), 0));
    } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, -1);
    }
    return TRUE;
}

// Runs the test procedure on the template of shape.
inline INT_PTR run_test_dialog(TestDialog &t, const DialogShape &shape = number_dialog_shape(),
                               LPARAM init_param = 0) {
    std::vector<uint8_t> bytes = build_template(shape);
    current_test_dialog = &t;
    INT_PTR result =
        DialogBoxIndirectParamW(nullptr, as_template(bytes), nullptr, test_dialog_proc, init_param);
    current_test_dialog = nullptr;
    return result;
}

// Every test starts and ends with the scripted front end, an empty script
// and empty records.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_ui_reset(); }
    void TearDown() override { stand_in_ui_reset(); }
};

// Sets a script that must be sound.
#define UI_SCRIPT(text) ASSERT_EQ(stand_in_ui_test_script(text), "")

#endif
