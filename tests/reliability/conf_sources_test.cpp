// The path forms of the configuration library (conf_load, conf_fetch) read
// only a regular file, after following links, of at most
// CONF_MAX_FILE_SIZE bytes. A FIFO (which would wait for a writer without
// end), a device (the zero device's bytes never end), a folder, and a
// larger file (made sparse, so it costs no disk) are refused at once, with
// one report naming the path; links are followed to what they lead to.
// The devices are private nodes made with mknod in the test's own folder,
// never the machine's; where mknod is not permitted they are skipped.
#include "reliability_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>

namespace {

class ConfSources : public ::testing::Test {
  protected:
    std::string root;
    int count = 0;
    const ConfParam table[2] = {{"count", PARAM_INT, &count}, {nullptr, PARAM_END, nullptr}};

    void SetUp() override {
        std::string pattern = testing::TempDir() + "trovanel_conf_sources_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        conf_set_error_handler(record_report);
        reports().clear();
    }
    void TearDown() override {
        conf_set_error_handler(nullptr);
        std::system(("rm -rf '" + root + "'").c_str());
    }
    std::string at(const std::string &name) const { return root + "/" + name; }
    // A file of exactly `size` bytes without holes: comment lines, and
    // "count = 7" last.
    static void write_lines_file(const std::string &path, size_t size) {
        const std::string last = "count = 7\n";
        std::string line(1 << 20, 'c');
        line.front() = '#';
        line.back() = '\n';
        FILE *out = fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        size_t left = size - last.size();
        while (left > 0) {
            size_t n = std::min(left, line.size());
            std::string piece = line.substr(0, n);
            piece.back() = '\n';
            ASSERT_EQ(fwrite(piece.data(), 1, n, out), n);
            left -= n;
        }
        ASSERT_EQ(fwrite(last.data(), 1, last.size(), out), last.size());
        ASSERT_EQ(fclose(out), 0);
    }
};

// Runs one call of the library on another thread and gives up waiting
// after `patience`; a FIFO that the call opened and is reading is then
// given a writer and its end, so that a call that waits never outlives the
// test.
struct Timed {
    bool finished;
    int result;
    double seconds;
};

Timed run_within(const std::function<int()> &call, const std::string &fifo_to_release,
                 std::chrono::seconds patience) {
    auto start = std::chrono::steady_clock::now();
    std::future<int> done = std::async(std::launch::async, call);
    bool finished = done.wait_for(patience) == std::future_status::ready;
    if (!finished && !fifo_to_release.empty()) {
        int writer = open(fifo_to_release.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
    }
    int result = done.get();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {finished, result, took.count()};
}

struct Source {
    const char *what;
    std::function<bool(const std::string &path)> make; // false: not permitted here
    ConfError code;                                    // CONF_OK: it is read
};

TEST_F(ConfSources, OnlyARegularFileOfBoundedSizeIsRead) {
    const std::string regular = at("regular.ini");
    write_file(regular, "count = 7\n");
    const std::string sparse = at("sparse.ini");
    const std::string zero_device = at("zero");
    auto make_fifo = [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; };
    auto make_zero = [](const std::string &path) {
        return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    };
    auto make_sparse = [](const std::string &path, off_t size) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        bool made = fd >= 0 && ftruncate(fd, size) == 0;
        if (fd >= 0) {
            close(fd);
        }
        return made;
    };
    auto link_to = [](const std::string &target) {
        return [target](const std::string &path) {
            return symlink(target.c_str(), path.c_str()) == 0;
        };
    };
    const off_t largest = static_cast<off_t>(CONF_MAX_FILE_SIZE);
    const Source sources[] = {
        {"a regular file",
         [](const std::string &path) {
             write_file(path, "count = 7\n");
             return true;
         },
         CONF_OK},
        {"a link to a regular file", link_to(regular), CONF_OK},
        {"a FIFO", make_fifo, CONF_OPEN_FAILED},
        {"a link to a FIFO",
         [&](const std::string &path) {
             return make_fifo(path + ".fifo") && link_to(path + ".fifo")(path);
         },
         CONF_OPEN_FAILED},
        {"a private zero device", make_zero, CONF_OPEN_FAILED},
        {"a link to a private zero device",
         [&](const std::string &path) {
             return make_zero(zero_device) && link_to(zero_device)(path);
         },
         CONF_OPEN_FAILED},
        {"a folder", [](const std::string &path) { return mkdir(path.c_str(), 0700) == 0; },
         CONF_OPEN_FAILED},
        {"a sparse file one byte past the limit",
         [&](const std::string &path) { return make_sparse(path, largest + 1); },
         CONF_FILE_TOO_LARGE},
        {"a link to a sparse file of 16 GiB",
         [&](const std::string &path) {
             return make_sparse(sparse, off_t{16} << 30) && link_to(sparse)(path);
         },
         CONF_FILE_TOO_LARGE},
        {"a file of exactly the limit",
         [&](const std::string &path) {
             write_lines_file(path, CONF_MAX_FILE_SIZE);
             return true;
         },
         CONF_OK},
    };
    int n = 0;
    for (const Source &s : sources) {
        const std::string path = at("source" + std::to_string(n++));
        if (!s.make(path)) {
            std::cout << "[ skipped   ] " << s.what << ": " << strerror(errno) << "\n";
            continue;
        }
        struct stat status;
        bool fifo = stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
        const std::string release = fifo ? path : std::string();
        for (const char *how : {"load", "fetch"}) {
            const std::string what = std::string(s.what) + ", " + how;
            reports().clear();
            count = 0;
            Timed got = run_within(
                [&] {
                    return std::string(how) == "load"
                               ? conf_load(path.c_str(), table, CONF_PLAIN)
                               : conf_fetch(path.c_str(), "count", &count, PARAM_INT, CONF_PLAIN, 0,
                                            nullptr);
                },
                release, std::chrono::seconds(5));
            EXPECT_TRUE(got.finished) << what << ": it waited";
            if (s.code == CONF_OK) {
                EXPECT_EQ(got.result, 0) << what << "\n" << describe(reports());
                EXPECT_EQ(count, 7) << what;
                EXPECT_TRUE(reports().empty()) << what << "\n" << describe(reports());
                continue;
            }
            EXPECT_EQ(got.result, -1) << what;
            EXPECT_LT(got.seconds, 1.0) << what;
            ASSERT_EQ(reports().size(), 1u) << what << "\n" << describe(reports());
            EXPECT_EQ(reports()[0].code, s.code) << what;
            EXPECT_EQ(reports()[0].file, path) << what;
            EXPECT_EQ(reports()[0].line, 0) << what;
            EXPECT_EQ(reports()[0].text, std::nullopt) << what;
            EXPECT_EQ(count, 0) << what;
        }
    }
}

// The default handler names the path and the limit.
TEST_F(ConfSources, TheDefaultHandlerSaysAFileIsTooLarge) {
    const std::string path = at("large.ini");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(CONF_MAX_FILE_SIZE) + 1), 0);
    close(fd);
    conf_set_error_handler(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(conf_load(path.c_str(), table, CONF_PLAIN), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Configuration file `" + path + "' is larger than 268435456 bytes.\n");
}

} // namespace
