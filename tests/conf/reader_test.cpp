// The buffered reading of the loader and the fetch: the same lines as the
// line reader of a bare stream, whatever falls on the buffer's edges;
// blocks whose lines are read over their opening line; long lists; and
// every allocation of a load or fetch failing in turn.
#include "conf_test_support.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Line {
    int64_t number;
    std::string whole;
    std::string first;
    bool operator==(const Line &other) const {
        return number == other.number && whole == other.whole && first == other.first;
    }
};

FILE *stream_of(const std::string &content) {
    FILE *stream = tmpfile();
    fwrite(content.data(), 1, content.size(), stream);
    rewind(stream);
    return stream;
}

std::vector<Line> lines_by_next_line(const std::string &content) {
    FILE *stream = stream_of(content);
    std::vector<Line> lines;
    char *line = nullptr;
    int number = 0;
    ConfError status = CONF_OK;
    while (const char *first = next_line(stream, &line, &number, &status)) {
        lines.push_back({number, line, first});
        free(line);
    }
    fclose(stream);
    return lines;
}

std::vector<Line> lines_by_reader(const std::string &content) {
    FILE *stream = stream_of(content);
    ConfReader reader;
    conf_reader_init(&reader, "test", stream);
    std::vector<Line> lines;
    while (const char *first = conf_reader_next(&reader)) {
        lines.push_back({reader.line_number, reader.line, first});
    }
    EXPECT_EQ(reader.read_status, CONF_OK);
    conf_reader_release(&reader);
    fclose(stream);
    return lines;
}

// Lines of the given lengths, each "k<n> = " and letters, some indented,
// some blank or comments.
std::string lines_of(const std::vector<size_t> &lengths) {
    std::string content;
    for (size_t i = 0; i < lengths.size(); ++i) {
        std::string line = i % 7 == 3 ? "   # comment " : i % 5 == 2 ? "\t k = " : "k = ";
        while (line.size() < lengths[i]) {
            line += static_cast<char>('a' + line.size() % 26);
        }
        content += line.substr(0, lengths[i]) + "\n";
    }
    return content;
}

std::vector<size_t> around(std::initializer_list<size_t> edges) {
    std::vector<size_t> lengths;
    for (size_t edge : edges) {
        for (size_t d = 0; d < 3; ++d) {
            lengths.push_back(edge - 1 + d);
        }
    }
    return lengths;
}

TEST(ReadLineBuffered, GivesTheLinesOfTheBareStreamReader) {
    std::vector<size_t> many;
    for (size_t i = 0; i < 5000; ++i) {
        many.push_back(1 + (i * 37) % 301);
    }
    const std::string cases[] = {
        "",
        "\n",
        "key = 1",
        "key = 1\n",
        "a = 1\r\n\r\n   \n# c\nb = 2",
        std::string("a = x\0y\nb = 2\n\0\nc = 3\n", 22),
        lines_of(around({4095, 4096, 8191, 65535, 65536, 131072})),
        lines_of({300000, 5, 70000, 1}),
        lines_of(many),
        std::string(4095, 'x') + "\n" + std::string(4096, 'y'),
        "k = " + std::string(200000, 'z'),
    };
    for (const std::string &content : cases) {
        EXPECT_EQ(lines_by_reader(content), lines_by_next_line(content))
            << content.size() << " bytes: " << content.substr(0, 40);
    }
}

// Tokens of any length end where a short one would: at the characters
// that end their kind, and not at those that are ordinary in it.
TEST(GetTokenLong, EndAtTheSameCharactersAsShortOnes) {
    struct Case {
        TokenKind kind;
        std::string ending; // what follows the token's characters
        const char *rest;   // where cut_token's result points, null: malformed
        char ordinary;      // a character inside the token that ends it not
    };
    const Case cases[] = {
        {TOKEN_NAME, " = v", "v", ']'},      {TOKEN_NAME, "=v", "v", '\''},
        {TOKEN_NAME, "\t= v", "v", '}'},     {TOKEN_NAME, "#=", nullptr, ']'},
        {TOKEN_VALUE, "", "", '='},          {TOKEN_VALUE, " # c", "# c", ']'},
        {TOKEN_VALUE, "\t", "", '"'},        {TOKEN_VALUE, " x", nullptr, '='},
        {TOKEN_SECTION, "]", "]", '='},      {TOKEN_SECTION, " ] x", "] x", '{'},
        {TOKEN_SECTION, "#]", nullptr, '='},
    };
    for (size_t length : {1, 31, 32, 33, 100, 5000}) {
        for (const Case &c : cases) {
            std::string token(length, 't');
            token[length / 2] = c.ordinary;
            if (token[0] == '"' || token[0] == '\'') {
                token[0] = 't';
            }
            std::string text = token + c.ending;
            std::vector<char> out(text.size() + 1);
            size_t cut = 0;
            const char *rest = cut_token(text.c_str(), out.data(), &cut, c.kind);
            if (c.rest == nullptr) {
                EXPECT_EQ(rest, nullptr) << length << " " << c.ending;
                continue;
            }
            ASSERT_NE(rest, nullptr) << length << " " << c.ending;
            EXPECT_EQ(std::string(out.data()), token) << length << " " << c.ending;
            EXPECT_EQ(cut, length);
            EXPECT_STREQ(rest, c.rest) << length << " " << c.ending;
        }
    }
}

