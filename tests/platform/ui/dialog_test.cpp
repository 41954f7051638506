// Running dialogs with the scripted front end: WM_INITDIALOG, the user's
// selections and presses as WM_COMMAND, end codes, the record, dialogs that
// cannot be created; and message boxes with their answers.
#include "stand_in_module.h"
#include "ui_test_support.h"

#include <cstring>
#include <memory>

namespace {

// Runs dialogs and message boxes with a script in place of a user, then checks the messages a
// dialog procedure received, the code that came back and the records kept of what was shown. A
// test sets the switches in t and the script first, runs the dialog, and reads t and the records
// afterwards. Dialogs and boxes draw on one queue of script actions, so the order of actions has
// to match the order in which windows open. Script, error text and records last until they are
// replaced or reset, which is why several table-driven tests reset them on every pass. SetUp gives
// both lists three entries, so valid selections are 0 to 2.
class UiDialogs : public UiTest {
  protected:
    TestDialog t;
    void SetUp() override {
        UiTest::SetUp();
        t.numbers = {L"Home : 555 0100", L"Work2 : 555 0199", L"Mobile : 555 0142"};
        t.locations = {L"home", L"office", L"travel"};
    }
};

TEST_F(UiDialogs, ScriptedSelectionsAndPressReachTheProcedure) {
    // Actions are separated by a semicolon or a newline, and entries count from 0: "select 1001 1"
    // picks Work2, "select 1002 2" picks travel, and "press 1" is IDOK.
    UI_SCRIPT("select 1001 1; select 1002 2\npress 1");
    // The end code follows the chosen number: entry 1 gives 10 + 1 = 11. Other tests rely on the
    // same sum, with 10 for entry 0 and 12 for entry 2.
    EXPECT_EQ(run_test_dialog(t, number_dialog_shape(), 1234), 11);
    EXPECT_EQ(t.chosen_location, 22);
    EXPECT_EQ(t.init_lparam, 1234);
    // The first tab stop, OK, is offered the focus.
    EXPECT_EQ(reinterpret_cast<HWND>(t.init_wparam), t.first_button);
    EXPECT_EQ(t.init_focus_id, IDOK);
    // An assertion, not an expectation, because the lines below index the commands and must not
    // run on a shorter vector.
    ASSERT_EQ(t.commands.size(), 3u);
    EXPECT_EQ(t.commands[0].id, demo_number_list);
    EXPECT_EQ(t.commands[0].code, LBN_SELCHANGE);
    EXPECT_EQ(t.commands[1].id, demo_location_list);
    EXPECT_EQ(t.commands[1].code, CBN_SELCHANGE);
    EXPECT_EQ(t.commands[2].id, IDOK);
    EXPECT_EQ(t.commands[2].code, BN_CLICKED);
    EXPECT_EQ(t.commands[2].control, t.first_button);
    EXPECT_NE(t.commands[0].control, nullptr);
    EXPECT_EQ(stand_in_ui_script_actions_left(), 0u);
    EXPECT_EQ(stand_in_ui_test_script_error(), "");

    ASSERT_EQ(stand_in_ui_dialogs().size(), 1u);
    const UiDialogRecord &d = stand_in_ui_dialogs()[0];
    EXPECT_TRUE(d.shown);
    EXPECT_FALSE(d.forced);
    EXPECT_EQ(d.end_code, 11);
    EXPECT_EQ(d.caption, L"Trovanel");
    EXPECT_EQ(d.init_param, 1234);
    ASSERT_EQ(d.controls.size(), 8u);
    const UiControlRecord *numbers = stand_in_ui_find_control(d, demo_number_list);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->class_name, L"ListBox");
    EXPECT_EQ(numbers->selection, 1);
    ASSERT_EQ(numbers->entries.size(), 3u);
    EXPECT_EQ(numbers->entries[1].text, L"Work2 : 555 0199");
    // The item data equals the end code seen above, 11 for entry 1, just as entry 2 of the
    // locations holds the 22 found in chosen_location.
    EXPECT_EQ(numbers->entries[1].data, 11);
    const UiControlRecord *locations = stand_in_ui_find_control(d, demo_location_list);
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(locations->class_name, L"ComboBox");
    EXPECT_EQ(locations->selection, 2);
    EXPECT_EQ(locations->entries[2].data, 22);
    EXPECT_EQ(stand_in_ui_find_control(d, demo_name_line)->text, L"Smith, John");
    EXPECT_EQ(stand_in_ui_find_control(d, demo_company_line)->text, L"Acme");
    // The label has the id -1, and the lookup treats that as an ordinary id. An id that no control
    // has, such as 4711 below, gives null.
    EXPECT_EQ(stand_in_ui_find_control(d, -1)->text, L"Dial From");
    EXPECT_EQ(stand_in_ui_find_control(d, IDOK)->class_name, L"Button");
    EXPECT_EQ(stand_in_ui_find_control(d, IDOK)->style,
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP));
    EXPECT_EQ(stand_in_ui_find_control(d, 4711), nullptr);
}

