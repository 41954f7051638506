// The terminal front end: dialogs and message boxes drawn on the
// controlling terminal with ANSI sequences (plain text when TERM is dumb),
// keys read from /dev/tty in raw mode. The terminal's settings are put
// back on every way out: the end of the dialog or box, exit(), and the
// signals that end or stop the process.
#include "terminal_draw.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ui_internal {

namespace {

// What the signal handlers need, in plain values they may touch.
int g_fd = -1;
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_ansi = 0;
volatile sig_atomic_t g_restored = 0; // a signal put the terminal back
volatile sig_atomic_t g_resized = 0;

// Bytes read from the terminal and not yet taken as keys.
std::string g_pending;

const int exit_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_exit[sizeof exit_signals / sizeof exit_signals[0]];
struct sigaction g_old_tstp;
struct sigaction g_old_winch;

const char enter_screen[] = "\x1b[?1049h\x1b[?25l";
const char leave_screen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void write_all(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write and tcsetattr only.
void put_terminal_back() {
    if (g_raw == 0 || g_fd < 0) {
        return;
    }
    if (g_ansi != 0) {
        write_all(g_fd, leave_screen, sizeof leave_screen - 1);
    }
    ::tcsetattr(g_fd, TCSANOW, &g_saved);
    g_raw = 0;
}

extern "C" void on_exit_signal(int sig) {
    put_terminal_back();
    g_restored = 1;
    // Deliver it again as it would have been without the front end.
    for (std::size_t i = 0; i < sizeof exit_signals / sizeof exit_signals[0]; ++i) {
        if (exit_signals[i] == sig) {
            ::sigaction(sig, &g_old_exit[i], nullptr);
        }
    }
    ::raise(sig);
}

extern "C" void on_stop_signal(int) {
    put_terminal_back();
    g_restored = 1;
    // Stops once this handler returns; the raw mode comes back on the
    // next key read after the process is continued.
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
}

extern "C" void on_resize(int) {
    g_resized = 1;
}

extern "C" void at_exit() {
    put_terminal_back();
}

// Our handlers for the signals; with save, the actions found are kept to
// be put back when the front end is done (after a signal only the actions
// the handlers changed are replaced, and the ones kept stay).
void install_handlers(bool save) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a signal ends the wait for a key
    action.sa_handler = on_exit_signal;
    for (std::size_t i = 0; i < sizeof exit_signals / sizeof exit_signals[0]; ++i) {
        ::sigaction(exit_signals[i], &action, save ? &g_old_exit[i] : nullptr);
    }
    action.sa_handler = on_stop_signal;
    ::sigaction(SIGTSTP, &action, save ? &g_old_tstp : nullptr);
    action.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &action, save ? &g_old_winch : nullptr);
}

void remove_handlers() {
    for (std::size_t i = 0; i < sizeof exit_signals / sizeof exit_signals[0]; ++i) {
        ::sigaction(exit_signals[i], &g_old_exit[i], nullptr);
    }
    ::sigaction(SIGTSTP, &g_old_tstp, nullptr);
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
}

bool make_raw() {
    struct termios raw = g_saved;
    // Keys one at a time, no echo; ISIG stays so that Ctrl-C and Ctrl-Z
    // do what they do elsewhere (the handlers put the terminal back).
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(g_fd, TCSANOW, &raw) != 0) {
        return false;
    }
    g_raw = 1;
    if (g_ansi != 0) {
        write_all(g_fd, enter_screen, sizeof enter_screen - 1);
    }
    return true;
}

