// Keeping the dialable characters of a telephone number.
#include "dialing.h"

// out needs room for the length of number plus one, since a character adds at most one and the
// terminator follows. The result leaves the terminator out: "+1 (23)" with KEEP_PLUS alone gives
// "+123" and returns 4.
extern "C" int filter_number(const char *number, char *out, unsigned flags) {
    int kept = 0;
    for (const char *p = number; *p != '\0'; ++p) {
        const char c = *p;
        bool keep;
        switch (c) {
        case '*':
        case '#':
        case ',':
            keep = true;
            break;
        case '(':
        case ')':
            keep = (flags & KEEP_PARENS) != 0;
            break;
        case '+':
            keep = (flags & KEEP_PLUS) != 0;
            break;
        case ' ':
            keep = (flags & KEEP_SPACES) != 0;
            break;
        default:
            keep = c >= '0' && c <= '9';
            break;
        }
        if (keep) {
            out[kept++] = c;
        }
    }
    out[kept] = '\0';
    return kept;
}
