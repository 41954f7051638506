// The controls of a live dialog: list and combo box messages with the
// results of the real controls, window texts, GetDlgItem, GetWindowRect,
// SetWindowPos and handles that are no longer (or never were) windows.
#include "ui_test_support.h"

#include <functional>

namespace {

// Runs body on the live dialog of shape (the test procedure with nothing
// to list), then lets the empty script cancel it.
void with_live_dialog(const std::function<void(HWND)> &body,
                      const DialogShape &shape = number_dialog_shape()) {
    TestDialog t;
    // The hook has to be set before the dialog runs, as body is called from within
    // run_test_dialog. An ASSERT that fails in body therefore leaves only body; the dialog still
    // ends and the test goes on after this helper.
    stand_in_ui_set_dialog_hook(body);
    run_test_dialog(t, shape);
    // Cleared so that a later dialog does not call this body again, whose lambda may refer to
    // locals that are gone by then.
    stand_in_ui_set_dialog_hook(nullptr);
}

// One list operation, sent as its LB_ or CB_ message.
enum Op { add, reset, set_sel, get_sel, get_text, get_len, count, get_data, set_data };

// One message and the result it must give. index and data go out as wParam and lParam, except that
// add sends text and get_text sends a buffer in place of data. A get_text step with a null text
// checks the result only, which suits the error cases.
struct Step {
    Op op;
    INT_PTR index;       // wParam (an entry index; -1 where it means "none" or "all")
    const wchar_t *text; // add: the entry (may be null); get_text: the text expected
    LPARAM data;         // set_data: the value
    LRESULT expected;
};

// Steps run in order on one emptied control, so each builds on what the earlier ones left: an add
// expected to give 1 needs one add before it.
struct ListCase {
    const char *name;
    std::vector<Step> steps;
};

const LRESULT ERR = LB_ERR; // CB_ERR is the same value

// Each case runs on the list box and again on the combo box, so an entry may only state what holds
// for both. Results of get_text and get_len count characters without the terminator.
const ListCase list_cases[] = {
    {"add gives the index and keeps the order",
     {{add, 0, L"b", 0, 0},
      {add, 0, L"a", 0, 1},
      {add, 0, L"b", 0, 2},
      {count, 0, nullptr, 0, 3},
      {get_text, 0, L"b", 0, 1},
      {get_text, 1, L"a", 0, 1},
      {get_text, 3, nullptr, 0, ERR}}},
    {"a null text adds an empty entry",
     {{add, 0, nullptr, 0, 0}, {get_len, 0, nullptr, 0, 0}, {get_text, 0, L"", 0, 0}}},
    {"text length",
     {{add, 0, L"Mobile : 555 0142", 0, 0},
      {get_len, 0, nullptr, 0, 17},
      {get_len, 1, nullptr, 0, ERR},
      {get_len, -1, nullptr, 0, ERR}}},
    {"item data",
     {{add, 0, L"x", 0, 0},
      {add, 0, L"y", 0, 1},
      {get_data, 1, nullptr, 0, 0},
      {set_data, 1, nullptr, 77, 0},
      {get_data, 1, nullptr, 0, 77},
      {get_data, 0, nullptr, 0, 0},
      {set_data, 2, nullptr, 5, ERR},
      {get_data, 2, nullptr, 0, ERR},
      {get_data, -1, nullptr, 0, ERR}}},
    {"item data -1 sets every entry",
     {{add, 0, L"x", 0, 0},
      {add, 0, L"y", 0, 1},
      {set_data, -1, nullptr, 9, 0},
      {get_data, 0, nullptr, 0, 9},
      {get_data, 1, nullptr, 0, 9}}},
    {"selection",
     {{add, 0, L"x", 0, 0},
      {add, 0, L"y", 0, 1},
      {get_sel, 0, nullptr, 0, ERR},
      {set_sel, 1, nullptr, 0, 1},
      {get_sel, 0, nullptr, 0, 1},
      {set_sel, -1, nullptr, 0, ERR}, // clears, and says LB_ERR as the real one does
      {get_sel, 0, nullptr, 0, ERR},
      {set_sel, 0, nullptr, 0, 0},
      {set_sel, 2, nullptr, 0, ERR}, // beyond the list: error, and cleared
      {get_sel, 0, nullptr, 0, ERR}}},
    {"an empty list",
     {{count, 0, nullptr, 0, 0},
      {set_sel, 0, nullptr, 0, ERR},
      {get_sel, 0, nullptr, 0, ERR},
      {get_len, 0, nullptr, 0, ERR},
      {get_text, 0, nullptr, 0, ERR}}},
    {"reset empties the list and its selection",
     {{add, 0, L"x", 0, 0},
      {set_sel, 0, nullptr, 0, 0},
      {reset, 0, nullptr, 0, 0},
      {count, 0, nullptr, 0, 0},
      {get_sel, 0, nullptr, 0, ERR},
      {add, 0, L"z", 0, 0}}},
};

// Both tables are indexed by Op and must keep its order. get_text, for example, is 4 and picks
// LB_GETTEXT or CB_GETLBTEXT. A new operation needs an entry at the same place in both tables.
UINT message_of(Op op, bool combo) {
    const UINT list[] = {LB_ADDSTRING,  LB_RESETCONTENT, LB_SETCURSEL,   LB_GETCURSEL,  LB_GETTEXT,
                         LB_GETTEXTLEN, LB_GETCOUNT,     LB_GETITEMDATA, LB_SETITEMDATA};
    const UINT combo_box[] = {CB_ADDSTRING, CB_RESETCONTENT, CB_SETCURSEL,
                              CB_GETCURSEL, CB_GETLBTEXT,    CB_GETLBTEXTLEN,
                              CB_GETCOUNT,  CB_GETITEMDATA,  CB_SETITEMDATA};
    return combo ? combo_box[op] : list[op];
}

// Adds nothing to UiTest; it gives these tests their own group name.
class UiControls : public UiTest {};

TEST_F(UiControls, ListAndComboMessagesBehaveAsTheRealControls) {
    with_live_dialog([](HWND dialog) {
        for (bool combo : {false, true}) {
            HWND control = GetDlgItem(dialog, combo ? demo_location_list : demo_number_list);
            ASSERT_NE(control, nullptr);
            for (const ListCase &c : list_cases) {
                SCOPED_TRACE(std::string(combo ? "combo box: " : "list box: ") + c.name);
                // Without this a case would start with the entries of the one before: the first
                // leaves three, and the second expects its add to give index 0.
                SendMessageW(control, message_of(reset, combo), 0, 0);
                int number = 0;
                for (const Step &step : c.steps) {
                    ++number;
                    // The preset text shows whether get_text wrote at all. For an empty entry the
                    // buffer must become empty, so a result of 0 with nothing written still fails.
                    // 64 is ample for the longest text read here.
                    wchar_t buffer[64] = L"unchanged";
                    LPARAM lparam = step.data;
                    if (step.op == add) {
                        lparam = reinterpret_cast<LPARAM>(step.text);
                    } else if (step.op == get_text) {
                        lparam = reinterpret_cast<LPARAM>(buffer);
                    }
                    // An index of -1 becomes the largest WPARAM, and the control must take it as
                    // -1 again: it clears the selection for set_sel, means every entry for
                    // set_data and is an error for get_len.
                    LRESULT result = SendMessageW(control, message_of(step.op, combo),
                                                  static_cast<WPARAM>(step.index), lparam);
                    EXPECT_EQ(result, step.expected) << "step " << number;
                    if (step.op == get_text && step.text != nullptr) {
                        EXPECT_EQ(std::wstring(buffer), step.text) << "step " << number;
                    }
                }
            }
        }
    });
}

TEST_F(UiControls, TextsAreCutToTheBufferAndKeptWhole) {
    // Far longer than the 260-character buffer used below, so that cutting on reading can be told
    // from cutting on storing.
    const std::wstring long_text(5000, L'x');
    with_live_dialog([&](HWND dialog) {
        // The dialog and four of its controls keep a window text in the same way. For the list and
        // combo box this text is separate from their entries.
        for (HWND window :
             {dialog, GetDlgItem(dialog, IDOK), GetDlgItem(dialog, demo_name_line),
              GetDlgItem(dialog, demo_number_list), GetDlgItem(dialog, demo_location_list)}) {
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(
                SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(long_text.c_str())),
                TRUE);
            // A buffer of 260 with guards after it: 259 characters and the
            // terminator, nothing beyond.
            std::vector<wchar_t> buffer(262, L'#');
            EXPECT_EQ(
                SendMessageW(window, WM_GETTEXT, 260, reinterpret_cast<LPARAM>(buffer.data())),
                259);
            EXPECT_EQ(std::wstring(buffer.data()), long_text.substr(0, 259));
            EXPECT_EQ(buffer[260], L'#');
            EXPECT_EQ(buffer[261], L'#');
            // 5000 characters and the terminator. The full text comes back after the short read
            // above, so reading into a small buffer does not shorten what is stored.
            std::vector<wchar_t> whole(5001);
            EXPECT_EQ(SendMessageW(window, WM_GETTEXT, whole.size(),
                                   reinterpret_cast<LPARAM>(whole.data())),
                      5000);
            EXPECT_EQ(std::wstring(whole.data()), long_text);
            wchar_t one[2] = {L'#', L'#'};
            // Size 1 has room for the terminator alone: 0 characters are copied, the first element
            // is cleared and the second stays.
            EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(one)), 0);
            EXPECT_EQ(one[0], L'\0');
            EXPECT_EQ(one[1], L'#');
            one[0] = L'#';
            // With size 0 not even the terminator may be written, so the marker put back above
            // must survive.
            EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(one)), 0);
            EXPECT_EQ(one[0], L'#');
            EXPECT_EQ(SendMessageW(window, WM_SETTEXT, 0, 0), TRUE); // null: empty
            // Room for one character and the terminator: had any text remained, the result would
            // be 1.
            EXPECT_EQ(SendMessageW(window, WM_GETTEXT, 2, reinterpret_cast<LPARAM>(one)), 0);
        }
        // A long list entry is kept whole.
        HWND list = GetDlgItem(dialog, demo_number_list);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(long_text.c_str()));
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), 5000);
    });
    // The record outlives the dialog, so the entry can be checked after the window is gone. Its
    // single entry also shows that the WM_SETTEXT sent to this list added none.
    const UiControlRecord *list =
        stand_in_ui_find_control(stand_in_ui_dialogs().at(0), demo_number_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_EQ(list->entries[0].text, long_text);
}

