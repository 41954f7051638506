// What the terminal front end draws: the dialog's layout in cells, the
// focus and selection marks, list scrolling, message boxes, and texts that
// are too long or hold characters a terminal must not be sent.
#include "terminal_draw.h"
#include "ui_test_support.h"

#include <clocale>

namespace {

using ui_internal::Canvas;

// Compares what the terminal front end would show with expected rows of text, on canvases in
// memory. For the dialog tests, draw runs a test dialog with a hook that changes the live windows,
// draws them and hands the rows back. The wrapping, message box and wide character tests call the
// drawing functions directly, without a dialog.
class UiTerminalDraw : public UiTest {
  protected:
    // The lines of the live dialog of the test procedure, drawn after
    // change has been applied to it.
    std::vector<std::wstring> draw(TestDialog &t, const std::function<void(HWND)> &change = nullptr,
                                   Canvas *canvas_out = nullptr) {
        // Filled from the hook alone, so it stays empty if the dialog never gets as far as calling
        // it.
        std::vector<std::wstring> lines;
        stand_in_ui_set_dialog_hook([&](HWND dialog) {
            if (change) {
                change(dialog);
            }
            // Drawn inside the hook, while the dialog's windows are there to be looked up, and
            // after change, so that its effect is in the picture.
            Canvas canvas = ui_internal::draw_dialog(ui_internal::live_window(dialog));
            lines = ui_internal::canvas_lines(canvas);
            if (canvas_out != nullptr) {
                *canvas_out = canvas;
            }
        });
        run_test_dialog(t);
        return lines;
    }
};

TEST_F(UiTerminalDraw, TheNumberDialogInCells) {
    TestDialog t;
    t.numbers = {L"Home : 555 0100", L"Work : 555 0199", L"Mobile : 555 0142"};
    t.locations = {L"home", L"office"};
    // The later tests pick rows of this layout by index: 2 is the location field, 7 and 11 the
    // number list's frame, 8 to 10 its entries, 13 the buttons and 16 the bottom frame, which
    // makes 17 rows.
    const std::vector<std::wstring> expected = {
        L"+- Trovanel ----------------------+", L"|  Dial From                      |",
        L"|  [home                       v] |", L"|                                 |",
        L"|  Dial To Smith, John            |", L"|          Acme                   |",
        L"|                                 |", L"|  +----------------------------+ |",
        L"|  |> Home : 555 0100           | |", L"|  |  Work : 555 0199           | |",
        L"|  |  Mobile : 555 0142         | |", L"|  +----------------------------+ |",
        L"|                                 |",
        L"|  [  Cancel   ]    >    OK     < |", // the focus starts on OK
        L"|                                 |", L"|                                 |",
        L"+---------------------------------+",
    };
    EXPECT_EQ(draw(t), expected);
}

TEST_F(UiTerminalDraw, FocusAndSelectionMarks) {
    TestDialog t;
    t.numbers = {L"Home : 1", L"Work : 2"};
    t.locations = {L"home", L"office"};
    std::vector<std::wstring> lines = draw(t, [](HWND dialog) {
        ui_internal::Window *d = ui_internal::live_window(dialog);
        // The focus is set in the window itself, with no key sent. It leaves OK, so that button is
        // expected in plain brackets below.
        d->focus = ui_internal::live_window(GetDlgItem(dialog, demo_number_list));
        SendMessageW(GetDlgItem(dialog, demo_number_list), LB_SETCURSEL, 1, 0);
        SendMessageW(GetDlgItem(dialog, demo_location_list), CB_SETCURSEL, 1, 0);
    });
    EXPECT_EQ(lines[2], L"|  [office                     v] |");
    EXPECT_EQ(lines[7], L"|  +============================+ |"); // the focused list
    EXPECT_EQ(lines[8], L"|  |  Home : 1                  | |");
    EXPECT_EQ(lines[9], L"|  |> Work : 2                  | |");
    EXPECT_EQ(lines[13], L"|  [  Cancel   ]    [    OK     ] |");

    // A second run of the dialog, which starts again from t: nothing set in the first run carries
    // over.
    lines = draw(t, [](HWND dialog) {
        ui_internal::live_window(dialog)->focus =
            ui_internal::live_window(GetDlgItem(dialog, demo_location_list));
        // An index of -1 clears the choice, so the field is drawn empty between its focus marks.
        SendMessageW(GetDlgItem(dialog, demo_location_list), CB_SETCURSEL, static_cast<WPARAM>(-1),
                     0);
    });
    EXPECT_EQ(lines[2], L"|  >                           v< |"); // focused, nothing chosen
}

TEST_F(UiTerminalDraw, ListsScrollToTheSelection) {
    TestDialog t;
    t.numbers = {L"n0", L"n1", L"n2", L"n3", L"n4", L"n5"};
    std::vector<std::wstring> lines = draw(t, [](HWND dialog) {
        // The list has three rows for six entries. With the last one chosen it shows n3 to n5, and
        // the '^' in the upper frame tells that there are entries above; the lower frame has no
        // mark, as nothing follows n5.
        SendMessageW(GetDlgItem(dialog, demo_number_list), LB_SETCURSEL, 5, 0);
    });
    EXPECT_EQ(lines[7], L"|  +---------------------------^+ |");
    EXPECT_EQ(lines[8], L"|  |  n3                        | |");
    EXPECT_EQ(lines[10], L"|  |> n5                        | |");
    EXPECT_EQ(lines[11], L"|  +----------------------------+ |");
    lines = draw(t); // the first selected: more below
    EXPECT_EQ(lines[8], L"|  |> n0                        | |");
    EXPECT_EQ(lines[11], L"|  +---------------------------v+ |");
}

// A dropped location list lies over the controls under it, as far down as
// the dialog reaches, and scrolls to its mark; a short one takes the rows
// its entries need, and an empty one a blank row.
TEST_F(UiTerminalDraw, ADroppedListCoversWhatIsBelowAndScrollsToItsMark) {
    struct Case {
        const char *what;
        std::vector<std::wstring> locations;
        int mark;
        std::vector<std::wstring> rows; // from the row under the field
    };
    std::vector<std::wstring> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back(L"place " + std::to_wstring(i));
    }
    // The field is in row 2, so the list's frame starts in row 3. Two entries take rows 4 and 5
    // and the frame closes in row 6, which leaves the number list's frame in row 7 to be seen.
    // With twenty entries the list fills the dialog: rows 4 to 14 hold eleven, and with the mark
    // at 15 in the last of them the first is 15 - 10 = 5.
    const Case cases[] = {
        {"two",
         {L"home", L"office"},
         1,
         {L"|  +============================+ |", L"|  |  home                      | |",
          L"|  |> office                    | |", L"|  +============================+ |",
          L"|  +----------------------------+ |"}}, // the number list's frame
        {"none",
         {},
         -1,
         {L"|  +============================+ |", L"|  |                            | |",
          L"|  +============================+ |"}},
        {"more than fit",
         many,
         15,
         {L"|  +===========================^+ |", L"|  |  place 5                   | |"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog t;
        t.numbers = {L"Home : 1"};
        t.locations = c.locations;
        std::vector<std::wstring> lines = draw(t, [&](HWND dialog) {
            ui_internal::Window *combo =
                ui_internal::live_window(GetDlgItem(dialog, demo_location_list));
            // The list is opened by setting the window's state, so the drawing is tested apart
            // from the keys that open it.
            combo->dropped = true;
            combo->dropped_at = c.mark;
        });
        ASSERT_EQ(lines.size(), 17u);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(lines[3 + i], c.rows[i]) << i;
        }
        // Only the long list reaches the bottom. Entries 5 to 15 of 0 to 19 are in view, so both
        // frames carry a scroll mark, and the dialog's own frame in row 16 stays uncovered.
        if (c.locations.size() == many.size()) {
            EXPECT_EQ(lines[14], L"|  |> place 15                  | |");
            EXPECT_EQ(lines[15], L"|  +===========================v+ |");
            EXPECT_EQ(lines[16], L"+---------------------------------+");
        }
    }
}

// Texts longer than their control are cut at its edge; control characters
// (an escape sequence in a contact's name) are shown as '?'.
TEST_F(UiTerminalDraw, LongAndHostileTextsStayInTheirCells) {
    TestDialog t;
    // The name's control has 22 cells: the start takes 14, with each control character as one '?',
    // and eight of the x's fill the rest.
    t.name = L"\x1b[2J\x1b]0;owned\x07" + std::wstring(5000, L'x');
    t.company = std::wstring(5000, L'c');
    t.numbers = {std::wstring(5000, L'5')};
    t.locations = {std::wstring(5000, L'l')};
    // The size does not matter here, as draw replaces the whole canvas.
    Canvas canvas(0, 0);
    std::vector<std::wstring> lines = draw(t, nullptr, &canvas);
    ASSERT_EQ(lines.size(), 17u);
    for (const std::wstring &line : lines) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(canvas.width));
        for (wchar_t c : line) {
            // Covers every character below the blank, in all rows, and not just those put into the
            // name.
            EXPECT_GE(c, L' ');
        }
    }
    EXPECT_EQ(lines[4], L"|  Dial To ?[2J?]0;owned?xxxxxxxx |");
    EXPECT_EQ(lines[5], L"|          cccccccccccccccccccccc |");
    EXPECT_EQ(lines[8], L"|  |> 55555555555555555555555555| |");
}

