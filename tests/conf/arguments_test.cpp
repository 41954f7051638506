// Every entry point checks its arguments before it reads a source or
// stores a value: what it cannot use is CONF_INTERNAL_ERROR, reported
// once under the source's name with line 0 and no text, whatever the
// source holds or whether it can be opened at all. conf_store refuses a
// section beyond the per-section arrays rather than writing past them
// (AddressSanitizer watches the arrays, which have exactly section_count
// elements).
#include "conf_test_support.h"

#include <climits>
#include <functional>

namespace {

// One value above the valid layouts and one below, so that a check of the upper bound alone would
// not pass.
const ConfLayout neither = static_cast<ConfLayout>(2);
const ConfLayout negative = static_cast<ConfLayout>(-1);

class Arguments : public ConfTest {};

struct Refusal {
    const char *what;
    const char *file; // the name the report gives
    // Wrapped in a function so that the call runs inside the loop, after the reports are cleared
    // and the capture of stderr has begun.
    std::function<int()> call;
};

TEST_F(Arguments, LoadsAndFetchesRefuseWhatTheyCannotUseBeforeTheSource) {
    // Shared by the calls below as their target. It must still be 0 at the end, which shows that
    // no refused call stored the 5 from the buffer.
    int count = 0;
    const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
    // A missing file, a null buffer with bytes and a null stream would be
    // CONF_OPEN_FAILED: the arguments are looked at first.
    const char *missing = "/nonexistent/arguments.ini";
    const std::string text = "count = 5\n";
    const char *data = text.data();
    // The second value is the name expected in the report: the path or given name, "<stream>" or
    // "<buffer>" when the source is unnamed, and an empty string for a null path. The functions
    // capture locals by reference, which works because they are called before this test returns.
    const Refusal cases[] = {
        {"load, layout 2", missing, [&] { return conf_load(missing, table, neither); }},
        {"load, layout -1", missing, [&] { return conf_load(missing, table, negative); }},
        {"load of a null path, layout 2", "", [&] { return conf_load(nullptr, table, neither); }},
        {"load_stream, layout 2", "s",
         [&] { return conf_load_stream(nullptr, "s", table, neither); }},
        {"load_stream unnamed", "<stream>",
         [&] { return conf_load_stream(nullptr, nullptr, table, neither); }},
        {"load_buffer, layout 2", "b",
         [&] { return conf_load_buffer(data, text.size(), "b", table, neither); }},
        {"load_buffer empty, layout 7", "<buffer>",
         [&] { return conf_load_buffer("", 0, nullptr, table, static_cast<ConfLayout>(7)); }},
        {"load_buffer null with bytes, layout 2", "b",
         [&] { return conf_load_buffer(nullptr, 4, "b", table, neither); }},
        {"fetch, layout 2", missing,
         [&] { return conf_fetch(missing, "count", &count, PARAM_INT, neither, 0, nullptr); }},
        {"fetch, null name", missing,
         [&] { return conf_fetch(missing, nullptr, &count, PARAM_INT, CONF_PLAIN, 0, nullptr); }},
        {"fetch, null target", missing,
         [&] { return conf_fetch(missing, "count", nullptr, PARAM_INT, CONF_PLAIN, 0, nullptr); }},
        {"fetch, PARAM_END", missing,
         [&] { return conf_fetch(missing, "count", &count, PARAM_END, CONF_PLAIN, 0, nullptr); }},
        {"fetch, type 10", missing,
         [&] {
             return conf_fetch(missing, "count", &count, static_cast<ParamType>(10), CONF_PLAIN, 0,
                               nullptr);
         }},
        {"fetch by section name without one", missing,
         [&] {
             // Name, target and type are all usable here; what is refused is the sectioned layout
             // together with a null section name.
             return conf_fetch(missing, "count", &count, PARAM_INT, CONF_SECTIONED, 0, nullptr);
         }},
        {"fetch_stream, layout 2", "s",
         [&] {
             return conf_fetch_stream(nullptr, "s", "count", &count, PARAM_INT, neither, 0,
                                      nullptr);
         }},
        {"fetch_stream, type -1", "<stream>",
         [&] {
             return conf_fetch_stream(nullptr, nullptr, "count", &count, static_cast<ParamType>(-1),
                                      CONF_PLAIN, 0, nullptr);
         }},
        {"fetch_buffer, layout 2", "b",
         [&] {
             // The buffer itself is good and does contain the setting, so only the layout can be
             // the reason for the refusal.
             return conf_fetch_buffer(data, text.size(), "b", "count", &count, PARAM_INT, neither,
                                      0, nullptr);
         }},
        {"fetch_buffer empty, null target", "<buffer>",
         [&] {
             return conf_fetch_buffer("", 0, nullptr, "count", nullptr, PARAM_INT, CONF_PLAIN, 0,
                                      nullptr);
         }},
    };
    for (const Refusal &c : cases) {
        // Emptied for each case, so the size check below counts the reports of a single call.
        reports().clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), -1) << c.what;
        // With the fixture collecting the reports, nothing may be printed as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        // Stops the test on any other count, since the checks after it read element 0.
        ASSERT_EQ(reports().size(), 1u) << c.what << "\n" << describe(reports());
        EXPECT_EQ(reports()[0].code, CONF_INTERNAL_ERROR) << c.what;
        EXPECT_EQ(reports()[0].file, c.file) << c.what;
        EXPECT_EQ(reports()[0].line, 0) << c.what;
        // The text must be absent, which is not the same as an empty string.
        EXPECT_EQ(reports()[0].text, std::nullopt) << c.what;
    }
    EXPECT_EQ(count, 0);
}

