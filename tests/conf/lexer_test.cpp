// Reading lines of any length, skipping blank and comment lines, cutting
// tokens, and finding where a line's comment begins.
#include "conf_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

FILE *stream_of(const std::string &content) {
    FILE *stream = tmpfile();
    fwrite(content.data(), 1, content.size(), stream);
    rewind(stream);
    return stream;
}

TEST(ReadLine, ReturnsLinesOfAnyLengthWhole) {
    for (size_t length : {0, 1, 126, 127, 128, 254, 255, 256, 1000, 300000}) {
        for (bool final_feed : {true, false}) {
            std::string line(length, 'x');
            for (size_t i = 0; i < length; i += 97) {
                line[i] = static_cast<char>('a' + i % 26);
            }
            FILE *stream = stream_of(line + "\n" + line + (final_feed ? "\n" : ""));
            ConfError status = CONF_SILENT;
            for (int copy = 0; copy < 2; ++copy) {
                char *read = read_line(stream, &status);
                if (copy == 1 && length == 0 && !final_feed) {
                    EXPECT_EQ(read, nullptr); // nothing after the last feed
                    break;
                }
                ASSERT_NE(read, nullptr) << length;
                EXPECT_EQ(std::string(read), line) << length << " copy " << copy;
                free(read);
            }
            EXPECT_EQ(read_line(stream, &status), nullptr);
            EXPECT_EQ(status, CONF_OK);
            fclose(stream);
        }
    }
}

TEST(ReadLine, KeepsCarriageReturns) {
    FILE *stream = stream_of("a = 1\r\n\r\n");
    ConfError status = CONF_OK;
    char *line = read_line(stream, &status);
    EXPECT_STREQ(line, "a = 1\r");
    free(line);
    int number = 0;
    const char *first = next_line(stream, &line, &number, &status);
    ASSERT_NE(first, nullptr); // a lone carriage return is not a blank line
    EXPECT_STREQ(first, "\r");
    free(line);
    fclose(stream);
}

