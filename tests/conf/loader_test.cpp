// Loading whole files, plain and sectioned, from fixtures named by case.
#include "conf_test_support.h"

#include <fstream>
#include <iterator>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every variable a fixture may set, in both layouts.
struct Variables {
    // Everything starts at zero or null, so release can run after a load that stored nothing.
    int count = 0;
    int flag = 0;
    char *name = nullptr;
    StringListNode *items = nullptr;
    // In the sectioned layout each variable is an array with one element for each section, in
    // header order. The load makes the arrays and the caller frees them.
    int *counts = nullptr;
    int *flags = nullptr;
    char **names = nullptr;
    StringListNode **item_lists = nullptr;
    char *codes[5] = {};
    // The first index picks the key and the second the section: code_arrays[1][0] is the area_code
    // of the first section.
    char **code_arrays[5] = {};

    // Ten entries are four general parameters, five codes and the end marker.
    ConfParam plain[10];
    ConfParam sectioned[10];

    // Both tables hold addresses of this object's own members. A copied or moved Variables would
    // have tables that still point into the original, so each load uses one that stays in place.
    Variables() {
        static const char *const keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                                            "custom_prefix"};
        const ConfParam p[] = {{"count", PARAM_INT, &count},
                               {"flag", PARAM_BOOL, &flag},
                               {"name", PARAM_STRING, &name},
                               {"items", PARAM_STRING_LIST, &items}};
        const ConfParam s[] = {{"count", PARAM_INT, &counts},
                               {"flag", PARAM_BOOL, &flags},
                               {"name", PARAM_STRING, &names},
                               {"items", PARAM_STRING_LIST, &item_lists}};
        for (int i = 0; i < 4; ++i) {
            plain[i] = p[i];
            sectioned[i] = s[i];
        }
        for (int i = 0; i < 5; ++i) {
            // Entries 4 to 8 hold the codes in the order of keys. The plain table points at one
            // string and the sectioned one at an array of strings, so the parameter type alone
            // does not tell what is stored; the layout passed to the load must match the table.
            plain[4 + i] = {keys[i], PARAM_STRING, &codes[i]};
            sectioned[4 + i] = {keys[i], PARAM_STRING, &code_arrays[i]};
        }
        // The end marker has to follow the last used entry, since a table is passed without its
        // length.
        plain[9] = sectioned[9] = {nullptr, PARAM_END, nullptr};
    }

    // Sectioned values stay the caller's; `sections` says how many to free.
    void release(int sections) {
        // The plain values come first; those a sectioned load left at null cost nothing, as free
        // accepts null. The pointers are not reset, so one set of loaded values can be released
        // once.
        free(name);
        free_list(items);
        for (char *code : codes) {
            free(code);
        }
        // The arrays can be null even when sections is above zero, when the load stopped before
        // making them. A count above the elements made would read past the array, one below would
        // leak lists.
        for (int i = 0; i < sections && item_lists != nullptr; ++i) {
            free_list(item_lists[i]);
        }
        free(counts);
        free(flags);
        // The array goes after the loop above, which still reads the list heads from it.
        free(item_lists);
        // A null array is passed with a count of 0, so no element of it is looked at.
        free_strings(names, names ? sections : 0);
        for (char **array : code_arrays) {
            free_strings(array, array ? sections : 0);
        }
    }
};

// One fixture with the outcome that a load of it must have, whichever entry point reads it.
struct LoadCase {
    const char *file;
    // This is an int and not a ConfLayout so that a case can hold 2, which is neither layout.
    int layout;
    // A sectioned load gives the number of sections, a plain one 0, and a failed one -1.
    int result;
    // A failed load can leave elements too: repeated_section.ini gives -1 but has 2, because the
    // repeated header made its own element before the load stopped.
    int sections;                 // sections whose array elements exist afterwards
    // The order counts, as reports are compared one by one. An empty {} as the text means a report
    // without any text, which differs from an empty string.
    std::vector<Report> expected; // file names filled in by the test
};

