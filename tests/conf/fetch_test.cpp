// Fetching one parameter from a file without loading a table.
#include "conf_test_support.h"

namespace {

class Fetch : public ConfTest {};

struct SectionCase {
    int position;
    const char *name;
    int result;
    int value;          // x afterwards; starts at -7
    ConfError reported; // CONF_OK: nothing reported
    int line;
};

// fetch_sections.ini: headers alpha(1), inside_block(2), Beta(3),
// not_a_header(4), gamma(5). While seeking, the lines of a block are read
// one by one, so "[inside_block]" and "[not_a_header]" count as headers.
const SectionCase section_cases[] = {
    {3, nullptr, 0, 3, CONF_OK, 0},              // Beta's block of lookalikes is skipped whole
    {0, "BETA", 0, 3, CONF_OK, 0},               // by name, any letter case
    {1, nullptr, -1, 1, CONF_SYNTAX_ERROR, 5},   // a line without '=' after a good value
    {2, nullptr, -1, -7, CONF_SYNTAX_ERROR, 8},  // its '}' line is a line without '='
    {4, nullptr, -1, -7, CONF_SYNTAX_ERROR, 14}, // "[not_a_header]" inside Beta's block
    {5, nullptr, -1, 4, CONF_SYNTAX_ERROR, 18},
    {6, nullptr, -1, -7, CONF_OK, 0}, // no such section: not reported
    {0, "delta", -1, -7, CONF_OK, 0},
    {0, "inside_block", -1, -7, CONF_SYNTAX_ERROR, 8},
};

TEST_F(Fetch, SectionedByPositionAndByName) {
    std::string path = fixture("fetch_sections.ini");
    for (const SectionCase &c : section_cases) {
        reports().clear();
        int x = -7;
        EXPECT_EQ(conf_fetch(path.c_str(), "x", &x, PARAM_INT, CONF_SECTIONED, c.position, c.name),
                  c.result)
            << c.position << " " << (c.name ? c.name : "");
        EXPECT_EQ(x, c.value) << c.position;
        if (c.reported == CONF_OK) {
            EXPECT_TRUE(reports().empty()) << c.position;
        } else {
            ASSERT_EQ(reports().size(), 1u) << c.position;
            EXPECT_EQ(reports()[0].code, c.reported);
            EXPECT_EQ(reports()[0].line, c.line) << c.position;
        }
    }
}

TEST_F(Fetch, FirstSectionOfTheNameWinsAndTheLastSectionEndsAtTheEnd) {
    int count = 0;
    EXPECT_EQ(conf_fetch(fixture("fetch_last_section.ini").c_str(), "count", &count, PARAM_INT,
                         CONF_SECTIONED, 2, nullptr),
              0);
    EXPECT_EQ(count, 9);
    // A file that repeats a section name: the first one is the wanted one.
    std::string path = testing::TempDir() + "conf_repeated_sections.ini";
    write_file(path, "[home]\ncount = 1\n[HOME]\ncount = 2\n");
    EXPECT_EQ(conf_fetch(path.c_str(), "count", &count, PARAM_INT, CONF_SECTIONED, 0, "Home"), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Fetch, MalformedHeaderWhileSeeking) {
    int count = 0;
    EXPECT_EQ(conf_fetch(fixture("unclosed_header.ini").c_str(), "count", &count, PARAM_INT,
                         CONF_SECTIONED, 0, "later"),
              -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_SYNTAX_ERROR);
    EXPECT_EQ(reports()[0].line, 3);
    EXPECT_EQ(reports()[0].text, std::optional<std::string>("[bad name"));
}

TEST_F(Fetch, PlainKeepsTheLastValueAndSkipsOtherBlocks) {
    int count = 0;
    EXPECT_EQ(conf_fetch(fixture("fetch_plain_twice.ini").c_str(), "count", &count, PARAM_INT,
                         CONF_PLAIN, 0, nullptr),
              0);
    EXPECT_EQ(count, 2);

    StringListNode *colors = nullptr;
    EXPECT_EQ(conf_fetch(fixture("fetch_list_mixed.ini").c_str(), "colors", &colors,
                         PARAM_STRING_LIST, CONF_PLAIN, 0, nullptr),
              0);
    EXPECT_EQ(list_texts(colors), (std::vector<std::string>{"red", "green", "sky blue"}));
    free_list(colors);

    // Another parameter's block still open at the end is no failure.
    EXPECT_EQ(conf_fetch(fixture("fetch_other_block_open.ini").c_str(), "count", &count, PARAM_INT,
                         CONF_PLAIN, 0, nullptr),
              0);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(reports().empty());
}

struct PlainFailure {
    const char *file;
    const char *name;
    ParamType type;
    ConfError code;
    int line;
};

const PlainFailure plain_failures[] = {
    {"fetch_fifth_line.ini", "count", PARAM_INT, CONF_SYNTAX_ERROR, 5},
    {"fetch_other_block_trailing.ini", "count", PARAM_INT, CONF_SYNTAX_ERROR, 4},
    {"fetch_brace.ini", "name", PARAM_STRING, CONF_SYNTAX_ERROR, 5},
    {"header_in_plain.ini", "count", PARAM_INT, CONF_SYNTAX_ERROR, 1},
    {"eleventh_line.ini", "count", PARAM_INT, CONF_INVALID_NUMBER, 11},
    {"unclosed_block.ini", "items", PARAM_STRING_LIST, CONF_SYNTAX_ERROR, 1},
    {"missing.ini", "count", PARAM_INT, CONF_OPEN_FAILED, 0},
};

TEST_F(Fetch, PlainFailuresAreReportedWithTheirLine) {
    for (const PlainFailure &c : plain_failures) {
        reports().clear();
        alignas(8) unsigned char target[8] = {};
        EXPECT_EQ(
            conf_fetch(fixture(c.file).c_str(), c.name, target, c.type, CONF_PLAIN, 0, nullptr), -1)
            << c.file;
        ASSERT_FALSE(reports().empty()) << c.file;
        EXPECT_EQ(reports()[0].code, c.code) << c.file;
        EXPECT_EQ(reports()[0].line, c.line) << c.file;
        EXPECT_EQ(reports()[0].file, fixture(c.file)) << c.file;
    }
}

TEST_F(Fetch, BlockOfTheWantedParameterAndItsFailures) {
    int count = 0;
    // The block opens despite the comment after '{'; its last line wins.
    // The broken line after it fails the fetch, keeping what was stored.
    EXPECT_EQ(conf_fetch(fixture("fetch_brace.ini").c_str(), "count", &count, PARAM_INT, CONF_PLAIN,
                         0, nullptr),
              -1);
    EXPECT_EQ(count, 6);

    reports().clear();
    StringListNode *items = nullptr;
    std::string path = fixture("unclosed_block.ini");
    EXPECT_EQ(
        conf_fetch(path.c_str(), "items", &items, PARAM_STRING_LIST, CONF_SECTIONED, 1, nullptr),
        -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_NO_CLOSING_BRACE);
    EXPECT_EQ(reports()[0].line, 4);
    EXPECT_EQ(list_texts(items), (std::vector<std::string>{"red"}));
    free_list(items);
}

TEST_F(Fetch, AbsentParameterIsNotReported) {
    int count = 5;
    EXPECT_EQ(conf_fetch(fixture("plain.ini").c_str(), "missing", &count, PARAM_INT, CONF_PLAIN, 0,
                         nullptr),
              -1);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(reports().empty());
}

TEST_F(Fetch, UnusableArgumentsAreInternalErrors) {
    int count = 0;
    std::string path = fixture("plain.ini");
    EXPECT_EQ(conf_fetch_layout(path.c_str(), "count", &count, PARAM_INT, 2), -1);
    EXPECT_EQ(conf_fetch(path.c_str(), "count", &count, PARAM_INT, CONF_SECTIONED, 0, nullptr), -1);
    ASSERT_EQ(reports().size(), 2u);
    for (const Report &r : reports()) {
        EXPECT_EQ(r.code, CONF_INTERNAL_ERROR);
        EXPECT_EQ(r.line, 0);
        EXPECT_EQ(r.text, std::nullopt);
    }
    EXPECT_EQ(count, 0);
}

TEST_F(Fetch, AFolderThatCannotBeReadIsAFailure) {
    int count = 0;
    std::string folder = std::string(TROVANEL_TEST_DATA) + "/conf";
    EXPECT_EQ(conf_fetch(folder.c_str(), "count", &count, PARAM_INT, CONF_PLAIN, 0, nullptr), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_OPEN_FAILED);
}

TEST_F(Fetch, FindsTheFirstSectionWithoutReadingTheRest) {
    // The rest of the file after the wanted section is never read, so a
    // damaged tail does not matter.
    std::string path = testing::TempDir() + "conf_early_section.ini";
    write_file(path, "[first]\ncount = 3\n[second]\n" + std::string(100, '\x01') + "\nbroken\n");
    int count = 0;
    EXPECT_EQ(conf_fetch(path.c_str(), "count", &count, PARAM_INT, CONF_SECTIONED, 1, nullptr), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(reports().empty());
}

} // namespace