// The procedure ends the dialog with -2 while still handling WM_INITDIALOG. Neither the hook nor
// the script gets a turn, yet the dialog is recorded, with the list entries added before it ended.
TEST_F(UiDialogs, EndDialogInInitDialogNeverShows) {
    t.end_in_init = true;
    bool hook_ran = false;
    stand_in_ui_set_dialog_hook([&](HWND) { hook_ran = true; });
    UI_SCRIPT("press 1");
    EXPECT_EQ(run_test_dialog(t), -2);
    EXPECT_FALSE(hook_ran);
    EXPECT_TRUE(t.commands.empty());
    EXPECT_EQ(stand_in_ui_script_actions_left(), 1u); // no action was taken
    ASSERT_EQ(stand_in_ui_dialogs().size(), 1u);
    EXPECT_FALSE(stand_in_ui_dialogs()[0].shown);
    EXPECT_EQ(stand_in_ui_dialogs()[0].end_code, -2);
    EXPECT_EQ(stand_in_ui_find_control(stand_in_ui_dialogs()[0], demo_number_list)->entries.size(),
              3u);
}

// With no dialog action left to take, the front end presses Cancel by itself. If the procedure
// does not end the dialog even then, the dialog is ended for it and the record is marked as
// forced. The result is -1 in both situations.
TEST_F(UiDialogs, RunningOutOfActionsCancels) {
    struct Case {
        const char *name;
        const char *script;
        bool never_end;
        bool forced;
        // The ids expected in t.commands, in order, including the Cancel that the script does not
        // contain.
        std::vector<WORD> presses;
        // Actions still queued afterwards. "box ok" stays, because a dialog does not consume an
        // answer meant for a message box.
        std::size_t left;
    };
    const Case cases[] = {
        {"empty script", "", false, false, {IDCANCEL}, 0},
        {"a box answer is next", "box ok", false, false, {IDCANCEL}, 1},
        {"a procedure that never ends", "press 1", true, true, {IDOK, IDCANCEL}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The checks read record 0, so the records of the previous pass have to go first. t also
        // outlives a pass, hence the clearing of its commands.
        stand_in_ui_reset();
        t.commands.clear();
        t.never_end = c.never_end;
        UI_SCRIPT(c.script);
        EXPECT_EQ(run_test_dialog(t), -1);
        std::vector<WORD> presses;
        // Takes the id of every command, whatever its code, so an unexpected selection change
        // would show up here too.
        for (const auto &command : t.commands) {
            presses.push_back(command.id);
        }
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(stand_in_ui_dialogs().at(0).forced, c.forced);
        EXPECT_EQ(stand_in_ui_script_actions_left(), c.left);
    }
}

// An empty list has no selection, so both presses of OK reach the procedure without ending the
// dialog. The third action, IDCANCEL, ends it with -1, which makes three commands in all.
TEST_F(UiDialogs, OkWithoutASelectionKeepsTheDialogOpen) {
    t.numbers.clear();
    UI_SCRIPT("press 1; press 1; press 2");
    EXPECT_EQ(run_test_dialog(t), -1);
    EXPECT_EQ(t.commands.size(), 3u);
    EXPECT_EQ(stand_in_ui_dialogs().at(0).end_code, -1);
}

// OK and Cancel are commands even where the template has no such buttons: the procedure still gets
// IDOK, but with a null control handle. The end code 10 comes from entry 0, which is selected from
// the start.
TEST_F(UiDialogs, OkAndCancelCanBePressedWithoutTheirButtons) {
    DialogShape shape = number_dialog_shape();
    // The order of items matters to the tests that change a shape: 0 is OK, 1 is Cancel and 2 is
    // the number list.
    shape.items.erase(shape.items.begin(), shape.items.begin() + 2); // no OK, no Cancel
    UI_SCRIPT("press 1");
    EXPECT_EQ(run_test_dialog(t, shape), 10);
    ASSERT_EQ(t.commands.size(), 1u);
    EXPECT_EQ(t.commands[0].control, nullptr);
    // The list is now the first tab stop.
    EXPECT_EQ(t.init_focus_id, demo_number_list);
    EXPECT_EQ(t.first_button, nullptr);
}

// An action that cannot be carried out records an error, drops the rest of the script and cancels
// the dialog. The "press 1" after a bad action is therefore never taken; otherwise the result
// would be 10 instead of -1.
TEST_F(UiDialogs, ActionsThatDoNotFitStopTheScript) {
    struct Case {
        const char *script;
        // Part of the expected error text. The longer entries also pin the prefix, which gives the
        // action's number, its line and its text without the surrounding blanks.
        const char *fault;
    };
    const Case cases[] = {
        {"select 1001 3; press 1",
         "action 1 (line 1, \"select 1001 3\"): control 1001 has 3 entries; there is no entry 3"},
        {"select 1004 0; press 1", "control 1004 is not a list box or combo box"},
        {"select 77 0; press 1", "the dialog has no control 77"},
        {"press 1001; press 1", "control 1001 is not a button"},
        {"press 77; press 1", "the dialog has no button 77"},
        {"select 1002 0\n  press 77 ",
         "action 2 (line 2, \"press 77\"): the dialog has no button 77"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        stand_in_ui_reset();
        t.commands.clear();
        UI_SCRIPT(c.script);
        // Must hold the longest message with its terminator, since the copy is compared with the
        // full text below.
        char c_error[256] = "";
        // Loading the script reports no error, because whether an action fits is known only once a
        // dialog is there. The same call returns 1 after the run.
        EXPECT_EQ(stand_in_ui_script_error(c_error, sizeof c_error), 0);
        EXPECT_EQ(run_test_dialog(t), -1); // cancelled
        EXPECT_NE(stand_in_ui_test_script_error().find(c.fault), std::string::npos)
            << stand_in_ui_test_script_error();
        EXPECT_EQ(stand_in_ui_script_error(c_error, sizeof c_error), 1);
        EXPECT_EQ(std::string(c_error), stand_in_ui_test_script_error());
        EXPECT_EQ(stand_in_ui_script_actions_left(), 0u);
        // Looks at the last command because earlier actions may have succeeded: in the final case,
        // "select 1002 0" is carried out before the bad press.
        EXPECT_EQ(t.commands.back().id, IDCANCEL);
    }
}

// A button that exists but is disabled is refused, unlike a missing OK button, which can still be
// pressed. The hidden number list is refused in the same way.
TEST_F(UiDialogs, HiddenOrDisabledControlsCannotBeUsed) {
    DialogShape shape = number_dialog_shape();
    shape.items[0].style |= 0x08000000; // WS_DISABLED on OK
    // Clears only the visible bit of the number list, leaving its other style bits as they were.
    shape.items[2].style &= ~static_cast<DWORD>(WS_VISIBLE);
    for (const char *script : {"press 1", "select 1001 0"}) {
        stand_in_ui_reset();
        UI_SCRIPT(script);
        EXPECT_EQ(run_test_dialog(t, shape), -1);
        EXPECT_NE(stand_in_ui_test_script_error().find("hidden or disabled"), std::string::npos);
    }
    // Neither is the first tab stop.
    EXPECT_EQ(t.init_focus_id, IDCANCEL);
}

// The hook runs after WM_INITDIALOG, when the list already has its three entries and entry 0 is
// selected, and before the front end takes over. Ending the dialog there gives the usual code 10
// but leaves the script untouched and the dialog recorded as not shown.
TEST_F(UiDialogs, TheHookSeesTheLiveDialogAndMayEndIt) {
    UI_SCRIPT("press 2");
    stand_in_ui_set_dialog_hook([](HWND dialog) {
        HWND list = GetDlgItem(dialog, demo_number_list);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        // Messages to the dialog go to its procedure.
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run_test_dialog(t), 10);
    EXPECT_EQ(stand_in_ui_script_actions_left(), 1u); // the front end never ran
    EXPECT_FALSE(stand_in_ui_dialogs().at(0).shown);
}

// A WM_CLOSE that the procedure leaves alone comes back to it as the command IDCANCEL, which ends
// the dialog with -1. A single command at the end shows that Cancel was not sent a second time.
TEST_F(UiDialogs, CloseUnhandledByTheProcedureCancels) {
    stand_in_ui_set_dialog_hook([](HWND dialog) {
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        wchar_t caption[16];
        // The dialog still answers messages after it has been told to end, until the hook returns.
        // The result 8 is the length of the caption without its terminator.
        EXPECT_EQ(SendMessageW(dialog, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(caption)), 8);
        EXPECT_EQ(std::wstring(caption), L"Trovanel");
    });
    EXPECT_EQ(run_test_dialog(t), -1);
    ASSERT_EQ(t.commands.size(), 1u);
    EXPECT_EQ(t.commands[0].id, IDCANCEL);
}

TEST_F(UiDialogs, DialogsThatCannotBeCreatedGiveMinusOne) {
    // Applies one change to a fresh copy of the working shape, so that each case differs from it
    // in a single respect.
    auto with = [](const std::function<void(DialogShape &)> &change) {
        DialogShape shape = number_dialog_shape();
        change(shape);
        return shape;
    };
    const DialogShape cases[] = {
        with([](DialogShape &s) {
            s.items[0].atom = 0;
            s.items[0].class_name = L"Trackbar";
        }),
        with([](DialogShape &s) { s.items[0].atom = 0x0086; }),
        with([](DialogShape &s) {
            s.items[0].atom = 0;
            s.items[0].class_name = L"";
        }),
        with([](DialogShape &s) { s.menu_ordinal = 3; }),
        with([](DialogShape &s) { s.class_ordinal = 0x8002; }),
    };
    for (const DialogShape &shape : cases) {
        t.commands.clear();
        // Set back to null on each pass, so that a non-null value afterwards can only come from a
        // call to the procedure.
        t.dialog = nullptr;
        UI_SCRIPT("press 1");
        // A cancelled dialog returns -1 as well, so the code alone proves little. The null
        // t.dialog and the unused action tell a failed creation from a Cancel.
        EXPECT_EQ(run_test_dialog(t, shape), -1);
        EXPECT_EQ(t.dialog, nullptr); // the procedure was never called
        EXPECT_EQ(stand_in_ui_script_actions_left(), 1u);
    }
    // Class names are not case-sensitive.
    DialogShape by_name = with([](DialogShape &s) {
        s.items[0].atom = 0;
        s.items[0].class_name = L"bUtToN";
    });
    UI_SCRIPT("press 1");
    EXPECT_EQ(run_test_dialog(t, by_name), 10);
    // Nothing has been reset since the loop, so a count of 1 also shows that the failed dialogs
    // left no records.
    EXPECT_TRUE(stand_in_ui_dialogs().size() == 1u);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, test_dialog_proc, 0), -1);
}

// The switch works once: the first dialog fails without a call to its procedure and without a
// record, and the second runs normally to 10.
TEST_F(UiDialogs, TheFailureSwitchFailsTheNextDialogOnly) {
    stand_in_ui_fail_next_dialog();
    EXPECT_EQ(run_test_dialog(t), -1);
    EXPECT_EQ(t.dialog, nullptr);
    EXPECT_TRUE(stand_in_ui_dialogs().empty());
    UI_SCRIPT("press 1");
    EXPECT_EQ(run_test_dialog(t), 10);
}

// A damaged template among a module's resources is read only within the
// resource's size.
TEST_F(UiDialogs, ATemplateResourceIsReadWithinItsSize) {
    std::vector<uint8_t> bytes = build_template(number_dialog_shape());
    // Cutting 7 bytes off the end leaves the template incomplete in its last part, while
    // everything before that stays well formed.
    std::size_t cut = bytes.size() - 7;
    // Allocated at exactly the cut size, so that a read past the resource leaves the allocation
    // and a memory checker can notice it.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[cut]);
    std::memcpy(exact.get(), bytes.data(), cut);
    const StandInResource table[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(101), exact.get(), static_cast<DWORD>(cut)}};
    const StandInModule module = {table, 1};
    // A module's address serves as its instance handle. The cast drops const only because the
    // handle type has none.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(const_cast<StandInModule *>(&module));
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(101), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, found)));
    // This test calls DialogBoxIndirectParamW directly instead of through run_test_dialog, so it
    // has to set the current dialog itself, and clears it again before t goes away.
    current_test_dialog = &t;
    EXPECT_EQ(DialogBoxIndirectParamW(instance, dialog, nullptr, test_dialog_proc, 0), -1);
    current_test_dialog = nullptr;
    EXPECT_EQ(t.dialog, nullptr);
}

