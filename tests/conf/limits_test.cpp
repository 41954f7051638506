// The readers' limits on what one source may hold: a line of at most
// CONF_MAX_LINE_LENGTH bytes and at most CONF_MAX_LINES lines, each refused
// past its limit through the installed handler with the source's name and
// the line, before the reader holds more than the limit; memory that runs
// out while a line is read, reported the same way; and what an embedded
// NUL byte does to its line. The sources are streams generated as they are
// read (fopencookie), so a line of gigabytes costs no memory here.
#include "conf_test_support.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace {

// The bytes of head, then of `unit` repeated `repeats` times, then of
// tail, handed out as the stream is read; `served` counts them.
struct Generated {
    std::string head;
    std::string unit;
    uint64_t repeats = 0;
    std::string tail;
    uint64_t served = 0;

    uint64_t size() const { return head.size() + unit.size() * repeats + tail.size(); }
    // Copies bytes from `position` on into out; returns how many.
    size_t copy(uint64_t position, char *out, size_t room) const {
        size_t done = 0;
        while (done < room && position < size()) {
            const std::string *part = &tail;
            uint64_t offset = position - head.size() - unit.size() * repeats;
            if (position < head.size()) {
                part = &head;
                offset = position;
            } else if (position < head.size() + unit.size() * repeats) {
                part = &unit;
                offset = (position - head.size()) % unit.size();
            }
            size_t n = std::min(room - done, static_cast<size_t>(part->size() - offset));
            std::memcpy(out + done, part->data() + offset, n);
            done += n;
            position += n;
        }
        return done;
    }
};

ssize_t read_generated(void *cookie, char *out, size_t room) {
    auto *generated = static_cast<Generated *>(cookie);
    size_t n = generated->copy(generated->served, out, room);
    generated->served += n;
    return static_cast<ssize_t>(n);
}

FILE *open_generated(Generated &generated) {
    cookie_io_functions_t functions = {read_generated, nullptr, nullptr, nullptr};
    return fopencookie(&generated, "r", functions);
}

// A line of `length` bytes: "name = " and letters.
std::string value_line(size_t length) {
    std::string line = "name = ";
    return line + std::string(length - line.size(), 'v');
}

// "name = " and then letters to make a line of `length` bytes, generated.
Generated long_line(const std::string &before, size_t length, const std::string &after) {
    Generated g;
    g.head = before + "name = ";
    g.unit = std::string(64 * 1024, 'v');
    size_t letters = length - 7;
    g.repeats = letters / g.unit.size();
    g.tail = std::string(letters % g.unit.size(), 'v') + after;
    return g;
}

class Limits : public ConfTest {
  protected:
    void TearDown() override {
        conf_test_start_line_count(0);
        ConfTest::TearDown();
    }
};

struct Reading {
    int result;
    std::vector<Report> reports;
    std::string printed; // on standard error
    double seconds;
};

Reading read_with(const std::function<int()> &call) {
    reports().clear();
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    int result = call();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {result, reports(), testing::internal::GetCapturedStderr(), took.count()};
}

void expect_reports(const Reading &got, const std::vector<Report> &expected,
                    const std::string &what) {
    EXPECT_EQ(got.printed, "") << what << ": the installed handler has every report";
    ASSERT_EQ(got.reports.size(), expected.size()) << what << "\n" << describe(got.reports);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got.reports[i].code, expected[i].code) << what << " report " << i;
        EXPECT_EQ(got.reports[i].file, expected[i].file) << what << " report " << i;
        EXPECT_EQ(got.reports[i].line, expected[i].line) << what << " report " << i;
        EXPECT_EQ(got.reports[i].text, expected[i].text) << what << " report " << i;
    }
}

const size_t longest = CONF_MAX_LINE_LENGTH;
// What the reader may take from a stream beyond a longest line before it
// knows the line is too long: the rest of the block it reads.
const uint64_t read_ahead = 64 * 1024;