// Controls moved partly or far outside the dialog are cut at its frame.
TEST_F(UiTerminalDraw, ControlsOutsideTheDialogAreCut) {
    struct Case {
        int x, y, cx, cy;
    };
    // The first control ends left of and above the dialog, as INT32_MIN + INT32_MAX is -1. The
    // second has edges whose sum does not fit in 32 bits. The third lies over the upper left
    // corner, partly in view.
    const Case cases[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                          {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                          {-30, -20, 60, 40}};
    for (const Case &c : cases) {
        TestDialog t;
        t.locations = {L"home"};
        Canvas canvas(0, 0);
        std::vector<std::wstring> lines = draw(
            t,
            [&](HWND dialog) {
                HWND combo = GetDlgItem(dialog, demo_location_list);
                EXPECT_TRUE(SetWindowPos(combo, nullptr, c.x, c.y, c.cx, c.cy, SWP_NOZORDER));
                RECT r{};
                EXPECT_TRUE(GetWindowRect(combo, &r));
                // A right edge that wrapped round would come out left of the left one: INT32_MAX +
                // INT32_MAX would give -2.
                EXPECT_LE(r.left, r.right);
                EXPECT_LE(r.top, r.bottom);
            },
            &canvas);
        // The canvas keeps the dialog's size wherever the control goes, and the frame is not drawn
        // over.
        EXPECT_EQ(canvas.width, 35);
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[0], L"+- Trovanel ----------------------+");
        EXPECT_EQ(lines[16], L"+---------------------------------+");
    }
}

