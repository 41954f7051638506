// The bounded whole-file reader: a regular file of at most the limit is
// read exactly; anything else is refused at once, before reading, and
// leaves no bytes behind. Bytes handed from memory are never null.
#include "whole_file.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using whole_file::Fault;

const std::size_t limit = 1000;

class WholeFile : public ::testing::Test {
  protected:
    fs::path folder;

    void SetUp() override {
        folder = fs::path(testing::TempDir()) /
                 ("trovanel_whole_file_" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    fs::path file_of(const std::string &name, const std::string &bytes) {
        fs::path path = folder / name;
        std::FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
};

// Regular files up to the limit, byte for byte, NUL bytes and all.
TEST_F(WholeFile, ReadsARegularFileExactly) {
    const std::string texts[] = {"", "a", std::string("nul\0inside", 10),
                                 std::string(limit - 1, 'x'), std::string(limit, 'y')};
    for (const std::string &text : texts) {
        std::string bytes = "left from before";
        whole_file::Outcome outcome =
            whole_file::read_file(file_of("regular", text).c_str(), limit, bytes);
        EXPECT_EQ(outcome.fault, Fault::none) << text.size();
        EXPECT_EQ(bytes, text);
    }
    // Larger than one chunk of the reader's, with the limit above it.
    const std::string large(200000, 'q');
    std::string bytes;
    EXPECT_EQ(whole_file::read_file(file_of("large", large).c_str(), large.size(), bytes).fault,
              Fault::none);
    EXPECT_EQ(bytes, large);
}

struct RefusedCase {
    const char *what;
    Fault fault;
    std::string reason;
};

// What is not a regular file of at most the limit is refused without
// reading it: a FIFO that nobody writes does not make the reader wait, a
// device node is not read, a file past the limit is not read even when it
// holds nothing but a hole.
TEST_F(WholeFile, RefusesAtOnceWhatItMustNotRead) {
    const RefusedCase cases[] = {
        {"missing", Fault::cannot_open, "cannot open: No such file or directory"},
        {"one past the limit", Fault::too_large,
         "it is larger than the 1000 bytes such a file may have"},
        {"sparse, 64 MiB past the limit", Fault::too_large,
         "it is larger than the 1000 bytes such a file may have"},
        {"FIFO", Fault::not_a_file, "it is a FIFO, not a regular file"},
        {"folder", Fault::not_a_file, "it is a folder, not a regular file"},
        {"device", Fault::not_a_file, "it is a device, not a regular file"},
        {"more than its size says", Fault::too_large,
         "it is larger than the 1000 bytes such a file may have"},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        // A file of the kernel's that says it is empty, and holds more than
        // the limit.
        const fs::path path = what == "more than its size says" ? fs::path("/proc/self/maps")
                                                                : folder / ("case " + what);
        if (what == "one past the limit") {
            file_of(path.filename().string(), std::string(limit + 1, 'x'));
        } else if (what == "sparse, 64 MiB past the limit") {
            file_of(path.filename().string(), "");
            fs::resize_file(path, limit + (64u << 20));
        } else if (what == "FIFO") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (what == "folder") {
            fs::create_directory(path);
        } else if (what == "more than its size says" && !fs::exists(path)) {
            continue;
        } else if (what == "device") {
            // A node of the test's own (the numbers of the zero device),
            // never the machine's.
            if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
                std::printf("skipped: cannot make a device node here\n");
                continue;
            }
        }
        std::string bytes = "left from before";
        auto start = std::chrono::steady_clock::now();
        whole_file::Outcome outcome = whole_file::read_file(path.c_str(), limit, bytes);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(whole_file::reason(outcome, limit), c.reason);
        EXPECT_EQ(whole_file::read(path.c_str(), limit, bytes), path.string() + ": " + c.reason);
    }
    std::string bytes;
    whole_file::Outcome no_path = whole_file::read_file(nullptr, limit, bytes);
    EXPECT_EQ(no_path.fault, Fault::cannot_open);
    EXPECT_EQ(whole_file::read(nullptr, limit, bytes), ": cannot open: Invalid argument");
}

// Null data is the empty text when its size is 0, and no text with a
// size; any other data is the caller's own.
TEST(WholeFileTextBytes, AreNeverNullAndNullWithASizeIsNone) {
    const char text[] = "abc";
    EXPECT_EQ(whole_file::text_bytes(text, 3), reinterpret_cast<const unsigned char *>(text));
    EXPECT_EQ(whole_file::text_bytes(text, 0), reinterpret_cast<const unsigned char *>(text));
    const unsigned char *empty = whole_file::text_bytes(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::memchr(empty, 'a', 0), nullptr);
    EXPECT_EQ(whole_file::text_bytes(nullptr, 1), nullptr);
    EXPECT_EQ(whole_file::text_bytes(nullptr, 4096), nullptr);
}

TEST(WholeFileSizes, AreShownAsPeopleReadThem) {
    const struct {
        unsigned long long size;
        const char *text;
    } cases[] = {{0, "0 bytes"},
                 {1000, "1000 bytes"},
                 {1u << 20, "1 MiB"},
                 {64u << 20, "64 MiB"},
                 {(64u << 20) + 1, "67108865 bytes"},
                 {1ull << 30, "1 GiB"},
                 {3ull << 29, "1536 MiB"}};
    for (const auto &c : cases) {
        EXPECT_EQ(whole_file::size_text(c.size), c.text) << c.size;
    }
}

} // namespace