TEST_F(UiControls, GetDlgItemFindsControlsById) {
    with_live_dialog([](HWND dialog) {
        EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
        EXPECT_EQ(GetDlgItem(nullptr, IDOK), nullptr);
        // The assertion matters for the next check: GetDlgItem(ok, IDOK) gives null for a null
        // parent as well, and would then prove nothing about buttons.
        HWND ok = GetDlgItem(dialog, IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(GetDlgItem(ok, IDOK), nullptr); // a button has no controls
        EXPECT_NE(GetDlgItem(dialog, IDCANCEL), ok);
        // The template's -1 is the 16-bit id 65535; either names it, and the
        // first of the two labels is found.
        HWND label = GetDlgItem(dialog, -1);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(GetDlgItem(dialog, 65535), label);
        wchar_t text[32];
        SendMessageW(label, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::wstring(text), L"Dial From");
        // Ids are not cut to 16 bits: 65536 + IDOK would otherwise become IDOK and find the
        // button. Only -1 and 65535 are treated as the same id.
        EXPECT_EQ(GetDlgItem(dialog, 65536 + IDOK), nullptr);
    });
}

// Dialog units become pixels with the base units of the template's font:
// x * base_x / 4 and y * base_y / 8, rounded; a font of P points has
// P * 3/4 by P * 13/8 (8 points: 6 x 13), no font 8 x 16. The dialog has a
// 1-pixel border and a 16-pixel caption, placed at the template's x, y.
TEST_F(UiControls, WindowRectsAreTheTemplateInPixels) {
    with_live_dialog([](HWND dialog) {
        struct Case {
            int id;
            RECT rect;
        };
        // The rectangles are screen pixels; the note on each row gives template units, then pixels
        // in the client area. For IDOK, 75 * 6 / 4 = 112.5 becomes 113 and 93 * 13 / 8 = 151.1
        // becomes 151. The client origin at 1,17 (border, then border and caption) moves that to
        // 114,168, and the size 75 x 23 gives 189,191.
        const Case cases[] = {
            {IDOK, {114, 168, 189, 191}},            // 75,93 50x14 -> 113,151 75x23
            {IDCANCEL, {12, 168, 87, 191}},          // 7,93 -> 11,151
            {demo_number_list, {12, 98, 189, 163}},  // 7,50 118x40 -> 11,81 177x65
            {demo_location_list, {12, 32, 189, 65}}, // 7,9 118x20 -> 11,15 177x33
            {demo_company_line, {60, 74, 189, 87}},  // 39,35 86x8 -> 59,57 129x13
        };
        for (const Case &c : cases) {
            RECT r{};
            ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, c.id), &r));
            EXPECT_EQ(r.left, c.rect.left) << c.id;
            EXPECT_EQ(r.top, c.rect.top) << c.id;
            EXPECT_EQ(r.right, c.rect.right) << c.id;
            EXPECT_EQ(r.bottom, c.rect.bottom) << c.id;
        }
        RECT r{};
        ASSERT_TRUE(GetWindowRect(dialog, &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        // The border counts on both sides: 198 + 2 is 200, and 185 + 2 + 16 for the caption is
        // 203.
        EXPECT_EQ(r.right, 200);  // 132 -> 198, and the border
        EXPECT_EQ(r.bottom, 203); // 114 -> 185, border and caption
        EXPECT_FALSE(GetWindowRect(dialog, nullptr));
    });

    // One template font and the base units it must lead to.
    struct Font {
        DWORD style;
        WORD points;
        LONG base_x, base_y;
    };
    // Halves round up: 10 points give 7.5 by 16.25, so 8 x 16, and 12 points give 9 by 19.5, so 9
    // x 20. The last two rows fall back to 8 x 16, one for a size of 0 and one because without
    // DS_SETFONT the 8 points are ignored.
    const Font fonts[] = {{DS_SETFONT, 8, 6, 13},
                          {DS_SETFONT, 10, 8, 16},
                          {DS_SETFONT, 12, 9, 20},
                          {DS_SETFONT, 0, 8, 16},
                          {0, 8, 8, 16}};
    for (const Font &f : fonts) {
        DialogShape shape;
        shape.style = WS_POPUP | f.style; // no frame: the client area is the window
        shape.x = 8;
        shape.y = 16;
        shape.points = f.points;
        // Positions and sizes are multiples of 4 across and 8 down, so no rounding blurs the
        // result: the cell lies one base unit into the dialog each way and is two by two in size.
        shape.items = {control(0x0082, 5, L"cell", 4, 8, 8, 16, WS_CHILD | WS_VISIBLE)};
        with_live_dialog(
            [&](HWND dialog) {
                RECT r{};
                ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, 5), &r));
                SCOPED_TRACE(f.points);
                // The dialog's own x of 8 is two base units, and the cell adds one more. With 8
                // points that is 12 + 6 = 18 across and 26 + 13 = 39 down.
                EXPECT_EQ(r.left, 2 * f.base_x + f.base_x);
                EXPECT_EQ(r.top, 2 * f.base_y + f.base_y);
                EXPECT_EQ(r.right - r.left, 2 * f.base_x);
                EXPECT_EQ(r.bottom - r.top, 2 * f.base_y);
            },
            shape);
    }
}