TEST_F(Arguments, AStreamWithBadArgumentsIsNotRead) {
    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    fputs("count = 5\n", stream);
    // Writing leaves the position at byte 10, and a stream also has to be repositioned between
    // writing and reading. From 0, any read would move the position that ftell checks below.
    rewind(stream);
    int count = 0;
    const ConfParam table[] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(conf_load_stream(stream, "s", table, neither), -1);
    EXPECT_EQ(conf_fetch_stream(stream, "s", "count", &count, PARAM_END, CONF_PLAIN, 0, nullptr),
              -1);
    EXPECT_EQ(ftell(stream), 0);
    EXPECT_EQ(count, 0);
    // One report from each of the two refused calls.
    EXPECT_EQ(reports().size(), 2u);
    fclose(stream);
}

TEST_F(Arguments, ARefusedLoadLeavesTheSectionListAndTheTable) {
    char **names = nullptr;
    const ConfParam table[] = {{"name", PARAM_STRING, &names}, {nullptr, PARAM_END, nullptr}};
    // The 8 bytes are two section lines of 4 each, and the result is the number of sections.
    // Neither section sets a name, but the array still gets its two elements.
    ASSERT_EQ(conf_load_buffer("[a]\n[b]\n", 8, nullptr, table, CONF_SECTIONED), 2);
    free_strings(names, 2);
    // Set back to null so that the last check can tell whether the refused load touched the
    // target.
    names = nullptr;
    EXPECT_EQ(conf_load_buffer("", 0, nullptr, table, neither), -1);
    // The count and the names are global and a load replaces them, so the refusal has to come
    // before the old list is dropped.
    EXPECT_EQ(section_count, 2);
    EXPECT_STREQ(conf_section_name(1), "b");
    EXPECT_EQ(names, nullptr);
}

// Sections 0 and 1 exist, with arrays of exactly two elements.
class StoreSections : public ConfTest {
  protected:
    char **names = nullptr;
    int *counts = nullptr;
    // Points at the two members rather than at their arrays, so the table stays valid while
    // conf_add_section allocates and grows them.
    const ConfParam table[3] = {{"name", PARAM_STRING, &names},
                                {"count", PARAM_INT, &counts},
                                {nullptr, PARAM_END, nullptr}};
    void SetUp() override {
        ConfTest::SetUp();
        // The section list outlives a test, so without this load the two sections below could end
        // up behind those of an earlier one.
        ASSERT_EQ(conf_load_buffer("", 0, nullptr, nullptr, CONF_PLAIN), 0); // empties the count
        // Returns the new number of sections, not the index: the first section has index 0 and the
        // result is 1.
        ASSERT_EQ(conf_add_section(table, "first"), 1);
        ASSERT_EQ(conf_add_section(table, "second"), 2);
    }
    void TearDown() override {
        // Must match the two sections added in SetUp.
        free_strings(names, 2);
        free(counts);
        ConfTest::TearDown();
    }
};

TEST_F(StoreSections, ASectionOutsideTheArraysIsRefusedAndNothingIsWritten) {
    // 2 is the first index past the arrays, and INT_MAX would overflow in a check that adds 1
    // before comparing. Both a string and an int target are tried, as each has an array of its
    // own.
    const int sections[] = {-1, INT_MIN, 2, 3, 99, INT_MAX};
    for (int section : sections) {
        for (const char *name : {"name", "count"}) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(conf_store(table, name, "7", CONF_SECTIONED, section), -1)
                << name << " in section " << section;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown(0): \nInternal error\n")
                << name << " in section " << section;
        }
    }
    EXPECT_EQ(names[0], nullptr);
    EXPECT_EQ(names[1], nullptr);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
    EXPECT_TRUE(reports().empty()) << "conf_store reports to conf_report_error only";

    // The last section is in range; the plain layout does not read it.
    EXPECT_EQ(conf_store(table, "count", "7", CONF_SECTIONED, 1), 0);
    EXPECT_EQ(counts[1], 7);
    int plain = 0;
    const ConfParam plain_table[] = {{"count", PARAM_INT, &plain}, {nullptr, PARAM_END, nullptr}};
    for (int section : sections) {
        EXPECT_EQ(conf_store(plain_table, "count", "9", CONF_PLAIN, section), 0) << section;
        EXPECT_EQ(plain, 9);
        // Back to 0, so that each pass proves a store of its own.
        plain = 0;
    }
}

TEST_F(StoreSections, OtherArgumentsItCannotUseAreRefused) {
    struct Case {
        const char *what;
        const ConfParam *table;
        const char *name;
        const char *text;
        ConfLayout layout;
    };
    // Each case spoils one argument and the call uses section 0, which exists, so the refusal can
    // only come from that argument.
    const Case cases[] = {
        {"layout 2", table, "count", "7", neither},
        {"layout -1", table, "count", "7", negative},
        {"null table", nullptr, "count", "7", CONF_SECTIONED},
        {"null name", table, nullptr, "7", CONF_SECTIONED},
        {"null text", table, "count", nullptr, CONF_SECTIONED},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(conf_store(c.table, c.name, c.text, c.layout, 0), -1) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown(0): \nInternal error\n")
            << c.what;
    }
    EXPECT_EQ(counts[0], 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(conf_add_section(table, nullptr), -1);
    EXPECT_EQ(conf_add_section(nullptr, "third"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unknown(0): \nInternal error\nunknown(0): \nInternal error\n");
    // Neither refused call has added a section.
    EXPECT_EQ(section_count, 2);
    // The lookups answer an unusable argument through their result, -1 or null, the same range of
    // sections being valid as for conf_store.
    EXPECT_EQ(conf_section_index(nullptr), -1);
    for (int section : {-1, INT_MIN, 2, INT_MAX}) {
        EXPECT_EQ(conf_section_name(section), nullptr) << section;
    }
}

} // namespace
