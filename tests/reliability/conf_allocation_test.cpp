// Every allocation that a load, a fetch, a store, an add-section and a
// save make, made to fail in turn: each time the operation must return -1
// with CONF_NO_MEMORY reported (through the installed handler, or printed
// by conf_report_error where the library reports there directly), leave
// the section list and the file it writes as they were, and leak none of
// its own temporaries. A load that meets a failure never returns success
// with part of the file.
#include "reliability_support.h"

#include "conf_internal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

using namespace conf_internal;

namespace {

// One operation in the steps that inject_every_allocation needs. Each round runs prepare, call,
// then check_success or check, and last release. The call must return -1 when an allocation fails,
// so an operation with another kind of result has to be mapped to that.
struct Injection {
    std::string what;
    std::function<void()> prepare;                         // the state before each call
    std::function<int()> call;                             // the operation and its result
    std::function<void(int result)> check_success;         // after the call with no failure
    std::function<void(const std::string &printed)> check; // after each failed call
    // Told whether the call succeeded, because what may be freed can differ: after a failure an
    // array's length or a pointer may not be usable.
    std::function<void(bool succeeded)> release;           // what the call left to the caller
};

// Accepts either route of reporting, the list filled by the installed handler or the text captured
// from stderr. Tests that care which one was used check it themselves.
bool no_memory_reported(const std::string &printed) {
    return std::any_of(reports().begin(), reports().end(),
                       [](const Report &r) { return r.code == CONF_NO_MEMORY; }) ||
           printed.find("Cannot allocate memory.") != std::string::npos;
}

// Runs the operation once to count its allocations, then once per
// allocation with that one failing. Returns the number of allocations.
long inject_every_allocation(const Injection &op) {
    op.prepare();
    reports().clear();
    // Read after prepare, so that allocations made there, for example by loading a section list,
    // are not counted as the operation's own.
    long before = conf_test_allocation_count();
    int result = op.call();
    const long count = conf_test_allocation_count() - before;
    // The count is fixed by now, so check_success may use the library itself, as the stream save
    // does to produce a file for comparison.
    op.check_success(result);
    op.release(true);
    EXPECT_TRUE(reports().empty()) << op.what << "\n" << describe(reports());
    EXPECT_GT(count, 0) << op.what;
    // Comes after release, so the check covers the caller's clean-up as well as the operation.
    EXPECT_TRUE(no_leaks_so_far()) << op.what;
    for (long k = 0; k < count; ++k) {
        op.prepare();
        reports().clear();
        testing::internal::CaptureStderr();
        // Armed only after prepare, which must succeed, and disarmed right after the call so that
        // the checks and the release work normally. k counts from 0, so with 3 allocations the
        // rounds use 0, 1 and 2.
        conf_test_fail_allocation(k);
        result = op.call();
        conf_test_fail_allocation(-1);
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string where =
            op.what + ", allocation " + std::to_string(k + 1) + " of " + std::to_string(count);
        // An operation that carries on after a failed allocation and returns success is caught
        // here.
        EXPECT_EQ(result, -1) << where;
        EXPECT_TRUE(no_memory_reported(printed)) << where << "\n" << describe(reports()) << printed;
        op.check(printed);
        op.release(false);
        EXPECT_TRUE(no_leaks_so_far()) << where;
    }
    std::cout << "[ injection ] " << op.what << ": " << count << " allocations\n";
    // Callers add these counts up for the summary line each test prints.
    return count;
}

// Frees a whole list, with null as the empty one. The nodes and their texts must come from malloc
// or a function like it, such as strdup.
void free_list(StringListNode *node) {
    while (node != nullptr) {
        // Read before the node is freed, as its memory must not be touched afterwards.
        StringListNode *next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
}

// Copies the texts in list order so that a list can be compared with a vector in one step. Each
// node must have a text, since a std::string cannot be built from null.
std::vector<std::string> texts(const StringListNode *node) {
    std::vector<std::string> all;
    for (; node != nullptr; node = node->next) {
        all.emplace_back(node->text);
    }
    return all;
}

// One variable of every type, as a plain table.
struct PlainValues {
    int32_t flag = 0;
    char *name = nullptr;
    int32_t count = 0;
    uint32_t size = 0;
    int32_t offset = 0;
    uint32_t total = 0;
    StringListNode *items = nullptr;
    float ratio = 0;
    double scale = 0;
    char *note = nullptr;
    // Ties each key to the type and address of its variable. The entry with a null name and
    // PARAM_END ends the table, as no length is passed along with it.
    const ConfParam table[11] = {
        {"flag", PARAM_BOOL, &flag},          {"name", PARAM_STRING, &name},
        {"count", PARAM_INT, &count},         {"size", PARAM_UINT, &size},
        {"offset", PARAM_LONG, &offset},      {"total", PARAM_ULONG, &total},
        {"items", PARAM_STRING_LIST, &items}, {"ratio", PARAM_FLOAT, &ratio},
        {"scale", PARAM_DOUBLE, &scale},      {"note", PARAM_STRING, &note},
        {nullptr, PARAM_END, nullptr}};

    // Must be spelled out, because declaring the copy constructor suppresses the implicit default
    // one.
    PlainValues() = default;
    // The table holds addresses of this object's own members, so the table of a copy would still
    // point into the original.
    PlainValues(const PlainValues &) = delete;
    // Frees what is left when a failed ASSERT ends a test before its own release.
    ~PlainValues() { release(); }
    // Can be called again at once, since the pointers are reset to null and both free and
    // free_list accept that. The numbers keep their values, as they own nothing.
    void release() {
        free(name);
        free(note);
        free_list(items);
        name = note = nullptr;
        items = nullptr;
    }
};

// Four per-section arrays.
struct SectionedValues {
    // Each pointer leads to an array with one element per section. The table passes the address of
    // the pointer, so the library can put an allocated array there, and index i belongs to the
    // section conf_section_name(i).
    char **names = nullptr;
    int32_t *counts = nullptr;
    StringListNode **items = nullptr;
    int32_t *flags = nullptr;
    const ConfParam table[5] = {{"name", PARAM_STRING, &names},
                                {"count", PARAM_INT, &counts},
                                {"items", PARAM_STRING_LIST, &items},
                                {"flag", PARAM_BOOL, &flags},
                                {nullptr, PARAM_END, nullptr}};

    SectionedValues() = default;
    SectionedValues(const SectionedValues &) = delete;
    // The number of sections is not stored here, so this frees the arrays but not the texts and
    // lists in them. A test that has loaded values calls release with the count first.
    ~SectionedValues() { release(0); }
    // Releases the arrays with the values of `sections` elements.
    void release(int sections) {
        // The count must not exceed the elements the arrays really have, and must be 0 while they
        // are null. A section without a name or list has null there, which both calls accept.
        for (int i = 0; i < sections; ++i) {
            free(names[i]);
            free_list(items[i]);
        }
        free(names);
        free(counts);
        free(items);
        free(flags);
        names = nullptr;
        counts = nullptr;
        items = nullptr;
        flags = nullptr;
    }
};

class ConfAllocation : public ::testing::Test {
  protected:
    // Handler and failure setting belong to the whole process, so each test sets them on entry and
    // clears them on exit.
    void SetUp() override {
        conf_set_error_handler(record_report);
        conf_test_fail_allocation(-1);
    }
    void TearDown() override {
        conf_set_error_handler(nullptr);
        conf_test_fail_allocation(-1);
    }

    // A section list of two sections, "before" and "other".
    static void known_section_list() {
        // A table of nothing but its end mark: the load then only fills the section list, and its
        // result is the number of sections, 2.
        static const ConfParam none[] = {{nullptr, PARAM_END, nullptr}};
        write_file("before.ini", "[before]\n[other]\n");
        ASSERT_EQ(conf_load("before.ini", none, CONF_SECTIONED), 2);
    }
    // Verifies that the list set up by known_section_list is intact: the count, both names in
    // order, and null just past the end. A partly replaced list would fail at least one of these.
    static void expect_known_section_list(const std::string &what) {
        EXPECT_EQ(section_count, 2) << what;
        ASSERT_NE(conf_section_name(0), nullptr) << what;
        EXPECT_STREQ(conf_section_name(0), "before") << what;
        EXPECT_STREQ(conf_section_name(1), "other") << what;
        EXPECT_EQ(conf_section_name(2), nullptr) << what;
    }
};

TEST_F(ConfAllocation, LoadsFailWholeAndKeepTheSectionList) {
    long covered = 0;
    PlainValues plain;
    const std::string every_type = fixture("every_type.ini");
    // Each round first loads the known two-section list, so a failed load has something it could
    // damage. The check then expects those two names instead of anything from the new file.
    covered += inject_every_allocation(
        {"plain load", known_section_list,
         [&] { return conf_load(every_type.c_str(), plain.table, CONF_PLAIN); },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_EQ(plain.count, 31);
             // The largest 32-bit unsigned value, which would not survive being read as a signed
             // 32-bit number.
             EXPECT_EQ(plain.size, 4294967295u);
             EXPECT_EQ(texts(plain.items), (std::vector<std::string>{"red", "green leaf"}));
             // Building a std::string from null is undefined, so the check stops here if the text
             // is missing.
             ASSERT_NE(plain.note, nullptr);
             EXPECT_EQ(std::string(plain.note), std::string(300, 'x'));
         },
         [&](const std::string &) { expect_known_section_list("plain load"); },
         [&](bool) { plain.release(); }});

    SectionedValues sectioned;
    const std::string ten = fixture("sections.ini");
    covered += inject_every_allocation(
        {"sectioned load", known_section_list,
         [&] { return conf_load(ten.c_str(), sectioned.table, CONF_SECTIONED); },
         [&](int result) {
             // The lines below index up to 9, so they may only run when all ten sections were
             // loaded.
             ASSERT_EQ(result, 10);
             EXPECT_STREQ(conf_section_name(9), "tenth");
             EXPECT_STREQ(sectioned.names[9], "tenth-name");
             EXPECT_EQ(texts(sectioned.items[2]), (std::vector<std::string>{"one", "two"}));
             EXPECT_EQ(sectioned.flags[4], 0);
         },
         [&](const std::string &) { expect_known_section_list("sectioned load"); },
         // After a failure the caller is not told how many elements the
         // arrays hold, so only the arrays can be released.
         [&](bool succeeded) { sectioned.release(succeeded ? 10 : 0); }});
    std::cout << "[ injection ] loads: " << covered << " allocations\n";
}

TEST_F(ConfAllocation, FetchesFailWhole) {
    const std::string every_type = fixture("every_type.ini");
    const std::string ten = fixture("sections.ini");
    char *text = nullptr;
    StringListNode *list = nullptr;
    // One clean-up for both outcomes: free and free_list take null, so it also fits a failure that
    // stored nothing. Resetting the pointers keeps the next round from freeing them again.
    auto release = [&](bool) {
        free(text);
        free_list(list);
        text = nullptr;
        list = nullptr;
    };
    auto nothing = [] {};
    // A fetch has no further state to compare here. Its failures are judged by the result of -1,
    // the report and the leak check in inject_every_allocation.
    auto no_state = [](const std::string &) {};
    long covered = 0;
    covered += inject_every_allocation({"plain fetch of a long line", nothing,
                                        [&] {
                                            return conf_fetch(every_type.c_str(), "note", &text,
                                                              PARAM_STRING, CONF_PLAIN, 0, nullptr);
                                        },
                                        [&](int result) {
                                            EXPECT_EQ(result, 0);
                                            EXPECT_EQ(std::string(text), std::string(300, 'x'));
                                        },
                                        no_state, release});
    covered += inject_every_allocation(
        {"plain fetch of a block", nothing,
         [&] {
             return conf_fetch(every_type.c_str(), "items", &list, PARAM_STRING_LIST, CONF_PLAIN, 0,
                               nullptr);
         },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_EQ(texts(list), (std::vector<std::string>{"red", "green leaf"}));
         },
         no_state, release});
    covered += inject_every_allocation(
        {"sectioned fetch by position", nothing,
         [&] {
             // Position 3 gives the list that the sectioned load has at index 2, as positions
             // count from 1 and the arrays from 0.
             return conf_fetch(ten.c_str(), "items", &list, PARAM_STRING_LIST, CONF_SECTIONED, 3,
                               nullptr);
         },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_EQ(texts(list), (std::vector<std::string>{"one", "two"}));
         },
         no_state, release});
    covered +=
        inject_every_allocation({"sectioned fetch by name", nothing,
                                 [&] {
                                     return conf_fetch(ten.c_str(), "name", &text, PARAM_STRING,
                                                       CONF_SECTIONED, 0, "FIFTH");
                                 },
                                 [&](int result) {
                                     EXPECT_EQ(result, 0);
                                     EXPECT_STREQ(text, "Fifth-name");
                                 },
                                 no_state, release});
    std::cout << "[ injection ] fetches: " << covered << " allocations\n";
}