TEST(NextLine, SkipsBlankAndCommentLinesButCountsThem) {
    FILE *stream = stream_of("\n   \t\n# comment\n \t # indented\n  key = 1\nlast");
    char *line = nullptr;
    int number = 0;
    ConfError status = CONF_OK;
    const char *first = next_line(stream, &line, &number, &status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(number, 5);
    EXPECT_STREQ(first, "key = 1");
    EXPECT_STREQ(line, "  key = 1");
    free(line);
    first = next_line(stream, &line, &number, &status);
    EXPECT_STREQ(first, "last");
    EXPECT_EQ(number, 6);
    free(line);
    EXPECT_EQ(next_line(stream, &line, &number, &status), nullptr);
    EXPECT_EQ(status, CONF_OK);
    EXPECT_EQ(number, 6);
    fclose(stream);

    FILE *empty = stream_of("");
    number = 0;
    EXPECT_EQ(next_line(empty, &line, &number, &status), nullptr);
    EXPECT_EQ(number, 0);
    fclose(empty);
}

struct TokenCase {
    const char *text;
    TokenKind kind;
    const char *token; // null: malformed
    const char *rest;  // where the result points
};

const TokenCase tokens[] = {
    {"x=y", TOKEN_NAME, "x", "y"},
    {"x=y", TOKEN_VALUE, "x=y", ""},
    {"\"a b\" = 1", TOKEN_NAME, "a b", "1"},
    {"= value", TOKEN_NAME, "", "value"},
    {"name =", TOKEN_NAME, "name", ""},
    {"name", TOKEN_NAME, nullptr, nullptr},
    {"two words = 1", TOKEN_NAME, nullptr, nullptr},
    {"a]b = 1", TOKEN_NAME, "a]b", "1"},
    {"it's", TOKEN_VALUE, "it's", ""},
    {"\"a # b\"  # comment", TOKEN_VALUE, "a # b", "# comment"},
    {"abc# comment", TOKEN_VALUE, "abc", "# comment"},
    {"one two", TOKEN_VALUE, nullptr, nullptr},
    {"\"quoted\"more", TOKEN_VALUE, nullptr, nullptr},
    {"\"never closed", TOKEN_VALUE, nullptr, nullptr},
    {"'say \"hi\"'", TOKEN_VALUE, "say \"hi\"", ""},
    {"\"{\"", TOKEN_VALUE, "{", ""},
    {"", TOKEN_VALUE, "", ""},
    {"value\r", TOKEN_VALUE, "value\r", ""},
    {"\"value\"\r", TOKEN_VALUE, nullptr, nullptr},
    {"home ]", TOKEN_SECTION, "home", "]"},
    {"a=b]", TOKEN_SECTION, "a=b", "]"},
    {"]", TOKEN_SECTION, "", "]"},
    {"\"x]y\"]", TOKEN_SECTION, "x]y", "]"},
    {"home", TOKEN_SECTION, nullptr, nullptr},
    {"home]\r", TOKEN_SECTION, "home", "]\r"},
    {"x = 1", static_cast<TokenKind>(3), nullptr, nullptr},
};

TEST(GetToken, CutsBareAndQuotedTokens) {
    for (const TokenCase &c : tokens) {
        char *token = nullptr;
        const char *rest = get_token(c.text, &token, c.kind);
        if (c.token == nullptr) {
            EXPECT_EQ(rest, nullptr) << c.text;
            EXPECT_EQ(token, nullptr) << c.text;
        } else {
            ASSERT_NE(rest, nullptr) << c.text;
            EXPECT_STREQ(token, c.token) << c.text;
            EXPECT_STREQ(rest, c.rest) << c.text;
        }
        free(token);
    }
}

TEST(GetToken, SkipBlanksStopsAtTheFirstOtherCharacter) {
    EXPECT_STREQ(skip_blanks(" \t x "), "x ");
    EXPECT_STREQ(skip_blanks("\n"), "\n");
    EXPECT_STREQ(skip_blanks("   "), "");
}

// Where the loader meets a line in a sectioned file, for the check of
// conf_comment_start against it.
enum class Where {
    alone,         // the file is the line (a header, a blank or comment line)
    in_section,    // after a header
    opening_block, // after a header, a block's value and "}" after it
    in_block,      // between "v = {" and "}"
    closing_block, // after "v = {" and a value
    refused,       // neither after a header nor in a block does it load
    not_checked,   // not one line of a file (it holds a line feed)
};

struct CommentCase {
    std::string_view line;
    size_t start; // none: the line's length
    Where where;
};

const size_t none = SIZE_MAX;

using namespace std::literals;

const CommentCase comment_cases[] = {
    // Blank and comment lines.
    {"", none, Where::alone},
    {" \t ", none, Where::alone},
    {"# all comment", 0, Where::alone},
    {" \t# indented", 2, Where::alone},
    // Headers, their names bare and quoted.
    {"[home]", none, Where::alone},
    {"[home] # second", 7, Where::alone},
    {"[home]# right after", 6, Where::alone},
    {"[ \"Tokyo desk\" ]  # quoted", 18, Where::alone},
    {"[\"a#b\"]", none, Where::alone},
    {"['x]y#'] # c", 9, Where::alone},
    {"[a=b] # c", 6, Where::alone},
    {"[] # the empty name", 3, Where::alone},
    // Assignments.
    {"v = 1", none, Where::in_section},
    {"v = 1   # USA", 8, Where::in_section},
    {"v=1#c", 3, Where::in_section},
    {"v = \"a # b\"", none, Where::in_section},
    {"v = \"a # b\" # c", 12, Where::in_section},
    {"v = 'say \"#\"' # c", 14, Where::in_section},
    {"v = it's # c", 9, Where::in_section},
    {"v = x\"#\"", 6, Where::in_section},  // a quote inside a bare value is text
    {"v = a=b # c", 8, Where::in_section}, // '=' is text in a value
    {"v =", none, Where::in_section},
    {"v = # the empty value", 4, Where::in_section},
    {"\"a b\" = 1 # c", 10, Where::in_section},
    {"'a#b' = 1 # c", 10, Where::in_section},
    {"v = \"{\" # c", 8, Where::in_section},
    {"v = 1\r", none, Where::in_section}, // a carriage return is text
    {"v = 1 # c\r", 6, Where::in_section},
    // A block's opening, value lines and closing.
    {"v = {", none, Where::opening_block},
    {"v = { # a block", 6, Where::opening_block},
    {"v={#c", 3, Where::opening_block},
    {"1 # one", 2, Where::in_block},
    {"\"x # y\"#c", 7, Where::in_block},
    {"[home]\r # c", 8, Where::in_block}, // not a header: ']' is followed by '\r'
    {"}", none, Where::closing_block},
    {"  }#end", 3, Where::closing_block},
    {"} # end", 2, Where::closing_block},
    // Lines the loader refuses hold no comment.
    {"v = one two # c", none, Where::refused},
    {"v = \"never closed # c", none, Where::refused},
    {"v = \"quoted\"more # c", none, Where::refused},
    {"v = {x # c", none, Where::refused},
    {"[home] x # c", none, Where::refused},
    {"} x # c", none, Where::refused},
    {"two words = 1 # c", none, Where::refused},
    // The line's text ends at a NUL, a line feed or its length.
    {"v = 1\0# c"sv, none, Where::in_section},
    {"v = 1 # c\0"sv, 6, Where::in_section},
    {std::string_view("v = 1 # c", 6), none, Where::in_section},
    {std::string_view("v = \"a # b\"", 8), none, Where::refused},
    {"v = 1\n# c", none, Where::not_checked},
    {"\n# c", none, Where::not_checked},
};

// The sections and the values of v (and of the names "a b" and "a#b") that
// a sectioned load of text gives, or "refused".
std::string loaded(const std::string &text) {
    StringListNode **lists[3] = {};
    const ConfParam table[] = {{"v", PARAM_STRING_LIST, &lists[0]},
                               {"a b", PARAM_STRING_LIST, &lists[1]},
                               {"a#b", PARAM_STRING_LIST, &lists[2]},
                               {nullptr, PARAM_END, nullptr}};
    int count = conf_load_buffer(text.data(), text.size(), nullptr, table, CONF_SECTIONED);
    std::string result = count < 0 ? "refused" : "";
    for (int s = 0; s < count; ++s) {
        result += "[" + std::string(conf_section_name(s)) + "]";
        for (StringListNode **&list : lists) {
            for (const std::string &value : list_texts(list[s])) {
                result += " <" + value + ">";
            }
            result += ";";
            free_list(list[s]);
        }
    }
    for (StringListNode **list : lists) {
        free(list);
    }
    return result;
}

std::string in_context(std::string_view line, Where where) {
    const std::string text(line);
    switch (where) {
    case Where::alone:
        return text + "\n";
    case Where::in_section:
        return "[s]\n" + text + "\n";
    case Where::opening_block:
        return "[s]\n" + text + "\n1\n}\n";
    case Where::in_block:
    case Where::refused:
        return "[s]\nv = {\n" + text + "\n}\n";
    case Where::closing_block:
        return "[s]\nv = {\n1\n" + text + "\n";
    case Where::not_checked:
        break;
    }
    return "";
}

// The '#' found begins what the loader takes as comment: the line cut
// there loads as the whole line does, and cut at any '#' of its text before
// it, differently.
TEST_F(ConfTest, CommentStartIsWhereTheLoaderReadsTheComment) {
    for (const CommentCase &c : comment_cases) {
        const std::string shown = "\"" + std::string(c.line) + "\"";
        const size_t expected = c.start == none ? c.line.size() : c.start;
        const size_t start = conf_comment_start(c.line.data(), c.line.size());
        EXPECT_EQ(start, expected) << shown;
        if (start < c.line.size()) {
            EXPECT_EQ(c.line[start], '#') << shown;
        }
        if (c.where == Where::not_checked) {
            continue;
        }
        const std::string whole = loaded(in_context(c.line, c.where));
        if (c.where == Where::refused) {
            EXPECT_EQ(whole, "refused") << shown;
            EXPECT_EQ(loaded(in_context(c.line, Where::in_section)), "refused") << shown;
            continue;
        }
        EXPECT_NE(whole, "refused") << shown;
        EXPECT_EQ(loaded(in_context(c.line.substr(0, start), c.where)), whole) << shown;
        const size_t text_end = std::min(start, c.line.find('\0'));
        for (size_t at = c.line.find('#'); at < text_end; at = c.line.find('#', at + 1)) {
            EXPECT_NE(loaded(in_context(c.line.substr(0, at), c.where)), whole)
                << shown << " cut at " << at;
        }
    }
}

// The line is read within its length and needs no terminator: each case
// is given in a block of exactly its size (AddressSanitizer sees a byte
// read past it), and a long bare value is read whole.
TEST(CommentStart, ReadsNoByteBeyondTheLength) {
    const std::string long_value(100000, 'x');
    const CommentCase cases[] = {
        {"v = 1 # c", 6, Where::not_checked},
        {"v = \"never closed", none, Where::not_checked},
        {"[\"never closed", none, Where::not_checked},
        {"v = {", none, Where::not_checked},
        {"}", none, Where::not_checked},
        {"   ", none, Where::not_checked},
    };
    for (const CommentCase &c : cases) {
        std::unique_ptr<char[]> exact(new char[c.line.size()]);
        std::copy(c.line.begin(), c.line.end(), exact.get());
        EXPECT_EQ(conf_comment_start(exact.get(), c.line.size()),
                  c.start == none ? c.line.size() : c.start)
            << c.line;
    }
    for (const std::string &line : {"v = " + long_value + "#", "v = " + long_value}) {
        std::unique_ptr<char[]> exact(new char[line.size()]);
        std::copy(line.begin(), line.end(), exact.get());
        const size_t comment = line.back() == '#' ? line.size() - 1 : line.size();
        EXPECT_EQ(conf_comment_start(exact.get(), line.size()), comment);
    }
    EXPECT_EQ(conf_comment_start(nullptr, 0), 0u);
    EXPECT_EQ(conf_comment_start(nullptr, 7), 7u);
}

} // namespace