TEST_F(Limits, ALineUpToTheLimitLoadsAndALongerOneIsRefusedWithItsNumber) {
    struct Case {
        const char *what;
        Generated source;
        int result;
        size_t stored; // length of the value stored, for a success
        std::vector<Report> expected;
    };
    const Case cases[] = {
        {"a longest line", long_line("# one\n\n", longest, "\ncount = 1\n"), 0, longest - 7, {}},
        {"a longest last line without a line feed", long_line("", longest, ""), 0, longest - 7, {}},
        {"one byte more",
         long_line("# one\n\n", longest + 1, "\n"),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 3, {}}}},
        {"one byte more without a line feed",
         long_line("", longest + 1, ""),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 1, {}}}},
        {"four gigabytes",
         long_line("count = 1\n", uint64_t{4} << 30, "\n"),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 2, {}}}},
        {"a comment",
         long_line("#", longest + 1, "\n"),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 1, {}}}},
        {"inside a block",
         long_line("items = {\n  a\n", longest + 1, "\n}\n"),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 3, {}}, {CONF_SILENT, "gen", 2, "items = {"}}},
        // The whole line counts, the bytes after a NUL included.
        {"after a NUL",
         long_line(std::string("name = x\0", 9), longest + 1, "\n"),
         -1,
         0,
         {{CONF_LINE_TOO_LONG, "gen", 1, {}}}},
    };
    for (const Case &c : cases) {
        Generated source = c.source;
        char *name = nullptr;
        int count = 0;
        StringListNode *items = nullptr;
        const ConfParam table[] = {{"name", PARAM_STRING, &name},
                                   {"count", PARAM_INT, &count},
                                   {"items", PARAM_STRING_LIST, &items},
                                   {nullptr, PARAM_END, nullptr}};
        FILE *stream = open_generated(source);
        ASSERT_NE(stream, nullptr);
        Reading got = read_with([&] { return conf_load_stream(stream, "gen", table, CONF_PLAIN); });
        fclose(stream);
        EXPECT_EQ(got.result, c.result) << c.what;
        expect_reports(got, c.expected, c.what);
        if (c.result == 0) {
            ASSERT_NE(name, nullptr) << c.what;
            EXPECT_EQ(strlen(name), c.stored) << c.what;
        } else {
            EXPECT_LE(source.served, longest + read_ahead) << c.what << ": read on past the limit";
            EXPECT_LT(got.seconds, 1.0) << c.what;
        }
        free(name);
        free_list(items);
    }
}

// The fetch and the buffer forms read through the same reader.
TEST_F(Limits, FetchesAndBuffersRefuseALongLineToo) {
    const std::string text = "[a]\n" + value_line(longest + 1) + "\n";
    char *name = nullptr;
    Reading got = read_with([&] {
        return conf_fetch_buffer(text.data(), text.size(), "buf", "name", &name, PARAM_STRING,
                                 CONF_SECTIONED, 1, nullptr);
    });
    EXPECT_EQ(got.result, -1);
    expect_reports(got, {{CONF_LINE_TOO_LONG, "buf", 2, {}}}, "fetch from a buffer");
    EXPECT_EQ(name, nullptr);

    const std::string plain = "count = 1\n" + value_line(longest + 1);
    int count = 0;
    const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
    got = read_with(
        [&] { return conf_load_buffer(plain.data(), plain.size(), nullptr, table, CONF_PLAIN); });
    EXPECT_EQ(got.result, -1);
    expect_reports(got, {{CONF_LINE_TOO_LONG, "<buffer>", 2, {}}}, "load from a buffer");
    EXPECT_EQ(count, 1);

    Generated source = long_line("count = 1\n", uint64_t{1} << 32, "\n");
    FILE *stream = open_generated(source);
    ASSERT_NE(stream, nullptr);
    got = read_with([&] {
        return conf_fetch_stream(stream, nullptr, "count", &name, PARAM_STRING, CONF_PLAIN, 0,
                                 nullptr);
    });
    fclose(stream);
    EXPECT_EQ(got.result, -1);
    expect_reports(got, {{CONF_LINE_TOO_LONG, "<stream>", 2, {}}}, "fetch from a stream");
    EXPECT_LE(source.served, longest + read_ahead);
    free(name);
}

