// Writing tables back, and loading what was written.
#include "conf_test_support.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Saves parameter tables in the plain and the sectioned layout, compares the written bytes with
// exact expected text, and loads many of them back to see the same values return. Three things are
// shared: the test's own file, the list of failures that reports() collects, and the library's
// section list. That list belongs to the process and outlives each call, so tests that add
// sections empty it first, by loading an empty file or by conf_clear_sections. Refusals are
// checked from both sides: one report with the right code and text, and a destination that still
// holds what it held before.
class Writer : public ConfTest {
  protected:
    // Tests run in parallel processes: each writes a file of its own.
    std::string path = testing::TempDir() + "conf_writer_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // Some tests end with no file written; unlink then fails and its result is ignored. The base
    // class cleans up last.
    void TearDown() override {
        unlink(path.c_str());
        ConfTest::TearDown();
    }
};

// Builds a list in the order of the texts, each node holding its own strdup copy, so the vector
// and its strings may go away afterwards. No texts give a null list. Release it with delete_list,
// which matches the new and strdup used here; lists that the loader made go to free_list instead.
StringListNode *make_list(const std::vector<const char *> &texts) {
    StringListNode *head = nullptr;
    // Points at the pointer to be filled next: first head, then the next field of the newest node.
    // The first node therefore needs no case of its own.
    StringListNode **link = &head;
    for (const char *text : texts) {
        *link = new StringListNode{strdup(text), nullptr};
        link = &(*link)->next;
    }
    return head;
}

// Counterpart of make_list: free for the strdup copy, delete for the node. A null list is left
// alone.
void delete_list(StringListNode *node) {
    while (node != nullptr) {
        // Read before the node is deleted, since node->next is gone afterwards.
        StringListNode *next = node->next;
        free(node->text);
        delete node;
        node = next;
    }
}

