/*
 * Checks which characters of a phone number survive filtering under each set of flags, and what
 * the filter reports about them. The table runs through filtered, which supplies a buffer of the
 * number's length plus one and hands back the kept text and the count. A separate test looks at
 * the raw buffer to see where writing stops.
 */
#include "dialing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FilterCase {
    const char *number;
    unsigned flags;
    const char *kept;
};

std::string filtered(const char *number, unsigned flags, int *count = nullptr) {
    // Nothing kept can be longer than the number, so its length plus a terminator is enough.
    std::string out(std::string(number).size() + 1, '\x7f');
    const int kept = filter_number(number, &out[0], flags);
    if (count != nullptr) {
        *count = kept;
    }
    // Going through c_str() cuts the result at the terminator and drops the unused filler.
    return out.c_str();
}

TEST(FilterNumber, Table) {
    // Digits, '*', '#' and ',' stay whatever the flags. The string with bytes above 0x7F is split
    // because a hex escape would otherwise take in the digit after it. Flag bits above the low
    // three change nothing: 0xFFFFFFF8 leaves those three clear, so "+44 20" becomes "4420".
    const FilterCase cases[] = {
        {"(510) 555-1234", KEEP_PARENS | KEEP_SPACES, "(510) 5551234"},
        {"(510) 555-1234", 0, "5105551234"},
        {"+1 (510) 555-1234", KEEP_PARENS | KEEP_PLUS | KEEP_SPACES, "+1 (510) 5551234"},
        {"Tel: 555.1234 x9", 0, "55512349"},
        {"", 0, ""},
        {"", 7, ""},
        {"+1 (510) 555-1234", KEEP_PLUS, "+15105551234"},
        {"+1 (510) 555-1234", KEEP_PARENS, "1(510)5551234"},
        {"+1 (510) 555-1234", KEEP_SPACES, "1 510 5551234"},
        {"*67 555,,1234#", 0, "*67555,,1234#"},
        {"0123456789", 0, "0123456789"},
        {"1-800-TONE-DIAL", 0, "1800"},
        {"a/b.c;d=e_f[g]h{i}j!k?l@m&n%o$p^q~r`s'\"t\\u|v<w>x\ty\nz", 7, ""},
        {"9\x80"
         "8\xff"
         "7\xa0"
         "6",
         7, "9876"},
        {"+44 20", 7 | 8 | 0x100 | 0x80000000u, "+44 20"},
        {"+44 20", 8 | 16 | 0xFFFFFFF8u, "4420"},
    };
    for (const FilterCase &c : cases) {
        int count = -1;
        EXPECT_EQ(filtered(c.number, c.flags, &count), c.kept) << c.number << " / " << c.flags;
        EXPECT_EQ(count, static_cast<int>(std::string(c.kept).size())) << c.number;
    }
}

TEST(FilterNumber, CountsAndTerminates) {
    char out[32];
    std::memset(out, 'x', sizeof out);
    // Of 14 characters the dash is dropped, so 13 are kept, the terminator is at index 13 and
    // index 14 is not touched.
    EXPECT_EQ(filter_number("(510) 555-1234", out, KEEP_PARENS | KEEP_SPACES), 13);
    EXPECT_EQ(std::string(out), "(510) 5551234");
    EXPECT_EQ(out[13], '\0');
    EXPECT_EQ(out[14], 'x');
}

} // namespace
