// Conversions, storing into variables and per-section arrays, and the
// section list.
#include "conf_test_support.h"

#include <cstdint>
#include <cstring>

// Drives text values through ConfParam tables into variables, grows the arrays that hold one
// element per section, and queries the list of sections. Some tests call store_value and
// grow_section_arrays directly to see the exact ConfError; others use conf_store, conf_load and
// conf_add_section, which answer with 0, a count or -1. With CONF_PLAIN an entry points at the
// variable itself, with CONF_SECTIONED at a pointer to an array, which must have been grown to the
// section before a value is stored there. The section list lives in the library, not in a test, so
// it carries over between calls.
extern "C" int conf_header_compiles_as_c(void);

namespace {

// A double holds every 32-bit integer exactly, signed or unsigned, so one column of expected
// values serves all the numeric types.
struct Conversion {
    ParamType type;
    const char *text;
    ConfError error;
    double value; // what the variable holds afterwards (it starts at 42)
};

// Rows with an error expect 42, the starting value, so a partly read number such as the 12 of
// "12abc" must not be stored. Leading spaces are accepted and trailing ones are not. A leading 0
// means octal, so "010" gives 8. PARAM_LONG has the 32-bit range on every platform. Negative text
// for an unsigned type wraps: "-4294967295" gives 4294967296 - 4294967295 = 1. Text that is both
// too large and malformed counts as malformed.
const Conversion conversions[] = {
    {PARAM_BOOL, "yes", CONF_OK, 1},
    {PARAM_BOOL, "Y", CONF_OK, 1},
    {PARAM_BOOL, "t", CONF_OK, 1},
    {PARAM_BOOL, "TRUE", CONF_OK, 1},
    {PARAM_BOOL, "1", CONF_OK, 1},
    {PARAM_BOOL, "No", CONF_OK, 0},
    {PARAM_BOOL, "f", CONF_OK, 0},
    {PARAM_BOOL, "false", CONF_OK, 0},
    {PARAM_BOOL, "0", CONF_OK, 0},
    {PARAM_BOOL, "on", CONF_BAD_BOOL, 42},
    {PARAM_BOOL, "2", CONF_BAD_BOOL, 42},
    {PARAM_BOOL, "", CONF_BAD_BOOL, 42},
    {PARAM_BOOL, "yess", CONF_BAD_BOOL, 42},
    {PARAM_INT, "0x1F", CONF_OK, 31},
    {PARAM_INT, "010", CONF_OK, 8},
    {PARAM_INT, "  -17", CONF_OK, -17},
    {PARAM_INT, "", CONF_OK, 0},
    {PARAM_INT, "12abc", CONF_INVALID_NUMBER, 42},
    {PARAM_INT, "12 ", CONF_INVALID_NUMBER, 42},
    {PARAM_INT, "2147483648", CONF_OUT_OF_RANGE, 42},
    {PARAM_INT, "-2147483648", CONF_OK, -2147483648.0},
    {PARAM_INT, "-2147483649", CONF_OUT_OF_RANGE, 42},
    {PARAM_INT, "99999999999999999999999", CONF_OUT_OF_RANGE, 42},
    {PARAM_INT, "99999999999999999999999x", CONF_INVALID_NUMBER, 42},
    {PARAM_LONG, "2147483647", CONF_OK, 2147483647},
    {PARAM_LONG, "2147483648", CONF_OUT_OF_RANGE, 42},
    {PARAM_UINT, "-1", CONF_OK, 4294967295.0},
    {PARAM_UINT, "4294967295", CONF_OK, 4294967295.0},
    {PARAM_UINT, "4294967296", CONF_OUT_OF_RANGE, 42},
    {PARAM_UINT, "-4294967295", CONF_OK, 1},
    {PARAM_UINT, "-4294967296", CONF_OUT_OF_RANGE, 42},
    {PARAM_ULONG, "0xffffffff", CONF_OK, 4294967295.0},
    {PARAM_ULONG, "-", CONF_INVALID_NUMBER, 42},
    {PARAM_FLOAT, "1.5", CONF_OK, 1.5},
    {PARAM_FLOAT, "1.5x", CONF_INVALID_NUMBER, 42},
    {PARAM_FLOAT, "", CONF_OK, 0},
    {PARAM_FLOAT, "1e39", CONF_OUT_OF_RANGE, 42},
    {PARAM_DOUBLE, "-0.25", CONF_OK, -0.25},
    {PARAM_DOUBLE, "1e39", CONF_OK, 1e39},
    {PARAM_DOUBLE, "1e999", CONF_OUT_OF_RANGE, 42},
};

// The type must be the one the variable was stored with, as it alone decides how many bytes are
// read and how. Bool and long share the 32-bit signed form of int.
double read_back(ParamType type, const void *variable) {
    switch (type) {
    case PARAM_BOOL:
    case PARAM_INT:
    case PARAM_LONG:
        return *static_cast<const int32_t *>(variable);
    case PARAM_UINT:
    case PARAM_ULONG:
        return *static_cast<const uint32_t *>(variable);
    case PARAM_FLOAT:
        return *static_cast<const float *>(variable);
    default:
        return *static_cast<const double *>(variable);
    }
}

// The default here is the signed 32-bit form, while in read_back it is double, so a new type needs
// a look at both switches.
void set_42(ParamType type, void *variable) {
    switch (type) {
    case PARAM_UINT:
    case PARAM_ULONG:
        *static_cast<uint32_t *>(variable) = 42;
        break;
    case PARAM_FLOAT:
        *static_cast<float *>(variable) = 42;
        break;
    case PARAM_DOUBLE:
        *static_cast<double *>(variable) = 42;
        break;
    default:
        *static_cast<int32_t *>(variable) = 42;
    }
}

class ValueStore : public ConfTest {};

TEST_F(ValueStore, ConvertsEachTypeAndStoresNothingOnFailure) {
    for (const Conversion &c : conversions) {
        // Eight aligned bytes fit the widest type in the table, double.
        alignas(8) unsigned char variable[8];
        set_42(c.type, variable);
        const ConfParam table[] = {{"value", c.type, variable}, {nullptr, PARAM_END, nullptr}};
        EXPECT_EQ(store_value(table, "value", c.text, CONF_PLAIN, 0), c.error)
            << "type " << c.type << " text '" << c.text << "'";
        EXPECT_EQ(read_back(c.type, variable), c.value)
            << "type " << c.type << " text '" << c.text << "'";
    }
}

TEST_F(ValueStore, StringsAreCopiedAndListsKeepOrder) {
    char *name = nullptr;
    StringListNode *colors = nullptr;
    const ConfParam table[] = {{"name", PARAM_STRING, &name},
                               {"colors", PARAM_STRING_LIST, &colors},
                               {nullptr, PARAM_END, nullptr}};
    char text[] = "first";
    ASSERT_EQ(store_value(table, "name", text, CONF_PLAIN, 0), CONF_OK);
    // The second store puts a new pointer in name, so this is the only handle left on the first
    // copy.
    char *first = name;
    text[0] = 'F';
    EXPECT_STREQ(name, "first"); // the library's own copy
    ASSERT_EQ(store_value(table, "NAME", "second", CONF_PLAIN, 0), CONF_OK);
    EXPECT_STREQ(name, "second");
    free(first); // the earlier copy stays the caller's to release
    free(name);

    // Each store appends at the tail; adding at the head would give blue, green, red.
    for (const char *color : {"red", "green", "blue"}) {
        ASSERT_EQ(store_value(table, "colors", color, CONF_PLAIN, 0), CONF_OK);
    }
    EXPECT_EQ(list_texts(colors), (std::vector<std::string>{"red", "green", "blue"}));
    free_list(colors);
}

TEST_F(ValueStore, NamesAreLookedUpWithoutRegardToCase) {
    char *code = nullptr;
    const ConfParam table[] = {{"country_code", PARAM_STRING, &code},
                               {"COUNTRY_CODE", PARAM_STRING, nullptr}, // unreachable
                               {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(store_value(table, "COUNTRY_CODE", "44", CONF_PLAIN, 0), CONF_OK);
    EXPECT_STREQ(code, "44");
    free(code);
    // A name has to match whole: neither a prefix of the entry's name nor a longer name finds it.
    EXPECT_EQ(store_value(table, "country", "44", CONF_PLAIN, 0), CONF_UNKNOWN_PARAMETER);
    EXPECT_EQ(store_value(table, "country_code_", "44", CONF_PLAIN, 0), CONF_UNKNOWN_PARAMETER);
}

TEST_F(ValueStore, CompareNamesFoldsOnlyAsciiLetters) {
    EXPECT_EQ(compare_names("Home", "hOME"), 0);
    EXPECT_EQ(compare_names("", ""), 0);
    EXPECT_NE(compare_names("home", "homes"), 0);
    EXPECT_NE(compare_names("homes", "home"), 0);
    // The two differ by 0x20 (0x5B and 0x7B), just as 'A' and 'a' do, so folding by that bit alone
    // would make them equal.
    EXPECT_NE(compare_names("[", "{"), 0); // '[' is not an upper-case '{'
    EXPECT_NE(compare_names("\xC4", "\xE4"), 0);
    // As unsigned bytes these are 97 and 228; as signed ones the second would be -28 and the order
    // would turn round.
    EXPECT_LT(compare_names("a", "\xE4"), 0); // bytes compare unsigned
}

TEST_F(ValueStore, BadTypeIsAnInternalError) {
    int value = 0;
    // The name is found, so the error comes from the type and not from the lookup.
    const ConfParam table[] = {{"value", static_cast<ParamType>(12), &value},
                               {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(store_value(table, "value", "1", CONF_PLAIN, 0), CONF_INTERNAL_ERROR);
}

TEST_F(ValueStore, ConfStoreReportsToTheDefaultHandlerOnly) {
    int value = 0;
    const ConfParam table[] = {{"value", PARAM_INT, &value}, {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(conf_store(table, "value", "0x10", CONF_PLAIN, 0), 0);
    EXPECT_EQ(value, 16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(conf_store(table, "value", "ten", CONF_PLAIN, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown(0): \nInvalid number\n");
    // The failure went to stderr alone; the handler that fills reports() was not called.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(value, 16);
}

TEST_F(ValueStore, NewSectionsStartUnsetAndFirstSectionStartsFreshArrays) {
    int *flags = nullptr;
    char **names = nullptr;
    double *ratios = nullptr;
    const ConfParam table[] = {{"flag", PARAM_BOOL, &flags},
                               {"name", PARAM_STRING, &names},
                               {"ratio", PARAM_DOUBLE, &ratios},
                               {nullptr, PARAM_END, nullptr}};
    // The counter is the index of the newest section, -1 for none, and each call advances it
    // first: -1, 0, 1.
    int counter = -1;
    ASSERT_EQ(grow_section_arrays(table, &counter, nullptr), CONF_OK);
    ASSERT_EQ(grow_section_arrays(table, &counter, nullptr), CONF_OK);
    EXPECT_EQ(counter, 1);
    // An unset bool is -1, which keeps it apart from a stored "no", which is 0.
    EXPECT_EQ(flags[1], -1);
    EXPECT_EQ(names[1], nullptr);
    EXPECT_EQ(ratios[1], 0.0);
    ASSERT_EQ(store_value(table, "ratio", "2.5", CONF_SECTIONED, 1), CONF_OK);
    ASSERT_EQ(store_value(table, "flag", "no", CONF_SECTIONED, 0), CONF_OK);
    EXPECT_EQ(ratios[1], 2.5);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], -1);

    // Section 0 of a new load leaves the earlier arrays to their owner.
    int *old_flags = flags;
    // The next call overwrites all three table variables, so the old arrays have to be saved
    // before it to be checked and freed.
    double *old_ratios = ratios;
    char **old_names = names;
    counter = -1;
    ASSERT_EQ(grow_section_arrays(table, &counter, nullptr), CONF_OK);
    EXPECT_EQ(flags[0], -1);
    EXPECT_EQ(old_flags[0], 0);
    EXPECT_EQ(old_ratios[1], 2.5);
    free(old_flags);
    free(old_ratios);
    free(old_names);
    free(flags);
    free(ratios);
    free(names);
}

TEST_F(ValueStore, GrowingStopsAtABadType) {
    int *flags = nullptr;
    int *bad = nullptr;
    const ConfParam table[] = {{"flag", PARAM_BOOL, &flags},
                               {"bad", static_cast<ParamType>(10), &bad},
                               {nullptr, PARAM_END, nullptr}};
    int counter = -1;
    EXPECT_EQ(grow_section_arrays(table, &counter, nullptr), CONF_INTERNAL_ERROR);
    // The counter has moved on although the call failed, so it is no sign of success.
    EXPECT_EQ(counter, 0);
    ASSERT_NE(flags, nullptr); // entries before the bad one keep their growth
    EXPECT_EQ(bad, nullptr);
    free(flags);
}

TEST_F(ValueStore, SectionListQueriesAndAddingSections) {
    // Start from an empty list: a successful plain load empties the count.
    int count = 0;
    char *ignored = nullptr;
    const ConfParam plain_table[] = {{"count", PARAM_INT, &count},
                                     {"name", PARAM_STRING, &ignored},
                                     {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load(fixture("plain.ini").c_str(), plain_table, CONF_PLAIN), 0);
    free(ignored);
    EXPECT_EQ(section_count, 0);
    EXPECT_EQ(conf_section_index("home"), -1);
    EXPECT_EQ(conf_section_name(0), nullptr);

    char **codes = nullptr;
    const ConfParam table[] = {{"code", PARAM_STRING, &codes}, {nullptr, PARAM_END, nullptr}};
    // The result is the new number of sections, so the added section's index is one less.
    EXPECT_EQ(conf_add_section(table, "home"), 1);
    EXPECT_STREQ(conf_section_name(0), "home");
    EXPECT_EQ(conf_add_section(table, "office"), 2);
    EXPECT_EQ(conf_add_section(table, "Home"), 3); // no check for repeats
    // Both "home" at 0 and "Home" at 2 match; the lookup gives the first.
    EXPECT_EQ(conf_section_index("HOME"), 0);
    EXPECT_EQ(conf_section_index("office"), 1);
    EXPECT_EQ(conf_section_index("garage"), -1);
    EXPECT_EQ(conf_section_name(-1), nullptr);
    EXPECT_EQ(conf_section_name(section_count), nullptr);
    // Adding the sections with this table also grew codes to three elements, so index 2 can be
    // stored into.
    ASSERT_EQ(conf_store(table, "code", "0044", CONF_SECTIONED, 2), 0);
    EXPECT_STREQ(codes[2], "0044");
    EXPECT_EQ(codes[0], nullptr);
    free_strings(codes, 3);
}

TEST_F(ValueStore, HeaderIsUsableFromC) {
    // Much of the check happens at build time: the program does not link unless the function is
    // defined with C linkage.
    EXPECT_GE(conf_header_compiles_as_c(), 1);
}

} // namespace