TEST_F(UiControls, SetWindowPosHonoursItsFlags) {
    // One combination of flags and where the combo box must end up; each case passes the same
    // position 3,5 and size 50 x 80.
    struct Case {
        const char *name;
        UINT flags;
        RECT expected; // screen pixels, from the combo box at 12,32 177x33
    };
    // Positions are in the dialog's client area, whose origin is 1,17.
    const Case cases[] = {
        {"height only, as the location list is grown",
         SWP_NOMOVE | SWP_NOZORDER,
         {12, 32, 62, 112}},
        {"move only", SWP_NOSIZE | SWP_NOZORDER, {4, 22, 181, 55}},
        {"neither", SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {12, 32, 189, 65}},
        {"both", SWP_NOZORDER, {4, 22, 54, 102}},
    };
    for (const Case &c : cases) {
        // A new dialog for each case puts the combo box back at 12,32, so no case sees the change
        // made by another.
        with_live_dialog([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, demo_location_list);
            EXPECT_TRUE(SetWindowPos(combo, nullptr, 3, 5, 50, 80, c.flags));
            RECT r{};
            ASSERT_TRUE(GetWindowRect(combo, &r));
            EXPECT_EQ(r.left, c.expected.left) << c.name;
            EXPECT_EQ(r.top, c.expected.top) << c.name;
            EXPECT_EQ(r.right, c.expected.right) << c.name;
            EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
        });
    }
    // A negative size is no size.
    with_live_dialog([](HWND dialog) {
        HWND ok = GetDlgItem(dialog, IDOK);
        // The move flag keeps the position, so only the size changes; -5 is taken as 0 and the
        // rectangle closes up at its left and top.
        EXPECT_TRUE(SetWindowPos(ok, nullptr, 0, 0, -5, -5, SWP_NOMOVE | SWP_NOZORDER));
        RECT r{};
        GetWindowRect(ok, &r);
        EXPECT_EQ(r.right, r.left);
        EXPECT_EQ(r.bottom, r.top);
    });
}