TEST_F(ConfAllocation, StoresAndAddedSectionsLeaveWhatWasThere) {
    long covered = 0;
    PlainValues plain;
    // Stores and added sections work on a table and not on a file, so the message names none and
    // reads unknown(0). It goes straight to stderr, which is why the handler's list must stay
    // empty even though a handler is installed.
    auto reported_as_unknown = [](const std::string &printed) {
        EXPECT_NE(printed.find("unknown(0): \nCannot allocate memory.\n"), std::string::npos)
            << printed;
        EXPECT_TRUE(reports().empty()) << "the installed handler does not see these reports";
    };
    covered += inject_every_allocation(
        {"store of a text", [&] { plain.release(); },
         [&] { return conf_store(plain.table, "NAME", "a text", CONF_PLAIN, 0); },
         [&](int result) {
             EXPECT_EQ(result, 0);
             // The key was given as NAME while the table says name, so keys match without regard
             // to case.
             EXPECT_STREQ(plain.name, "a text");
         },
         [&](const std::string &printed) {
             reported_as_unknown(printed);
             EXPECT_EQ(plain.name, nullptr);
         },
         [&](bool) { plain.release(); }});
    covered += inject_every_allocation(
        {"store into a list",
         [&] {
             // Every round starts from a list with exactly one entry. Injection is not armed yet,
             // so this store has to succeed.
             plain.release();
             ASSERT_EQ(conf_store(plain.table, "items", "first", CONF_PLAIN, 0), 0);
         },
         [&] { return conf_store(plain.table, "items", "second", CONF_PLAIN, 0); },
         [&](int result) {
             EXPECT_EQ(result, 0);
             // A store to a list appends to it, where the order shows that the new text goes last.
             EXPECT_EQ(texts(plain.items), (std::vector<std::string>{"first", "second"}));
         },
         [&](const std::string &printed) {
             reported_as_unknown(printed);
             // The entry from before must survive alone, with no half-built node linked behind it.
             EXPECT_EQ(texts(plain.items), (std::vector<std::string>{"first"}));
         },
         [&](bool) { plain.release(); }});

    SectionedValues sectioned;
    const std::string eight = fixture("eight_sections.ini");
    // conf_add_section returns the new number of sections, so the call maps 9 to 0 and anything
    // else to -1, the form inject_every_allocation expects. Each round reloads the eight sections,
    // since a successful round has added a ninth.
    covered += inject_every_allocation(
        {"add-section after eight sections",
         [&] { ASSERT_EQ(conf_load(eight.c_str(), sectioned.table, CONF_SECTIONED), 8); },
         [&] { return conf_add_section(sectioned.table, "ninth") == 9 ? 0 : -1; },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_STREQ(conf_section_name(8), "ninth");
             // The added section starts without values: a null name, and -1 for the flag, which
             // differs from a stored 0. It owns no text, so releasing eight elements is enough
             // after a success too.
             EXPECT_EQ(sectioned.names[8], nullptr);
             EXPECT_EQ(sectioned.flags[8], -1);
             EXPECT_STREQ(sectioned.names[7], "n7");
         },
         [&](const std::string &printed) {
             reported_as_unknown(printed);
             // The count, the names and the arrays must still agree on eight sections. A count
             // raised before a failing allocation would show up here.
             EXPECT_EQ(section_count, 8);
             EXPECT_EQ(conf_section_name(8), nullptr);
             EXPECT_STREQ(conf_section_name(7), "s7");
         },
         [&](bool) { sectioned.release(8); }});
    std::cout << "[ injection ] stores and add-section: " << covered << " allocations\n";
}

