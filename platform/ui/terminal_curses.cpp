// The curses screen: the layers drawn with ncursesw on the controlling
// terminal, in the alternate screen when its terminfo entry has one, and
// the keys its entry names. The front end's own signal handlers are in
// place before newterm(), so the library installs none for the signals
// they catch. It follows the terminal's size (KEY_RESIZE) with a SIGWINCH
// handler of its own, which it installs once per process at the first
// newterm(), and without SA_RESTART: that handler is put in place for each
// screen and the action found is back between them, so that a resize
// while the program does other work interrupts none of its system calls.
#include "terminal_screen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>

namespace ui_internal {

namespace {

FILE *g_tty = nullptr;
SCREEN *g_screen = nullptr;
struct sigaction g_found_winch;
struct sigaction g_curses_winch;
bool g_have_curses_winch = false;

// Alt-Down and Alt-Up, which a terminfo entry seldom names: the sequences
// that terminals send for them (xterm's modifier parameter 3, or Esc
// before the cursor key) are given to the library as one key code of the
// front end's own, the first above KEY_MAX that the entry's keys leave
// free; kDN3 and kUP3 of an entry that names them count too.
int g_alt_arrow_code = 0;
const char *const alt_arrow_sequences[] = {"\x1b[1;3B",  "\x1b[1;3A",  "\x1b\x1b[B",
                                           "\x1b\x1b[A", "\x1b\x1bOB", "\x1b\x1bOA"};

void define_alt_arrows() {
    g_alt_arrow_code = 0;
    for (int code = KEY_MAX + 1; code < KEY_MAX + 4096 && g_alt_arrow_code == 0; ++code) {
        if (has_key(code) == FALSE) {
            g_alt_arrow_code = code;
        }
    }
    if (g_alt_arrow_code == 0) {
        return;
    }
    for (const char *sequence : alt_arrow_sequences) {
        if (key_defined(sequence) == 0) {
            define_key(sequence, g_alt_arrow_code);
        }
    }
}

bool is_alt_arrow(wint_t code) {
    if (g_alt_arrow_code != 0 && static_cast<int>(code) == g_alt_arrow_code) {
        return true;
    }
    for (const char *sequence : alt_arrow_sequences) {
        if (key_defined(sequence) == static_cast<int>(code)) {
            return true;
        }
    }
    const char *name = keyname(static_cast<int>(code));
    return name != nullptr && (std::strcmp(name, "kDN3") == 0 || std::strcmp(name, "kUP3") == 0);
}

void restore_winch() {
    ::sigaction(SIGWINCH, &g_found_winch, nullptr);
}

bool take(int fd) {
    // The stream has a descriptor of its own, closed with it.
    int own = ::dup(fd);
    if (own < 0) {
        return false;
    }
    g_tty = ::fdopen(own, "r+");
    if (g_tty == nullptr) {
        ::close(own);
        return false;
    }
    ::sigaction(SIGWINCH, nullptr, &g_found_winch);
    if (g_have_curses_winch) {
        ::sigaction(SIGWINCH, &g_curses_winch, nullptr);
    }
    use_tioctl(TRUE); // the size the terminal has, over LINES and COLUMNS
    g_screen = newterm(nullptr, g_tty, g_tty);
    if (g_screen == nullptr) { // a type terminfo does not know
        restore_winch();
        std::fclose(g_tty);
        g_tty = nullptr;
        return false;
    }
    if (!g_have_curses_winch) {
        ::sigaction(SIGWINCH, nullptr, &g_curses_winch);
        g_have_curses_winch = true;
    }
    cbreak(); // keys one at a time; Ctrl-C and Ctrl-Z still send their signals
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    define_alt_arrows();
    set_escdelay(50); // an Esc alone is a key after 50 ms
    curs_set(0);
    return true;
}

void give_back() {
    if (g_screen != nullptr && isendwin() == FALSE) {
        endwin();
    }
}

void take_again() {
    // The modes the terminal has now are the ones to give back; the next
    // refresh takes it again and draws everything anew. The interrupted
    // read left an error in the library's queue of keys: it goes, with
    // what was typed meanwhile.
    def_shell_mode();
    clearok(curscr, TRUE);
    flushinp();
}

void close_screen() {
    give_back();
    delscreen(g_screen);
    g_screen = nullptr;
    std::fclose(g_tty);
    g_tty = nullptr;
    restore_winch();
}

// The character itself when the locale can write it, else '?'.
wchar_t writable(wchar_t c) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, c, &state) == static_cast<std::size_t>(-1) ? L'?' : c;
}