const std::vector<LoadCase> &load_cases() {
    static const std::vector<LoadCase> cases = {
        {"empty.ini", CONF_SECTIONED, 0, 0, {}},
        {"empty.ini", CONF_PLAIN, 0, 0, {}},
        {"empty.ini", 2, -1, 0, {{CONF_INTERNAL_ERROR, "", 0, {}}}},
        {"comments_only.ini", CONF_SECTIONED, 0, 0, {}},
        {"one_header.ini", CONF_SECTIONED, 1, 1, {}},
        {"locations.ini", 2, -1, 0, {{CONF_INTERNAL_ERROR, "", 0, {}}}},
        {"assignment_before_header.ini",
         CONF_SECTIONED,
         -1,
         0,
         {{CONF_SYNTAX_ERROR, "", 2, "flag = yes"}}},
        {"header_in_plain.ini", CONF_PLAIN, -1, 0, {{CONF_SYNTAX_ERROR, "", 1, "[home]"}}},
        {"repeated_section.ini",
         CONF_SECTIONED,
         -1,
         2,
         {{CONF_SECTION_IN_USE, "", 3, "[Home]   trailing text"}}},
        {"unclosed_block.ini",
         CONF_SECTIONED,
         -1,
         1,
         {{CONF_NO_CLOSING_BRACE, "", 4, {}}, {CONF_SILENT, "", 4, "items = {"}}},
        {"closing_with_text.ini",
         CONF_SECTIONED,
         -1,
         1,
         {{CONF_SYNTAX_ERROR, "", 4, "} extra"}, {CONF_SILENT, "", 4, "items = {"}}},
        {"block_unknown_name.ini",
         CONF_SECTIONED,
         -1,
         1,
         {{CONF_UNKNOWN_PARAMETER, "", 3, "mystery = {   # opens"},
          {CONF_SILENT, "", 4, "   mystery = {   # opens"}}},
        {"block_unknown_empty.ini", CONF_SECTIONED, 1, 1, {}},
        {"brace_with_text.ini", CONF_SECTIONED, -1, 1, {{CONF_SYNTAX_ERROR, "", 2, "name = {x"}}},
        {"eleventh_line.ini",
         CONF_PLAIN,
         -1,
         0,
         {{CONF_INVALID_NUMBER, "", 11, "  count = twelve"}}},
        {"invalid_number.ini",
         CONF_SECTIONED,
         -1,
         2,
         {{CONF_INVALID_NUMBER, "", 4, "    count = 12abc"}}},
        {"unclosed_header.ini", CONF_SECTIONED, -1, 2, {{CONF_SYNTAX_ERROR, "", 3, "[bad name"}}},
        {"missing.ini", CONF_SECTIONED, -1, 0, {{CONF_OPEN_FAILED, "", 0, {}}}},
    };
    // The table is built once and shared by reference, so the tests that walk it must leave it
    // unchanged.
    return cases;
}

class Loader : public ConfTest {};

TEST_F(Loader, ReportsEachFailureOnceWithItsLine) {
    for (const LoadCase &c : load_cases()) {
        // The report list outlives a case, so it is emptied before each load; otherwise the count
        // below would include earlier failures.
        reports().clear();
        Variables v;
        std::string path = fixture(c.file);
        const ConfParam *table = c.layout == CONF_PLAIN ? v.plain : v.sectioned;
        EXPECT_EQ(conf_load_layout(path.c_str(), table, c.layout), c.result) << c.file;
        // This has to be an ASSERT: the loop below indexes reports() by the expected count and
        // would run past its end if there were fewer.
        ASSERT_EQ(reports().size(), c.expected.size()) << c.file;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Report &got = reports()[i];
            const Report &want = c.expected[i];
            EXPECT_EQ(got.code, want.code) << c.file;
            // The table leaves the file name empty, so the path passed to the load is what each
            // report must carry.
            EXPECT_EQ(got.file, path) << c.file;
            EXPECT_EQ(got.line, want.line) << c.file;
            EXPECT_EQ(got.text, want.text) << c.file;
        }
        v.release(c.sections);
    }
}

// The stream and buffer entry points are the same parser: every case gives
// the same result and the same reports, under the name the caller gives.
TEST_F(Loader, StreamsAndBuffersReadAsFilesDo) {
    for (const LoadCase &c : load_cases()) {
        // With no file there is nothing to open as a stream or to read into a buffer.
        if (std::string(c.file) == "missing.ini") {
            continue;
        }
        const std::string path = fixture(c.file);
        // Binary mode keeps the line ends as they are on disk, so the buffer holds the same bytes
        // as the file.
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        for (const char *how : {"stream", "buffer"}) {
            reports().clear();
            Variables v;
            const ConfParam *table = c.layout == CONF_PLAIN ? v.plain : v.sectioned;
            // No case expects -2, so a result that was never assigned cannot pass for a real one.
            int result = -2;
            if (std::string(how) == "stream") {
                FILE *stream = fopen(path.c_str(), "r");
                ASSERT_NE(stream, nullptr);
                // The cast is needed because the case holds an int; for layout 2 it passes on a
                // value outside the named layouts, which must be refused here just as for a path.
                result = conf_load_stream(stream, "the caller's name", table,
                                          static_cast<ConfLayout>(c.layout));
                // The stream stays the caller's, so it is closed here after the load, whether that
                // succeeded or not.
                fclose(stream);
            } else {
                result = conf_load_buffer(bytes.data(), bytes.size(), "the caller's name", table,
                                          static_cast<ConfLayout>(c.layout));
            }
            EXPECT_EQ(result, c.result) << c.file << " from a " << how;
            ASSERT_EQ(reports().size(), c.expected.size()) << c.file << " from a " << how;
            for (size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(reports()[i].code, c.expected[i].code) << c.file;
                EXPECT_EQ(reports()[i].file, "the caller's name") << c.file;
                EXPECT_EQ(reports()[i].line, c.expected[i].line) << c.file;
                EXPECT_EQ(reports()[i].text, c.expected[i].text) << c.file;
            }
            v.release(c.sections);
        }
    }
}