// Without SWP_NOZORDER the control moves among its siblings, which is
// also the tab order the record keeps.
TEST_F(UiControls, SetWindowPosChangesTheOrderWithoutNoZorder) {
    with_live_dialog([](HWND dialog) {
        HWND ok = GetDlgItem(dialog, IDOK);
        HWND list = GetDlgItem(dialog, demo_number_list);
        // The second argument is the sibling to go behind, or a special value: 1 sends the button
        // to the end.
        EXPECT_TRUE(SetWindowPos(ok, reinterpret_cast<HWND>(1), 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE)); // HWND_BOTTOM
        EXPECT_TRUE(SetWindowPos(GetDlgItem(dialog, demo_location_list), nullptr, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE)); // HWND_TOP
        EXPECT_TRUE(SetWindowPos(GetDlgItem(dialog, demo_name_line), list, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE)); // after the list
        int outside = 0;
        // The address of a local is neither a sibling nor a special value. The call fails and must
        // leave the button last, as the order below confirms.
        EXPECT_FALSE(SetWindowPos(ok, reinterpret_cast<HWND>(&outside), 0, 0, 0, 0,
                                  SWP_NOMOVE | SWP_NOSIZE));
    });
    // The order is read from the record after the dialog has ended, so it is the final one that
    // counts.
    std::vector<int> order;
    for (const UiControlRecord &c : stand_in_ui_dialogs().at(0).controls) {
        order.push_back(c.id);
    }
    // The combo box moved to the front, the name line directly behind the number list, and OK to
    // the end. The two labels show their template id of -1 as 65535.
    EXPECT_EQ(order, (std::vector<int>{demo_location_list, IDCANCEL, demo_number_list,
                                       demo_name_line, 65535, 65535, demo_company_line, IDOK}));
}