bool ansi_terminal() {
    const char *term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The layers on the screen, bottom first: dialogs and the boxes above them.
struct Layer {
    Window *dialog = nullptr;
    const BoxRequest *box = nullptr;
    std::size_t focused_button = 0;
};

struct Session {
    int depth = 0;
    std::vector<Layer *> layers;
};

Session &session() {
    static Session s;
    return s;
}

bool enter() {
    Session &s = session();
    if (s.depth > 0) {
        ++s.depth;
        return true;
    }
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (!::isatty(fd) || ::tcgetattr(fd, &g_saved) != 0) {
        ::close(fd);
        return false;
    }
    static bool registered = false;
    if (!registered) {
        std::atexit(at_exit);
        registered = true;
    }
    g_fd = fd;
    g_ansi = ansi_terminal() ? 1 : 0;
    g_restored = 0;
    g_resized = 0;
    g_pending.clear();
    install_handlers(true);
    if (!make_raw()) {
        remove_handlers();
        ::close(fd);
        g_fd = -1;
        return false;
    }
    s.depth = 1;
    return true;
}

void leave() {
    Session &s = session();
    if (--s.depth > 0) {
        return;
    }
    if (g_ansi == 0 && g_raw != 0) {
        write_all(g_fd, "\n", 1);
    }
    put_terminal_back();
    remove_handlers();
    ::close(g_fd);
    g_fd = -1;
}

void screen_size(int &rows, int &cols) {
    struct winsize size;
    rows = 24;
    cols = 80;
    if (::ioctl(g_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        cols = size.ws_col;
    }
}

// The locale's bytes for one character; '?' for one it has none for.
void append_char(std::string &out, wchar_t c) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(bytes, c, &state);
    if (n == static_cast<std::size_t>(-1)) {
        out += '?';
        int cells = 0;
        shown_char(c, cells);
        if (cells == 2) {
            out += '?';
        }
        return;
    }
    out.append(bytes, n);
}

void append_text(std::string &out, const std::wstring &text) {
    for (wchar_t c : text) {
        append_char(out, c);
    }
}

const wchar_t dialog_keys[] = L"Tab/Shift-Tab: move   Up/Down: choose   Enter: OK   Esc: Cancel";
const wchar_t box_keys[] = L"Tab/arrows: move   Enter: press";

// Draws a canvas at (top, left) of a screen of rows x cols, cut at its
// edges.
void paint(std::string &out, const Canvas &canvas, int top, int left, int rows, int cols) {
    for (int r = 0; r < canvas.height && top + r < rows; ++r) {
        out += "\x1b[" + std::to_string(top + r + 1) + ";" + std::to_string(left + 1) + "H";
        unsigned char attr = 0;
        out += "\x1b[0m";
        for (int c = 0; c < canvas.width && left + c < cols; ++c) {
            const Cell &cell = canvas.at(r, c);
            if (cell.ch == L'\0') {
                continue;
            }
            if (cell.attr != attr) {
                out += "\x1b[0m";
                if ((cell.attr & attr_bold) != 0) {
                    out += "\x1b[1m";
                }
                if ((cell.attr & attr_reverse) != 0) {
                    out += "\x1b[7m";
                }
                attr = cell.attr;
            }
            int cells = 0;
            shown_char(cell.ch, cells);
            if (cells == 2 && left + c + 1 >= cols) {
                break; // half a character does not fit
            }
            append_char(out, cell.ch);
        }
        out += "\x1b[0m";
    }
}

Canvas layer_canvas(Layer *layer, int rows, int cols) {
    if (layer->dialog != nullptr) {
        return draw_dialog(layer->dialog);
    }
    return draw_box(*layer->box, layer->focused_button, cols - 2, rows - 4);
}

void redraw() {
    Session &s = session();
    int rows = 0, cols = 0;
    screen_size(rows, cols);
    std::string out;
    if (g_ansi == 0) {
        // A dumb terminal cannot be drawn on: the top layer is printed
        // again after each key.
        Layer *top = s.layers.back();
        Canvas canvas = layer_canvas(top, rows, cols);
        out += "\n";
        for (const std::wstring &line : canvas_lines(canvas)) {
            append_text(out, line.substr(0, static_cast<std::size_t>(cols)));
            out += "\n";
        }
        append_text(out, top->dialog != nullptr ? dialog_keys : box_keys);
        out += "\n";
        write_all(g_fd, out.data(), out.size());
        return;
    }
    out += "\x1b[0m\x1b[H\x1b[2J";
    // A terminal too small for the dialog would cut off its buttons: it is
    // told how big it must be instead (the keys still work).
    for (Layer *layer : s.layers) {
        if (layer->dialog == nullptr) {
            continue;
        }
        Canvas canvas = layer_canvas(layer, rows, cols);
        int need_rows = canvas.height + 2 * (static_cast<int>(s.layers.size()) - 1) + 1;
        int need_cols = canvas.width + 4 * (static_cast<int>(s.layers.size()) - 1);
        if (need_rows > rows || need_cols > cols) {
            std::string text = "The terminal is " + std::to_string(cols) + " x " +
                               std::to_string(rows) + "; the dialog needs at least " +
                               std::to_string(need_cols) + " x " + std::to_string(need_rows) +
                               " (columns x rows). Make it bigger, or press Esc to cancel.";
            // Wrapped at blanks to the width there is.
            const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
            std::size_t at = 0;
            while (at < text.size()) {
                std::size_t end = std::min(text.size(), at + width);
                if (end < text.size()) {
                    std::size_t blank = text.rfind(' ', end);
                    if (blank != std::string::npos && blank > at) {
                        end = blank;
                    }
                }
                out += text.substr(at, end - at) + "\r\n";
                at = end < text.size() && text[end] == ' ' ? end + 1 : end;
            }
            write_all(g_fd, out.data(), out.size());
            return;
        }
    }
    int bottom = 0;
    int dialogs = 0;
    int boxes = 0;
    for (Layer *layer : s.layers) {
        Canvas canvas = layer_canvas(layer, rows, cols);
        int top = 0, left = 0;
        if (layer->dialog != nullptr) {
            top = 2 * dialogs;
            left = 4 * dialogs;
            ++dialogs;
        } else {
            top = 2 + 2 * boxes;
            left = std::max(0, (cols - canvas.width) / 2);
            ++boxes;
        }
        paint(out, canvas, top, left, rows, cols);
        if (layer == s.layers.back()) {
            bottom = top + canvas.height;
        }
    }
    if (bottom < rows) {
        out += "\x1b[" + std::to_string(bottom + 1) + ";1H";
        std::wstring keys = s.layers.back()->dialog != nullptr ? dialog_keys : box_keys;
        append_text(out, keys.substr(0, static_cast<std::size_t>(cols)));
        out += "\x1b[K"; // the rest of the row may show a layer below
    }
    write_all(g_fd, out.data(), out.size());
}

enum class Key {
    none,
    tab,
    back_tab,
    enter,
    escape,
    space,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    gone,       // the terminal closed or failed
    interrupted // a signal came: redraw, and raw mode again when it was undone
};

bool more_within(int ms) {
    struct pollfd p = {g_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) {
        return false;
    }
    char buffer[64];
    ssize_t n = ::read(g_fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    g_pending.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// The key at the start of the pending bytes, removing them; none when they
// are not (yet) a whole key.
bool take_key(Key &key) {
    if (g_pending.empty()) {
        return false;
    }
    unsigned char b = static_cast<unsigned char>(g_pending[0]);
    if (b != 0x1B) {
        g_pending.erase(0, 1);
        key = b == '\t'                ? Key::tab
              : b == '\r' || b == '\n' ? Key::enter
              : b == ' '               ? Key::space
                                       : Key::none;
        return true;
    }
    // An escape alone is the Esc key; with more bytes soon after it starts
    // the sequence of a cursor or function key.
    while (g_pending.size() < 2) {
        if (!more_within(50)) {
            g_pending.erase(0, 1);
            key = Key::escape;
            return true;
        }
    }
    char kind = g_pending[1];
    if (kind != '[' && kind != 'O') {
        g_pending.erase(0, 1);
        key = Key::escape;
        return true;
    }
    std::size_t end = 2;
    for (;;) {
        while (end < g_pending.size()) {
            unsigned char c = static_cast<unsigned char>(g_pending[end]);
            if (c >= 0x40 && c <= 0x7E) {
                break;
            }
            ++end;
        }
        if (end < g_pending.size()) {
            break;
        }
        if (!more_within(50)) {
            g_pending.clear(); // a broken sequence is dropped
            key = Key::none;
            return true;
        }
    }
    std::string body = g_pending.substr(2, end - 2);
    char final_byte = g_pending[end];
    g_pending.erase(0, end + 1);
    key = Key::none;
    switch (final_byte) {
    case 'A':
        key = Key::up;
        break;
    case 'B':
        key = Key::down;
        break;
    case 'C':
        key = Key::right;
        break;
    case 'D':
        key = Key::left;
        break;
    case 'H':
        key = Key::home;
        break;
    case 'F':
        key = Key::end;
        break;
    case 'Z':
        key = Key::back_tab;
        break;
    case '~':
        key = body == "1" || body == "7"   ? Key::home
              : body == "4" || body == "8" ? Key::end
              : body == "5"                ? Key::page_up
              : body == "6"                ? Key::page_down
                                           : Key::none;
        break;
    default:
        break;
    }
    return true;
}

Key read_key() {
    for (;;) {
        Key key = Key::none;
        if (take_key(key)) {
            if (key != Key::none) {
                return key;
            }
            continue;
        }
        if (g_restored != 0 || g_resized != 0) {
            return Key::interrupted;
        }
        char buffer[64];
        ssize_t n = ::read(g_fd, buffer, sizeof buffer);
        if (n > 0) {
            g_pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            return Key::interrupted;
        }
        return Key::gone;
    }
}

// After a signal: raw mode and the handlers again, then a new drawing.
void recover() {
    if (g_restored != 0) {
        g_restored = 0;
        if (::tcgetattr(g_fd, &g_saved) == 0) {
            install_handlers(false);
            make_raw();
        }
    }
    g_resized = 0;
}

std::vector<Window *> tab_stops(Window *dialog) {
    std::vector<Window *> stops;
    for (Window *child : dialog->children) {
        if (is_tab_stop(child)) {
            stops.push_back(child);
        }
    }
    return stops;
}

void move_focus(Window *dialog, int step) {
    std::vector<Window *> stops = tab_stops(dialog);
    if (stops.empty()) {
        dialog->focus = nullptr;
        return;
    }
    std::size_t at = stops.size();
    for (std::size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == dialog->focus) {
            at = i;
        }
    }
    if (at == stops.size()) {
        dialog->focus = stops[0];
        return;
    }
    std::size_t n = stops.size();
    dialog->focus = stops[step > 0 ? (at + 1) % n : step < 0 ? (at + n - 1) % n : at];
}

// Up, Down, Home, End and the page keys in a list or combo box.
void choose(Window *list, Key key) {
    int count = static_cast<int>(list->entries.size());
    if (count == 0) {
        return;
    }
    int page = 1;
    if (list->kind == Kind::list_box) {
        int64_t height = int64_t{list->rect.bottom} - list->rect.top;
        int rows = static_cast<int>(
            std::clamp<int64_t>(height / std::max(list->parent->base_y, 1), 0, 1000));
        page = std::max(1, rows - 3);
    }
    int at = list->selection;
    int next = at;
    switch (key) {
    case Key::up:
        next = at < 0 ? 0 : at - 1;
        break;
    case Key::down:
        next = at < 0 ? 0 : at + 1;
        break;
    case Key::page_up:
        next = at - page;
        break;
    case Key::page_down:
        next = at < 0 ? page - 1 : at + page;
        break;
    case Key::home:
        next = 0;
        break;
    case Key::end:
        next = count - 1;
        break;
    default:
        return;
    }
    next = std::max(0, std::min(next, count - 1));
    if (next != at) {
        user_select(list, next);
    }
}

void end_without_terminal(Window *dialog) {
    user_cancel(dialog);
    if (!dialog->ended) {
        dialog->ended = true;
        dialog->end_code = -1;
        dialog->forced = true;
    }
}

void write_to_stderr(const BoxRequest &box) {
    std::string out;
    append_text(out, box.caption);
    out += ": ";
    if (const wchar_t *icon = icon_word(box.flags)) {
        append_text(out, icon);
        out += ": ";
    }
    for (wchar_t c : box.text) {
        int cells = 0;
        append_char(out, c == L'\n' ? L'\n' : shown_char(c, cells));
    }
    if (out.empty() || out.back() != '\n') {
        out += '\n';
    }
    write_all(STDERR_FILENO, out.data(), out.size());
}

} // namespace

bool terminal_open() {
    if (session().depth > 0) {
        return true;
    }
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::isatty(fd) != 0;
    ::close(fd);
    return ok;
}

void terminal_run_dialog(Window *dialog) {
    if (!enter()) {
        end_without_terminal(dialog);
        return;
    }
    Layer layer;
    layer.dialog = dialog;
    Session &s = session();
    s.layers.push_back(&layer);
    struct Pop {
        ~Pop() {
            session().layers.pop_back();
            leave();
        }
    } pop;
    if (dialog->focus == nullptr || !is_tab_stop(dialog->focus)) {
        move_focus(dialog, 0);
    }
    while (!dialog->ended) {
        redraw();
        Key key = read_key();
        Window *focus = dialog->focus;
        switch (key) {
        case Key::tab:
            move_focus(dialog, 1);
            break;
        case Key::back_tab:
            move_focus(dialog, -1);
            break;
        case Key::right:
        case Key::left:
            // In a list the arrows choose; elsewhere they move the focus.
            if (focus != nullptr && is_list(focus)) {
                choose(focus, key == Key::right ? Key::down : Key::up);
            } else {
                move_focus(dialog, key == Key::right ? 1 : -1);
            }
            break;
        case Key::up:
        case Key::down:
        case Key::home:
        case Key::end:
        case Key::page_up:
        case Key::page_down:
            if (focus != nullptr && is_list(focus)) {
                choose(focus, key);
            } else if (key == Key::up || key == Key::down) {
                move_focus(dialog, key == Key::up ? -1 : 1);
            }
            break;
        case Key::enter:
            user_enter(dialog);
            break;
        case Key::space:
            if (focus != nullptr && focus->kind == Kind::button) {
                user_press(dialog, focus->id);
            }
            break;
        case Key::escape:
            user_cancel(dialog);
            break;
        case Key::gone:
            end_without_terminal(dialog);
            break;
        case Key::interrupted:
            recover();
            break;
        case Key::none:
            break;
        }
    }
}

int terminal_box(const BoxRequest &box) {
    if (!enter()) {
        write_to_stderr(box);
        return 0;
    }
    std::vector<int> buttons = box_buttons(box.flags);
    Layer layer;
    layer.box = &box;
    int chosen = box_default(box.flags);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == chosen) {
            layer.focused_button = i;
        }
    }
    Session &s = session();
    s.layers.push_back(&layer);
    struct Pop {
        ~Pop() {
            session().layers.pop_back();
            leave();
        }
    } pop;
    bool has_cancel = false;
    for (int button : buttons) {
        has_cancel = has_cancel || button == IDCANCEL;
    }
    for (;;) {
        redraw();
        std::size_t n = buttons.size();
        switch (read_key()) {
        case Key::tab:
        case Key::right:
        case Key::down:
            layer.focused_button = (layer.focused_button + 1) % n;
            break;
        case Key::back_tab:
        case Key::left:
        case Key::up:
            layer.focused_button = (layer.focused_button + n - 1) % n;
            break;
        case Key::enter:
        case Key::space:
            return buttons[layer.focused_button];
        case Key::escape:
            // Esc closes a box with a Cancel button, and a box with only OK.
            if (has_cancel) {
                return IDCANCEL;
            }
            if (n == 1 && buttons[0] == IDOK) {
                return IDOK;
            }
            break;
        case Key::gone:
            return has_cancel ? IDCANCEL : chosen;
        case Key::interrupted:
            recover();
            break;
        default:
            break;
        }
    }
}

} // namespace ui_internal