// Names of the files in the folder of `path` that start with its name:
// the file itself and any temporary left beside it.
std::vector<std::string> files_beside(const std::string &path) {
    // For "/tmp/conf_writer_X.ini" the folder is "/tmp" and the base "conf_writer_X.ini".
    std::string folder = path.substr(0, path.rfind('/'));
    std::string base = path.substr(path.rfind('/') + 1);
    std::vector<std::string> found;
    DIR *dir = opendir(folder.c_str());
    for (dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        // Searching backwards from position 0 can match only at position 0, so this is a prefix
        // test. A name such as base + ".~1" counts too, which is how a forgotten temporary shows
        // up as a second entry.
        if (std::string(entry->d_name).rfind(base, 0) == 0) {
            found.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return found;
}

// Fixes the exact form of a line: name, tab, equals sign, blank, value. The eight entries give
// eight lines, because the list writes two, one for each node, and the null string writes none.
TEST_F(Writer, PlainLinesInTableOrder) {
    int flag = 1;
    // The blank inside makes the writer put quotes round the text.
    const char *name = "two words";
    int count = -3;
    double ratio = 0.5;
    StringListNode *items = make_list({"one", "two words"});
    // A null string means the parameter is unset, so no line is expected for "none".
    const char *none = nullptr;
    unsigned big = 4294967295u;
    // Has seven decimals, so that the rounding to six shows: 0.1234567 is written as 0.123457.
    float small = 0.1234567f;
    // In the plain layout a target is the address of the value itself. The entry with a null name
    // and PARAM_END closes the table.
    const ConfParam table[] = {
        {"flag", PARAM_BOOL, &flag},          {"name", PARAM_STRING, &name},
        {"count", PARAM_INT, &count},         {"ratio", PARAM_DOUBLE, &ratio},
        {"items", PARAM_STRING_LIST, &items}, {"none", PARAM_STRING, &none},
        {"big", PARAM_ULONG, &big},           {"small", PARAM_FLOAT, &small},
        {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
    EXPECT_EQ(read_file(path), "flag\t= True\n"
                               "name\t= \"two words\"\n"
                               "count\t= -3\n"
                               "ratio\t= 0.500000\n"
                               "items\t= one\n"
                               "items\t= \"two words\"\n"
                               "big\t= 4294967295\n"
                               "small\t= 0.123457\n");
    EXPECT_TRUE(reports().empty());
    delete_list(items);
}

// Numbers are written as "%d", "%u" and "%f" write them, at the ends of
// their ranges too.
TEST_F(Writer, NumbersAtTheEndsOfTheirRanges) {
    // INT32_MIN has no positive counterpart in 32 bits, so a writer that negates before it takes
    // digits would fail on it; INT32_MIN + 1 is the lowest value that can be negated. 7 and 10 lie
    // on either side of a second digit.
    const int32_t integers[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 7, 10, INT32_MAX};
    const uint32_t naturals[] = {0, 1, 9, 10, 4294967295u};
    // Covers a signed zero, a value that rounds to 0.000000, the largest double, infinity and a
    // NaN. The last two are written as the words that "%f" gives for them.
    const double reals[] = {0.0, -0.0, 1e-7, -2.5, 1e30, 1.7976931348623157e308, HUGE_VAL, NAN};
    std::string expected;
    // The largest double has 309 digits before the point. With the point, six decimals, the four
    // characters of "d\t= ", the newline and the closing null that makes 322 bytes, so 400 is
    // enough.
    char line[400];
    for (int32_t value : integers) {
        int32_t signed_value = value;
        // PARAM_LONG points at 32 bits here, as PARAM_INT does, whatever size long has on the
        // platform.
        int32_t long_value = value;
        const ConfParam table[] = {{"i", PARAM_INT, &signed_value},
                                   {"l", PARAM_LONG, &long_value},
                                   {nullptr, PARAM_END, nullptr}};
        ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
        snprintf(line, sizeof line, "i\t= %d\nl\t= %d\n", value, value);
        EXPECT_EQ(read_file(path), line);
    }
    for (uint32_t value : naturals) {
        uint32_t unsigned_value = value;
        // PARAM_ULONG likewise points at 32 bits.
        uint32_t ulong_value = value;
        const ConfParam table[] = {{"u", PARAM_UINT, &unsigned_value},
                                   {"ul", PARAM_ULONG, &ulong_value},
                                   {nullptr, PARAM_END, nullptr}};
        ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
        snprintf(line, sizeof line, "u\t= %u\nul\t= %u\n", value, value);
        EXPECT_EQ(read_file(path), line);
    }
    for (double value : reals) {
        double double_value = value;
        float float_value = static_cast<float>(value);
        const ConfParam table[] = {{"d", PARAM_DOUBLE, &double_value},
                                   {"f", PARAM_FLOAT, &float_value},
                                   {nullptr, PARAM_END, nullptr}};
        ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
        expected.clear();
        snprintf(line, sizeof line, "d\t= %f\n", value);
        expected += line;
        // The expected text must come from the float, not from the double it was made of: 1e30 as
        // a float is about 1.000000015e30, and "%f" prints the difference.
        snprintf(line, sizeof line, "f\t= %f\n", static_cast<double>(float_value));
        expected += line;
        EXPECT_EQ(read_file(path), expected);
    }
    EXPECT_TRUE(reports().empty());
}

// The writer gathers lines into blocks: texts longer than a block, and many
// lines that end at every offset of one, are written whole and in order.
TEST_F(Writer, TextsAcrossAndBeyondItsBlocks) {
    std::string huge(200000, 'h');
    // One blank in the middle of 200000 characters decides the quoting, so the whole text has to
    // be looked at before its first byte is written.
    huge[100000] = ' '; // quoted
    std::vector<std::string> texts;
    std::vector<const char *> items;
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 36 and letters from a to z. With "list\t= " and the newline a line
        // takes 8 to 44 bytes, so line ends drift across block borders, and the changing letters
        // would show lines that were swapped or lost. The whole list comes to about 520,000 bytes.
        texts.push_back(std::string(static_cast<size_t>(i % 37), static_cast<char>('a' + i % 26)));
    }
    // The pointers are taken only once texts is complete: push_back may move the strings, and the
    // characters of a short string move with it.
    for (const std::string &text : texts) {
        items.push_back(text.c_str());
    }
    StringListNode *list = make_list(items);
    const char *text = huge.c_str();
    const ConfParam table[] = {{"list", PARAM_STRING_LIST, &list},
                               {"huge", PARAM_STRING, &text},
                               {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
    std::string expected;
    for (const std::string &item : texts) {
        // No item needs quotes, as each is a run of one letter or empty. An empty item still gets
        // its line, "list\t= ".
        expected += "list\t= " + item + "\n";
    }
    expected += "huge\t= \"" + huge + "\"\n";
    EXPECT_EQ(read_file(path), expected);
    EXPECT_TRUE(reports().empty());
    delete_list(list);
}

// A text to save and what should follow "value\t= " in the file, quote marks included.
struct QuoteCase {
    const char *text;
    const char *written; // null: refused
};

// A text that needs quotes gets double ones, or single ones if it holds a double quote itself. A
// '{' calls for quotes when it comes first, while '}', '=' and ',' stay bare in a value. A text
// with both quote marks or with a newline has no written form and is refused.
const QuoteCase quote_cases[] = {
    {"plain", "plain"},
    {"", ""},
    {"say \"hi\"", "'say \"hi\"'"},
    {"it's", "\"it's\""},
    {"a#b", "\"a#b\""},
    {"a\tb", "\"a\tb\""},
    {"{", "\"{\""},
    {"{open", "\"{open\""},
    {"{\"x\"", "'{\"x\"'"},
    {"}", "}"},
    {"a=b", "a=b"},
    {"9,", "9,"},
    {"both ' and \"", nullptr},
    {"two\nlines", nullptr},
};

TEST_F(Writer, QuotesWhatNeedsItAndRefusesWhatCannotComeBack) {
    for (const QuoteCase &q : quote_cases) {
        // Cleared for each case, so that the count checked below belongs to this case alone.
        reports().clear();
        // Gives a refused save something to spoil: the content must still be there afterwards.
        write_file(path, "old content\n");
        const char *text = q.text;
        const ConfParam table[] = {{"value", PARAM_STRING, &text}, {nullptr, PARAM_END, nullptr}};
        int result = conf_save(path.c_str(), table, CONF_PLAIN, 0);
        if (q.written == nullptr) {
            EXPECT_EQ(result, -1) << q.text;
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].code, CONF_INTERNAL_ERROR);
            EXPECT_EQ(reports()[0].file, path);
            // The report carries the parameter's name, not the text that was refused.
            EXPECT_EQ(reports()[0].text, std::optional<std::string>("value"));
            EXPECT_EQ(read_file(path), "old content\n") << q.text;
            continue;
        }
        ASSERT_EQ(result, 0) << q.text;
        EXPECT_EQ(read_file(path), std::string("value\t= ") + q.written + "\n") << q.text;
        // The loader allocates the string it stores here, and the test frees it.
        char *loaded = nullptr;
        const ConfParam back[] = {{"value", PARAM_STRING, &loaded}, {nullptr, PARAM_END, nullptr}};
        ASSERT_EQ(conf_load(path.c_str(), back, CONF_PLAIN), 0) << q.text;
        // EXPECT_STREQ tells null from "", so the empty case also proves that an empty text comes
        // back as an empty string and not as unset.
        EXPECT_STREQ(loaded, q.text);
        free(loaded);
    }
}

// A parameter name has no quoted form in the file, so a name that would be cut or misread is
// refused outright. Each name here breaks in its own way: a blank or tab, an '=', a leading '#',
// or a leading quote mark.
TEST_F(Writer, RefusesNamesThatCannotBeWrittenBare) {
    int value = 1;
    for (const char *name : {"two words", "a=b", "#x", "'q", "\"q", "tab\tname"}) {
        reports().clear();
        const ConfParam table[] = {{name, PARAM_INT, &value}, {nullptr, PARAM_END, nullptr}};
        EXPECT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), -1) << name;
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].text, std::optional<std::string>(name));
        // The file did not exist before, so an empty result means that neither it nor a temporary
        // was created.
        EXPECT_TRUE(files_beside(path).empty()) << name;
    }
    // '[' starts a header only in the sectioned layout.
    const ConfParam table[] = {{"[x", PARAM_INT, &value}, {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
    int loaded = 0;
    const ConfParam back[] = {{"[x", PARAM_INT, &loaded}, {nullptr, PARAM_END, nullptr}};
    // Loaded back as well, to show that the loader takes the bare "[x" for a name in this layout.
    EXPECT_EQ(conf_load(path.c_str(), back, CONF_PLAIN), 0);
    EXPECT_EQ(loaded, 1);
}

TEST_F(Writer, BadTypeOrLayoutLeavesTheFileAsItWas) {
    write_file(path, "precious\n");
    int a = 1;
    int b = 2;
    int c = 3;
    // The bad entry comes last, after two that could be written, so a writer that put out lines
    // before it had checked the table would damage the old file.
    const ConfParam bad_type[] = {{"a", PARAM_INT, &a},
                                  {"b", PARAM_INT, &b},
                                  {"c", static_cast<ParamType>(12), &c},
                                  {nullptr, PARAM_END, nullptr}};
    EXPECT_EQ(conf_save(path.c_str(), bad_type, CONF_PLAIN, 0), -1);
    // Here the layout and a type are both bad. The second report gives the path and not "?", which
    // is how a bad type is reported, so the layout is checked first.
    EXPECT_EQ(conf_save_layout(path.c_str(), bad_type, 2), -1);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].code, CONF_INTERNAL_ERROR);
    EXPECT_EQ(reports()[0].file, "?");
    EXPECT_EQ(reports()[0].line, 0);
    EXPECT_EQ(reports()[1].code, CONF_INTERNAL_ERROR);
    EXPECT_EQ(reports()[1].file, path);
    EXPECT_EQ(read_file(path), "precious\n");
    // One match is the file itself; a second would be a temporary left behind.
    EXPECT_EQ(files_beside(path).size(), 1u);
}

