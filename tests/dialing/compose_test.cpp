/*
 * Checks which symbols a phone number turns into when it is dialed from a given location. Tables
 * of numbers and expected dial strings go through check_table, which composes each row with
 * compose and takes a null string as a refused number. The number is filtered first; if a '+' then
 * leads, it is dropped and the rest is compared with the country and area codes, which decides
 * between the international code, the national code and no code. Without a leading '+' the
 * filtered number follows the custom prefix unchanged. Later tests check that a failed call leaves
 * the caller's output as it was.
 */
#include "dial_test_support.h"
#include "dialing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using dial_test::AllocSpy;
using dial_test::default_location;
using dial_test::london_location;

// An empty dial_string is not the same as null: it expects result 0 with nothing left to dial.
struct ComposeCase {
    const char *number;
    const char *dial_string; // null: no dial string, -10
};

// Composes into a heap buffer of exactly the documented size, so that the
// sanitizer build catches a byte written past it.
int compose(const char *number, const DialLocation &location, std::string &dial_string) {
    // Location fields may be null and then count as length 0. The number goes straight to strlen,
    // so it must not be null.
    auto length = [](const char *s) { return s ? std::strlen(s) : 0; };
    // A dial string holds at most one of the two codes, so the longer one is counted. From London,
    // "+44 161 496 0000" gets 2 + 2 + 16 + 1 = 21 bytes, of which "9,01614960000" and its
    // terminator use 14.
    const size_t size = length(location.custom_prefix) +
                        std::max(length(location.int_code), length(location.nat_code)) +
                        std::strlen(number) + 1;
    char *out = static_cast<char *>(std::malloc(size));
    // The fill leaves no zero byte behind, so a result without a terminator would make the string
    // copy below run off the end of the block.
    std::memset(out, '\x7f', size);
    const int result = compose_dial_string(number, out, location);
    // After a failure there may be no terminator, so the buffer is copied by its size.
    dial_string = result == 0 ? std::string(out) : std::string(out, size);
    std::free(out);
    return result;
}

void check_table(const DialLocation &location, const ComposeCase *begin, const ComposeCase *end) {
    for (const ComposeCase *c = begin; c != end; ++c) {
        std::string dial_string;
        const int result = compose(c->number, location, dial_string);
        if (c->dial_string == nullptr) {
            EXPECT_EQ(result, -10) << c->number;
        } else {
            EXPECT_EQ(result, 0) << c->number;
            EXPECT_EQ(dial_string, c->dial_string) << c->number;
        }
    }
}

// "+15" matches the country code but not the whole area code, so it is national: "1" and then "5".
// "+1510" is used up by both codes and succeeds with an empty string. In "++1 510 555" the first
// '+' is dropped and the second keeps the country code from matching, so "011" goes before
// "+1510555".
TEST(ComposeDialString, FromTheDefaultLocation) {
    const ComposeCase cases[] = {
        {"+1 (510) 555-1234", "5551234"},
        {"+1 (408) 555-1234", "14085551234"},
        {"+44 20 7946 0000", "011442079460000"},
        {"(+44) 20 7946 0000", "011442079460000"},
        {"(510) 555-1234", "5105551234"},
        {"555-1234 ext. 22", "555123422"},
        {"555-1234,,22", "5551234,,22"},
        {"*67 555 1234#", "*675551234#"},
        {"1-800-TONE-DIAL", "1800"},
        {"+", "011"},
        {"n/a", nullptr},
        {"", nullptr},
        {"1+2", "1+2"},
        {"+1", "1"},
        {"+1510", ""},
        {"+15", "15"},
        {"+1 510", ""},
        {"++1 510 555", "011+1510555"},
    };
    check_table(default_location(), std::begin(cases), std::end(cases));
}

// The prefix goes ahead of the code: "9,", "00", then "15105551234". "020 7946 0000" has no '+',
// so its area code stays even though it is the location's own.
TEST(ComposeDialString, FromLondonWithAPrefix) {
    const ComposeCase cases[] = {
        {"+44 20 7946 0000", "9,79460000"},
        {"+44 161 496 0000", "9,01614960000"},
        {"+1 (510) 555-1234", "9,0015105551234"},
        {"020 7946 0000", "9,02079460000"},
        {"-", nullptr},
    };
    check_table(london_location(), std::begin(cases), std::end(cases));
}

TEST(ComposeDialString, EmptyCodesAlwaysMatch) {
    const ComposeCase all_empty[] = {{"+44 20 7946 0000", "442079460000"}, {"+", ""}};
    check_table(DialLocation{"", "", "", "", ""}, std::begin(all_empty), std::end(all_empty));

    // With no area code, any number in country 1 is local: "+1 (408) 555-1234" loses the 1 and the
    // national code is not put in front.
    const ComposeCase empty_area[] = {{"+1 (408) 555-1234", "4085551234"},
                                      {"+44 20 7946 0000", "011442079460000"}};
    check_table(DialLocation{"1", "", "011", "1", ""}, std::begin(empty_area),
                std::end(empty_area));
}

