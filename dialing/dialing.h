/*
 * Trovanel dialing: dial strings from telephone numbers, and DTMF tones.
 *
 * All text is 8-bit in the system code page and ends with a zero byte.
 * Usable from C and C++. No function keeps state between calls;
 * play_dtmf_symbol reads the module-wide command_settings
 * (command_settings.h) at every call.
 *
 * Results of the dial operations:
 *    0   the dial string was composed, passed the check (where there is one)
 *        and was walked to its end (where there is a handler)
 *  -10   no dial string: a buffer could not be allocated, or the number
 *        holds no dialable character
 *  other the first non-zero result of the check or, after it, of the
 *        handler; from play_dtmf_symbol -1 (a symbol it does not play) or
 *        -2 (a tone that failed to play)
 */
#ifndef TROVANEL_DIALING_H
#define TROVANEL_DIALING_H

#ifdef __cplusplus
extern "C" {
#endif

/* The dialing codes of one location. The record and its strings belong to
 * the caller and are only read. A code that does not apply is the empty
 * string; a field that holds no string (a null pointer) counts as the empty
 * string too. The codes go into the dial string as they stand, unfiltered.
 *   country_code   country calling code, digits without '+'
 *   area_code      area code within that country
 *   int_code       international access prefix, put before a '+' number of
 *                  another country
 *   nat_code       national prefix, put before a '+' number of this country
 *                  but of another area
 *   custom_prefix  put first, before every dial string */
typedef struct DialLocation {
    const char *country_code;
    const char *area_code;
    const char *int_code;
    const char *nat_code;
    const char *custom_prefix;
} DialLocation;

/* Filter flags for filter_number; other bits have no effect. */
enum { KEEP_PARENS = 1, KEEP_PLUS = 2, KEEP_SPACES = 4 };

/* Called once per symbol of a dial string, with the character as a signed
 * 8-bit value widened to int (bytes 0x80..0xFF arrive negative). 0 goes on;
 * any other value stops the walk and becomes its result. */
typedef int (*SymbolHandler)(int symbol);

/* Called once with the whole dial string before the walk. 0 goes on; any
 * other value stops the dial before the first symbol and becomes its
 * result. */
typedef int (*DialCheck)(const char *dial_string);

/* Copies to out, in order, the characters of number that are kept: always
 * the digits, '*', '#' and ','; '(' and ')' with KEEP_PARENS, '+' with
 * KEEP_PLUS, the space with KEEP_SPACES; never anything else (letters are
 * dropped, not translated). out needs room for strlen(number) + 1 bytes.
 * Terminates out and returns the count kept, the terminator not counted. */
int filter_number(const char *number, char *out, unsigned flags);

/* Writes to out the dial string of number from location: custom_prefix,
 * then at most one of int_code and nat_code, then the rest of the number
 * filtered with KEEP_PLUS. A number whose filtered form begins with '+' is
 * compared with country_code and area_code: another country gets int_code
 * and keeps its country code; the own country but another area gets
 * nat_code and keeps its area code; the own area drops both codes. An empty
 * code always matches. A number without a leading '+' is dialed as
 * filtered. out needs room for strlen(custom_prefix) + the larger of
 * strlen(int_code) and strlen(nat_code) + strlen(number) + 1 bytes.
 * Returns 0, or -10 with out untouched when no memory could be had or
 * nothing of the number is dialable. */
int compose_dial_string(const char *number, char *out, DialLocation location);

/* The rule by which compose_dial_string treats a number, for a caller that
 * shows why a dial string is what it is. The custom prefix comes first
 * under every rule. */
typedef enum DialRule {
    DIAL_RULE_AS_FILTERED = 0, /* no leading '+': the number as filtered */
    DIAL_RULE_INTERNATIONAL,   /* another country: int_code, then the number
                                  with its country code */
    DIAL_RULE_NATIONAL,        /* this country, another area: nat_code, then
                                  the number from its area code on */
    DIAL_RULE_LOCAL            /* this country and area: the number without
                                  its country and area code */
} DialRule;

/* Stores in *rule the rule compose_dial_string applies to number from
 * location, and returns 0; or returns -10, *rule untouched, where
 * compose_dial_string would. Composes nothing. */
int dial_rule_of(const char *number, DialLocation location, DialRule *rule);

/* Calls handler on each character of text in order. Returns 0 at the
 * terminator (at once for the empty string), else the first non-zero
 * result of the handler; the characters after it are not passed on. */
int for_each_symbol(const char *text, SymbolHandler handler);

/* Composes the dial string of number and walks it with handler, which is
 * required. Result as described at the top of this header. */
int dial_number(const char *number, SymbolHandler handler, DialLocation location);

/* Composes the dial string of number, runs check on it if check is not
 * null, and walks it with handler if handler is not null. Result as
 * described at the top of this header; with neither it composes and
 * returns 0. */
int dial_number_with_check(const char *number, SymbolHandler handler, DialCheck check,
                           DialLocation location);

/* Plays one symbol of a dial string; a SymbolHandler. Only the low 8 bits
 * of symbol count, read as a signed character:
 *   '0'..'9', '*', '#'  play the tone file "<digit>.wav", "star.wav" or
 *                       "hash.wav" from command_settings.sound_folder to its
 *                       end, then sleep command_settings.tone_delay ms (if
 *                       not 0); 0, or -2 with no delay when the file could
 *                       not be played (a folder too long for the 260-unit
 *                       path fails every tone this way)
 *   ','                 sleep 1000 ms, no tone delay; 0
 *   anything else       -1 at once, nothing played, no time passed */
int play_dtmf_symbol(int symbol);

#ifdef __cplusplus
}
#endif

#endif