TEST_F(UiControls, MessagesAControlDoesNotKnowDoNothing) {
    with_live_dialog([](HWND dialog) {
        // A button knows neither the list box nor the combo box messages, so both return 0.
        HWND ok = GetDlgItem(dialog, IDOK);
        EXPECT_EQ(SendMessageW(ok, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x")), 0);
        EXPECT_EQ(SendMessageW(ok, CB_GETCOUNT, 0, 0), 0);
        HWND list = GetDlgItem(dialog, demo_number_list);
        // The two message sets are kept apart: a list box ignores CB_ADDSTRING, and its count
        // stays 0 afterwards.
        EXPECT_EQ(SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x")), 0);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    });
    // The results alone could hide an entry stored somewhere, so the record of every control is
    // searched as well.
    for (const UiControlRecord &c : stand_in_ui_dialogs().at(0).controls) {
        EXPECT_TRUE(c.entries.empty()) << c.id;
    }
}

TEST_F(UiControls, HandlesOfEndedDialogsAndNonWindowsAreRejected) {
    HWND old_dialog = nullptr;
    HWND old_list = nullptr;
    with_live_dialog([&](HWND dialog) {
        // Kept beyond the dialog's life on purpose. Both are checked as live windows first, so the
        // refusal below comes from the dialog having ended.
        old_dialog = dialog;
        old_list = GetDlgItem(dialog, demo_number_list);
        EXPECT_TRUE(stand_in_ui_is_window(dialog));
        EXPECT_TRUE(stand_in_ui_is_window(old_list));
    });
    int not_a_window = 0;
    // Four kinds of bad handle: an ended dialog, a control of it, a pointer to something else and
    // null. Each call must refuse them by its return value and not crash, so a handle has to be
    // looked up before it is used.
    for (HWND h : {old_dialog, old_list, reinterpret_cast<HWND>(&not_a_window),
                   static_cast<HWND>(nullptr)}) {
        EXPECT_FALSE(stand_in_ui_is_window(h));
        EXPECT_EQ(SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x")), 0);
        EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")), 0);
        EXPECT_EQ(GetDlgItem(h, IDOK), nullptr);
        RECT r{};
        EXPECT_FALSE(GetWindowRect(h, &r));
        // The size is valid and the order is left alone, so the handle is the only reason to fail.
        EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
        EXPECT_FALSE(EndDialog(h, 1));
    }
    // EndDialog is for dialogs, not their controls.
    with_live_dialog([](HWND dialog) { EXPECT_FALSE(EndDialog(GetDlgItem(dialog, IDOK), 1)); });
}

} // namespace