TEST(ReadLineBuffered, AStreamThatFailsIsNotAnEnd) {
    FILE *stream = fopen(TROVANEL_TEST_DATA, "r"); // a folder: reading it fails
    ASSERT_NE(stream, nullptr);
    ConfReader reader;
    conf_reader_init(&reader, "folder", stream);
    EXPECT_EQ(conf_reader_next(&reader), nullptr);
    EXPECT_EQ(reader.read_status, CONF_OPEN_FAILED);
    conf_reader_release(&reader);
    fclose(stream);
}

class LoaderLongFiles : public ConfTest {
  protected:
    // One file per test, in the test's own scratch folder: the cases run
    // in parallel, and several builds may run at once.
    std::string path = std::string("conf_long_file_") +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    void TearDown() override {
        unlink(path.c_str());
        ConfTest::TearDown();
    }
};

std::vector<std::string> numbered(const std::string &prefix, int first, int count) {
    std::vector<std::string> texts;
    for (int i = first; i < first + count; ++i) {
        texts.push_back(prefix + std::to_string(i));
    }
    return texts;
}

std::string block(const std::string &name, const std::vector<std::string> &values) {
    std::string text = name + " = {\n";
    for (const std::string &v : values) {
        text += "    " + v + "\n";
    }
    return text + "}\n";
}

// A failure inside a block that spans many buffers is reported with its
// own line, and then once more, silently, with the block's opening line
// whole, as the loader always does.
struct BlockFailure {
    const char *what;
    std::string tail; // after 20,000 value lines of the block
    std::vector<Report> expected;
};

TEST_F(LoaderLongFiles, FailuresInLongBlocksNameTheOpeningLine) {
    const std::string opening = "  items = {   # a long one";
    const int values = 20000;
    const BlockFailure cases[] = {
        {"closing line with text",
         "} extra\n",
         {{CONF_SYNTAX_ERROR, "", values + 2, "} extra"}, {CONF_SILENT, "", values + 2, opening}}},
        {"malformed value line",
         "  one two\n}\n",
         {{CONF_SYNTAX_ERROR, "", values + 2, "  one two"},
          {CONF_SILENT, "", values + 2, opening}}},
        {"no closing line",
         "",
         {{CONF_NO_CLOSING_BRACE, "", values + 1, {}}, {CONF_SILENT, "", values + 1, opening}}},
    };
    for (const BlockFailure &c : cases) {
        reports().clear();
        std::string content = opening + "\n";
        for (const std::string &v : numbered("value-", 0, values)) {
            content += "    " + v + "\n";
        }
        write_file(path, content + c.tail);
        StringListNode *items = nullptr;
        const ConfParam table[] = {{"items", PARAM_STRING_LIST, &items},
                                   {nullptr, PARAM_END, nullptr}};
        EXPECT_EQ(conf_load(path.c_str(), table, CONF_PLAIN), -1) << c.what;
        ASSERT_EQ(reports().size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(reports()[i].code, c.expected[i].code) << c.what;
            EXPECT_EQ(reports()[i].line, c.expected[i].line) << c.what;
            EXPECT_EQ(reports()[i].text, c.expected[i].text) << c.what;
        }
        EXPECT_EQ(list_texts(items).size(), static_cast<size_t>(values)) << c.what;
        free_list(items);
    }
}

