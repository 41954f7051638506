// A key given twice: the loader and the fetch release a text that they
// stored themselves and then store over, and never what the caller's
// variable held before the call. Checked by LeakSanitizer (in the
// sanitizer build) with nothing left out of its count, which is why these
// cases are an executable of their own: reliability_tests tells the leak
// checker to leave the value store's allocations alone.
#include "conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
bool no_leaks_so_far() {
    return __lsan_do_recoverable_leak_check() == 0;
}
#else
bool no_leaks_so_far() {
    return true;
}
#endif

namespace {

void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void free_list(StringListNode *node) {
    while (node != nullptr) {
        StringListNode *next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
}

class RepeatedKey : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(no_leaks_so_far()); }
};

// The location file's shape, each key given more than once in a section,
// by lines and by a block; the module loads it at every command.
TEST_F(RepeatedKey, SectionedLoadsKeepTheLastTextAndReleaseTheOthers) {
    write_file("twice.ini", "[home]\n"
                            "country_code = 1\n"
                            "country_code = 44\n"
                            "area_code = 20\n"
                            "area_code = {\n  30\n  40\n}\n"
                            "[office]\n"
                            "country_code = 33\n"
                            "area_code = 1\n"
                            "country_code = 49\n"
                            "area_code = 89\n");
    char **country = nullptr;
    char **area = nullptr;
    const ConfParam table[] = {{"country_code", PARAM_STRING, &country},
                               {"area_code", PARAM_STRING, &area},
                               {nullptr, PARAM_END, nullptr}};
    for (int load = 0; load < 3; ++load) {
        ASSERT_EQ(conf_load("twice.ini", table, CONF_SECTIONED), 2);
        EXPECT_STREQ(country[0], "44");
        EXPECT_STREQ(area[0], "40");
        EXPECT_STREQ(country[1], "49");
        EXPECT_STREQ(area[1], "89");
        for (int i = 0; i < 2; ++i) {
            free(country[i]);
            free(area[i]);
        }
        free(country);
        free(area);
    }
    EXPECT_TRUE(no_leaks_so_far());
}

// What the variable held before the call stays the caller's: a string
// literal (releasing it would be a bad free) and a heap text that the
// caller keeps and releases itself (a double free if the loader did).
TEST_F(RepeatedKey, PlainLoadsLeaveWhatTheCallerHeld) {
    write_file("plain.ini", "greeting = one\ngreeting = two\nGREETING = three\n"
                            "items = a\nitems = b\nnote = only\n");
    char literal[] = "default";
    char *kept = strdup("kept");
    char *greeting = literal;
    char *note = kept;
    StringListNode *items = nullptr;
    const ConfParam table[] = {{"greeting", PARAM_STRING, &greeting},
                               {"note", PARAM_STRING, &note},
                               {"items", PARAM_STRING_LIST, &items},
                               {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load("plain.ini", table, CONF_PLAIN), 0);
    EXPECT_STREQ(greeting, "three");
    EXPECT_STREQ(note, "only");
    EXPECT_STREQ(literal, "default");
    EXPECT_STREQ(kept, "kept");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->next, nullptr);
    EXPECT_STREQ(items->next->text, "b");
    free(greeting);
    free(note);
    free(kept);
    free_list(items);
    EXPECT_TRUE(no_leaks_so_far());
}

// A load that fails after a key given twice releases the first text too;
// the second stays in the variable, which the caller releases.
TEST_F(RepeatedKey, FailedPlainLoadReleasesTheTextItStoredOver) {
    write_file("failing.ini", "greeting = one\ngreeting = two\nnumber = x\n");
    char *greeting = nullptr;
    int32_t number = 0;
    const ConfParam table[] = {{"greeting", PARAM_STRING, &greeting},
                               {"number", PARAM_INT, &number},
                               {nullptr, PARAM_END, nullptr}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(conf_load("failing.ini", table, CONF_PLAIN), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(greeting, "two");
    free(greeting);
    EXPECT_TRUE(no_leaks_so_far());
}

TEST_F(RepeatedKey, FetchKeepsTheLastTextAndReleasesTheOthers) {
    write_file("fetch.ini", "name = first\nNAME = second\nname = {\n  third\n  fourth\n}\n");
    char literal[] = "before";
    char *name = literal;
    ASSERT_EQ(conf_fetch("fetch.ini", "name", &name, PARAM_STRING, CONF_PLAIN, 0, nullptr), 0);
    EXPECT_STREQ(literal, "before");
    EXPECT_STREQ(name, "fourth");
    free(name);

    write_file("fetch.ini", "[s]\nname = first\nname = second\n[t]\nname = other\n");
    name = literal;
    ASSERT_EQ(conf_fetch("fetch.ini", "name", &name, PARAM_STRING, CONF_SECTIONED, 1, nullptr), 0);
    EXPECT_STREQ(name, "second");
    free(name);
    EXPECT_TRUE(no_leaks_so_far());
}

} // namespace
