// How the terminal front end meets the terminal: through one of two
// screens, chosen when a dialog or box is shown. The curses screen
// (ncursesw) draws the layers in the alternate screen and reads the keys
// the terminfo entry names; the plain screen prints the top layer as plain
// lines, for a terminal that cannot be drawn on (TERM dumb or unset, or a
// type terminfo does not know), and reads the keys itself.
#ifndef TROVANEL_PLATFORM_UI_TERMINAL_SCREEN_H
#define TROVANEL_PLATFORM_UI_TERMINAL_SCREEN_H

#include "terminal_draw.h"

#include <vector>

namespace ui_internal {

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
    drop_down,   // Alt-Down, Alt-Up or F4: opens or closes a combo box's list
    redraw,      // the terminal changed size
    interrupted, // a signal came: the terminal may have to be taken again
    gone,        // the terminal closed or failed
};

struct TerminalScreen {
    // Takes the terminal open on fd (read and write): its own modes, and
    // for the curses screen the alternate screen. False when it cannot.
    bool (*take)(int fd);
    // Gives the terminal back as it was found. Called from the handlers
    // of the signals that end or stop the process, and at exit: the plain
    // screen calls tcsetattr() only, the curses screen endwin(), as the
    // library's own signal handlers do.
    void (*give_back)();
    // Takes it again after a signal gave it back and the process went on.
    void (*take_again)();
    // Gives it back when it was not yet, and frees what take made.
    void (*close)();
    void (*draw)(const std::vector<Layer *> &layers);
    // Waits for the next key.
    Key (*read_key)();
};

extern const TerminalScreen curses_screen; // terminal_curses.cpp
extern const TerminalScreen plain_screen;  // terminal_plain.cpp

} // namespace ui_internal

#endif