TEST_F(LoaderLongFiles, UnknownBlockNameIsReportedWithItsOpeningLineAfterLongLines) {
    // The opening line comes after enough text to have moved the buffer.
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        content += "count = " + std::to_string(i) + "\n";
    }
    content += "   mystery = {   # opens\n    x\n}\n";
    write_file(path, content);
    int count = 0;
    const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(conf_load(path.c_str(), table, CONF_PLAIN), -1);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].code, CONF_UNKNOWN_PARAMETER);
    EXPECT_EQ(reports()[0].line, 3001);
    EXPECT_EQ(reports()[0].text, std::optional<std::string>("mystery = {   # opens"));
    EXPECT_EQ(reports()[1].code, CONF_SILENT);
    EXPECT_EQ(reports()[1].line, 3002);
    EXPECT_EQ(reports()[1].text, std::optional<std::string>("   mystery = {   # opens"));
    EXPECT_EQ(count, 2999);
}

// Values of one list given in blocks and single lines, in several sections
// and interleaved with another list, come back in file order per section.
TEST_F(LoaderLongFiles, ListsKeepTheirOrderAcrossBlocksSectionsAndOtherLists) {
    std::string content;
    std::vector<std::vector<std::string>> reds(3), blues(3);
    for (int s = 0; s < 3; ++s) {
        content += "[s" + std::to_string(s) + "]\n";
        for (int round = 0; round < 4; ++round) {
            auto block_values =
                numbered("r" + std::to_string(s) + "-" + std::to_string(round) + "-", 0, 5000);
            content += block("red", block_values);
            reds[s].insert(reds[s].end(), block_values.begin(), block_values.end());
            std::string single = "b" + std::to_string(s) + "-" + std::to_string(round);
            content += "blue = " + single + "\n";
            blues[s].push_back(single);
            content += "RED = \"one more " + std::to_string(round) + "\"\n";
            reds[s].push_back("one more " + std::to_string(round));
        }
    }
    write_file(path, content);
    StringListNode **red = nullptr;
    StringListNode **blue = nullptr;
    const ConfParam table[] = {{"red", PARAM_STRING_LIST, &red},
                               {"blue", PARAM_STRING_LIST, &blue},
                               {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load(path.c_str(), table, CONF_SECTIONED), 3);
    EXPECT_TRUE(reports().empty());
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(list_texts(red[s]), reds[s]) << s;
        EXPECT_EQ(list_texts(blue[s]), blues[s]) << s;
        free_list(red[s]);
        free_list(blue[s]);
    }
    free(red);
    free(blue);
}

TEST_F(LoaderLongFiles, APlainLoadAppendsAfterTheCallersListAndFetchKeepsEveryValue) {
    std::vector<std::string> values = numbered("v", 0, 30000);
    std::string content = block("items", {values.begin(), values.begin() + 10000});
    for (auto v = values.begin() + 10000; v != values.end(); ++v) {
        content += "items = " + *v + "\n";
    }
    write_file(path, content);

    StringListNode *items = nullptr;
    const ConfParam table[] = {{"items", PARAM_STRING_LIST, &items}, {nullptr, PARAM_END, nullptr}};
    conf_store(table, "items", "first", CONF_PLAIN, 0);
    ASSERT_EQ(conf_load(path.c_str(), table, CONF_PLAIN), 0);
    std::vector<std::string> expected = {"first"};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_EQ(list_texts(items), expected);
    free_list(items);

    StringListNode *fetched = nullptr;
    ASSERT_EQ(
        conf_fetch(path.c_str(), "ITEMS", &fetched, PARAM_STRING_LIST, CONF_PLAIN, 0, nullptr), 0);
    EXPECT_EQ(list_texts(fetched), values);
    free_list(fetched);
    EXPECT_TRUE(reports().empty());
}

