/* The public headers compile as C, and their names link from C. */
#include "command_settings.h"
#include "dialing.h"

#include <string.h>

/* The handler receives nothing but the symbol, so its count has to live outside it. */
static int count_symbols_calls;

static int count_symbols(int symbol) {
    (void)symbol;
    ++count_symbols_calls;
    /* A nonzero result would end the walk early. */
    return 0;
}

/* Returns 0 when all steps pass, otherwise the number of the first step that failed. */
int dialing_from_c(void) {
    DialLocation location = {"1", "510", "011", "1", ""};
    char out[64];
    unsigned flags = KEEP_PARENS | KEEP_PLUS | KEEP_SPACES;
    SymbolHandler handler = count_symbols;
    DialCheck check = 0;
    count_symbols_calls = 0;
    if (filter_number("(510) 555", out, flags) != 9) {
        return 1;
    }
    if (compose_dial_string("+1 (408) 555-1234", out, location) != 0 ||
        strcmp(out, "14085551234") != 0) {
        return 2;
    }
    /* "14085551234" has 11 symbols. The count is compared here because the dial calls below raise
       it further. */
    if (for_each_symbol(out, handler) != 0 || count_symbols_calls != 11) {
        return 3;
    }
    if (dial_number("555", handler, location) != 0 ||
        dial_number_with_check("555", handler, check, location) != 0) {
        return 4;
    }
    if (play_dtmf_symbol('A') != -1) {
        return 5;
    }
    /* Expects the settings at their defaults, so a test that changes them in the same process has
       to reset them. */
    if (strcmp(command_settings.sound_folder, "\\Program Files\\Trovanel\\wav\\") != 0 ||
        sizeof command_settings.location_file != 260 || command_settings.tone_delay != 0) {
        return 6;
    }
    return 0;
}
