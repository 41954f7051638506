// Character-cell drawing of dialogs and message boxes.
#include "terminal_draw.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <wchar.h>

namespace ui_internal {

// Turns dialogs and message boxes into a grid of character cells that a screen can copy out.
// draw_layer picks draw_dialog or draw_box; each sizes a Canvas, frames it and fills it through
// Canvas::text and Canvas::put, where clipping and wide characters are handled. shown_char is the
// common measure of width for wrapping, centring and drawing, so the three agree on how many cells
// a text takes. Drawing also writes to the windows: draw_entries stores the scroll position and
// the number of entries that fit, and the key handling uses that number as the page size of a
// dropped list.
Canvas::Canvas(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

// Writes outside the canvas are dropped here, so the drawing functions may run past an edge
// without checking. A wide character is stored as the character in its left cell and L'\0' in the
// cell to its right.
void Canvas::put(int row, int col, wchar_t c, unsigned char attr) {
    if (row < 0 || row >= height || col < 0 || col >= width) {
        return;
    }
    std::size_t at = static_cast<std::size_t>(row * width + col);
    // A character two cells wide that loses one half loses both.
    wchar_t old = cells[at].ch;
    int old_cells = 0;
    // The first case overwrites a right half and blanks the left one, the second does the reverse.
    // The test on c lets Canvas::text store a right half without blanking the character it has
    // just put to the left. shown_char is called here for its cell count alone.
    if (old == L'\0' && c != L'\0' && col > 0) {
        cells[at - 1].ch = L' ';
    } else if (old != L'\0' && (shown_char(old, old_cells), old_cells == 2) && col + 1 < width &&
               cells[at + 1].ch == L'\0') {
        cells[at + 1].ch = L' ';
    }
    cells[at] = Cell{c, attr};
}

// Gives the character to draw for c and sets cells to 0, 1 or 2. Control characters become '?', so
// an Esc (0x1B) or a line break in a text takes one visible cell. What counts as printable or wide
// comes from wcwidth and so depends on the locale. L'\0' gives '?' too, so code that reads a
// canvas must test for a right half before calling this.
wchar_t shown_char(wchar_t c, int &cells) {
    if (c == L'\t') {
        cells = 1;
        return L' ';
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
        cells = 1;
        return L'?';
    }
    int w = ::wcwidth(c);
    if (w < 0) {
        cells = 1;
        return L'?';
    }
    cells = w > 2 ? 2 : w;
    return c;
}

std::string locale_bytes(const std::wstring &text) {
    std::string out;
    for (wchar_t c : text) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        std::size_t n = std::wcrtomb(bytes, c, &state);
        if (n != static_cast<std::size_t>(-1)) {
            out.append(bytes, n);
            continue;
        }
        int cells = 0;
        shown_char(c, cells);
        out += cells == 2 ? "??" : "?";
    }
    return out;
}

// Returns the cells used, which callers add to their column to go on after the text. It stops
// before a character that does not fit whole: with max_cols 3 and two wide characters, the first
// takes 2 cells, the second would need 4, and the result is 2. A max_cols of zero or less draws
// nothing. Cells that put drops at the canvas edge still count.
int Canvas::text(int row, int col, int max_cols, const std::wstring &s, unsigned char attr) {
    int used = 0;
    for (wchar_t c : s) {
        int cells_needed = 0;
        wchar_t shown = shown_char(c, cells_needed);
        if (cells_needed == 0) {
            continue; // combining marks and other characters that take no cell
        }
        if (used + cells_needed > max_cols) {
            break;
        }
        put(row, col + used, shown, attr);
        // The L'\0' marks the right half; paint and canvas_lines skip it, since the character
        // before it already covers that cell.
        if (cells_needed == 2) {
            put(row, col + used + 1, L'\0', attr);
        }
        used += cells_needed;
    }
    return used;
}

int text_cells(const std::wstring &s) {
    int total = 0;
    for (wchar_t c : s) {
        int cells = 0;
        shown_char(c, cells);
        total += cells;
    }
    return total;
}

namespace {

int char_cells(wchar_t c) {
    int cells = 0;
    shown_char(c, cells);
    return cells;
}

// Wraps one line (no line breaks in it).
void wrap_line(const std::wstring &line, int width, std::vector<std::wstring> &out) {
    std::wstring current;
    int current_cells = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        // Spaces are skipped here and put back singly between words, so leading spaces vanish and
        // a run of spaces shows as one.
        if (line[i] == L' ') {
            ++i;
            continue;
        }
        std::size_t end = line.find(L' ', i);
        if (end == std::wstring::npos) {
            end = line.size();
        }
        std::wstring word = line.substr(i, end - i);
        i = end;
        int word_cells = text_cells(word);
        // The 1 is the space before the word. At width 10, "hello" and "world" need 5 + 1 + 5 = 11
        // cells, so "world" starts a new line.
        int needed = current.empty() ? word_cells : current_cells + 1 + word_cells;
        if (needed <= width) {
            if (!current.empty()) {
                current += L' ';
            }
            current += word;
            current_cells = needed;
            continue;
        }
        if (!current.empty()) {
            out.push_back(current);
            current.clear();
            current_cells = 0;
        }
        // A word longer than the line is cut into pieces of whole
        // characters.
        for (wchar_t c : word) {
            int cells = char_cells(c);
            // The test for an empty line lets a wide character stand alone at width 1, rather than
            // putting out empty lines before it. The last piece stays in current and the next word
            // may join it: "abcdefg ij" at width 5 gives "abcde" and "fg ij".
            if (current_cells + cells > width && !current.empty()) {
                out.push_back(current);
                current.clear();
                current_cells = 0;
            }
            current += c;
            current_cells += cells;
        }
    }
    // Pushed even when empty, so a blank line keeps its row and wrap_text returns at least one
    // line for any text.
    out.push_back(current);
}

// "&&" shows "&"; "&x" underlines x in the real controls and shows x here.
std::wstring without_prefix(const std::wstring &text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            // Pairs are taken from the left, so "&&&x" shows "&x". A single '&' at the very end is
            // dropped as well.
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                out += L'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// A rectangle in cells: row and col are its top left corner, rows and cols its extent, so its last
// row is row + rows - 1.
struct Box {
    int row, col, rows, cols;
};

// Pixels to cells, rounded, kept within a range no screen exceeds.
int cells_from_pixels(int64_t pixels, int base) {
    if (base <= 0) {
        return 0;
    }
    // Halves round away from zero: 20 pixels at base 8 give (40 + 8) / 16 = 3 cells, and -20 give
    // -3. The sum is done in 64 bits because doubling a coordinate could overflow an int, and the
    // limits let callers add a position and a size without overflow.
    int64_t cells = (pixels >= 0 ? pixels * 2 + base : pixels * 2 - base) / (2 * int64_t{base});
    return static_cast<int>(std::clamp<int64_t>(cells, -100000, 100000));
}

// The corners come last because the edges and sides both write to those cells.
void frame(Canvas &canvas, const Box &b, wchar_t edge, unsigned char attr) {
    for (int c = b.col; c < b.col + b.cols; ++c) {
        canvas.put(b.row, c, edge, attr);
        canvas.put(b.row + b.rows - 1, c, edge, attr);
    }
    for (int r = b.row; r < b.row + b.rows; ++r) {
        canvas.put(r, b.col, L'|', attr);
        canvas.put(r, b.col + b.cols - 1, L'|', attr);
    }
    canvas.put(b.row, b.col, L'+', attr);
    canvas.put(b.row, b.col + b.cols - 1, L'+', attr);
    canvas.put(b.row + b.rows - 1, b.col, L'+', attr);
    canvas.put(b.row + b.rows - 1, b.col + b.cols - 1, L'+', attr);
}

// "[ label ]" with the label centred in cols cells; "> label <" focused.
void bracketed(Canvas &canvas, int row, int col, int cols, const std::wstring &label, bool focused,
               unsigned char attr) {
    if (cols <= 0) {
        return;
    }
    if (focused) {
        attr |= attr_reverse;
    }
    // The whole width is filled first, so that reverse video covers the blanks around the label
    // too.
    for (int c = col; c < col + cols; ++c) {
        canvas.put(row, c, L' ', attr);
    }
    if (cols < 3) {
        canvas.text(row, col, cols, label, attr);
        return;
    }
    canvas.put(row, col, focused ? L'>' : L'[', attr);
    canvas.put(row, col + cols - 1, focused ? L'<' : L']', attr);
    int room = cols - 2;
    int cells = std::min(text_cells(label), room);
    // With 10 cells and the label "OK", room is 8 and the label starts (8 - 2) / 2 = 3 cells after
    // the bracket. A label too long for the room starts right after the bracket and is cut on the
    // right.
    canvas.text(row, col + 1 + (room - cells) / 2, room, label, attr);
}

void draw_static(Canvas &canvas, const Window *control, const Box &b) {
    std::wstring text =
        (control->style & ss_noprefix) != 0 ? control->text : without_prefix(control->text);
    std::vector<std::wstring> lines;
    // A control one row high shows its first line only, cut at the right edge; wrapping it would
    // drop whole words that partly fit.
    if (b.rows > 1) {
        lines = wrap_text(text, b.cols);
    } else {
        lines.push_back(text.substr(0, text.find(L'\n')));
    }
    DWORD type = control->style & ss_type_mask;
    for (int i = 0; i < b.rows && i < static_cast<int>(lines.size()); ++i) {
        // Limited to the width of the control, so that centring or right alignment cannot start to
        // the left of it. Types other than centre and right are drawn from the left.
        int cells = std::min(text_cells(lines[static_cast<std::size_t>(i)]), b.cols);
        int col = b.col;
        if (type == ss_center) {
            col += (b.cols - cells) / 2;
        } else if (type == ss_right) {
            col += b.cols - cells;
        }
        canvas.text(b.row + i, col, b.cols - (col - b.col), lines[static_cast<std::size_t>(i)], 0);
    }
}

// Entries in b, in a frame when framed and b has room for one ("=" edges
// when focused), the marked one as "> " (in reverse when focused, else in
// bold); moves top so that the marked entry can be seen, and notes in
// shown_rows how many entries fit.
void draw_entries(Canvas &canvas, const std::vector<Entry> &entries, int marked, int &top,
                  int &shown_rows, const Box &b, bool framed, bool focused) {
    Box inner = b;
    // A frame takes two rows and two columns, so a box under 3 by 3 goes without and keeps its
    // cells for entries.
    framed = framed && b.rows >= 3 && b.cols >= 3;
    if (framed) {
        frame(canvas, b, focused ? L'=' : L'-', 0);
        inner = {b.row + 1, b.col + 1, b.rows - 2, b.cols - 2};
    }
    int count = static_cast<int>(entries.size());
    int visible = std::max(inner.rows, 1);
    shown_rows = visible;
    // Scrolls no further than needed: with 5 visible rows and top at 0, marking entry 7 moves top
    // to 3, so that entries 3 to 7 show. With nothing marked, top stays where it was.
    if (marked >= 0) {
        if (marked < top) {
            top = marked;
        } else if (marked >= top + visible) {
            top = marked - visible + 1;
        }
    }
    // Pulls top back when the list has become shorter or the box taller, so no rows are left blank
    // while entries are hidden above. A list that fits whole gets 0.
    top = std::max(0, std::min(top, std::max(0, count - visible)));
    for (int i = 0; i < inner.rows && top + i < count; ++i) {
        int index = top + i;
        bool selected = index == marked;
        unsigned char attr = selected ? (focused ? attr_reverse : attr_bold) : 0;
        int row = inner.row + i;
        for (int c = inner.col; c < inner.col + inner.cols; ++c) {
            canvas.put(row, c, L' ', attr);
        }
        canvas.text(row, inner.col, inner.cols, selected ? L"> " : L"  ", attr);
        canvas.text(row, inner.col + 2, inner.cols - 2,
                    entries[static_cast<std::size_t>(index)].text, attr);
    }
    // '^' and 'v' in the frame's right part tell that entries are hidden above or below. An
    // unframed list has no place for them.
    if (framed) {
        if (top > 0) {
            canvas.put(b.row, b.col + b.cols - 2, L'^', 0);
        }
        if (top + visible < count) {
            canvas.put(b.row + b.rows - 1, b.col + b.cols - 2, L'v', 0);
        }
    }
}

void draw_list(Canvas &canvas, Window *list, const Box &b, bool focused) {
    draw_entries(canvas, list->entries, list->selection, list->top, list->shown_rows, b,
                 (list->style & WS_BORDER) != 0, focused);
}

// A combo box's dropped list, framed, under its field at b and above the
// controls there: as many entries as the dialog has rows for below it (at
// least one row), the rest reached by scrolling.
void draw_dropped_list(Canvas &canvas, Window *combo, const Box &b) {
    int first_row = b.row + 1;
    // On a canvas 12 rows high with the field in row 6, the list starts in row 7 and has 12 - 1 -
    // 7 = 4 rows, 7 to 10; row 11 is the dialog's edge.
    int room = canvas.height - 1 - first_row; // rows above the dialog's lower edge
    if (room < 1) {
        return;
    }
    // The 2 is for the frame, and an empty list still gets one blank row. If the room cuts the box
    // to one or two rows, draw_entries leaves the frame out.
    int wanted = std::max(1, static_cast<int>(combo->entries.size())) + 2;
    Box list{first_row, b.col, std::min(wanted, room), b.cols};
    // draw_entries blanks only rows that hold an entry, so without this the controls beneath would
    // show through an empty list.
    for (int r = list.row; r < list.row + list.rows; ++r) {
        for (int c = list.col; c < list.col + list.cols; ++c) {
            canvas.put(r, c, L' ', 0);
        }
    }
    draw_entries(canvas, combo->entries, combo->dropped_at, combo->top, combo->shown_rows, list,
                 true, true);
}

void draw_field(Canvas &canvas, const std::wstring &text, const Box &b, bool focused,
                bool drop_down) {
    if (b.cols < 3) {
        canvas.text(b.row, b.col, b.cols, text, focused ? attr_reverse : 0);
        return;
    }
    unsigned char attr = focused ? attr_reverse : 0;
    for (int c = b.col; c < b.col + b.cols; ++c) {
        canvas.put(b.row, c, L' ', attr);
    }
    canvas.put(b.row, b.col, focused ? L'>' : L'[', attr);
    canvas.put(b.row, b.col + b.cols - 1, focused ? L'<' : L']', attr);
    int room = b.cols - 2;
    // In a field 12 cells wide, room is 10 and becomes 8: the text gets the 8 cells after the
    // bracket, then come one blank cell and the 'v'.
    if (drop_down && room >= 3) {
        canvas.put(b.row, b.col + b.cols - 2, L'v', attr);
        room -= 2;
    }
    canvas.text(b.row, b.col + 1, room, text, attr);
}

} // namespace

std::vector<std::wstring> wrap_text(const std::wstring &text, int width) {
    std::vector<std::wstring> out;
    // A width of at least 1 is what wrap_line needs to make progress one character at a time.
    width = std::max(width, 1);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? end : end - start);
        // Takes "\r\n" as one line break; otherwise the '\r' would be drawn as '?'.
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        wrap_line(line, width, out);
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

Canvas draw_dialog(Window *dialog) {
    // These are the pixels that one cell stands for; at least 1, since they divide below.
    const int bx = std::max(dialog->base_x, 1);
    const int by = std::max(dialog->base_y, 1);
    // The client area is what remains of the window's rectangle without its borders and caption.
    // Controls are placed relative to it, so the frame drawn here stands in for those parts.
    int64_t client_w = int64_t{dialog->rect.right} - dialog->rect.left - 2 * dialog->border;
    int64_t client_h = int64_t{dialog->rect.bottom} - dialog->rect.top - 2 * dialog->border -
                       dialog->caption_height;
    // At most a screenful of cells; what lies beyond is not drawn.
    int cols = static_cast<int>(std::clamp<int64_t>((client_w + bx - 1) / bx, 1, 1000));
    // Rounded up, so that a partly used last row is kept: 100 pixels at 16 per row give 115 / 16 =
    // 7 rows.
    int rows = static_cast<int>(std::clamp<int64_t>((client_h + by - 1) / by, 1, 1000));
    Canvas canvas(cols + 2, rows + 2);
    frame(canvas, {0, 0, rows + 2, cols + 2}, L'-', 0);
    // WS_CAPTION is made of two style bits, one of them WS_BORDER, so both must be set; a nonzero
    // test would take a plain border for a caption.
    if ((dialog->style & WS_CAPTION) == WS_CAPTION && !dialog->text.empty() && cols >= 3) {
        canvas.text(0, 2, 1, L" ", attr_bold);
        int used = canvas.text(0, 3, cols - 3, dialog->text, attr_bold);
        canvas.text(0, 3 + used, 1, L" ", attr_bold);
    }
    Window *dropped = nullptr; // drawn last, above the controls it covers
    Box dropped_box{0, 0, 0, 0};
    for (Window *control : dialog->children) {
        if ((control->style & WS_VISIBLE) == 0) {
            continue;
        }
        const RECT &r = control->rect;
        Box b{cells_from_pixels(r.top, by), cells_from_pixels(r.left, bx),
              std::max(1, cells_from_pixels(int64_t{r.bottom} - r.top, by)),
              std::max(1, cells_from_pixels(int64_t{r.right} - r.left, bx))};
        // Inside the frame, and cut at its edges.
        if (b.row >= rows || b.col >= cols || b.row + b.rows <= 0 || b.col + b.cols <= 0) {
            continue;
        }
        // A control at row -2 with 5 rows becomes row 0 with 3 rows: the part above the edge is
        // taken off its size as well.
        if (b.row < 0) {
            b.rows += b.row;
            b.row = 0;
        }
        if (b.col < 0) {
            b.cols += b.col;
            b.col = 0;
        }
        b.rows = std::min(b.rows, rows - b.row);
        b.cols = std::min(b.cols, cols - b.col);
        // Shifted past the frame only now, because the cuts above work in client cells, where the
        // first row and column are 0.
        b.row += 1;
        b.col += 1;
        bool focused = control == dialog->focus;
        switch (control->kind) {
        case Kind::static_text:
            draw_static(canvas, control, b);
            break;
        case Kind::button: {
            unsigned char attr =
                (control->style & bs_type_mask) == BS_DEFPUSHBUTTON ? attr_bold : 0;
            bracketed(canvas, b.row, b.col, b.cols, without_prefix(control->text), focused, attr);
            break;
        }
        case Kind::edit:
            draw_field(canvas, control->text, b, focused, false);
            break;
        case Kind::combo_box: {
            std::wstring shown_text;
            // With no selection, or one beyond the entries, the field is drawn empty.
            if (control->selection >= 0 &&
                static_cast<std::size_t>(control->selection) < control->entries.size()) {
                shown_text = control->entries[static_cast<std::size_t>(control->selection)].text;
            }
            draw_field(canvas, shown_text, b, focused, true);
            if (control->dropped) {
                dropped = control;
                dropped_box = b;
            }
            break;
        }
        case Kind::list_box:
            draw_list(canvas, control, b, focused);
            break;
        case Kind::scroll_bar:
        case Kind::dialog:
            break;
        }
    }
    if (dropped != nullptr) {
        draw_dropped_list(canvas, dropped, dropped_box);
    }
    return canvas;
}

Canvas draw_box(const BoxRequest &box, std::size_t focused_button, int max_width, int max_height) {
    std::vector<int> buttons = box_buttons(box.flags);
    std::wstring button_row;
    std::vector<std::pair<int, std::wstring>> labels;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        bool focused = i == focused_button;
        std::wstring label = std::wstring(focused ? L"> " : L"[ ") + button_label(buttons[i]) +
                             (focused ? L" <" : L" ]");
        labels.emplace_back(static_cast<int>(i), label);
        button_row += (i == 0 ? L"" : L"  ") + label;
    }
    const wchar_t *icon = icon_word(box.flags);
    // The 4 columns are an edge and a blank on each side. The lower bound keeps inner at 16 or
    // more, so the "..." below has room even on a very narrow screen.
    int limit = std::max(max_width - 4, 16);
    // The box is as wide as its widest part, within limit. For a max_width of 78, limit is 74; if
    // the longest wrapped line has 40 cells and the caption and buttons need less, inner is 40 and
    // the canvas 44 columns.
    int inner = std::max({text_cells(box.caption) + 4, text_cells(button_row), 20});
    for (const std::wstring &line : wrap_text(box.text, limit)) {
        inner = std::max(inner, text_cells(line));
    }
    inner = std::min(inner, limit);
    std::vector<std::wstring> lines = wrap_text(box.text, inner);
    // Line breaks at the end of the text would only add blank rows above the buttons. One line is
    // kept, even an empty one.
    while (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    // The rows around the text: edges, icon, blank and buttons.
    int fixed = 4 + (icon != nullptr ? 1 : 0);
    // At least one line of text is kept, even if the box then gets higher than max_height.
    int room = std::max(max_height - fixed, 1);
    bool cut = static_cast<int>(lines.size()) > room;
    if (cut) {
        lines.resize(static_cast<std::size_t>(room));
    }
    int height = fixed + static_cast<int>(lines.size());
    Canvas canvas(inner + 4, height);
    frame(canvas, {0, 0, height, inner + 4}, L'-', 0);
    canvas.text(0, 2, 1, L" ", attr_bold);
    int used = canvas.text(0, 3, inner - 2, box.caption, attr_bold);
    canvas.text(0, 3 + used, 1, L" ", attr_bold);
    int row = 1;
    if (icon != nullptr) {
        canvas.text(row++, 2, inner, icon, attr_bold);
    }
    for (std::size_t i = 0; i < lines.size(); ++i, ++row) {
        // A cut text ends in "...": after a last line of 10 cells it starts at cell 10, but with
        // inner 40 and a full line it starts at 37 and overwrites the last three cells.
        int cells = canvas.text(row, 2, inner, lines[i], 0);
        if (cut && i + 1 == lines.size()) {
            // The last line shown says that the text goes on.
            int at = std::min(cells, inner - 3);
            canvas.text(row, 2 + at, inner - at, L"...", 0);
        }
    }
    ++row; // blank
    // button_row serves only to measure; its two spaces between labels must match those drawn in
    // the loop below, or the row would be off centre.
    int col = 2 + std::max(0, (inner - text_cells(button_row)) / 2);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        unsigned char attr = i == focused_button ? attr_reverse : 0;
        col += canvas.text(row, col, inner + 2 - col, labels[i].second, attr);
        col += canvas.text(row, col, inner + 2 - col, L"  ", 0);
    }
    return canvas;
}