// A destination that cannot be created has a code of its own, CONF_CREATE_FAILED, unlike the
// CONF_INTERNAL_ERROR of a table that cannot be written. The report names the path just as it was
// passed.
TEST_F(Writer, MissingFolderCannotBeCreated) {
    int a = 1;
    const ConfParam table[] = {{"a", PARAM_INT, &a}, {nullptr, PARAM_END, nullptr}};
    std::string missing = testing::TempDir() + "no_such_folder/out.ini";
    EXPECT_EQ(conf_save(missing.c_str(), table, CONF_PLAIN, 0), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].code, CONF_CREATE_FAILED);
    EXPECT_EQ(reports()[0].file, missing);
}

TEST_F(Writer, ReplacingKeepsPermissions) {
    write_file(path, "old\n");
    // 0640 differs from the 0644 that a new file gets under the usual umask, so a replacement that
    // did not take over the old mode would show.
    chmod(path.c_str(), 0640);
    int a = 1;
    const ConfParam table[] = {{"a", PARAM_INT, &a}, {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_PLAIN, 0), 0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(path), "a\t= 1\n");
    EXPECT_EQ(files_beside(path).size(), 1u);
}

// A write that fails part-way (here: the file size limit, as a full disk
// would) reports failure and leaves the old file whole.
TEST_F(Writer, FailedWriteLeavesTheOldFileWhole) {
    write_file(path, "old content that must survive\n");
    // The size limit and the ignored signal apply to a whole process. A child takes them with it
    // when it ends, so the test process can go on writing files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
        // the write fail with an error that the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes are far fewer than the 10000 characters below, so the write must fail.
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string long_text(10000, 'x');
        const char *text = long_text.c_str();
        const ConfParam table[] = {{"text", PARAM_STRING, &text}, {nullptr, PARAM_END, nullptr}};
        int result = conf_save(path.c_str(), table, CONF_PLAIN, 0);
        bool reported = reports().size() == 1 && reports()[0].code == CONF_CREATE_FAILED &&
                        reports()[0].file == path;
        // A failed expectation in the child would not reach the parent, so the outcome travels in
        // the exit status. _exit skips the exit handlers, and the child never gets to TearDown,
        // which would delete the file the parent still has to read.
        _exit(result == -1 && reported ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status of its own, so both parts are needed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(path), "old content that must survive\n");
    EXPECT_EQ(files_beside(path).size(), 1u);
}

