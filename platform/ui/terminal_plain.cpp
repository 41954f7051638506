// The plain screen, for a terminal that cannot be drawn on (TERM dumb or
// unset, or a type terminfo does not know, where curses cannot work): the
// top layer is printed again as plain lines after each key, without a
// single escape sequence. Keys are read in raw mode; such a terminal's
// entry names no keys, so the cursor keys are read as the common
// terminals send them (ESC [ or ESC O, parameters, a final byte; with Alt,
// the modifier parameter 3 or an Esc before the sequence).
#include "terminal_screen.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ui_internal {

namespace {

int g_fd = -1;
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;
std::string g_pushed_back; // bytes read after an Esc that were not part of a key

void write_all(const std::string &text) {
    const char *data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        ssize_t n = ::write(g_fd, data, size);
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

bool make_raw() {
    struct termios raw = g_saved;
    // Keys one at a time, no echo; ISIG stays so that Ctrl-C and Ctrl-Z
    // do what they do elsewhere.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(g_fd, TCSANOW, &raw) != 0) {
        return false;
    }
    g_raw = 1;
    return true;
}

bool take(int fd) {
    g_fd = fd;
    g_pushed_back.clear();
    return ::tcgetattr(fd, &g_saved) == 0 && make_raw();
}

// Async-signal-safe: tcsetattr only.
void give_back() {
    if (g_raw != 0) {
        ::tcsetattr(g_fd, TCSANOW, &g_saved);
        g_raw = 0;
    }
}

void take_again() {
    if (::tcgetattr(g_fd, &g_saved) == 0) {
        make_raw();
    }
}

void close_screen() {
    if (g_raw != 0) {
        write_all("\n"); // what follows starts on a line of its own
    }
    give_back();
    g_fd = -1;
}

void draw(const std::vector<Layer *> &layers) {
    int rows = 24;
    int cols = 80;
    struct winsize size;
    if (::ioctl(g_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        cols = size.ws_col;
    }
    const Layer &top = *layers.back();
    std::string out = "\n";
    for (const std::wstring &line : canvas_lines(draw_layer(top, rows, cols))) {
        out += locale_bytes(line.substr(0, static_cast<std::size_t>(cols))) + "\n";
    }
    out += locale_bytes(keys_line(top)) + "\n";
    write_all(out);
}

constexpr int no_byte = -1; // none within the time
constexpr int signalled = -2;
constexpr int closed = -3;

// The next byte, waiting at most ms milliseconds (-1: as long as it takes).
int next_byte(int ms) {
    if (!g_pushed_back.empty()) {
        int b = static_cast<unsigned char>(g_pushed_back[0]);
        g_pushed_back.erase(0, 1);
        return b;
    }
    if (ms >= 0) {
        struct pollfd p = {g_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, ms);
        if (ready <= 0) {
            return ready == 0 ? no_byte : errno == EINTR ? signalled : closed;
        }
    }
    unsigned char b = 0;
    ssize_t n = ::read(g_fd, &b, 1);
    if (n == 1) {
        return b;
    }
    return n < 0 && errno == EINTR ? signalled : closed;
}

// The key a sequence ESC [ (or ESC O) parameters final names.
Key cursor_key(char final_byte, const std::string &parameters) {
    static const struct {
        char final_byte;
        const char *parameters; // null: any
        Key key;
    } keys[] = {
        // Alt-Up and Alt-Down (modifier 3), and F4 (xterm's, the VT220's
        // and the Linux console's), before the keys without modifier.
        {'A', "1;3", Key::drop_down}, {'B', "1;3", Key::drop_down}, {'S', "", Key::drop_down},
        {'~', "14", Key::drop_down},  {'D', "[", Key::drop_down},   {'A', nullptr, Key::up},
        {'B', nullptr, Key::down},    {'C', nullptr, Key::right},   {'D', nullptr, Key::left},
        {'H', nullptr, Key::home},    {'F', nullptr, Key::end},     {'Z', nullptr, Key::back_tab},
        {'~', "1", Key::home},        {'~', "7", Key::home},        {'~', "4", Key::end},
        {'~', "8", Key::end},         {'~', "5", Key::page_up},     {'~', "6", Key::page_down},
    };
    for (const auto &k : keys) {
        if (k.final_byte == final_byte && (k.parameters == nullptr || parameters == k.parameters)) {
            return k.key;
        }
    }
    return Key::none;
}

Key read_key() {
    int b = next_byte(-1);
    if (b == signalled || b == closed) {
        return b == signalled ? Key::interrupted : Key::gone;
    }
    if (b != 0x1B) {
        return b == '\t'                ? Key::tab
               : b == '\r' || b == '\n' ? Key::enter
               : b == ' '               ? Key::space
                                        : Key::none;
    }
    // An Esc alone is the Esc key; with [ or O soon after it starts the
    // sequence of a cursor or function key. Esc before such a sequence is
    // Alt with the key: Alt-Up and Alt-Down mean something, the others not.
    int kind = next_byte(50);
    bool alt = false;
    if (kind == 0x1B) {
        int after = next_byte(50);
        if (after == '[' || after == 'O') {
            alt = true;
            kind = after;
        } else {
            g_pushed_back += '\x1b';
            if (after >= 0) {
                g_pushed_back += static_cast<char>(after);
            }
            return Key::escape;
        }
    }
    if (kind != '[' && kind != 'O') {
        if (kind >= 0) {
            g_pushed_back += static_cast<char>(kind);
        }
        return Key::escape;
    }
    std::string parameters;
    for (;;) {
        int c = next_byte(50);
        if (c < 0 || parameters.size() > 16) {
            return Key::none; // a broken sequence is dropped
        }
        // "[" after "ESC [" is the Linux console's function keys.
        if (c >= 0x40 && c <= 0x7E && !(c == '[' && parameters.empty() && kind == '[')) {
            Key key = cursor_key(static_cast<char>(c), parameters);
            if (alt) {
                return key == Key::up || key == Key::down ? Key::drop_down : Key::none;
            }
            return key;
        }
        parameters += static_cast<char>(c);
    }
}

} // namespace

const TerminalScreen plain_screen = {take, give_back, take_again, close_screen, draw, read_key};

} // namespace ui_internal