// The line reader of a bare stream has the same limit.
TEST_F(Limits, TheBareStreamReaderRefusesALongLine) {
    for (size_t length : {longest, longest + 1}) {
        Generated source = long_line("", length, "\nnext\n");
        FILE *stream = open_generated(source);
        ASSERT_NE(stream, nullptr);
        ConfError status = CONF_OK;
        char *line = read_line(stream, &status);
        if (length == longest) {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(strlen(line), longest);
            EXPECT_EQ(status, CONF_OK);
        } else {
            EXPECT_EQ(line, nullptr);
            EXPECT_EQ(status, CONF_LINE_TOO_LONG);
        }
        free(line);
        fclose(stream);
    }
}

// Reading CONF_MAX_LINES lines takes half a minute in the tests' build, so
// the readers start counting near the limit; the stream itself has no end.
TEST_F(Limits, ALineAfterTheLastThatCanBeNumberedIsRefused) {
    struct Case {
        const char *what;
        std::string head;
        std::string unit; // repeated without end, or three times
        bool endless;
        int result;
        std::vector<Report> expected;
    };
    const Report refused = {CONF_TOO_MANY_LINES, "gen", CONF_MAX_LINES, {}};
    const Case cases[] = {
        {"three lines, the last numbered", "", "count = 1\n", false, 0, {}},
        {"a fourth line", "", "count = 1\n", true, -1, {refused}},
        {"blank lines count", "", "\n", true, -1, {refused}},
        {"comment lines count", "", "# c\n", true, -1, {refused}},
        {"inside a block",
         "items = {\n",
         "  value\n",
         true,
         -1,
         {refused, {CONF_SILENT, "gen", CONF_MAX_LINES, "items = {"}}},
    };
    for (const Case &c : cases) {
        Generated source;
        source.head = c.head;
        source.unit = c.unit;
        source.repeats = c.endless ? uint64_t{1} << 40 : 3;
        int count = 0;
        StringListNode *items = nullptr;
        const ConfParam table[] = {{"count", PARAM_INT, &count},
                                   {"items", PARAM_STRING_LIST, &items},
                                   {nullptr, PARAM_END, nullptr}};
        conf_test_start_line_count(CONF_MAX_LINES - 3);
        FILE *stream = open_generated(source);
        ASSERT_NE(stream, nullptr);
        Reading got = read_with([&] { return conf_load_stream(stream, "gen", table, CONF_PLAIN); });
        fclose(stream);
        EXPECT_EQ(got.result, c.result) << c.what;
        expect_reports(got, c.expected, c.what);
        free_list(items);

        // The fetch stops at the same line.
        source.served = 0;
        stream = open_generated(source);
        ASSERT_NE(stream, nullptr);
        got = read_with([&] {
            return conf_fetch_stream(stream, "gen", "count", &count, PARAM_INT, CONF_PLAIN, 0,
                                     nullptr);
        });
        fclose(stream);
        EXPECT_EQ(got.reports.empty(), c.result == 0) << c.what;
        if (!got.reports.empty()) {
            EXPECT_EQ(got.reports[0].code, CONF_TOO_MANY_LINES) << c.what;
            EXPECT_EQ(got.reports[0].line, CONF_MAX_LINES) << c.what;
        }
    }

    // A line that fails at the last number is reported with it.
    Generated source;
    source.head = "count = 1\ncount = 2\ncount = x\n";
    int count = 0;
    const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
    conf_test_start_line_count(CONF_MAX_LINES - 3);
    FILE *stream = open_generated(source);
    Reading got = read_with([&] { return conf_load_stream(stream, "gen", table, CONF_PLAIN); });
    fclose(stream);
    expect_reports(got, {{CONF_INVALID_NUMBER, "gen", CONF_MAX_LINES, "count = x"}},
                   "the last line");
    EXPECT_EQ(count, 2);
}

TEST_F(Limits, TheBareStreamReadersCounterStopsAtTheLimit) {
    Generated source;
    source.unit = "a = 1\n";
    source.repeats = 3;
    FILE *stream = open_generated(source);
    ASSERT_NE(stream, nullptr);
    char *line = nullptr;
    int number = CONF_MAX_LINES - 1;
    ConfError status = CONF_OK;
    ASSERT_NE(next_line(stream, &line, &number, &status), nullptr);
    EXPECT_EQ(number, CONF_MAX_LINES);
    free(line);
    EXPECT_EQ(next_line(stream, &line, &number, &status), nullptr);
    EXPECT_EQ(status, CONF_TOO_MANY_LINES);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(number, CONF_MAX_LINES);
    fclose(stream);
}