// Sections come from the section list; conf_add_section builds one here.
TEST_F(Writer, SectionedHeadersAndPerSectionValues) {
    // Loading an empty file empties the section list, so the first section added below is number
    // 1, whatever ran before.
    ASSERT_EQ(conf_load(fixture("empty.ini").c_str(), nullptr, CONF_PLAIN), 0);
    // In the sectioned layout a target is the address of an array pointer, with one element for
    // each section. It starts null, and the calls below make the array.
    int *flags = nullptr;
    char **names = nullptr;
    const ConfParam table[] = {{"flag", PARAM_BOOL, &flags},
                               {"name", PARAM_STRING, &names},
                               {nullptr, PARAM_END, nullptr}};
    // Returns the new number of sections, so the index of the section just added is one less.
    ASSERT_EQ(conf_add_section(table, "home"), 1);
    ASSERT_EQ(conf_add_section(table, "the office"), 2);
    ASSERT_EQ(conf_add_section(table, "a]b"), 3);
    ASSERT_EQ(conf_store(table, "name", "Main St", CONF_SECTIONED, 0), 0);
    ASSERT_EQ(conf_store(table, "flag", "no", CONF_SECTIONED, 2), 0);
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, section_count), 0);
    // A flag that a section never set is left out of it, so that it loads
    // back unset (-1) rather than turned on.
    EXPECT_EQ(read_file(path), "[home]\nname\t= \"Main St\"\n\n"
                               "[\"the office\"]\n\n"
                               "[\"a]b\"]\nflag\t= False\n\n");
    int *loaded_flags = nullptr;
    char **loaded_names = nullptr;
    const ConfParam loaded[] = {{"flag", PARAM_BOOL, &loaded_flags},
                                {"name", PARAM_STRING, &loaded_names},
                                {nullptr, PARAM_END, nullptr}};
    // Returns the number of sections loaded. The section list is now the one read from the file,
    // with the same three names.
    ASSERT_EQ(conf_load(path.c_str(), loaded, CONF_SECTIONED), 3);
    EXPECT_EQ(loaded_flags[0], -1);
    EXPECT_EQ(loaded_flags[1], -1);
    EXPECT_EQ(loaded_flags[2], 0);
    // The file names a value for "name" only in the first section, so there is just this one
    // string to free.
    free(loaded_names[0]);
    free(loaded_names);
    free(loaded_flags);

    // A count of 0 writes an empty file; a table without entries writes
    // headers and blank lines only.
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 0), 0);
    EXPECT_EQ(read_file(path), "");
    const ConfParam empty[] = {{nullptr, PARAM_END, nullptr}};
    // The headers come from the section list and not from the table; a count of 2 takes the first
    // two and leaves "a]b" out.
    ASSERT_EQ(conf_save(path.c_str(), empty, CONF_SECTIONED, 2), 0);
    EXPECT_EQ(read_file(path), "[home]\n\n[\"the office\"]\n\n");
    free_strings(names, 3);
    free(flags);
}

TEST_F(Writer, RefusesSectionsThatWouldNotLoadBack) {
    ASSERT_EQ(conf_load(fixture("empty.ini").c_str(), nullptr, CONF_PLAIN), 0);
    int *counts = nullptr;
    const ConfParam table[] = {{"count", PARAM_INT, &counts}, {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_add_section(table, "home"), 1);
    // Adding accepts a name that differs from another only in case. The refusal comes when both
    // are to be saved, since loading treats them as the same section.
    ASSERT_EQ(conf_add_section(table, "Home"), 2);
    write_file(path, "precious\n");
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 2), -1); // repeated name
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 3), -1); // beyond the list
    // With a count of 1 the repeated name is not among the sections written, so the same list can
    // be saved.
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 1), 0);
    // An integer that was never set is written as 0; it has no unset mark as a flag has with -1.
    EXPECT_EQ(read_file(path), "[home]\ncount\t= 0\n\n");
    ASSERT_EQ(reports().size(), 2u);
    // For a repeated name the report's text is the later of the two, here "Home" after "home".
    EXPECT_EQ(reports()[0].text, std::optional<std::string>("Home"));
    free(counts);

    // A loaded list is known to hold no repeat; a name added to it is
    // still checked against the loaded ones.
    reports().clear();
    write_file(path, "[home]\n[work]\n");
    // The old array has just been freed, so the pointer is reset before the table is used again.
    counts = nullptr;
    ASSERT_EQ(conf_load(path.c_str(), table, CONF_SECTIONED), 2);
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 2), 0);
    ASSERT_EQ(conf_add_section(table, "WORK"), 3);
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 3), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, std::optional<std::string>("WORK"));
    // Still the result of the good save with two sections: the refused one changed nothing.
    EXPECT_EQ(read_file(path), "[home]\ncount\t= 0\n\n[work]\ncount\t= 0\n\n");
    free(counts);
}

// A sectioned table is refused at its first entry, in table order, that
// cannot be written, by its own name or by a text of any section: the
// sections' order does not change which one.
TEST_F(Writer, ASectionedTableIsRefusedAtItsFirstUnwritableEntry) {
    const char *good = "fine";
    const char *bad = "two\nlines";
    struct Case {
        const char *first_name;
        const char *first[3]; // by section
        const char *second_name;
        const char *second[3];
        const char *refused; // the report's text; null: written
    };
    // The second row is the telling one: "b" is bad in section 0 and "a" in section 2. Going
    // section by section would meet "b" first, yet "a" must be reported because it comes first in
    // the table. The fourth and fifth rows do the same for a bad text against a bad name, in both
    // orders.
    const Case cases[] = {
        {"a", {good, good, good}, "b", {good, good, good}, nullptr},
        {"a", {good, good, bad}, "b", {bad, good, good}, "a"},
        {"a", {good, good, good}, "b", {good, bad, good}, "b"},
        {"a", {good, bad, good}, "b b", {good, good, good}, "a"},
        {"a a", {good, good, good}, "b", {bad, good, good}, "a a"},
        {"a", {good, good, good}, "b b", {good, good, good}, "b b"},
    };
    // Puts three sections in the list for the saves below. The counts array is not needed after
    // that and is freed at once; the list does not depend on it.
    write_file(path, "[x]\n[y]\n[z]\n");
    int *counts = nullptr;
    const ConfParam sections_table[] = {{"count", PARAM_INT, &counts},
                                        {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load(path.c_str(), sections_table, CONF_SECTIONED), 3);
    free(counts);
    for (const Case &c : cases) {
        reports().clear();
        // Copied to local arrays because a target must be the address of a pointer to the first
        // element, and the arrays inside the case cannot give one.
        const char *first[3] = {c.first[0], c.first[1], c.first[2]};
        const char *second[3] = {c.second[0], c.second[1], c.second[2]};
        const char **first_array = first;
        const char **second_array = second;
        const ConfParam table[] = {{c.first_name, PARAM_STRING, &first_array},
                                   {c.second_name, PARAM_STRING, &second_array},
                                   {nullptr, PARAM_END, nullptr}};
        // The first case is written, so from the second case on this is the file that it left,
        // which each refusal must keep.
        const std::string before = read_file(path);
        int result = conf_save(path.c_str(), table, CONF_SECTIONED, 3);
        if (c.refused == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(reports().empty());
            continue;
        }
        EXPECT_EQ(result, -1) << c.refused;
        ASSERT_EQ(reports().size(), 1u) << c.refused;
        EXPECT_EQ(reports()[0].text, std::optional<std::string>(c.refused));
        // Nothing is left of the attempt: the old file, and no other.
        EXPECT_EQ(read_file(path), before);
        DIR *folder = opendir(testing::TempDir().c_str());
        ASSERT_NE(folder, nullptr);
        const std::string file = path.substr(path.rfind('/') + 1);
        for (const dirent *entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
            // A temporary's name starts with the file's name and ".~". No match gives npos, which
            // is not 0 either.
            EXPECT_NE(std::string(entry->d_name).rfind(file + ".~", 0), 0u) << entry->d_name;
        }
        closedir(folder);
        // A table that cannot be written is what is reported, whatever else
        // fails: here memory for the writing.
        for (int form = 0; form < 2; ++form) {
            reports().clear();
            // Makes memory run out during the save. If the writer asked for memory before it
            // checked the table, the report would be about memory and not about the entry.
            conf_test_fail_allocation(0);
            char *data = nullptr;
            size_t size = 0;
            EXPECT_EQ(form == 0 ? conf_save(path.c_str(), table, CONF_SECTIONED, 3)
                                : conf_save_buffer(&data, &size, table, CONF_SECTIONED, 3),
                      -1);
            // Turned off before the next ASSERT, which may leave the test early; the failure must
            // not carry over into later calls.
            conf_test_fail_allocation(-1);
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].code, CONF_INTERNAL_ERROR);
            EXPECT_EQ(reports()[0].text, std::optional<std::string>(c.refused));
        }
    }
}