Canvas draw_layer(const Layer &layer, int rows, int cols) {
    if (layer.dialog != nullptr) {
        return draw_dialog(layer.dialog);
    }
    // The curses screen puts the first box in row 2 and the line of keys right under it. On 24
    // rows the box gets at most 20, rows 2 to 21, which leaves row 22 for the keys.
    return draw_box(*layer.box, layer.focused_button, cols - 2, rows - 4);
}

// The texts are literals, so the pointer stays valid after the layer is gone.
const wchar_t *keys_line(const Layer &layer) {
    if (layer.dialog == nullptr) {
        return L"Tab/arrows: move   Enter: press";
    }
    const Window *focus = layer.dialog->focus;
    if (focus != nullptr && focus->kind == Kind::combo_box) {
        return focus->dropped
                   ? L"Up/Down: choose   Enter/F4/Alt-Down: take it   Esc: keep the one before"
                   : L"Tab/Shift-Tab: move   Up/Down: choose   Enter/F4/Alt-Down: open   Esc: "
                     L"Cancel";
    }
    return L"Tab/Shift-Tab: move   Up/Down: choose   Enter: OK   Esc: Cancel";
}

std::vector<std::wstring> canvas_lines(const Canvas &canvas) {
    std::vector<std::wstring> lines;
    for (int r = 0; r < canvas.height; ++r) {
        std::wstring line;
        for (int c = 0; c < canvas.width; ++c) {
            // Right halves are left out, so after a wide character a position in the string is no
            // longer a column.
            if (canvas.at(r, c).ch != L'\0') {
                line += canvas.at(r, c).ch;
            }
        }
        // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        line.erase(line.find_last_not_of(L' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace ui_internal