TEST_F(Loader, StreamsAndBuffersWithoutANameAndTheirBounds) {
    // A buffer is read to its size only: no terminator needed, and what
    // follows it is not read.
    const std::string text = "[a]\ncountry_code = 1\n[b]\ncountry_code = 2\n";
    Variables v;
    // The size stops just before "[b]", at 4 + 17 = 21 bytes, although the string goes on. A
    // result of 1 and not 2 shows that the second section was not read.
    ASSERT_EQ(conf_load_buffer(text.data(), text.find("[b]"), nullptr, v.sectioned, CONF_SECTIONED),
              1);
    EXPECT_STREQ(v.code_arrays[0][0], "1");
    v.release(1);
    // A null buffer of size 0 counts as empty input: no sections and no failure.
    ASSERT_EQ(conf_load_buffer(nullptr, 0, nullptr, v.sectioned, CONF_SECTIONED), 0);
    // A stream is read from where it stands.
    FILE *stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    fputs(text.c_str(), stream);
    // Moving to byte 21 leaves only the second section to read, so "b" becomes section 0 below.
    fseek(stream, static_cast<long>(text.find("[b]")), SEEK_SET);
    Variables w;
    ASSERT_EQ(conf_load_stream(stream, nullptr, w.sectioned, CONF_SECTIONED), 1);
    EXPECT_STREQ(conf_section_name(0), "b");
    w.release(1);
    // Failures name them as "<stream>" and "<buffer>".
    rewind(stream);
    fputs("x", stream);
    // On a stream open for update, C requires repositioning between a write and a following read;
    // it also puts the load back at the first byte.
    rewind(stream);
    reports().clear();
    Variables x;
    EXPECT_EQ(conf_load_stream(stream, nullptr, x.sectioned, CONF_SECTIONED), -1);
    EXPECT_EQ(conf_load_buffer("x\n", 2, nullptr, x.sectioned, CONF_SECTIONED), -1);
    // A null stream is reported as a failure to open, so the three failing loads must give exactly
    // three reports, in this order.
    EXPECT_EQ(conf_load_stream(nullptr, nullptr, x.sectioned, CONF_SECTIONED), -1);
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0].file, "<stream>");
    EXPECT_EQ(reports()[1].file, "<buffer>");
    EXPECT_EQ(reports()[2].code, CONF_OPEN_FAILED);
    fclose(stream);
    // Fetch reads them alike.
    char *code = nullptr;
    // The section is picked by name here, with the number left at 0. "B" finds [b], as names match
    // in either case, so the result is "2" and not the "1" of section a. The fetched string is the
    // caller's to free.
    EXPECT_EQ(conf_fetch_buffer(text.data(), text.size(), nullptr, "country_code", &code,
                                PARAM_STRING, CONF_SECTIONED, 0, "B"),
              0);
    EXPECT_STREQ(code, "2");
    free(code);
}

