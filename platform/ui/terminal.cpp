// The terminal front end: dialogs and message boxes on the controlling
// terminal (/dev/tty, also when the standard streams go elsewhere), on
// the curses screen or the plain one, and the keys a person presses. The
// terminal is given back on every way out: the end of the dialog or box,
// exit(), and the signals that end or stop the process, which are then
// delivered as they would have been without the front end (to the
// program's own handler when it has one).
#include "terminal_screen.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ui_internal {

namespace {

// What the signal handlers need, in plain values they may touch.
const TerminalScreen *g_screen = nullptr;
volatile sig_atomic_t g_taken = 0;      // the screen has the terminal
volatile sig_atomic_t g_given_back = 0; // a signal gave it back

const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr std::size_t caught_count = sizeof caught_signals / sizeof caught_signals[0];
struct sigaction g_found[caught_count]; // the actions the front end found
bool g_caught[caught_count] = {};

void give_back() {
    if (g_taken != 0) {
        g_taken = 0;
        g_screen->give_back();
    }
}

extern "C" void on_signal(int sig) {
    int saved_errno = errno;
    give_back();
    g_given_back = 1;
    // Delivered again once this handler returns, to the action found: the
    // program's handler, or the default that ends or stops the process.
    for (std::size_t i = 0; i < caught_count; ++i) {
        if (caught_signals[i] == sig) {
            ::sigaction(sig, &g_found[i], nullptr);
        }
    }
    ::raise(sig);
    errno = saved_errno;
}

extern "C" void at_exit() {
    give_back();
}

sigset_t caught_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : caught_signals) {
        sigaddset(&set, sig);
    }
    return set;
}

// The handler for the signals; with find, the actions found are kept to be
// put back when the front end is done (after a signal, only the action it
// put back is replaced again). A signal found ignored stays ignored.
void install_handlers(bool find) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    action.sa_mask = caught_set();
    action.sa_flags = 0; // no SA_RESTART: a signal ends the wait for a key
    for (std::size_t i = 0; i < caught_count; ++i) {
        if (find) {
            ::sigaction(caught_signals[i], nullptr, &g_found[i]);
            g_caught[i] = g_found[i].sa_handler != SIG_IGN;
        }
        if (g_caught[i]) {
            ::sigaction(caught_signals[i], &action, nullptr);
        }
    }
}

void remove_handlers() {
    for (std::size_t i = 0; i < caught_count; ++i) {
        if (g_caught[i]) {
            ::sigaction(caught_signals[i], &g_found[i], nullptr);
            g_caught[i] = false;
        }
    }
}

// Curses cannot draw on a dumb terminal, nor without a terminal type.
bool drawable_term() {
    const char *term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

struct Session {
    int depth = 0;
    int fd = -1;
    std::vector<Layer *> layers;
};

Session &session() {
    static Session s;
    return s;
}

// The caught signals wait while the terminal changes hands.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld() {
        sigset_t set = caught_set();
        ::pthread_sigmask(SIG_BLOCK, &set, &before);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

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
    if (::isatty(fd) == 0) {
        ::close(fd);
        return false;
    }
    static bool registered = false;
    if (!registered) {
        std::atexit(at_exit);
        registered = true;
    }
    SignalsHeld held;
    // The handlers come first, so that curses installs none of its own.
    install_handlers(true);
    g_given_back = 0;
    if (drawable_term() && curses_screen.take(fd)) {
        g_screen = &curses_screen;
    } else if (plain_screen.take(fd)) {
        g_screen = &plain_screen;
    } else {
        remove_handlers();
        ::close(fd);
        return false;
    }
    g_taken = 1;
    s.fd = fd;
    s.depth = 1;
    return true;
}

void leave() {
    Session &s = session();
    if (--s.depth > 0) {
        return;
    }
    SignalsHeld held;
    g_taken = 0; // close gives it back
    g_screen->close();
    remove_handlers();
    ::close(s.fd);
    s.fd = -1;
}

void draw() {
    g_screen->draw(session().layers);
}