TEST_F(ConfAllocation, SavesLeaveTheFileAsItWas) {
    const std::string earlier = "earlier = content\n";
    // Puts the earlier content back before each round, as the counting run at the start really
    // does overwrite the file.
    auto prepare = [&] { write_file("saved.ini", earlier); };
    auto untouched = [&](const std::string &) {
        EXPECT_EQ(read_file("saved.ini"), earlier);
        for (const std::string &entry : folder_entries(".")) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. With its final dot it finds an entry such as saved.ini.x, but not saved.ini
            // itself.
            EXPECT_EQ(entry.rfind("saved.ini.", 0), std::string::npos) << "left behind: " << entry;
        }
    };
    long covered = 0;
    PlainValues plain;
    // Loaded once for all rounds: a save only reads the table, so release has nothing to do and
    // the object frees its values at the end.
    ASSERT_EQ(conf_load(fixture("every_type.ini").c_str(), plain.table, CONF_PLAIN), 0);
    covered += inject_every_allocation(
        {"plain save", prepare, [&] { return conf_save("saved.ini", plain.table, CONF_PLAIN, 0); },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_NE(read_file("saved.ini").find("items\t= \"green leaf\"\n"), std::string::npos);
         },
         untouched, [](bool) {}});

    SectionedValues sectioned;
    ASSERT_EQ(conf_load(fixture("sections.ini").c_str(), sectioned.table, CONF_SECTIONED), 10);
    covered += inject_every_allocation(
        {"sectioned save", prepare,
         [&] { return conf_save("saved.ini", sectioned.table, CONF_SECTIONED, section_count); },
         [&](int result) {
             EXPECT_EQ(result, 0);
             EXPECT_NE(read_file("saved.ini").find("[tenth]\n"), std::string::npos);
         },
         untouched, [](bool) {}});
    // Opening with "w" empties the file in each round, so whatever a failed save wrote would be
    // seen. The check expects an empty file, which means that the output must be complete in
    // memory before any of it goes to the stream.
    covered += inject_every_allocation(
        {"sectioned save to a stream", [] {},
         [&] {
             FILE *stream = fopen("streamed.ini", "w");
             int result =
                 conf_save_stream(stream, nullptr, sectioned.table, CONF_SECTIONED, section_count);
             // Closing flushes the stream, which has to happen before the checks read the file.
             fclose(stream);
             return result;
         },
         [&](int result) {
             EXPECT_EQ(result, 0);
             // Saves the same table by name as the reference, so stream and file output must be
             // identical.
             ASSERT_EQ(conf_save("saved.ini", sectioned.table, CONF_SECTIONED, section_count), 0);
             EXPECT_EQ(read_file("streamed.ini"), read_file("saved.ini"));
         },
         [&](const std::string &) { EXPECT_EQ(read_file("streamed.ini"), ""); }, [](bool) {}});

    // Memory that doubles several times: each of its allocations fails in
    // turn, and nothing is handed out or kept.
    StringListNode *lines = nullptr;
    // 2000 texts of 20 characters are 40000 bytes before any key or quote is added, enough to make
    // a growing buffer reallocate repeatedly.
    for (int i = 0; i < 2000; ++i) {
        // Allocated with malloc and strdup because free_list releases nodes and texts with free.
        auto *node = static_cast<StringListNode *>(malloc(sizeof(StringListNode)));
        *node = {strdup("twenty characters..."), lines};
        lines = node;
    }
    const ConfParam long_table[] = {{"line", PARAM_STRING_LIST, &lines},
                                    {nullptr, PARAM_END, nullptr}};
    char *data = nullptr;
    size_t size = 0;
    for (const ConfParam *table : {long_table, plain.table}) {
        covered += inject_every_allocation(
            {table == long_table ? "save of many lines to memory" : "plain save to memory",
             [&] {
                 // A pointer that is not null and a size that is not 0, so the check can tell that
                 // a failed call really reset both. The pointer does not come from malloc and must
                 // never reach free.
                 data = reinterpret_cast<char *>(&size);
                 size = 1;
             },
             [&] { return conf_save_buffer(&data, &size, table, CONF_PLAIN, 0); },
             [&](int result) {
                 EXPECT_EQ(result, 0);
                 ASSERT_NE(data, nullptr);
                 ASSERT_EQ(conf_save("saved.ini", table, CONF_PLAIN, 0), 0);
                 // The buffer is turned into a string by its size, not by a terminator, and must
                 // equal the file saved from the same table.
                 EXPECT_EQ(std::string(data, size), read_file("saved.ini"));
             },
             [&](const std::string &) {
                 EXPECT_EQ(data, nullptr);
                 EXPECT_EQ(size, 0u);
             },
             [&](bool succeeded) {
                 // Only a successful call hands over a buffer, which the caller then frees. After
                 // a failure the pointer is expected to be null, and otherwise could still be the
                 // address of size.
                 if (succeeded) {
                     free(data);
                 }
             }});
    }
    free_list(lines);
    // The ten sections loaded above, given explicitly because the destructor would free only the
    // arrays and not the texts and lists in them.
    sectioned.release(10);
    std::cout << "[ injection ] saves: " << covered << " allocations\n";
}

} // namespace
