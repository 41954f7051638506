// Drawing dialogs and message boxes as character cells for the terminal
// front end. One cell is one base unit of the dialog's font: 4 horizontal
// and 8 vertical dialog units, the room of one average character, so a
// control's text fits its cells as it fits the control.
#ifndef TROVANEL_PLATFORM_UI_TERMINAL_DRAW_H
#define TROVANEL_PLATFORM_UI_TERMINAL_DRAW_H

#include "ui_internal.h"

#include <string>
#include <vector>

namespace ui_internal {

constexpr unsigned char attr_reverse = 1;
constexpr unsigned char attr_bold = 2;

struct Cell {
    wchar_t ch = L' '; // 0: the right half of a character two cells wide
    unsigned char attr = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;

    Canvas(int w, int h);
    void put(int row, int col, wchar_t c, unsigned char attr);
    // Writes text from (row, col) into at most max_cols cells, cut at a
    // character boundary; returns the cells used.
    int text(int row, int col, int max_cols, const std::wstring &text, unsigned char attr);
    const Cell &at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * width + col)];
    }
};

// The character a terminal is given for c, and the cells it takes (0 for
// one that takes none). Control characters, and characters the locale
// cannot show, become '?', so no text can send the terminal a command.
wchar_t shown_char(wchar_t c, int &cells);
// The text in the locale's bytes; '?' for a character it has none for
// ("??" for one two cells wide, so the text keeps its cells).
std::string locale_bytes(const std::wstring &text);
// The cells a text takes.
int text_cells(const std::wstring &text);
// The text split at line breaks and wrapped at blanks to width cells; a
// word longer than a line is cut at a character boundary.
std::vector<std::wstring> wrap_text(const std::wstring &text, int width);

// The dialog in its frame, caption in the top edge, its controls and the
// focus: a focused button, combo box or edit shows "> <" instead of
// "[ ]" (and is drawn in reverse), a focused list's frame has "=" edges,
// the selected entry of a list is marked "> ". A combo box whose list is
// dropped shows it in a frame under its field, over the controls there,
// with the entry marked in it. Moves a list's first shown entry so that
// the selection (or the mark) can be seen.
Canvas draw_dialog(Window *dialog);

// A message box: caption in the top edge, the icon word, the text wrapped
// to the room the screen gives (a text longer than max_height allows ends
// in "..."), and the buttons, the focused one as "> OK <".
Canvas draw_box(const BoxRequest &box, std::size_t focused_button, int max_width, int max_height);

// A layer of the terminal's screen, which shows dialogs and the boxes
// above them, bottom first.
struct Layer {
    Window *dialog = nullptr;
    const BoxRequest *box = nullptr;
    std::size_t focused_button = 0; // of a box
};

// The layer on a screen of rows x cols, and the line of keys under it (for
// a dialog: the keys of the focused control).
Canvas draw_layer(const Layer &layer, int rows, int cols);
const wchar_t *keys_line(const Layer &layer);

// The canvas as plain lines, trailing blanks dropped.
std::vector<std::wstring> canvas_lines(const Canvas &canvas);

} // namespace ui_internal

#endif