// A buffer is read where it lies, to its last byte and not one past it:
// each case's bytes end where a page that may not be read begins, so a
// read past them fails at once. Its lines end as a file's do, the last one
// also without a line feed; a carriage return stays in its line.
TEST_F(Loader, ABufferIsReadToItsEndAndNoFurther) {
    struct Case {
        const char *text;
        int result;
        const char *first_code; // section 0's country_code; null: none
        ConfError report;       // CONF_OK: none
    };
    // The carriage return cases show both effects of keeping it in the line: after a header it is
    // stray text and a syntax error, while at the end of a value it becomes part of it, giving
    // "1\r". An assignment with nothing after the equals sign gives an empty string, not null, and
    // a block assigned to a single string leaves its last line, "2".
    const Case cases[] = {
        {"[a]\ncountry_code = 1", 1, "1", CONF_OK},
        {"[a]\ncountry_code = 1\n", 1, "1", CONF_OK},
        {"[a]\r\ncountry_code = 1\r", -1, nullptr, CONF_SYNTAX_ERROR},
        {"[a]\ncountry_code = 1\r", 1, "1\r", CONF_OK},
        {"[a]\ncountry_code = 1   # the last", 1, "1", CONF_OK},
        {"[a]\ncountry_code =", 1, "", CONF_OK},
        {"[a]\ncountry_code = \"unclosed", -1, nullptr, CONF_SYNTAX_ERROR},
        {"[a]\ncountry_code = {\n  1\n  2\n}", 1, "2", CONF_OK},
        {"[a]\ncountry_code = {\n  1", -1, nullptr, CONF_NO_CLOSING_BRACE},
        {"[a]\n[last]", 2, nullptr, CONF_OK},
        {"[a]\n[A]", -1, nullptr, CONF_SECTION_IN_USE},
        {"[a]\n# a comment", 1, nullptr, CONF_OK},
        {"[a]\n   ", 1, nullptr, CONF_OK},
        {"[", -1, nullptr, CONF_SYNTAX_ERROR},
        {"x", -1, nullptr, CONF_SYNTAX_ERROR},
    };
    // The page size is asked for at run time, since mprotect works on whole pages and their size
    // differs between systems.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *mapped =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // The second of the two pages becomes the guard, with neither reading nor writing allowed.
    char *guard = static_cast<char *>(mapped) + page;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    for (const Case &c : cases) {
        const size_t size = strlen(c.text);
        // The text is placed so that its last byte is the last readable one: "[" has size 1 and
        // lies at guard - 1. A case must therefore fit into one page, or it would start before the
        // mapping.
        char *data = guard - size;
        // Only size bytes are copied, without the terminating zero, because the guard page begins
        // right where it would go.
        memcpy(data, c.text, size);
        ASSERT_EQ(mprotect(mapped, page, PROT_READ), 0); // and not written
        reports().clear();
        Variables v;
        EXPECT_EQ(conf_load_buffer(data, size, nullptr, v.sectioned, CONF_SECTIONED), c.result)
            << c.text;
        if (c.report == CONF_OK) {
            EXPECT_TRUE(reports().empty()) << c.text;
        } else {
            ASSERT_FALSE(reports().empty()) << c.text;
            EXPECT_EQ(reports()[0].code, c.report) << c.text;
        }
        if (c.first_code != nullptr) {
            EXPECT_STREQ(v.code_arrays[0][0], c.first_code) << c.text;
        }
        // The fetch reads a buffer as the load does.
        char *code = nullptr;
        // With no name given, the number picks the section, counted from 1, so this asks for the
        // same value as code_arrays[0][0] above.
        int fetched = conf_fetch_buffer(data, size, nullptr, "country_code", &code, PARAM_STRING,
                                        CONF_SECTIONED, 1, nullptr);
        // Only a successful load settles what the fetch must give: 0 with the value, or -1 with
        // code still null, which EXPECT_STREQ accepts as equal to a null first_code. After a
        // failed load the fetch is run just to show that it stays within the buffer.
        if (c.result >= 0) {
            EXPECT_EQ(fetched, c.first_code != nullptr ? 0 : -1) << c.text;
            EXPECT_STREQ(code, c.first_code) << c.text;
        }
        free(code);
        // A result of -1 is no count of elements, so 2 stands in for it: no failing case has more
        // than two headers. A new failing case with more would need a larger number.
        v.release(c.result > 0 ? c.result : 2);
        // The page must be writable again before the next case is copied into it.
        ASSERT_EQ(mprotect(mapped, page, PROT_READ | PROT_WRITE), 0);
    }
    munmap(mapped, 2 * page);
}

TEST_F(Loader, LoadsTheLocationsExample) {
    Variables v;
    ASSERT_EQ(conf_load(fixture("locations.ini").c_str(), v.sectioned, CONF_SECTIONED), 2);
    EXPECT_EQ(section_count, 2);
    EXPECT_STREQ(conf_section_name(0), "home");
    EXPECT_STREQ(conf_section_name(1), "office");
    EXPECT_STREQ(v.code_arrays[1][0], "510");
    EXPECT_STREQ(v.code_arrays[1][1], "415");
    // An empty value and an unset one differ: custom_prefix is given as empty here and reads as
    // "", while a string not set in a section stays null, as names[1] does below.
    EXPECT_STREQ(v.code_arrays[4][0], "");
    EXPECT_STREQ(v.code_arrays[4][1], "9,");
    EXPECT_EQ(v.flags[0], -1); // never set
    EXPECT_EQ(v.names[1], nullptr);
    EXPECT_TRUE(reports().empty());
    v.release(2);
}

