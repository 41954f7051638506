// The module's second export, for a host that plays a number without a
// contact and without the dialog: the dial string walked by the module's
// own tone player, with the settings a command reads (the sound folder and
// the tone delay). The contacts application never calls it.
#ifndef TROVANEL_CONTRACT_DIAL_STRING_PLAYER_CONTRACT_H
#define TROVANEL_CONTRACT_DIAL_STRING_PLAYER_CONTRACT_H

#include "win32.h"

// The export's name, undecorated on both systems.
#define DIAL_STRING_PLAYER_EXPORT "TrovanelPlayDialString"

// The longest dial string it plays, in bytes without the terminator: the
// command's number buffer.
#define DIAL_STRING_PLAYER_LONGEST 1023

// Reads the settings as a command does, then plays dial_string, a zero-
// terminated 8-bit string, symbol by symbol ('0'..'9', '*', '#' a tone
// and the tone delay, ',' a pause of a second). A failure is shown in the
// box "DTMF play failed!" captioned "Trovanel", owned by window, and
// returned: -10 for a null, empty or too long string (nothing played), -1
// at a symbol that no tone plays, -2 for a tone that did not play (the
// symbols before either played). Returns 0 once every symbol played.
typedef int (*DialStringPlayer)(HWND window, const char *dial_string);

#endif
