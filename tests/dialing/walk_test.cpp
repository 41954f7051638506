/*
 * Exercises the walk that hands a dial string to a handler symbol by symbol, and the dialing calls
 * that compose the string, optionally check it, and then walk it. The recording callbacks append
 * what they receive to one shared record and return results preset there. A test therefore sets
 * the stop or check result first, dials, and then compares the return value and the record.
 */
#include "dial_test_support.h"
#include "dialing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using dial_test::AllocSpy;
using dial_test::default_location;
using dial_test::london_location;

// What the handlers and checks saw, and when the handler stops.
struct Seen {
    std::vector<int> symbols;
    std::vector<std::string> checked;
    int stop_at = -1; // index of the symbol at which the handler stops
    int stop_result = 0;
    int check_result = 0;
};

// The handler is given only a symbol and the check only a string, so their settings and findings
// live in this one static object.
Seen &seen() {
    static Seen s;
    return s;
}

int record_symbol(int symbol) {
    Seen &s = seen();
    s.symbols.push_back(symbol);
    // The index is that of the symbol just stored, so the stopping symbol is itself recorded. The
    // default stop_at of -1 matches no index, and the walk runs to the end.
    return static_cast<int>(s.symbols.size()) - 1 == s.stop_at ? s.stop_result : 0;
}

int record_check(const char *dial_string) {
    seen().checked.push_back(dial_string);
    return seen().check_result;
}

std::vector<int> symbols_of(const char *text) {
    std::vector<int> symbols;
    for (const char *p = text; *p != '\0'; ++p) {
        // The cast keeps bytes from 0x80 up negative even where plain char is unsigned.
        symbols.push_back(static_cast<signed char>(*p));
    }
    return symbols;
}

class Walk : public testing::Test {
  protected:
    void SetUp() override { seen() = Seen{}; }
};

TEST_F(Walk, PassesEverySymbolInOrder) {
    EXPECT_EQ(for_each_symbol("9,555*#", record_symbol), 0);
    EXPECT_EQ(seen().symbols, symbols_of("9,555*#"));
}

TEST_F(Walk, EmptyStringCallsNothing) {
    EXPECT_EQ(for_each_symbol("", record_symbol), 0);
    EXPECT_TRUE(seen().symbols.empty());
}

TEST_F(Walk, BytesAboveTheAsciiRangeArriveNegative) {
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "a" would join \x80. As a signed byte, 0xe9 is 233 - 256 = -23.
    EXPECT_EQ(for_each_symbol("\x80"
                              "a\xff\xe9",
                              record_symbol),
              0);
    EXPECT_EQ(seen().symbols, (std::vector<int>{-128, 'a', -1, -23}));
}

TEST_F(Walk, StopsAtTheFirstNonZeroResult) {
    for (const int result : {-1, -2, 1, 42, -10}) {
        // SetUp runs once per test, not per pass. Without this reset the second pass would start
        // at index 3 and never meet stop_at 2.
        seen() = Seen{};
        seen().stop_at = 2;
        seen().stop_result = result;
        EXPECT_EQ(for_each_symbol("12345", record_symbol), result);
        EXPECT_EQ(seen().symbols, symbols_of("123"));
    }
}

TEST_F(Walk, DialNumberComposesThenWalks) {
    EXPECT_EQ(dial_number("+44 161 496 0000", record_symbol, london_location()), 0);
    EXPECT_EQ(seen().symbols, symbols_of("9,01614960000"));
}

TEST_F(Walk, DialNumberWithNothingDialableCallsNothing) {
    EXPECT_EQ(dial_number("n/a", record_symbol, default_location()), -10);
    EXPECT_EQ(dial_number_with_check("n/a", record_symbol, record_check, default_location()), -10);
    EXPECT_TRUE(seen().symbols.empty());
    EXPECT_TRUE(seen().checked.empty());
}

TEST_F(Walk, DialNumberPassesTheHandlersResultUp) {
    seen().stop_at = 1;
    seen().stop_result = -1;
    EXPECT_EQ(dial_number("1+2", record_symbol, default_location()), -1);
    EXPECT_EQ(seen().symbols, symbols_of("1+"));
}

