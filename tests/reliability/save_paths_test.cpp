// conf_save and the file system: a target whose name is as long as a name
// may be, and targets that are symbolic links. The temporary file must fit
// the folder whatever the target's length; a link stays a link, and the
// file it leads to (over a chain of links, in another folder) gets the new
// content, replaced in its own folder; a link that leads to nothing is an
// error that names it. Nothing is left behind in either folder. Only a
// missing or a regular file that the caller may write is replaced, keeping
// its permissions and owner; every other kind of target is refused as it
// is. The temporary files of killed saves are removed, and nothing else.
#include "reliability_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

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

// A private device node: the numbers of the null device, in the test's own
// folder, never one of the machine's. False where mknod is not permitted.
bool make_device_node(const std::string &at) {
    return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool make_socket(const std::string &at) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || at.size() >= sizeof address.sun_path) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    memcpy(address.sun_path, at.c_str(), at.size() + 1);
    bool made = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

// The type and permissions of what path leads to, or 0 when nothing.
mode_t mode_of(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

mode_t link_mode_of(const std::string &path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Sets the file mode creation mask for its lifetime.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(umask(mask)) {}
    ~Umask() { umask(saved_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

  private:
    mode_t saved_;
};

// Every kind of target: what conf_save does with it, and what the path
// leads to afterwards. A refusal names the path, creates nothing and leaves
// the target as it was; a FIFO is not opened (the save would hang) and a
// device node is not replaced by a file.
TEST_F(SavePaths, ReplacesOnlyAMissingOrWritableRegularFile) {
    const Umask no_mask(0); // the modes below are those given
    const std::string store = root + "/store";
    const std::string target = root + "/links/app.ini";
    auto file = [](mode_t mode) {
        return [mode](const std::string &at) {
            write_file(at, "text = old\n");
            return chmod(at.c_str(), mode) == 0;
        };
    };
    auto linked = [&](const std::function<bool(const std::string &)> &make) {
        return [&, make](const std::string &at) {
            return symlink("../store/thing", at.c_str()) == 0 && make(store + "/thing");
        };
    };
    auto fifo = [](const std::string &at) { return mkfifo(at.c_str(), 0644) == 0; };
    auto folder = [](const std::string &at) { return mkdir(at.c_str(), 0755) == 0; };
    auto nothing = [](const std::string &) { return true; };
    struct Case {
        const char *what;
        std::function<bool(const std::string &)> make; // at the target; false: not here
        bool saved;
        mode_t after; // mode_of the target afterwards (0: nothing there)
    };
    const Case cases[] = {
        {"a regular file", file(0644), true, S_IFREG | 0644},
        {"a private file", file(0600), true, S_IFREG | 0600},
        {"a file with odd permissions", file(0751), true, S_IFREG | 0751},
        {"a missing file", nothing, true, S_IFREG | 0666}, // as fopen creates it
        {"a link to a regular file", linked(file(0640)), true, S_IFREG | 0640},
        {"a read-only file", file(0444), false, S_IFREG | 0444},
        {"a file without any permission", file(0), false, S_IFREG},
        {"a link to a read-only file", linked(file(0444)), false, S_IFREG | 0444},
        {"a dangling link", linked(nothing), false, 0},
        {"a circle of links",
         [&](const std::string &at) {
             return symlink("app.ini", (root + "/links/first.ini").c_str()) == 0 &&
                    symlink("first.ini", at.c_str()) == 0;
         },
         false, 0},
        {"a FIFO", fifo, false, S_IFIFO | 0644},
        {"a link to a FIFO", linked(fifo), false, S_IFIFO | 0644},
        {"a device node", make_device_node, false, S_IFCHR | 0666},
        {"a link to a device node", linked(make_device_node), false, S_IFCHR | 0666},
        {"a socket", make_socket, false, S_IFSOCK},
        {"a folder", folder, false, S_IFDIR | 0755},
        {"a link to a folder", linked(folder), false, S_IFDIR | 0755},
    };
    for (const Case &c : cases) {
        std::system(("rm -rf '" + root + "/links' '" + store + "'").c_str());
        make_folders(root + "/links");
        make_folders(store);
        if (!c.make(target)) {
            std::cout << "[ skipped ] " << c.what << ": cannot be made here\n";
            continue;
        }
        const mode_t link_before = link_mode_of(target);
        const std::vector<std::string> links_before = folder_entries(root + "/links");
        const std::vector<std::string> store_before = folder_entries(store);
        reports().clear();
        EXPECT_EQ(save(target, "new"), c.saved ? 0 : -1) << c.what;
        if ((c.after & S_IFMT) == S_IFSOCK) {
            EXPECT_EQ(mode_of(target) & S_IFMT, static_cast<mode_t>(S_IFSOCK)) << c.what;
        } else {
            EXPECT_EQ(mode_of(target), c.after) << c.what << ": " << std::oct << mode_of(target);
        }
        if (c.saved) {
            EXPECT_TRUE(reports().empty()) << c.what << "\n" << describe(reports());
            EXPECT_EQ(read_file(target), "text\t= new\n") << c.what;
        } else {
            ASSERT_EQ(reports().size(), 1u) << c.what << "\n" << describe(reports());
            EXPECT_EQ(reports()[0].code, CONF_CREATE_FAILED) << c.what;
            EXPECT_EQ(reports()[0].file, target) << c.what;
            if (S_ISREG(c.after)) {
                EXPECT_EQ(read_file(target), "text = old\n") << c.what;
            }
        }
        if (link_before != 0) {
            EXPECT_EQ(link_mode_of(target), link_before) << c.what;
        }
        std::vector<std::string> links_after = folder_entries(root + "/links");
        if (link_before == 0 && c.saved) {
            links_after.erase(std::remove(links_after.begin(), links_after.end(), "app.ini"),
                              links_after.end());
        }
        EXPECT_EQ(links_after, links_before) << c.what;
        EXPECT_EQ(folder_entries(store), store_before) << c.what;
    }
}

// The replacement keeps the owner and group of the file it replaces, where
// the process may give them; and a caller who may not write a file does
// not replace it, however writable its folder. Both need root (to make
// files of other owners, and to drop to another user), so elsewhere they
// are skipped.
TEST_F(SavePaths, KeepsTheOwnerAndRefusesWhatTheCallerMayNotWrite) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make files of another owner";
    }
    const std::string path = root + "/store/app.ini";
    write_file(path, "text = old\n");
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(path.c_str(), 02640), 0);
    ASSERT_EQ(save(path, "new"), 0) << describe(reports());
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(status.st_mode & 07777, 02640u); // set after the owner, so kept
    EXPECT_EQ(read_file(path), "text\t= new\n");

    // Another user (nobody's IDs) in a folder that anyone may write: a file
    // of root's that only root may write is refused; one that its group may
    // write is replaced, and gets that group but the saver as its owner; one
    // that anyone may write, of a group the saver is not in, is replaced
    // under the saver's group, which does not get the old group's rights.
    // The folder is made under /tmp: the build's own folder may be one that
    // another user cannot reach.
    const uid_t nobody = 65534;
    char shared[] = "/tmp/trovanel_owner_XXXXXX";
    ASSERT_NE(mkdtemp(shared), nullptr);
    ASSERT_EQ(chmod(shared, 0777), 0);
    const std::string shared_path = std::string(shared) + "/app.ini";
    struct Case {
        const char *what;
        mode_t mode;
        gid_t group;
        bool saved;
        mode_t mode_after;
        gid_t group_after;
    } cases[] = {
        {"root's file", 0644, 0, false, 0644, 0},
        {"a file its group may write", 0664, nobody, true, 0664, nobody},
        {"a file of another group that anyone may write", 0666, 0, true, 0606, nobody},
    };
    for (const Case &c : cases) {
        write_file(shared_path, "text = old\n");
        ASSERT_EQ(chown(shared_path.c_str(), 0, c.group), 0);
        ASSERT_EQ(chmod(shared_path.c_str(), c.mode), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0) {
                _exit(2);
            }
            reports().clear();
            int result = save(shared_path, "new");
            bool reported = reports().size() == 1 && reports()[0].code == CONF_CREATE_FAILED &&
                            reports()[0].file == shared_path;
            _exit(result == (c.saved ? 0 : -1) && (c.saved || reported) ? 0 : 1);
        }
        int exit_status = 0;
        waitpid(child, &exit_status, 0);
        ASSERT_TRUE(WIFEXITED(exit_status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(exit_status), 0) << c.what;
        EXPECT_EQ(read_file(shared_path), c.saved ? "text\t= new\n" : "text = old\n") << c.what;
        ASSERT_EQ(stat(shared_path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode_after) << c.what;
        EXPECT_EQ(status.st_gid, c.group_after) << c.what;
        EXPECT_EQ(status.st_uid, c.saved ? nobody : 0) << c.what;
        EXPECT_EQ(folder_entries(shared), std::vector<std::string>{"app.ini"}) << c.what;
    }
    std::system(("rm -rf '" + std::string(shared) + "'").c_str());
}

// A process that is gone: a child that has ended and been waited for.
pid_t ended_process() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

// A save removes the temporary files that killed saves left beside the
// file it replaces: files of its own pattern, for that file's name or in
// the short form, unchanged for a minute, of a process that is gone. A
// younger one, one of a running process, and every other name or kind of
// file stay.
TEST_F(SavePaths, RemovesWhatKilledSavesLeftAndNothingElse) {
    const std::string store = root + "/store";
    const std::string dead = std::to_string(ended_process());
    const std::string alive = std::to_string(getpid());
    const std::string app = "app.ini";
    struct Leftover {
        std::string name;
        bool old;
        bool removed;
        mode_t kind = S_IFREG;
    };
    const std::vector<Leftover> entries = {
        {app + ".~" + dead + ".0", true, true},
        {app + ".~" + dead + ".99", true, true},
        {".~" + dead + ".3", true, true},
        {app + ".~" + dead + ".1", false, false},  // younger than a minute
        {app + ".~" + alive + ".2", true, false},  // its process runs
        {app + ".~" + dead + ".100", true, false}, // no attempt of the pattern
        {app + ".~0" + dead + ".4", true, false},  // a leading zero
        {app + ".~" + dead + ".5.bak", true, false},
        {app + ".~" + dead, true, false},
        {app + ".~x" + dead + ".6", true, false},
        {app + "~" + dead + ".7", true, false},
        {"other.ini.~" + dead + ".0", true, false}, // another file's
        {"App.ini.~" + dead + ".0", true, false},
        {app + ".~" + dead + ".8", true, false, S_IFDIR},
        {app + ".~" + dead + ".9", true, false, S_IFLNK},
        {app, true, false}, // the file replaced
    };
    const timespec two_minutes_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const Leftover &entry : entries) {
        const std::string path = store + "/" + entry.name;
        if (entry.kind == S_IFDIR) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (entry.kind == S_IFLNK) {
            ASSERT_EQ(symlink(app.c_str(), path.c_str()), 0);
        } else {
            write_file(path, "text = old\n");
        }
        if (entry.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), two_minutes_ago, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    // Saved through a link: the folder of the file replaced is the one
    // cleared.
    link("../store/" + app, root + "/links/" + app);
    ASSERT_EQ(save(root + "/links/" + app, "new"), 0) << describe(reports());
    std::vector<std::string> expected;
    for (const Leftover &entry : entries) {
        if (!entry.removed) {
            expected.push_back(entry.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_entries(store), expected);
    EXPECT_EQ(read_file(store + "/" + app), "text\t= new\n");
    EXPECT_EQ(folder_entries(root + "/links"), std::vector<std::string>{app});
}

} // namespace