// With ask_on_ok set, pressing OK opens a Yes/No box from inside the procedure. The answer No
// keeps the dialog open, so the script can select entry 2 and press OK again; Yes then ends it
// with 10 + 2 = 12.
TEST_F(UiDialogs, ABoxFromTheProcedureTakesTheNextAnswer) {
    t.ask_on_ok = true;
    UI_SCRIPT("press 1; box no; select 1001 2; press 1; box yes");
    EXPECT_EQ(run_test_dialog(t), 12);
    ASSERT_EQ(stand_in_ui_boxes().size(), 2u);
    EXPECT_EQ(stand_in_ui_boxes()[0].answer, IDNO);
    EXPECT_EQ(stand_in_ui_boxes()[1].answer, IDYES);
    EXPECT_EQ(stand_in_ui_boxes()[0].owner, t.dialog);
    EXPECT_EQ(stand_in_ui_boxes()[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

// Dialogs within dialogs take the actions in turn.
INT_PTR CALLBACK outer_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
        TestDialog inner;
        inner.numbers = {L"a", L"b"};
        // Running the inner dialog changes current_test_dialog, so the outer value is saved here
        // and put back before the outer dialog goes on.
        TestDialog *outer = current_test_dialog;
        // Returns only when the inner dialog has ended, so the outer one cannot end first.
        INT_PTR code = run_test_dialog(inner);
        current_test_dialog = outer;
        EndDialog(dialog, 100 + code);
        return TRUE;
    }
    // Other commands, IDCANCEL among them, are left unhandled, so only OK ends this dialog from
    // its own procedure.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The first "press 1" goes to the outer dialog, whose procedure opens the inner one. The inner
// takes the next two actions and ends with 10 + 1 = 11, and the outer then ends with 100 + 11 =
// 111 without needing another action.
TEST_F(UiDialogs, NestedDialogsTakeTheActionsInTurn) {
    std::vector<uint8_t> bytes = build_template(number_dialog_shape());
    UI_SCRIPT("press 1; select 1001 1; press 1");
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, as_template(bytes), nullptr, outer_proc, 0), 111);
    ASSERT_EQ(stand_in_ui_dialogs().size(), 2u); // the inner one ended first
    EXPECT_EQ(stand_in_ui_dialogs()[0].end_code, 11);
    EXPECT_EQ(stand_in_ui_dialogs()[1].end_code, 111);
}

