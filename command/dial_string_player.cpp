// The module's second export: a dial string played by the command's tone
// player, with the command's settings and its failure box.
#include "command.h"

#include "dial_string_player_contract.h"
#include "dialing.h"
#include "settings.h"

#include <stddef.h>

namespace {

// The length of text when it is at most longest bytes; longest + 1 when
// it is longer, found without reading past that.
size_t bounded_length(const char *text, size_t longest) {
    size_t length = 0;
    while (length <= longest && text[length] != '\0') {
        ++length;
    }
    return length;
}

} // namespace

extern "C" int TrovanelPlayDialString(HWND window, const char *dial_string) {
    owner_window = window;
    read_command_settings(&command_settings);
    int result = -10;
    if (dial_string != nullptr) {
        size_t length = bounded_length(dial_string, DIAL_STRING_PLAYER_LONGEST);
        if (length > 0 && length <= DIAL_STRING_PLAYER_LONGEST) {
            result = for_each_symbol(dial_string, play_dtmf_symbol);
        }
    }
    if (result != 0) {
        show_error("DTMF play failed!");
    }
    return result;
}