// Waits for a key; after a signal that gave the terminal back and let the
// process go on (a stop, or a handler that returned), takes it again.
Key read_key() {
    Key key = g_screen->read_key();
    if (g_given_back != 0) {
        SignalsHeld held;
        g_given_back = 0;
        install_handlers(false);
        g_screen->take_again();
        g_taken = 1;
        return Key::interrupted;
    }
    return key;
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

// The entry that Up, Down, Home, End or a page key moves to from at (-1:
// none) among count entries, page entries at a time; at itself for any
// other key.
int entry_after(int at, int count, int page, Key key) {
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
        return at;
    }
    return std::max(0, std::min(next, count - 1));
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
    int next = entry_after(at, count, page, key);
    if (next != at) {
        user_select(list, next);
    }
}

// A combo box's list drops down with its selection marked; the selection
// changes only when the list closes with the marked entry taken.
void open_list(Window *combo) {
    combo->dropped = true;
    combo->dropped_at = combo->selection;
}

void close_list(Window *combo, bool take) {
    combo->dropped = false;
    if (take && combo->dropped_at >= 0 && combo->dropped_at != combo->selection &&
        static_cast<std::size_t>(combo->dropped_at) < combo->entries.size()) {
        user_select(combo, combo->dropped_at);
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

// A key while the focused combo box's list is dropped: the arrows and page
// keys move the mark; Enter, F4 and Alt-Down take the marked entry and
// close the list, Tab and Shift-Tab take it and move on; Esc closes it
// with the choice there was before. The dialog gets neither Enter nor Esc.
void dropped_list_key(Window *dialog, Window *combo, Key key) {
    int count = static_cast<int>(combo->entries.size());
    switch (key) {
    case Key::up:
    case Key::down:
    case Key::left:
    case Key::right:
    case Key::home:
    case Key::end:
    case Key::page_up:
    case Key::page_down:
        if (count > 0) {
            Key step = key == Key::left ? Key::up : key == Key::right ? Key::down : key;
            combo->dropped_at =
                entry_after(combo->dropped_at, count, std::max(1, combo->shown_rows), step);
        }
        break;
    case Key::enter:
    case Key::drop_down:
        close_list(combo, true);
        break;
    case Key::tab:
    case Key::back_tab:
        close_list(combo, true);
        move_focus(dialog, key == Key::tab ? 1 : -1);
        break;
    case Key::escape:
        close_list(combo, false);
        break;
    case Key::gone:
        close_list(combo, false);
        end_without_terminal(dialog);
        break;
    case Key::space:
    case Key::redraw:
    case Key::interrupted:
    case Key::none:
        break;
    }
}

void write_to_stderr(const BoxRequest &box) {
    std::wstring text = box.caption + L": ";
    if (const wchar_t *icon = icon_word(box.flags)) {
        text += std::wstring(icon) + L": ";
    }
    for (wchar_t c : box.text) {
        int cells = 0;
        text += c == L'\n' ? L'\n' : shown_char(c, cells);
    }
    std::string out = locale_bytes(text);
    if (out.back() != '\n') {
        out += '\n';
    }
    for (std::size_t at = 0; at < out.size();) {
        ssize_t n = ::write(STDERR_FILENO, out.data() + at, out.size() - at);
        if (n < 0 && errno != EINTR) {
            return;
        }
        at += n < 0 ? 0 : static_cast<std::size_t>(n);
    }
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
        draw();
        Key key = read_key();
        Window *focus = dialog->focus;
        if (focus != nullptr && focus->dropped) {
            dropped_list_key(dialog, focus, key);
            continue;
        }
        bool on_combo = focus != nullptr && focus->kind == Kind::combo_box;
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
            // Enter on a combo box opens its list, as F4 and Alt-Down do.
            if (on_combo) {
                open_list(focus);
            } else {
                user_enter(dialog);
            }
            break;
        case Key::drop_down:
            if (on_combo) {
                open_list(focus);
            }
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
        case Key::redraw:
        case Key::interrupted:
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
        draw();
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
        default:
            break;
        }
    }
}

} // namespace ui_internal