TEST_F(LoaderLongFiles, LongValuesAndNamesLoadWhole) {
    const std::string value(300000, 'v');
    const std::string section(100000, 's');
    write_file(path, "[" + section + "]\nname = \"" + value + " \"\n[short]\nname = x\n");
    char **names = nullptr;
    const ConfParam table[] = {{"name", PARAM_STRING, &names}, {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load(path.c_str(), table, CONF_SECTIONED), 2);
    EXPECT_EQ(std::string(names[0]), value + " ");
    EXPECT_STREQ(names[1], "x");
    EXPECT_EQ(std::string(conf_section_name(0)), section);
    free_strings(names, 2);

    char *fetched = nullptr;
    ASSERT_EQ(conf_fetch(path.c_str(), "name", &fetched, PARAM_STRING, CONF_SECTIONED, 0,
                         section.c_str()),
              0);
    EXPECT_EQ(std::string(fetched), value + " ");
    free(fetched);
}

// The loader looks names up through an index of the table; a lookup still
// takes the first entry, in table order, whose name is equal regardless of
// case, skips entries without a name, and finds names in tables of any
// length.
TEST_F(LoaderLongFiles, LookupsTakeTheFirstEntryOfTheName) {
    write_file(path, "dup = 1\nk_last = 5\nK0 = 2\nName = 3\n");
    for (size_t size : {8, 70}) {
        reports().clear();
        std::vector<int> values(size, -1);
        std::vector<std::string> names;
        for (size_t i = 0; i < size; ++i) {
            names.push_back("k" + std::to_string(i));
        }
        names[1] = "Name"; // the name whose entry has no name comes after it
        names[3] = "Dup";
        names[5] = "DUP";
        names[size - 1] = "k_last";
        std::vector<ConfParam> table;
        for (size_t i = 0; i < size; ++i) {
            table.push_back({names[i].c_str(), PARAM_INT, &values[i]});
        }
        table[2].name = nullptr;
        table.push_back({nullptr, PARAM_END, nullptr});
        ASSERT_EQ(conf_load(path.c_str(), table.data(), CONF_PLAIN), 0) << size;
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(values[3], 1) << size;
        EXPECT_EQ(values[5], -1) << size;
        EXPECT_EQ(values[size - 1], 5) << size;
        EXPECT_EQ(values[0], 2) << size;
        EXPECT_EQ(values[1], 3) << size;
    }
}

// Every allocation of a load or a fetch of a file with long lines and
// blocks fails in turn: the call fails after naming the memory, never
// succeeding with part of the file.
TEST_F(LoaderLongFiles, EveryAllocationFailureFailsTheCall) {
    // The long line outgrows the buffer's blocks; the blocks are held.
    std::string content = "[first]\ncount = 1\n" + block("items", numbered("i", 0, 200)) +
                          "name = " + std::string(70000, 'n') + "\n[second]\n" +
                          block("items", numbered("j", 0, 200)) + "count = 2\n";
    write_file(path, content);
    struct Variables {
        int *counts = nullptr;
        StringListNode **items = nullptr;
        char **names = nullptr;
        ConfParam table[4] = {{"count", PARAM_INT, &counts},
                              {"items", PARAM_STRING_LIST, &items},
                              {"name", PARAM_STRING, &names},
                              {nullptr, PARAM_END, nullptr}};
        void release(int sections) {
            for (int i = 0; items != nullptr && i < sections; ++i) {
                free_list(items[i]);
            }
            free(counts);
            free(items);
            free_strings(names, names ? sections : 0);
        }
    };
    const std::function<int(Variables &)> calls[] = {
        [&](Variables &v) { return conf_load(path.c_str(), v.table, CONF_SECTIONED); },
        [&](Variables &) {
            StringListNode *list = nullptr;
            int result = conf_fetch(path.c_str(), "items", &list, PARAM_STRING_LIST, CONF_SECTIONED,
                                    2, nullptr);
            free_list(list);
            return result;
        },
    };
    const int success[] = {2, 0};
    for (size_t c = 0; c < 2; ++c) {
        Variables baseline;
        long before = conf_test_allocation_count();
        ASSERT_EQ(calls[c](baseline), success[c]);
        long allocations = conf_test_allocation_count() - before;
        baseline.release(2);
        ASSERT_GT(allocations, 0);
        for (long n = 0; n < allocations; ++n) {
            reports().clear();
            Variables v;
            conf_test_fail_allocation(n);
            testing::internal::CaptureStderr();
            int result = calls[c](v);
            std::string printed = testing::internal::GetCapturedStderr();
            conf_test_fail_allocation(-1);
            EXPECT_EQ(result, -1) << "call " << c << ", allocation " << n;
            bool memory_named = printed.find("Cannot allocate memory.") != std::string::npos;
            for (const Report &r : reports()) {
                memory_named = memory_named || r.code == CONF_NO_MEMORY;
            }
            EXPECT_TRUE(memory_named) << "call " << c << ", allocation " << n;
            v.release(2);
        }
    }
}

} // namespace