TEST_F(Loader, BlocksAndRepeatedAssignments) {
    EARLIER_VALUES_ARE_NOT_RELEASED;
    Variables v;
    ASSERT_EQ(conf_load(fixture("blocks.ini").c_str(), v.sectioned, CONF_SECTIONED), 1);
    EXPECT_EQ(list_texts(v.item_lists[0]), (std::vector<std::string>{"red", "green leaf", "blue"}));
    // For a single string the last value given wins, whereas the list above keeps every item in
    // order. The same holds for the number assigned twice below.
    EXPECT_STREQ(v.names[0], "third");
    v.release(1);

    Variables w;
    ASSERT_EQ(conf_load(fixture("assigned_twice.ini").c_str(), w.sectioned, CONF_SECTIONED), 1);
    EXPECT_EQ(w.counts[0], 2);
    w.release(1);

    Variables q;
    ASSERT_EQ(conf_load(fixture("quoted_brace.ini").c_str(), q.sectioned, CONF_SECTIONED), 1);
    // A quoted brace is an ordinary value: it opens no block here, and in the list below it closes
    // none.
    EXPECT_STREQ(q.names[0], "{");
    EXPECT_EQ(list_texts(q.item_lists[0]), (std::vector<std::string>{"}"}));
    q.release(1);
}

TEST_F(Loader, HeaderNamesBareAndQuoted) {
    Variables v;
    ASSERT_EQ(conf_load(fixture("header_names.ini").c_str(), v.sectioned, CONF_SECTIONED), 5);
    EXPECT_STREQ(conf_section_name(0), "spaced");
    EXPECT_STREQ(conf_section_name(1), "with space");
    EXPECT_STREQ(conf_section_name(2), "a=b");
    // An empty name is a section like any other and reads as an empty string; null is kept for an
    // index past the last section.
    EXPECT_STREQ(conf_section_name(3), "");
    EXPECT_STREQ(conf_section_name(4), "it\"s");
    v.release(5);
}

// The section list is held by the library and not by Variables. Releasing the values does not
// touch it, which is why the names are read below after w has been released.
TEST_F(Loader, SectionListFollowsTheLastSuccessfulLoad) {
    Variables v;
    ASSERT_EQ(conf_load(fixture("three_sections.ini").c_str(), v.sectioned, CONF_SECTIONED), 3);
    v.release(3);
    Variables w;
    ASSERT_EQ(conf_load(fixture("two_sections.ini").c_str(), w.sectioned, CONF_SECTIONED), 2);
    w.release(2);
    EXPECT_STREQ(conf_section_name(1), "y");
    // Index 2 was valid after the load of three sections, so this shows that the shorter list
    // replaced the longer one whole.
    EXPECT_EQ(conf_section_name(2), nullptr);

    // A failed load, missing or part-way, leaves the list as it was.
    Variables x;
    EXPECT_EQ(conf_load(fixture("missing.ini").c_str(), x.sectioned, CONF_SECTIONED), -1);
    EXPECT_EQ(conf_load(fixture("unclosed_header.ini").c_str(), x.sectioned, CONF_SECTIONED), -1);
    x.release(2);
    EXPECT_EQ(section_count, 2);
    EXPECT_STREQ(conf_section_name(0), "x");
    EXPECT_STREQ(conf_section_name(1), "y");
    EXPECT_EQ(conf_section_index("good"), -1);

    Variables p;
    // A successful plain load replaces the list as well, with an empty one, so the names of the
    // earlier sectioned load are gone.
    ASSERT_EQ(conf_load(fixture("plain.ini").c_str(), p.plain, CONF_PLAIN), 0);
    EXPECT_EQ(p.count, 7);
    EXPECT_STREQ(p.name, "plain");
    EXPECT_EQ(section_count, 0);
    EXPECT_EQ(conf_section_name(0), nullptr);
    p.release(0);
}

// On Linux, fopen opens a folder for reading without complaint and only the reads fail. A load
// that took the first failed read for the end of the file would return 0, as for empty.ini.
TEST_F(Loader, AFolderThatCannotBeReadIsAFailureNotAnEmptyFile) {
    std::string folder = testing::TempDir() + "conf_folder_as_file";
    mkdir(folder.c_str(), 0755);
    Variables v;
    EXPECT_EQ(conf_load(folder.c_str(), v.sectioned, CONF_SECTIONED), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_OPEN_FAILED);
    EXPECT_EQ(reports()[0].file, folder);
    EXPECT_EQ(reports()[0].line, 0); // refused when opened, before a line is read
    rmdir(folder.c_str());
}