TEST_F(UiDialogs, LongTextsAreKeptWhole) {
    const std::wstring long_text(5000, L'n');
    t.name = long_text;
    t.numbers = {L"Home : " + long_text};
    t.locations = {long_text};
    UI_SCRIPT("press 1");
    EXPECT_EQ(run_test_dialog(t), 10);
    const UiDialogRecord &d = stand_in_ui_dialogs().at(0);
    EXPECT_EQ(stand_in_ui_find_control(d, demo_name_line)->text, long_text);
    // "Home : " has 7 characters, and 7 + 5000 = 5007.
    EXPECT_EQ(stand_in_ui_find_control(d, demo_number_list)->entries.at(0).text.size(), 5007u);
    EXPECT_EQ(stand_in_ui_find_control(d, demo_location_list)->entries.at(0).text, long_text);
}

// Adds nothing to UiTest; it gives the message box tests a suite of their own, without the dialog
// data of UiDialogs.
class UiBoxes : public UiTest {};

// Without a usable answer, a box returns its default button, which the flags select. A named
// answer must match a button of the box, in any letter case; if it does not, an error is recorded
// and the default is returned.
TEST_F(UiBoxes, AnswersAsScriptedOrTheDefaultButton) {
    const UINT defbutton2 = 0x100, defbutton3 = 0x200;
    struct Case {
        UINT flags;
        const char *script;
        int answer;
        // Whether the run should leave a script error. Running without an answer is not one.
        bool fault;
    };
    const Case cases[] = {
        {MB_OK, "", IDOK, false},
        {MB_OK | MB_ICONERROR | MB_SETFOREGROUND, "box ok", IDOK, false},
        {MB_OKCANCEL, "box cancel", IDCANCEL, false},
        {MB_OKCANCEL, "", IDOK, false},
        {MB_YESNO, "", IDYES, false},
        {MB_YESNO | defbutton2, "", IDNO, false},
        {MB_YESNO | defbutton3, "", IDYES, false}, // no third button: the first
        {3 /* MB_YESNOCANCEL */ | defbutton3, "", IDCANCEL, false},
        {2 /* MB_ABORTRETRYIGNORE */, "box ignore", IDIGNORE, false},
        {5 /* MB_RETRYCANCEL */, "box RETRY", IDRETRY, false},
        {MB_OK, "box 7", 7, false}, // a number is returned as is
        {MB_OK, "box 0", 0, false},
        {MB_OK, "box cancel", IDOK, true}, // no Cancel button
        {MB_YESNO, "box ok", IDYES, true},
        {MB_OK, "press 1", IDOK, false}, // a dialog action is left for a dialog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.script) + " flags " + std::to_string(c.flags));
        stand_in_ui_reset();
        UI_SCRIPT(c.script);
        EXPECT_EQ(MessageBoxW(nullptr, L"text", L"caption", c.flags), c.answer);
        EXPECT_EQ(!stand_in_ui_test_script_error().empty(), c.fault)
            << stand_in_ui_test_script_error();
        ASSERT_EQ(stand_in_ui_boxes().size(), 1u);
        EXPECT_EQ(stand_in_ui_boxes()[0].answer, c.answer);
        EXPECT_EQ(stand_in_ui_boxes()[0].flags, c.flags);
    }
    // Holds only while the "press 1" case is the last in the table, since every pass resets the
    // script.
    EXPECT_EQ(stand_in_ui_script_actions_left(), 1u); // "press 1" stayed
}