// Everything written with every type loads back equal (floating values to
// six decimals), plain and sectioned.
TEST_F(Writer, RoundTripOfEveryType) {
    // One member for each parameter type, in the C type that its target points at.
    struct Values {
        int flag;
        char *text;
        int integer;
        unsigned uinteger;
        int long_value;
        unsigned ulong_value;
        StringListNode *list;
        float single;
        double dbl;
    };
    // The entries hold the addresses of v's members, so v must outlive the table and must not be
    // moved meanwhile.
    auto table_of = [](Values &v) {
        return std::vector<ConfParam>{{"flag", PARAM_BOOL, &v.flag},
                                      {"text", PARAM_STRING, &v.text},
                                      {"integer", PARAM_INT, &v.integer},
                                      {"uinteger", PARAM_UINT, &v.uinteger},
                                      {"long_value", PARAM_LONG, &v.long_value},
                                      {"ulong_value", PARAM_ULONG, &v.ulong_value},
                                      {"list", PARAM_STRING_LIST, &v.list},
                                      {"single", PARAM_FLOAT, &v.single},
                                      {"dbl", PARAM_DOUBLE, &v.dbl},
                                      {nullptr, PARAM_END, nullptr}};
    };
    // The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit an int. The list
    // holds texts that only quotes can bring back: one starts with '#', another is '{'. The empty
    // one must not be dropped.
    Values out = {1,
                  strdup("it's {a} \"test\"x"),
                  -2147483647 - 1,
                  4294967295u,
                  2147483647,
                  0u,
                  make_list({"first", "# not a comment", "", "{"}),
                  1.25f,
                  -3.125};
    // Strings holding both quote marks are refused; use one kind.
    free(out.text);
    // Holds a blank, a '#' and a single quote, so it must be written in double quotes.
    out.text = strdup("it's {a} #x");
    auto written = table_of(out);
    ASSERT_EQ(conf_save(path.c_str(), written.data(), CONF_PLAIN, 0), 0);
    // Zeroed, so that the pointers start null and nothing left over could pass for a loaded value.
    Values in = {};
    auto loaded = table_of(in);
    ASSERT_EQ(conf_load(path.c_str(), loaded.data(), CONF_PLAIN), 0);
    EXPECT_EQ(in.flag, 1);
    EXPECT_STREQ(in.text, out.text);
    EXPECT_EQ(in.integer, out.integer);
    EXPECT_EQ(in.uinteger, out.uinteger);
    EXPECT_EQ(in.long_value, out.long_value);
    EXPECT_EQ(in.ulong_value, out.ulong_value);
    EXPECT_EQ(list_texts(in.list), list_texts(out.list));
    // Exact comparison is right here: 1.25 and -3.125 are exact in binary and need no more than
    // six decimals, so writing and reading lose nothing.
    EXPECT_EQ(in.single, out.single);
    EXPECT_EQ(in.dbl, out.dbl);
    free(in.text);
    // The loader made this list and make_list the other, hence two different ways to release them.
    free_list(in.list);
    free(out.text);
    delete_list(out.list);

    // Sectioned: two sections, values by section.
    ASSERT_EQ(conf_load(fixture("empty.ini").c_str(), nullptr, CONF_PLAIN), 0);
    int *counts = nullptr;
    char **names = nullptr;
    double *ratios = nullptr;
    const ConfParam table[] = {{"count", PARAM_INT, &counts},
                               {"name", PARAM_STRING, &names},
                               {"ratio", PARAM_DOUBLE, &ratios},
                               {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_add_section(table, "first place"), 1);
    // The quote marks are part of the name. They have to be quoted in turn, or the loader would
    // take them off.
    ASSERT_EQ(conf_add_section(table, "'second'"), 2);
    ASSERT_EQ(conf_store(table, "count", "-5", CONF_SECTIONED, 1), 0);
    ASSERT_EQ(conf_store(table, "name", "x y", CONF_SECTIONED, 0), 0);
    ASSERT_EQ(conf_store(table, "ratio", "0.1234567", CONF_SECTIONED, 1), 0);
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, section_count), 0);
    int *counts_in = nullptr;
    char **names_in = nullptr;
    double *ratios_in = nullptr;
    const ConfParam back[] = {{"count", PARAM_INT, &counts_in},
                              {"name", PARAM_STRING, &names_in},
                              {"ratio", PARAM_DOUBLE, &ratios_in},
                              {nullptr, PARAM_END, nullptr}};
    ASSERT_EQ(conf_load(path.c_str(), back, CONF_SECTIONED), 2);
    EXPECT_STREQ(conf_section_name(0), "first place");
    EXPECT_STREQ(conf_section_name(1), "'second'");
    EXPECT_EQ(counts_in[1], -5);
    EXPECT_STREQ(names_in[0], "x y");
    // Section 1 was never given a name, so its line was left out and it loads back as null.
    EXPECT_EQ(names_in[1], nullptr);
    // 0.1234567 was stored, and the file keeps six decimals, so 0.123457 comes back.
    EXPECT_DOUBLE_EQ(ratios_in[1], 0.123457);
    free_strings(names, 2);
    free_strings(names_in, 2);
    free(counts);
    free(counts_in);
    free(ratios);
    free(ratios_in);
}