// Every allocation of a load fails in turn: the load either fails with -1
// after reporting, or succeeds with the whole file, never with a part.
TEST_F(Loader, NoAllocationFailureGivesAPartialSuccess) {
    Variables baseline;
    // The counter is a running total, so the allocations of one load are the difference taken
    // around it. A first load without any failure sets the bound for the loop and leaves the
    // section list that the loop checks.
    long before = conf_test_allocation_count();
    ASSERT_EQ(conf_load(fixture("locations.ini").c_str(), baseline.sectioned, CONF_SECTIONED), 2);
    long allocations = conf_test_allocation_count() - before;
    baseline.release(2);

    // Each n lies within the baseline's count, so every run meets its failing allocation, and -1
    // is the one result accepted.
    for (long n = 0; n < allocations; ++n) {
        reports().clear();
        Variables v;
        conf_test_fail_allocation(n);
        testing::internal::CaptureStderr();
        int result = conf_load(fixture("locations.ini").c_str(), v.sectioned, CONF_SECTIONED);
        std::string printed = testing::internal::GetCapturedStderr();
        // Passing -1 ends the forced failure, so that the checks and the release below run with
        // allocation working normally.
        conf_test_fail_allocation(-1);
        EXPECT_EQ(result, -1) << "allocation " << n;
        EXPECT_FALSE(reports().empty()) << "allocation " << n;
        // The lack of memory may be told in either of two ways, by a line on standard error or by
        // a CONF_NO_MEMORY report, and one of them is enough.
        bool memory_named = printed.find("Cannot allocate memory.") != std::string::npos;
        for (const Report &r : reports()) {
            memory_named = memory_named || r.code == CONF_NO_MEMORY;
        }
        EXPECT_TRUE(memory_named) << "allocation " << n;
        // The section list is still that of the baseline load.
        EXPECT_EQ(section_count, 2) << "allocation " << n;
        EXPECT_STREQ(conf_section_name(1), "office");
        v.release(2);
    }
}

TEST_F(Loader, ALineThatCannotBeAllocatedFailsTheLoadAtThatLine) {
    std::string path = testing::TempDir() + "conf_long_line.ini";
    // The second line is 7 + 5000 = 5007 characters long, so that reading it takes an allocation
    // of its own, which the loop can then make fail.
    write_file(path, "count = 1\nname = " + std::string(5000, 'n') + "\n");
    Variables v;
    long before = conf_test_allocation_count();
    ASSERT_EQ(conf_load(path.c_str(), v.plain, CONF_PLAIN), 0);
    long allocations = conf_test_allocation_count() - before;
    v.release(0);
    bool failed_in_line = false;
    for (long n = 0; n < allocations; ++n) {
        reports().clear();
        Variables w;
        conf_test_fail_allocation(n);
        testing::internal::CaptureStderr();
        EXPECT_EQ(conf_load(path.c_str(), w.plain, CONF_PLAIN), -1);
        testing::internal::GetCapturedStderr();
        conf_test_fail_allocation(-1);
        // This must stop the test if it fails, as back() on an empty list is undefined.
        ASSERT_FALSE(reports().empty());
        const Report &last = reports().back();
        // The missing text tells the two kinds of failure apart: a line that could not be read has
        // no text to quote, while memory that ran out later can be reported with its line.
        if (last.code == CONF_NO_MEMORY && !last.text.has_value()) {
            failed_in_line = true; // a line that could not be read
            EXPECT_EQ(last.file, path);
            EXPECT_TRUE(last.line >= 1 && last.line <= 3) << last.line; // two lines and the end
        }
        w.release(0);
    }
    // Without this check the test would pass even if no n had ever hit the reading of a line.
    EXPECT_TRUE(failed_in_line);
    unlink(path.c_str());
}

// A repeated section name is reported with its own header, before anything
// wrong further on, however far the file goes on after it.
TEST_F(Loader, ARepeatedHeaderIsReportedBeforeWhatFollowsIt) {
    struct Case {
        const char *content;
        // The repeated header counts too: "[a]", "[b]" and "[A]" make 3 elements, although the
        // load fails at the third.
        int sections; // array elements made before the load stopped
        Report expected;
    };
    // Most cases put a second failure after the repeat, such as "count = zz", an unclosed block or
    // junk behind the header, and that one must stay unreported. The case with "mystery = 1" and
    // no repeat is the counterpart: there the unknown name itself is the failure.
    const Case cases[] = {
        {"[a]\n[b]\nname = x\n[A]  # again\ncount = zz\n",
         3,
         {CONF_SECTION_IN_USE, "", 4, "[A]  # again"}},
        {"[a]\n[A]\n[c]\n", 2, {CONF_SECTION_IN_USE, "", 2, "[A]"}},
        {"[a]\nname = one\n[A]\nname = two\n", 2, {CONF_SECTION_IN_USE, "", 3, "[A]"}},
        {"[a]\n[b]\n[A] junk\n", 3, {CONF_SECTION_IN_USE, "", 3, "[A] junk"}},
        {"[a]\n[A]\nitems = {\n  one\n", 2, {CONF_SECTION_IN_USE, "", 2, "[A]"}},
        {"[a]\n[b]\nmystery = 1\n", 2, {CONF_UNKNOWN_PARAMETER, "", 3, "mystery = 1"}},
        // The first header that repeats an earlier one, not the first name
        // repeated.
        {"[a]\n[b]\n[B]\n[A]\n", 3, {CONF_SECTION_IN_USE, "", 3, "[B]"}},
        {"[a]\n[A]\nmystery = 1\n[b]\n", 2, {CONF_SECTION_IN_USE, "", 2, "[A]"}},
        // The header whole, blanks, quotes and comment included.
        {"[a]\n[b]\n  [ \"A\" ]   # quoted\nname = x\n",
         3,
         {CONF_SECTION_IN_USE, "", 3, "  [ \"A\" ]   # quoted"}},
        // A block reports its own failures: not after a repeated header.
        {"[a]\n[A]\nitems = {\n} extra\n", 2, {CONF_SECTION_IN_USE, "", 2, "[A]"}},
        {"[a]\n[A]\nmystery = {\n  x\n}\n", 2, {CONF_SECTION_IN_USE, "", 2, "[A]"}},
        {"[a]\nitems = {\n  x\n}\n[A]\nitems = {\n", 2, {CONF_SECTION_IN_USE, "", 5, "[A]"}},
    };
    std::string path = testing::TempDir() + "conf_repeated_header.ini";
    for (const Case &c : cases) {
        reports().clear();
        write_file(path, c.content);
        Variables v;
        EXPECT_EQ(conf_load(path.c_str(), v.sectioned, CONF_SECTIONED), -1) << c.content;
        // Exactly one report is allowed, so a later failure reported in addition to the repeat
        // also fails the case.
        ASSERT_EQ(reports().size(), 1u) << c.content;
        EXPECT_EQ(reports()[0].code, c.expected.code) << c.content;
        EXPECT_EQ(reports()[0].line, c.expected.line) << c.content;
        EXPECT_EQ(reports()[0].text, c.expected.text) << c.content;
        v.release(c.sections);
    }
    unlink(path.c_str());
}

