// The floors of reading a data set's file.
#include "floors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps a heap copy of `length` bytes at text; false when there is no
// memory.
bool keep_copy(const char *text, size_t length, std::vector<char *> &copies) {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    copies.push_back(copy);
    return true;
}

// What read_copies keeps of the line from `line` to its line feed: the
// section name between '[' and ']' (or the feed), or the value after '='
// and one blank, up to the feed; null when the line has neither.
const char *kept_text(const char *line, const char *feed, const char *&stop) {
    stop = feed;
    if (*line == '[') {
        const char *name = line + 1;
        auto *close =
            static_cast<const char *>(std::memchr(name, ']', static_cast<size_t>(feed - name)));
        stop = close != nullptr ? close : feed;
        return name;
    }
    auto *equals =
        static_cast<const char *>(std::memchr(line, '=', static_cast<size_t>(feed - line)));
    if (equals == nullptr) {
        return nullptr;
    }
    return equals + (equals + 1 < feed && equals[1] == ' ' ? 2 : 1);
}

// Keeps what read_copies keeps of every whole line from p to end. Returns
// where the first line without its line feed begins (end when none), or
// null when memory ran out.
const char *copy_whole_lines(const char *p, const char *end, std::vector<char *> &copies) {
    for (;;) {
        auto *feed = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (feed == nullptr) {
            return p;
        }
        const char *stop = nullptr;
        const char *text = kept_text(p, feed, stop);
        if (text != nullptr && !keep_copy(text, static_cast<size_t>(stop - text), copies)) {
            return nullptr;
        }
        p = feed + 1;
    }
}

} // namespace

bool fgets_floor(Work &work) {
    FILE *stream = std::fopen(work.path.c_str(), "r");
    if (stream == nullptr) {
        return false;
    }
    char buffer[4096];
    long lines = 0;
    while (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
        ++lines;
    }
    std::fclose(stream);
    return lines > 0;
}

bool fgets_copies(Work &work) {
    FILE *stream = std::fopen(work.path.c_str(), "r");
    if (stream == nullptr) {
        return false;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
        const char *text = buffer[0] == '[' ? buffer + 1 : std::strchr(buffer, '=');
        if (text == nullptr) {
            continue;
        }
        text += text[0] == '=';
        if (!keep_copy(text, std::strcspn(text, "]\n"), work.copies)) {
            std::fclose(stream);
            return false;
        }
    }
    std::fclose(stream);
    return !work.copies.empty();
}

bool read_copies(Work &work) {
    int fd = open(work.path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::vector<char> &block = work.block;
    size_t kept = 0; // the bytes of an unfinished line at the block's start
    for (;;) {
        ssize_t got = read(fd, block.data() + kept, block.size() - kept);
        if (got <= 0) {
            break;
        }
        const char *end = block.data() + kept + static_cast<size_t>(got);
        const char *rest = copy_whole_lines(block.data(), end, work.copies);
        if (rest == nullptr) {
            close(fd);
            return false;
        }
        kept = static_cast<size_t>(end - rest);
        std::memmove(block.data(), rest, kept);
        if (kept == block.size()) {
            block.resize(block.size() * 2);
        }
    }
    close(fd);
    return !work.copies.empty();
}

void free_copies(Work &work) {
    for (char *copy : work.copies) {
        std::free(copy);
    }
    work.copies.clear();
}

const char *allocate_block(Work &work) {
    work.block.resize(64 * 1024);
    return nullptr;
}

bool write_rename(Work &work) {
    int fd = open(work.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const char *p = work.content.data();
    size_t left = work.content.size();
    while (left > 0) {
        ssize_t put = write(fd, p, left);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    bool closed = close(fd) == 0;
    if (left > 0 || !closed || std::rename(work.temporary.c_str(), work.saved.c_str()) != 0) {
        std::remove(work.temporary.c_str());
        return false;
    }
    return true;
}