// Whatever allocation fails, the load reports it through the installed
// handler alone, with the source's name, and a line the reader could not
// hold is reported with its own number.
TEST_F(Limits, MemoryThatRunsOutWhileReadingIsReportedWithTheLine) {
    const std::string text = "[s]\ncount = 1\n" + value_line(300000) + "\nitems = {\n  a\n}\n";
    int *counts = nullptr;
    char **names = nullptr;
    StringListNode **items = nullptr;
    const ConfParam table[] = {{"count", PARAM_INT, &counts},
                               {"name", PARAM_STRING, &names},
                               {"items", PARAM_STRING_LIST, &items},
                               {nullptr, PARAM_END, nullptr}};
    auto release = [&] {
        free(counts);
        free_strings(names, names != nullptr ? 1 : 0);
        if (items != nullptr) {
            free_list(items[0]);
        }
        free(items);
        counts = nullptr;
        names = nullptr;
        items = nullptr;
    };
    auto load = [&] {
        return conf_load_buffer(text.data(), text.size(), "mem", table, CONF_SECTIONED);
    };
    long before = conf_test_allocation_count();
    ASSERT_EQ(load(), 1);
    long allocations = conf_test_allocation_count() - before;
    release();
    bool line_not_held = false;
    for (long n = 0; n < allocations; ++n) {
        conf_test_fail_allocation(n);
        Reading got = read_with(load);
        conf_test_fail_allocation(-1);
        std::string where = "allocation " + std::to_string(n);
        EXPECT_EQ(got.result, -1) << where;
        EXPECT_EQ(got.printed, "") << where;
        ASSERT_FALSE(got.reports.empty()) << where;
        EXPECT_EQ(got.reports[0].code, CONF_NO_MEMORY) << where << "\n" << describe(got.reports);
        EXPECT_EQ(got.reports[0].file, "mem") << where;
        if (!got.reports[0].text.has_value()) {
            line_not_held = true;
            EXPECT_GE(got.reports[0].line, 1) << where;
            EXPECT_LE(got.reports[0].line, 6) << where;
        }
        release();
    }
    EXPECT_TRUE(line_not_held);
}

// A NUL byte ends its line's text; the rest of the line is not read.
TEST_F(Limits, ANulByteEndsItsLine) {
    struct Case {
        const char *what;
        std::string text;
        int result;
        const char *name;              // what "name" holds afterwards
        std::vector<std::string> list; // what "items" holds
        std::vector<Report> expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"a value and more words", "name = abc\0 two words\n"s, 0, "abc", {}, {}},
        {"a NUL first: a blank line", "\0name = x\nname = y\n"s, 0, "y", {}, {}},
        {"an open quote",
         "name = \"a\0\"\n"s,
         -1,
         nullptr,
         {},
         {{CONF_SYNTAX_ERROR, "nul", 1, "name = \"a"}}},
        {"a brace and more", "items = {\0 junk\n  a\n}\n"s, 0, nullptr, {"a"}, {}},
        {"a closing brace and more", "items = {\n  a\n}\0 junk\n"s, 0, nullptr, {"a"}, {}},
        {"a comment mark after it", "name = x\0# c\nname = y \0 z\n"s, 0, "y", {}, {}},
    };
    for (const Case &c : cases) {
        char *name = nullptr;
        StringListNode *items = nullptr;
        const ConfParam table[] = {{"name", PARAM_STRING, &name},
                                   {"items", PARAM_STRING_LIST, &items},
                                   {nullptr, PARAM_END, nullptr}};
        Reading got = read_with([&] {
            return conf_load_buffer(c.text.data(), c.text.size(), "nul", table, CONF_PLAIN);
        });
        EXPECT_EQ(got.result, c.result) << c.what;
        expect_reports(got, c.expected, c.what);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.what;
        } else {
            ASSERT_NE(name, nullptr) << c.what;
            EXPECT_STREQ(name, c.name) << c.what;
        }
        EXPECT_EQ(list_texts(items), c.list) << c.what;
        free(name);
        free_list(items);
    }
}

} // namespace