// What conf_save writes to a file, and what the stream and memory forms give
// for the same table.
struct ThreeForms {
    std::string file;
    std::string stream;
    std::string buffer;
    size_t buffer_size = 0;
};

// Saves one table to the path, to a stream and to memory, and returns the bytes of each for the
// caller to compare. It uses EXPECT and not ASSERT, because ASSERT returns without a value and
// cannot stand in a function that returns one.
ThreeForms save_three_ways(const std::string &path, const ConfParam *table, ConfLayout layout,
                           int count) {
    ThreeForms forms;
    EXPECT_EQ(conf_save(path.c_str(), table, layout, count), 0);
    forms.file = read_file(path);
    FILE *stream = tmpfile();
    EXPECT_EQ(conf_save_stream(stream, "out", table, layout, count), 0);
    // The stream was new and empty, so its position after the save is the number of bytes written.
    forms.stream = std::string(static_cast<size_t>(ftell(stream)), '\0');
    rewind(stream);
    EXPECT_EQ(fread(&forms.stream[0], 1, forms.stream.size(), stream), forms.stream.size());
    fclose(stream);
    char *data = nullptr;
    EXPECT_EQ(conf_save_buffer(&data, &forms.buffer_size, table, layout, count), 0);
    if (data != nullptr) {
        // The buffer is also a C string: a null follows the data and is not counted in the size.
        EXPECT_EQ(data[forms.buffer_size], '\0');
        forms.buffer.assign(data, forms.buffer_size);
        free(data);
    }
    return forms;
}

// One writer behind the three forms: the same bytes, for a small table, an
// empty one, texts far past the writer's blocks and many sections.
TEST_F(Writer, StreamAndBufferHoldWhatTheFileHolds) {
    int flag = 0;
    const char *text = "two words";
    double ratio = -2.5;
    StringListNode *items = make_list({"a", "it's", ""});
    std::string huge(300000, 'h');
    // Forces quotes round the huge text, so the '#' does not start a comment.
    huge[150000] = '#';
    const char *huge_text = huge.c_str();
    const ConfParam plain[] = {{"flag", PARAM_BOOL, &flag},
                               {"text", PARAM_STRING, &text},
                               {"ratio", PARAM_DOUBLE, &ratio},
                               {"items", PARAM_STRING_LIST, &items},
                               {nullptr, PARAM_END, nullptr}};
    const ConfParam long_text[] = {{"huge", PARAM_STRING, &huge_text},
                                   {"text", PARAM_STRING, &text},
                                   {nullptr, PARAM_END, nullptr}};
    const ConfParam empty[] = {{nullptr, PARAM_END, nullptr}};

    conf_clear_sections();
    int *counts = nullptr;
    char **names = nullptr;
    const ConfParam sectioned[] = {{"count", PARAM_INT, &counts},
                                   {"name", PARAM_STRING, &names},
                                   {nullptr, PARAM_END, nullptr}};
    // Each add makes the arrays longer by one section, and each store then fills the newest one:
    // section 5 gets a count of 35.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(conf_add_section(sectioned, ("section " + std::to_string(i)).c_str()), i + 1);
        ASSERT_EQ(conf_store(sectioned, "count", std::to_string(i * 7).c_str(), CONF_SECTIONED, i),
                  0);
    }
    ASSERT_EQ(conf_store(sectioned, "name", "first", CONF_SECTIONED, 0), 0);

    struct Case {
        const char *what;
        const ConfParam *table;
        ConfLayout layout;
        int count;
        // Comparing the three forms with each other would also pass if all were cut short; this
        // floor rules that out.
        size_t least; // bytes at least
    } cases[] = {
        {"every kind of line", plain, CONF_PLAIN, 0, 60},
        {"nothing", empty, CONF_PLAIN, 0, 0},
        {"no section", sectioned, CONF_SECTIONED, 0, 0},
        {"a text past the blocks", long_text, CONF_PLAIN, 0, huge.size()},
        {"many sections", sectioned, CONF_SECTIONED, 3000, 3000 * 30},
    };
    for (const Case &c : cases) {
        ThreeForms forms = save_three_ways(path, c.table, c.layout, c.count);
        EXPECT_GE(forms.file.size(), c.least) << c.what;
        EXPECT_EQ(forms.stream, forms.file) << c.what;
        EXPECT_EQ(forms.buffer, forms.file) << c.what;
        EXPECT_EQ(forms.buffer_size, forms.file.size()) << c.what;
    }
    EXPECT_TRUE(reports().empty()) << describe(reports());

    // What memory holds loads back as the file does.
    char *data = nullptr;
    size_t size = 0;
    ASSERT_EQ(conf_save_buffer(&data, &size, plain, CONF_PLAIN, 0), 0);
    char *loaded = nullptr;
    EXPECT_EQ(conf_fetch_buffer(data, size, nullptr, "text", &loaded, PARAM_STRING, CONF_PLAIN, 0,
                                nullptr),
              0);
    EXPECT_STREQ(loaded, "two words");
    free(loaded);
    free(data);
    // Only section 0 was given a name, so the other elements hold nothing to free.
    free(names[0]);
    free(names);
    free(counts);
    delete_list(items);
}