TEST_F(UiBoxes, AreRecordedInOrderWithOwnerTextCaptionAndFlags) {
    // An invented handle that is not a window here; it is only stored and compared.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    UI_SCRIPT("box ok; box cancel");
    EXPECT_EQ(MessageBoxW(owner, L"Works only with contacts", L"Error", MB_OK), IDOK);
    EXPECT_EQ(
        MessageBoxW(owner, L"Contact has no numbers", L"Warning", MB_OKCANCEL | MB_ICONWARNING),
        IDCANCEL);
    // Both answers are used up by now, so this box falls back to its default, OK.
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
    // A set of buttons there is none of fails, takes no answer, and is
    // still recorded.
    UI_SCRIPT("box ok");
    EXPECT_EQ(MessageBoxW(owner, L"odd", L"Odd", 0x0F), 0);
    EXPECT_EQ(stand_in_ui_script_actions_left(), 1u);

    const std::vector<UiBoxRecord> &boxes = stand_in_ui_boxes();
    // Loading the second script kept the records of the first three boxes, so the failed one is
    // the fourth.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, L"Works only with contacts");
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[1].caption, L"Warning");
    EXPECT_EQ(boxes[1].answer, IDCANCEL);
    // A null text is recorded as an empty string.
    EXPECT_EQ(boxes[2].text, L"");
    EXPECT_EQ(boxes[2].caption, L"Error"); // the caption a null one shows
    EXPECT_EQ(boxes[3].answer, 0);
}

// No answer is scripted, so IDOK is the default button. Comparing whole strings would reveal a cut
// at any length below 5000.
TEST_F(UiBoxes, LongTextsAreKeptWhole) {
    const std::wstring text(5000, L't');
    const std::wstring caption(5000, L'c');
    EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(stand_in_ui_boxes().at(0).text, text);
    EXPECT_EQ(stand_in_ui_boxes().at(0).caption, caption);
}

} // namespace
