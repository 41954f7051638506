// Reading lines of any length, skipping blank and comment lines, and
// cutting tokens.
#include "conf_test_support.h"

#include <cstdio>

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

} // namespace