// The stream form writes from where the stream stands, and leaves it open
// and flushed for the caller.
TEST_F(Writer, StreamIsWrittenWhereItStandsAndLeftOpen) {
    int a = 1;
    const ConfParam table[] = {{"a", PARAM_INT, &a}, {nullptr, PARAM_END, nullptr}};
    FILE *stream = fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    fputs("# before\n", stream);
    ASSERT_EQ(conf_save_stream(stream, nullptr, table, CONF_PLAIN, 0), 0);
    // The file is read while the stream is still open, so the text can be there only if the save
    // flushed it.
    EXPECT_EQ(read_file(path), "# before\na\t= 1\n"); // flushed
    fputs("# after\n", stream);
    fclose(stream);
    EXPECT_EQ(read_file(path), "# before\na\t= 1\n# after\n");
    EXPECT_TRUE(reports().empty()) << describe(reports());
}

// Every refusal of the path form is made by the other two the same way:
// one report with the same code and text, under the name they go by, and
// nothing written (memory: nothing handed out).
TEST_F(Writer, StreamAndBufferRefuseWhatTheFileRefuses) {
    int value = 1;
    const char *both_quotes = "it's \"x\"";
    const ConfParam good[] = {{"value", PARAM_INT, &value}, {nullptr, PARAM_END, nullptr}};
    const ConfParam bad_name[] = {{"a b", PARAM_INT, &value}, {nullptr, PARAM_END, nullptr}};
    const ConfParam bad_text[] = {{"text", PARAM_STRING, &both_quotes},
                                  {nullptr, PARAM_END, nullptr}};
    const ConfParam bad_type[] = {{"x", static_cast<ParamType>(12), &value},
                                  {nullptr, PARAM_END, nullptr}};
    const ConfParam no_target[] = {{"value", PARAM_INT, nullptr}, {nullptr, PARAM_END, nullptr}};
    // Empties the section list, so that a count of 1 in the last case lies past its end.
    conf_clear_sections();
    struct Case {
        const char *what;
        const ConfParam *table;
        // Kept as an int so that a row can hold 2, which is no layout; it is cast just before the
        // calls.
        int layout;
        int count;
        ConfError code;
        std::optional<std::string> text;
        bool named; // the report gives the destination's name (else "?")
    } cases[] = {
        {"a null table", nullptr, CONF_PLAIN, 0, CONF_INTERNAL_ERROR, std::nullopt, true},
        {"a name with a blank", bad_name, CONF_PLAIN, 0, CONF_INTERNAL_ERROR, "a b", true},
        {"a text with both quotes", bad_text, CONF_PLAIN, 0, CONF_INTERNAL_ERROR, "text", true},
        {"a bad type", bad_type, CONF_PLAIN, 0, CONF_INTERNAL_ERROR, std::nullopt, false},
        {"a null target", no_target, CONF_PLAIN, 0, CONF_INTERNAL_ERROR, "value", true},
        {"a bad layout", good, 2, 0, CONF_INTERNAL_ERROR, std::nullopt, true},
        {"a count past the list", good, CONF_SECTIONED, 1, CONF_INTERNAL_ERROR, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const auto layout = static_cast<ConfLayout>(c.layout);
        write_file(path, "precious\n");
        reports().clear();
        EXPECT_EQ(conf_save(path.c_str(), c.table, layout, c.count), -1) << c.what;
        FILE *stream = tmpfile();
        EXPECT_EQ(conf_save_stream(stream, "named", c.table, layout, c.count), -1) << c.what;
        // A position of 0 shows that the refusal came before the first byte.
        EXPECT_EQ(ftell(stream), 0) << c.what;
        fclose(stream);
        // Starts with a pointer that is not null and a size that is not 0, so the checks below
        // prove that a refused save resets both. The address is just a value and is not read
        // through.
        char *data = reinterpret_cast<char *>(&value);
        size_t size = 99;
        EXPECT_EQ(conf_save_buffer(&data, &size, c.table, layout, c.count), -1) << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
        EXPECT_EQ(read_file(path), "precious\n") << c.what;
        ASSERT_EQ(reports().size(), 3u) << c.what << "\n" << describe(reports());
        // In the order of the three calls above, since the reports are matched to them by
        // position.
        const char *names[] = {path.c_str(), "named", "<buffer>"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reports()[i].code, c.code) << c.what;
            EXPECT_EQ(reports()[i].file, c.named ? names[i] : "?") << c.what;
            EXPECT_EQ(reports()[i].line, 0) << c.what;
            EXPECT_EQ(reports()[i].text, c.text) << c.what;
        }
    }

    // No destination, and a stream that cannot be written.
    reports().clear();
    char *data = nullptr;
    size_t size = 0;
    // Without a stream and without a name the report goes under "<stream>".
    EXPECT_EQ(conf_save_stream(nullptr, nullptr, good, CONF_PLAIN, 0), -1);
    EXPECT_EQ(conf_save_buffer(nullptr, &size, good, CONF_PLAIN, 0), -1);
    EXPECT_EQ(conf_save_buffer(&data, nullptr, good, CONF_PLAIN, 0), -1);
    EXPECT_EQ(data, nullptr);
    FILE *read_only = fopen(path.c_str(), "r");
    ASSERT_NE(read_only, nullptr);
    // The table is good and the stream refuses the bytes, so the code is CONF_CREATE_FAILED, as
    // for a missing destination.
    EXPECT_EQ(conf_save_stream(read_only, "read only", good, CONF_PLAIN, 0), -1);
    fclose(read_only);
    EXPECT_EQ(read_file(path), "precious\n");
    ASSERT_EQ(reports().size(), 4u) << describe(reports());
    const char *files[] = {"<stream>", "<buffer>", "<buffer>", "read only"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reports()[i].code, CONF_CREATE_FAILED) << files[i];
        EXPECT_EQ(reports()[i].file, files[i]);
    }
}