// A load that stops at a repeated header leaves the values that a load
// stopped there leaves: what the sections from that header on stored is
// released (the leak checker of the sanitizer build sees it) and their
// elements are as new.
TEST_F(Loader, ARepeatedHeaderUndoesWhatFollowedIt) {
    const std::string text = "[a]\nname = one\nitems = {\n  i1\n}\n"
                             "[A]\nname = two\nitems = {\n  i2\n}\ncount = 2\nflag = yes\n"
                             "[b]\nname = three\nitems = i3\ncount = 3\nflag = no\n";
    Variables v;
    EXPECT_EQ(conf_load_buffer(text.data(), text.size(), nullptr, v.sectioned, CONF_SECTIONED), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].line, 6);
    EXPECT_STREQ(v.names[0], "one");
    EXPECT_EQ(list_texts(v.item_lists[0]), std::vector<std::string>{"i1"});
    // The repeated header's section as the header made it, the next as a
    // spare element.
    EXPECT_EQ(v.names[1], nullptr);
    EXPECT_EQ(v.item_lists[1], nullptr);
    EXPECT_EQ(v.counts[1], 0);
    // The flag tells the two kinds of element apart: -1 is the unset state that a header gives its
    // own element, while the spare one below still has 0. The number is 0 in both.
    EXPECT_EQ(v.flags[1], -1);
    EXPECT_EQ(v.names[2], nullptr);
    EXPECT_EQ(v.item_lists[2], nullptr);
    EXPECT_EQ(v.counts[2], 0);
    EXPECT_EQ(v.flags[2], 0);
    // One element is enough here, since the strings and lists from section 1 on were released by
    // the load and are null.
    v.release(1);
}

// Every allocation of a load that meets a repeated header fails in turn:
// the load reports the memory that ran out, or the repeat with its own line
// and text, never another text.
TEST_F(Loader, ARepeatIsReportedWithItsTextWhateverAllocationFails) {
    const struct {
        const char *text;
        int line;
        const char *header;
    } cases[] = {
        {"[a]\nname = x\n[bb]\n[ \"A\" ]  # odd and repeated\nname = y\n", 4,
         "[ \"A\" ]  # odd and repeated"},
        {"[a]\n[a-longer-name-than-the-first]\nname = x\n[A-LONGER-NAME-THAN-THE-FIRST]\n", 4,
         "[A-LONGER-NAME-THAN-THE-FIRST]"},
    };
    for (const auto &c : cases) {
        const size_t size = strlen(c.text);
        Variables baseline;
        long before = conf_test_allocation_count();
        // The baseline fails too, because of the repeat, but it still counts the allocations that
        // such a load makes.
        ASSERT_EQ(conf_load_buffer(c.text, size, nullptr, baseline.sectioned, CONF_SECTIONED), -1);
        long allocations = conf_test_allocation_count() - before;
        baseline.release(2);
        // The bound is included on purpose: with n equal to the count, no allocation of the load
        // fails, and the plain report of the repeat is checked as well.
        for (long n = 0; n <= allocations; ++n) {
            reports().clear();
            Variables v;
            conf_test_fail_allocation(n);
            testing::internal::CaptureStderr();
            EXPECT_EQ(conf_load_buffer(c.text, size, nullptr, v.sectioned, CONF_SECTIONED), -1);
            std::string printed = testing::internal::GetCapturedStderr();
            conf_test_fail_allocation(-1);
            ASSERT_FALSE(reports().empty()) << n;
            // Only the first report is judged. It may name the repeat, and then its line and text
            // must be exact, or the load must have told of the memory in one of its two ways.
            const Report &first = reports()[0];
            if (first.code == CONF_SECTION_IN_USE) {
                EXPECT_EQ(first.line, c.line) << n;
                EXPECT_EQ(first.text, c.header) << n;
            } else {
                EXPECT_TRUE(first.code == CONF_NO_MEMORY ||
                            printed.find("Cannot allocate memory.") != std::string::npos)
                    << n << ": " << first.code;
            }
            v.release(2);
        }
    }
}