TEST_F(Walk, CheckSeesTheDialStringBeforeTheWalk) {
    EXPECT_EQ(dial_number_with_check("+1 (408) 555-1234", record_symbol, record_check,
                                     default_location()),
              0);
    EXPECT_EQ(seen().checked, std::vector<std::string>{"14085551234"});
    EXPECT_EQ(seen().symbols, symbols_of("14085551234"));
}

TEST_F(Walk, CheckThatFailsStopsTheDialBeforeAnySymbol) {
    seen().check_result = 7;
    EXPECT_EQ(dial_number_with_check("555-1234", record_symbol, record_check, default_location()),
              7);
    EXPECT_EQ(seen().checked.size(), 1u);
    // No symbol recorded shows that the check's 7 ended the dial ahead of the walk.
    EXPECT_TRUE(seen().symbols.empty());
}

TEST_F(Walk, NeitherCheckNorHandlerComposesOnly) {
    EXPECT_EQ(dial_number_with_check("555-1234", nullptr, nullptr, default_location()), 0);
    EXPECT_EQ(dial_number_with_check("n/a", nullptr, nullptr, default_location()), -10);
    // A check runs even without a handler to walk for.
    EXPECT_EQ(dial_number_with_check("555", nullptr, record_check, default_location()), 0);
    EXPECT_EQ(seen().checked, std::vector<std::string>{"555"});
}

TEST_F(Walk, EmptyDialStringIsWalkedWithoutACall) {
    // The plus sign counts as dialable but adds nothing when the codes are empty, so the result is
    // 0, not the -10 of "n/a".
    EXPECT_EQ(dial_number("+", record_symbol, DialLocation{"", "", "", "", ""}), 0);
    EXPECT_TRUE(seen().symbols.empty());
}

TEST_F(Walk, CodesReachTheHandlerUnfiltered) {
    seen().stop_at = 1;
    seen().stop_result = -1;
    // Spaces in the number are dropped, but the one inside the code "0 11" is kept and arrives as
    // the second symbol.
    EXPECT_EQ(dial_number("+44 20", record_symbol, DialLocation{"1", "510", "0 11", "1", ""}), -1);
    EXPECT_EQ(seen().symbols, symbols_of("0 "));
}

TEST_F(Walk, DialBufferHasRoomForTheLongestDialString) {
    AllocSpy spy;
    EXPECT_EQ(
        dial_number("+44 20 7946 0000", record_symbol, DialLocation{"1", "", "0011", "1", ""}), 0);
    EXPECT_EQ(seen().symbols, symbols_of("0011442079460000"));
    // The dial string first, then the filtered copy.
    ASSERT_EQ(AllocSpy::sizes().size(), 2u);
    // 4 for "0011", 16 for the number as typed and 1 for the terminator make 21; the filtered copy
    // needs only 16 + 1 = 17.
    EXPECT_EQ(AllocSpy::sizes()[0], 21u);
    EXPECT_EQ(AllocSpy::sizes()[1], 17u);

    AllocSpy::sizes().clear();
    EXPECT_EQ(dial_number("+1", record_symbol, DialLocation{"1", "", "0", "12345", "9,9"}), 0);
    // "9,9" takes 3, the longer code "12345" 5, "+1" 2 and the terminator 1. Only the longer of
    // the two codes is counted, since "0" adds nothing.
    EXPECT_EQ(AllocSpy::sizes()[0], 3u + 5u + 2u + 1u);
}

TEST_F(Walk, NoMemoryForEitherBufferCallsNothing) {
    for (const int fail_at : {1, 2}) {
        // Failing allocation 1 hits the dial string, 2 the filtered copy; both give -10, before
        // the check is called.
        AllocSpy spy(fail_at);
        seen() = Seen{};
        EXPECT_EQ(
            dial_number_with_check("555-1234", record_symbol, record_check, default_location()),
            -10)
            << fail_at;
        EXPECT_TRUE(seen().checked.empty());
        EXPECT_TRUE(seen().symbols.empty());
        // Only the one allocation failed: the next dial goes through.
        EXPECT_EQ(dial_number("555-1234", record_symbol, default_location()), 0);
        EXPECT_EQ(seen().symbols, symbols_of("5551234"));
    }
}

} // namespace
