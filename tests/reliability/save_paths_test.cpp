// conf_save and the file system: a target whose name is as long as a name
// may be, and targets that are symbolic links. The temporary file must fit
// the folder whatever the target's length; a link stays a link, and the
// file it leads to (over a chain of links, in another folder) gets the new
// content, replaced in its own folder; a link that leads to nothing is an
// error that names it. Nothing is left behind in either folder.
#include "reliability_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

class SavePaths : public ::testing::Test {
  protected:
    std::string root;
    char *text = nullptr;
    const ConfParam table[2] = {{"text", PARAM_STRING, &text}, {nullptr, PARAM_END, nullptr}};

    void SetUp() override {
        // The process's own folder: other checkouts may run these tests at
        // the same time.
        root = testing::TempDir() + "trovanel_save_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + root + "'").c_str());
        make_folders(root + "/links");
        make_folders(root + "/store");
        conf_set_error_handler(record_report);
        reports().clear();
    }
    void TearDown() override {
        conf_set_error_handler(nullptr);
        free(text);
        std::system(("rm -rf '" + root + "'").c_str());
    }

    // Saves "text = <value>" to path; the result of conf_save.
    int save(const std::string &path, const char *value) {
        free(text);
        text = strdup(value);
        return conf_save(path.c_str(), table, CONF_PLAIN, 0);
    }
    static void link(const std::string &to, const std::string &at) {
        ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
    }
    static bool is_link(const std::string &path) {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    static std::string link_text(const std::string &path) {
        char buffer[4096];
        ssize_t got = readlink(path.c_str(), buffer, sizeof buffer);
        return got < 0 ? std::string() : std::string(buffer, static_cast<size_t>(got));
    }
};

TEST_F(SavePaths, NamesUpToTheLongestAFolderAllowsAreSaved) {
    for (size_t length : {1u, 200u, 230u, 250u, 255u}) {
        const std::string name(length, 'n');
        const std::string path = root + "/store/" + name;
        ASSERT_EQ(save(path, "first"), 0) << length << "\n" << describe(reports());
        ASSERT_EQ(save(path, "second"), 0) << length << "\n" << describe(reports());
        EXPECT_EQ(read_file(path), "text\t= second\n") << length;
        EXPECT_EQ(folder_entries(root + "/store"), std::vector<std::string>{name}) << length;
        unlink(path.c_str());
    }
    EXPECT_TRUE(reports().empty()) << describe(reports());
}

// A dotfile kept in a folder of links: every save goes through to the file
// the links lead to, however the link is written.
TEST_F(SavePaths, SavingThroughALinkReplacesTheFileItLeadsTo) {
    const std::string file = root + "/store/app.ini";
    const std::string long_file = root + "/store/" + std::string(250, 'l');
    struct Case {
        const char *what;
        std::string file;                                       // what the links lead to
        std::vector<std::pair<std::string, std::string>> links; // (text, link), the saved one last
    } cases[] = {
        {"a relative link", file, {{"../store/app.ini", root + "/links/app.ini"}}},
        {"an absolute link", file, {{file, root + "/links/app.ini"}}},
        {"a chain of links",
         file,
         {{"../store/app.ini", root + "/links/first.ini"}, {"first.ini", root + "/links/app.ini"}}},
        {"a link to a file of a 250-character name",
         long_file,
         {{"../store/" + std::string(250, 'l'), root + "/links/app.ini"}}},
    };
    for (const Case &c : cases) {
        write_file(c.file, "text = old\n");
        chmod(c.file.c_str(), 0600);
        for (const auto &l : c.links) {
            link(l.first, l.second);
        }
        const std::string saved = c.links.back().second;
        ASSERT_EQ(save(saved, "new"), 0) << c.what << "\n" << describe(reports());
        for (const auto &l : c.links) {
            EXPECT_TRUE(is_link(l.second)) << c.what << ": " << l.second;
            EXPECT_EQ(link_text(l.second), l.first) << c.what;
        }
        EXPECT_EQ(read_file(c.file), "text\t= new\n") << c.what;
        struct stat status;
        ASSERT_EQ(stat(c.file.c_str(), &status), 0) << c.what;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << c.what;
        free(text);
        text = nullptr;
        ASSERT_EQ(conf_load(saved.c_str(), table, CONF_PLAIN), 0) << c.what;
        EXPECT_STREQ(text, "new") << c.what;
        std::vector<std::string> link_names;
        for (const auto &l : c.links) {
            link_names.push_back(l.second.substr(l.second.rfind('/') + 1));
        }
        std::sort(link_names.begin(), link_names.end());
        EXPECT_EQ(folder_entries(root + "/links"), link_names) << c.what;
        EXPECT_EQ(folder_entries(root + "/store"),
                  std::vector<std::string>{c.file.substr(c.file.rfind('/') + 1)})
            << c.what;
        for (const auto &l : c.links) {
            unlink(l.second.c_str());
        }
        unlink(c.file.c_str());
    }
    EXPECT_TRUE(reports().empty()) << describe(reports());
}

// A link to nothing is not followed into a new file (a dotfile moved away
// is not silently recreated elsewhere), nor replaced by one; so for a
// circle of links.
TEST_F(SavePaths, ALinkThatLeadsNowhereIsAnErrorNamingIt) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links; // (text, link), the saved one last
    } cases[] = {
        {"a dangling link", {{"../store/missing.ini", root + "/links/app.ini"}}},
        {"a chain ending in nothing",
         {{"../store/missing.ini", root + "/links/first.ini"},
          {"first.ini", root + "/links/app.ini"}}},
        {"a circle of links",
         {{"app.ini", root + "/links/first.ini"}, {"first.ini", root + "/links/app.ini"}}},
    };
    for (const Case &c : cases) {
        for (const auto &l : c.links) {
            link(l.first, l.second);
        }
        const std::string saved = c.links.back().second;
        reports().clear();
        EXPECT_EQ(save(saved, "new"), -1) << c.what;
        ASSERT_EQ(reports().size(), 1u) << c.what << "\n" << describe(reports());
        EXPECT_EQ(reports()[0].code, CONF_CREATE_FAILED) << c.what;
        EXPECT_EQ(reports()[0].file, saved) << c.what;
        for (const auto &l : c.links) {
            EXPECT_TRUE(is_link(l.second)) << c.what;
            EXPECT_EQ(link_text(l.second), l.first) << c.what;
        }
        EXPECT_TRUE(folder_entries(root + "/store").empty()) << c.what;
        EXPECT_EQ(folder_entries(root + "/links").size(), c.links.size()) << c.what;
        for (const auto &l : c.links) {
            unlink(l.second.c_str());
        }
    }
}

} // namespace