// Clearing the section list: no sections, no names, nothing to write; the
// caller's arrays stay theirs; sections added afterwards start again at 0.
TEST_F(Writer, ClearingTheSectionList) {
    int *counts = nullptr;
    const ConfParam table[] = {{"count", PARAM_INT, &counts}, {nullptr, PARAM_END, nullptr}};
    write_file(path, "[home]\ncount = 3\n[work]\ncount = 4\n");
    ASSERT_EQ(conf_load(path.c_str(), table, CONF_SECTIONED), 2);
    // Keeps the array at hand to show below that clearing the list neither frees nor changes it.
    int *loaded = counts;
    conf_clear_sections();
    EXPECT_EQ(section_count, 0);
    EXPECT_EQ(conf_section_name(0), nullptr);
    EXPECT_EQ(conf_section_index("home"), -1);
    EXPECT_EQ(loaded[1], 4); // the caller's array is untouched
    // The array still has two elements, but the count is measured against the list, which is now
    // empty.
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 1), -1);
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, section_count), 0);
    EXPECT_EQ(read_file(path), "");
    conf_clear_sections(); // twice is harmless
    free(loaded);

    // The array was freed just above; without this reset, adding a section would work on freed
    // memory.
    counts = nullptr;
    ASSERT_EQ(conf_add_section(table, "Home"), 1);
    ASSERT_EQ(conf_add_section(table, "home"), 2);
    EXPECT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, 2), -1); // equal but for case
    conf_clear_sections();
    // Clearing the list leaves the array to the caller, so it is freed here before a new one is
    // begun.
    free(counts);
    counts = nullptr;
    ASSERT_EQ(conf_add_section(table, "home"), 1);
    EXPECT_STREQ(conf_section_name(0), "home");
    ASSERT_EQ(conf_save(path.c_str(), table, CONF_SECTIONED, section_count), 0);
    EXPECT_EQ(read_file(path), "[home]\ncount\t= 0\n\n");
    // One report for the count past the empty list and one for the repeated name.
    ASSERT_EQ(reports().size(), 2u) << describe(reports());
    free(counts);
}

// The writer quotes by the rule the tokenizer cuts by: every character, in
// a short token and past the tokenizer's first 32 characters, comes back
// in a value, a parameter name and a section name, or (names only) is
// refused when no bare name can hold it.
TEST_F(Writer, EveryCharacterComesBackWhereverItStands) {
    // Starts at 1 because a null character would end the C string.
    for (int c = 1; c < 256; ++c) {
        if (c == '\n') {
            continue; // refused everywhere, see QuotesWhatNeedsItAndRefusesWhatCannotComeBack
        }
        const std::string character(1, static_cast<char>(c));
        // Places the character at offset 1 and at offset 40, on either side of the tokenizer's 32.
        for (size_t before : {1u, 40u}) {
            // Letters on both sides keep the character from being first or last, so the rules for
            // a leading '[', '{' or quote mark do not come in, and no blank can be lost at an end.
            const std::string text = std::string(before, 'a') + character + "b";
            const std::string where =
                "character " + std::to_string(c) + " after " + std::to_string(before);
            reports().clear();

            const char *value = text.c_str();
            const ConfParam as_value[] = {{"v", PARAM_STRING, &value},
                                          {nullptr, PARAM_END, nullptr}};
            char *data = nullptr;
            size_t size = 0;
            // Must succeed for each character: the text holds at most one kind of quote mark, so
            // the other kind can go round it.
            ASSERT_EQ(conf_save_buffer(&data, &size, as_value, CONF_PLAIN, 0), 0) << where;
            char *loaded = nullptr;
            const ConfParam back[] = {{"v", PARAM_STRING, &loaded}, {nullptr, PARAM_END, nullptr}};
            EXPECT_EQ(conf_load_buffer(data, size, nullptr, back, CONF_PLAIN), 0) << where << data;
            EXPECT_EQ(loaded != nullptr ? loaded : "(none)", text) << where;
            free(loaded);
            free(data);

            int number = 5;
            const ConfParam as_name[] = {{text.c_str(), PARAM_INT, &number},
                                         {nullptr, PARAM_END, nullptr}};
            // Inside a name, these four are the characters that would end it or start a comment. c
            // is not 0 here, which matters because strchr would find the closing null as well.
            const bool bare_name_holds_it = strchr(" \t#=", c) == nullptr;
            ASSERT_EQ(conf_save_buffer(&data, &size, as_name, CONF_PLAIN, 0),
                      bare_name_holds_it ? 0 : -1)
                << where;
            if (bare_name_holds_it) {
                int read_back = 0;
                const ConfParam name_back[] = {{text.c_str(), PARAM_INT, &read_back},
                                               {nullptr, PARAM_END, nullptr}};
                EXPECT_EQ(conf_load_buffer(data, size, nullptr, name_back, CONF_PLAIN), 0)
                    << where << data;
                EXPECT_EQ(read_back, 5) << where;
                // Freed only after a successful save; a refused one hands out null.
                free(data);
            }

            conf_clear_sections();
            // Without entries the save writes just the header, so the section name is tested
            // alone.
            const ConfParam none[] = {{nullptr, PARAM_END, nullptr}};
            ASSERT_EQ(conf_add_section(none, text.c_str()), 1);
            ASSERT_EQ(conf_save_buffer(&data, &size, none, CONF_SECTIONED, 1), 0) << where;
            // Emptied again before loading, so the name read below can only come from the saved
            // data.
            conf_clear_sections();
            EXPECT_EQ(conf_load_buffer(data, size, nullptr, none, CONF_SECTIONED), 1)
                << where << data;
            EXPECT_EQ(conf_section_name(0) != nullptr ? conf_section_name(0) : "(none)", text)
                << where;
            free(data);
            // The value and the section name must go through without a report, so the one report
            // allowed is the refused parameter name.
            EXPECT_EQ(reports().size(), bare_name_holds_it ? 0u : 1u)
                << where << describe(reports());
        }
    }
}

} // namespace