void put(int row, int col, wchar_t c, unsigned char attr) {
    wchar_t text[2] = {writable(c), L'\0'};
    attr_t attrs = A_NORMAL;
    if ((attr & attr_bold) != 0) {
        attrs |= A_BOLD;
    }
    if ((attr & attr_reverse) != 0) {
        attrs |= A_REVERSE;
    }
    cchar_t cell;
    setcchar(&cell, text, attrs, 0, nullptr);
    mvwadd_wch(stdscr, row, col, &cell);
}

// A canvas at (top, left), cut at the screen's edges.
void paint(const Canvas &canvas, int top, int left, int rows, int cols) {
    for (int r = 0; r < canvas.height && top + r < rows; ++r) {
        for (int c = 0; c < canvas.width && left + c < cols; ++c) {
            const Cell &cell = canvas.at(r, c);
            if (cell.ch == L'\0') {
                continue; // the right half of a wide character
            }
            int cells = 0;
            shown_char(cell.ch, cells);
            if (cells == 2 && left + c + 1 >= cols) {
                break; // half a character does not fit
            }
            put(top + r, left + c, cell.ch, cell.attr);
        }
    }
}

void line(int row, const std::wstring &text, int cols) {
    mvwaddnwstr(stdscr, row, 0, text.c_str(), std::min(static_cast<int>(text.size()), cols));
    wclrtoeol(stdscr); // the rest of the row may show a layer below
}

// A terminal too small for a dialog would cut off its buttons: it is told
// how big it must be instead (the keys still work). True when it was.
bool too_small(const std::vector<Layer *> &layers, int rows, int cols) {
    const int above = static_cast<int>(layers.size()) - 1;
    for (const Layer *layer : layers) {
        if (layer->dialog == nullptr) {
            continue;
        }
        Canvas canvas = draw_layer(*layer, rows, cols);
        int need_rows = canvas.height + 2 * above + 1;
        int need_cols = canvas.width + 4 * above;
        if (need_rows <= rows && need_cols <= cols) {
            continue;
        }
        std::wstring text = L"The terminal is " + std::to_wstring(cols) + L" x " +
                            std::to_wstring(rows) + L"; the dialog needs at least " +
                            std::to_wstring(need_cols) + L" x " + std::to_wstring(need_rows) +
                            L" (columns x rows). Make it bigger, or press Esc to cancel.";
        int row = 0;
        for (const std::wstring &part : wrap_text(text, cols)) {
            line(row++, part, cols);
        }
        return true;
    }
    return false;
}

void draw(const std::vector<Layer *> &layers) {
    const int rows = LINES;
    const int cols = COLS;
    werase(stdscr);
    if (!too_small(layers, rows, cols)) {
        int bottom = 0;
        int dialogs = 0;
        int boxes = 0;
        for (const Layer *layer : layers) {
            Canvas canvas = draw_layer(*layer, rows, cols);
            int top = 0;
            int left = 0;
            if (layer->dialog != nullptr) {
                top = 2 * dialogs;
                left = 4 * dialogs;
                ++dialogs;
            } else {
                top = 2 + 2 * boxes;
                left = std::max(0, (cols - canvas.width) / 2);
                ++boxes;
            }
            paint(canvas, top, left, rows, cols);
            bottom = top + canvas.height;
        }
        if (bottom < rows) {
            line(bottom, keys_line(*layers.back()), cols);
        }
    }
    wrefresh(stdscr);
}

Key read_key() {
    static const struct {
        wint_t code;
        Key key;
    } keys[] = {
        {KEY_UP, Key::up},         {KEY_DOWN, Key::down},       {KEY_LEFT, Key::left},
        {KEY_RIGHT, Key::right},   {KEY_HOME, Key::home},       {KEY_END, Key::end},
        {KEY_PPAGE, Key::page_up}, {KEY_NPAGE, Key::page_down}, {KEY_BTAB, Key::back_tab},
        {KEY_ENTER, Key::enter},   {KEY_RESIZE, Key::redraw},
    };
    wint_t c = 0;
    errno = 0;
    int kind = wget_wch(stdscr, &c);
    if (kind == ERR) {
        return errno == EINTR ? Key::interrupted : Key::gone;
    }
    if (kind == KEY_CODE_YES) {
        if (c == static_cast<wint_t>(KEY_F(4)) || is_alt_arrow(c)) {
            return Key::drop_down;
        }
        for (const auto &k : keys) {
            if (k.code == c) {
                return k.key;
            }
        }
        return Key::none;
    }
    return c == L'\t'                 ? Key::tab
           : c == L'\r' || c == L'\n' ? Key::enter
           : c == L' '                ? Key::space
           : c == 0x1B                ? Key::escape
                                      : Key::none;
}

} // namespace

const TerminalScreen curses_screen = {take, give_back, take_again, close_screen, draw, read_key};

} // namespace ui_internal