TEST(ComposeDialString, FieldsWithoutAStringCountAsEmpty) {
    const ComposeCase cases[] = {{"+44 20 7946 0000", "442079460000"}, {"+", ""}, {"5", "5"}};
    check_table(DialLocation{nullptr, nullptr, nullptr, nullptr, nullptr}, std::begin(cases),
                std::end(cases));
    const ComposeCase some[] = {{"+1 (408) 555-1234", "4085551234"}, {"+44 20", "4420"}};
    check_table(DialLocation{"1", nullptr, nullptr, "", nullptr}, std::begin(some), std::end(some));
}

TEST(ComposeDialString, CodesAreNotFiltered) {
    // A '+' or a space in the country code never matches the number, whose
    // '+' is gone before the comparison.
    const ComposeCase plus_country[] = {{"+1 (510) 555-1234", "01115105551234"}};
    check_table(DialLocation{"+1", "510", "011", "1", ""}, std::begin(plus_country),
                std::end(plus_country));
    // Spaces and dashes in the codes are copied as they stand: "9 - ", "0 0" and "442079460000"
    // are simply joined.
    const ComposeCase spaced[] = {{"+44 20 7946 0000", "9 - 0 0442079460000"},
                                  {"+1 (408) 555", "9 - N-1 408555"}};
    check_table(DialLocation{"1", "510", "0 0", "N-1 ", "9 - "}, std::begin(spaced),
                std::end(spaced));
}

TEST(ComposeDialString, LongestIntCodeFitsTheBuffer) {
    std::string dial_string;
    // The buffer is 4 + 16 + 1 = 21 bytes. The '+' and three spaces are dropped from the number,
    // which leaves 4 + 12 = 16 characters.
    ASSERT_EQ(compose("+44 20 7946 0000", DialLocation{"1", "", "0011", "1", ""}, dial_string), 0);
    EXPECT_EQ(dial_string, "0011442079460000");
    EXPECT_EQ(dial_string.size(), 16u);
}

// The spy fails the first allocation, and its record must show no second attempt.
TEST(ComposeDialString, NoMemoryLeavesOutUntouched) {
    AllocSpy spy(1);
    char out[32];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(compose_dial_string("+1 (408) 555-1234", out, default_location()), -10);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
    // The filtered copy has one byte more than the number.
    ASSERT_EQ(AllocSpy::sizes().size(), 1u);
    EXPECT_EQ(AllocSpy::sizes()[0], std::strlen("+1 (408) 555-1234") + 1);
}

// The location has a prefix, so this also shows that "9," is not written before the number is
// known to have something to dial.
TEST(ComposeDialString, NothingDialableLeavesOutUntouched) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(compose_dial_string("Tel: n/a", out, london_location()), -10);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
}

// The rule the composer names is the one it applied: each number's dial
// string is the custom prefix, the rule's code and the rest.
TEST(DialRuleOf, NamesTheRuleTheComposerApplied) {
    struct RuleCase {
        const char *number;
        DialRule rule;
        const char *dial_string;
    };
    // The '+' counts only at the start of the filtered number: "1+44" stays as filtered, while
    // "(+44)" starts with '+' once the parentheses are gone.
    const RuleCase cases[] = {
        {"020 7946 0000", DIAL_RULE_AS_FILTERED, "9,02079460000"},
        {"1+44", DIAL_RULE_AS_FILTERED, "9,1+44"},
        {"+1 (510) 555-1234", DIAL_RULE_INTERNATIONAL, "9,0015105551234"},
        {"+", DIAL_RULE_INTERNATIONAL, "9,00"},
        {"+44 161 496 0000", DIAL_RULE_NATIONAL, "9,01614960000"},
        {"(+44) 20 7946 0000", DIAL_RULE_LOCAL, "9,79460000"},
    };
    for (const RuleCase &c : cases) {
        DialRule rule = DIAL_RULE_LOCAL;
        EXPECT_EQ(dial_rule_of(c.number, london_location(), &rule), 0) << c.number;
        EXPECT_EQ(rule, c.rule) << c.number;
        std::string dial_string;
        EXPECT_EQ(compose(c.number, london_location(), dial_string), 0);
        EXPECT_EQ(dial_string, c.dial_string) << c.number;
    }
    DialRule untouched = DIAL_RULE_NATIONAL;
    EXPECT_EQ(dial_rule_of("n/a", london_location(), &untouched), -10);
    EXPECT_EQ(untouched, DIAL_RULE_NATIONAL);
}

} // namespace