// A repeat is found however far apart its two headers are, and whatever
// is read after it; and a read that fails after it reports the repeat.
TEST_F(Loader, ARepeatFarApartIsReportedWithItsHeader) {
    const int sections = 100000;
    std::string text = "[FirstAndLast]\ncountry_code = 0\n";
    // The loop makes sections 1 to 99998, which with the first and the last header gives 100000.
    for (int i = 1; i + 1 < sections; ++i) {
        text += "[s" + std::to_string(i) + "]\ncountry_code = " + std::to_string(i) + "\n";
    }
    text += "[firstANDlast]\ncountry_code = last\n";
    const int repeat_line = 2 * sections - 1;
    for (const char *how : {"file", "buffer"}) {
        reports().clear();
        Variables v;
        std::string path = testing::TempDir() + "conf_far_repeat.ini";
        write_file(path, text);
        int result =
            std::string(how) == "file"
                ? conf_load(path.c_str(), v.sectioned, CONF_SECTIONED)
                : conf_load_buffer(text.data(), text.size(), nullptr, v.sectioned, CONF_SECTIONED);
        EXPECT_EQ(result, -1) << how;
        ASSERT_EQ(reports().size(), 1u) << how;
        EXPECT_EQ(reports()[0].code, CONF_SECTION_IN_USE) << how;
        EXPECT_EQ(reports()[0].line, repeat_line) << how;
        EXPECT_EQ(reports()[0].text, "[firstANDlast]") << how;
        // The value "last" follows the repeated header, so the element that this header made must
        // be left unset.
        EXPECT_EQ(v.code_arrays[0][sections - 1], nullptr) << how;
        v.release(sections);
        unlink(path.c_str());
    }

    // The line limit is met after the repeat: the repeat is what failed.
    conf_test_start_line_count(CONF_MAX_LINES - 4);
    // The count starts at CONF_MAX_LINES - 4, so "[a]" is line CONF_MAX_LINES - 3 and the repeat
    // CONF_MAX_LINES - 2. The first comment is the last line allowed and the second one goes over
    // the limit.
    const std::string near_limit = "[a]\n[A]\nname = x\n# c\n# d\n";
    reports().clear();
    Variables w;
    EXPECT_EQ(conf_load_buffer(near_limit.data(), near_limit.size(), nullptr, w.sectioned,
                               CONF_SECTIONED),
              -1);
    // The starting count is set back so that later loads number their lines from 1 again.
    conf_test_start_line_count(0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_SECTION_IN_USE);
    EXPECT_EQ(reports()[0].line, CONF_MAX_LINES - 2);
    EXPECT_EQ(w.names[1], nullptr);
    w.release(2);
}

// A sectioned file of many sections loads with every name and value.
TEST_F(Loader, ManySectionsLoadWhole) {
    std::string content;
    const int sections = 20000;
    for (int i = 0; i < sections; ++i) {
        content += "[s" + std::to_string(i) + "]\ncount = " + std::to_string(i) + "\n";
    }
    content += "[S17]\n"; // repeats s17 in other case
    std::string path = testing::TempDir() + "conf_many_sections.ini";
    write_file(path, content);
    Variables v;
    EXPECT_EQ(conf_load(path.c_str(), v.sectioned, CONF_SECTIONED), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_SECTION_IN_USE);
    EXPECT_EQ(reports()[0].line, 2 * sections + 1);
    v.release(sections + 1);

    // This cuts off the 6 bytes of "[S17]\n" again, so the same content without the repeat must
    // load whole.
    content.resize(content.size() - 6);
    write_file(path, content);
    Variables w;
    ASSERT_EQ(conf_load(path.c_str(), w.sectioned, CONF_SECTIONED), sections);
    EXPECT_EQ(w.counts[sections - 1], sections - 1);
    // The lookup by name ignores case too: "S19999" finds s19999, the last section.
    EXPECT_EQ(conf_section_index("S19999"), sections - 1);
    w.release(sections);
    unlink(path.c_str());
}

} // namespace