// Characters two cells wide take two cells and are never cut in half.
TEST_F(UiTerminalDraw, WideCharactersAreNotSplit) {
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // leads to.
    const std::string old_locale = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no C.UTF-8 locale here";
    }
    Canvas canvas(5, 1);
    // The arguments are row, column and the cells to use; the result is the cells taken. Two
    // characters take 4 of the 5, and a third would need 6.
    EXPECT_EQ(canvas.text(0, 0, 5, L"\u96fb\u8a71\u756a", 0), 4); // the third does not fit
    EXPECT_EQ(ui_internal::canvas_lines(canvas)[0], L"\u96fb\u8a71");
    // Half a character cannot stay, so the cell to the left of the new letter becomes a blank.
    canvas.text(0, 1, 1, L"a", 0); // over the right half of the first
    EXPECT_EQ(ui_internal::canvas_lines(canvas)[0], L" a\u8a71");
    // The width is counted in cells, not characters: two of these fill 4.
    EXPECT_EQ(ui_internal::wrap_text(L"\u96fb\u8a71\u756a", 4),
              (std::vector<std::wstring>{L"\u96fb\u8a71", L"\u756a"}));
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_CTYPE, old_locale.c_str());
}

TEST(UiTerminalWrap, WrapsAtBlanksAndCutsLongWords) {
    struct Case {
        const wchar_t *text;
        int width;
        std::vector<std::wstring> lines;
    };
    // A line end at the end of the text gives an empty last line, and "\r\n" counts as one line
    // end. At width 20, "an error was detected" would be 21 long, so it breaks before "detected"
    // and the blank there is dropped. An empty text still gives one line.
    const Case cases[] = {
        {L"Unable to determine location\n", 40, {L"Unable to determine location", L""}},
        {L"an error was detected with the ini file\n",
         20,
         {L"an error was", L"detected with the", L"ini file", L""}},
        {L"Halvek memory init error", 30, {L"Halvek memory init error"}},
        {L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        {L"a\r\nb", 4, {L"a", L"b"}},
        {L"", 4, {L""}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ui_internal::wrap_text(c.text, c.width), c.lines) << c.width;
    }
}

TEST(UiTerminalBox, ShowsCaptionIconTextAndButtons) {
    ui_internal::BoxRequest box;
    box.caption = L"Warning";
    box.text = L"Contact has no numbers";
    box.flags = MB_OKCANCEL | MB_ICONWARNING;
    const std::vector<std::wstring> expected = {
        L"+- Warning --------------+", L"| Warning                |", L"| Contact has no numbers |",
        L"|                        |", L"|   [ OK ]  > Cancel <   |", L"+------------------------+",
    };
    // The 1 is the index of the button with the focus, here Cancel, and 80 by 24 is the screen.
    // The box is only as wide as it needs to be: 22 characters of text and two cells at each side.
    EXPECT_EQ(ui_internal::canvas_lines(ui_internal::draw_box(box, 1, 80, 24)), expected);
}

TEST(UiTerminalBox, LongTextsAreWrappedAndCutToTheScreen) {
    ui_internal::BoxRequest box;
    box.caption = std::wstring(5000, L'C');
    box.text = std::wstring(5000, L'w') + L"\x1b[31m";
    box.flags = MB_OK | MB_ICONERROR;
    Canvas canvas = ui_internal::draw_box(box, 0, 60, 20);
    std::vector<std::wstring> lines = ui_internal::canvas_lines(canvas);
    EXPECT_LE(canvas.width, 60);
    EXPECT_LE(canvas.height, 20);
    // Six rows are the least a box with an icon and text has: two of frame, icon, text, blank and
    // buttons. The indexes below rely on it.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1].substr(0, 7), L"| Error");
    // Counted from the end: the frame, the buttons, a blank row, then the last row of text, where
    // "..." marks the cut.
    const std::wstring &last_text = lines[lines.size() - 4];
    EXPECT_EQ(last_text.substr(last_text.size() - 5), L"... |");
    EXPECT_NE(lines[lines.size() - 2].find(L"> OK <"), std::wstring::npos);
    for (const std::wstring &line : lines) {
        // Each character here takes one cell, so a row that is shorter or longer than the canvas
        // would mean a broken frame.
        EXPECT_EQ(line.size(), static_cast<std::size_t>(canvas.width));
    }
}

} // namespace
