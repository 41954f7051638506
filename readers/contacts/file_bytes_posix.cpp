// The contacts file's bytes on POSIX systems, see file_bytes.h: a regular
// file that is not empty is mapped read-only; anything else is read with
// whole_file::read. A read of a large mapping is cut into parts that run on
// threads of their own: the system's work of bringing in the pages, more
// than the reading itself, then goes on at once on several processors.
//
// A mapped file that another program cuts shorter makes a read of the
// bytes past its new end fault with SIGBUS. Every read of the mapping runs
// inside guarded, whose handler jumps back out of the read that faulted
// (each part's thread has a jump of its own); a card is copied out of the
// mapping only while the file's size and time of change are those it was
// opened with, so that a card is never read from a file that was rewritten
// in place.

#include "file_bytes.h"
#include "whole_file.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace contacts_internal {

namespace {

// The jump out of the guarded read of this thread, if one runs.
thread_local sigjmp_buf *guard_jump = nullptr;
// The handling of SIGBUS before the guarded read that runs.
struct sigaction bus_before;

void on_bus_error(int) {
    if (guard_jump != nullptr) {
        siglongjmp(*guard_jump, 1);
    }
    // Not a read of the mapping: the handling before takes the fault,
    // which comes again once this returns.
    sigaction(SIGBUS, &bus_before, nullptr);
}

} // namespace

FileBytes::~FileBytes() {
    if (mapped_ != nullptr) {
        munmap(mapped_, bytes_.size());
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

std::string FileBytes::open(const char *path, std::size_t limit) {
    // Not blocking on a FIFO, which is left to whole_file::read as any
    // file that is not regular, and so is a file past the limit.
    int descriptor = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    struct stat info {};
    if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) <= limit) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (mapped != MAP_FAILED) {
            mapped_ = mapped;
            bytes_ = std::string_view(static_cast<const char *>(mapped), size);
            descriptor_ = descriptor;
            size_ = static_cast<long long>(info.st_size);
            changed_seconds_ = static_cast<long long>(info.st_mtim.tv_sec);
            changed_nanoseconds_ = static_cast<long>(info.st_mtim.tv_nsec);
            return "";
        }
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
    std::string why = whole_file::read(path, limit, read_);
    bytes_ = read_;
    return why;
}

namespace {

// The bytes of a part, at least, and the most parts.
const std::size_t part_bytes = std::size_t{8} << 20;
const unsigned most_parts = 6;

struct PartRead {
    void (*read)(void *context, std::size_t part);
    void *context;
    std::size_t part;
    bool faulted;
};

// One part's read, on the thread that runs it.
void read_part(PartRead &run) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        guard_jump = nullptr;
        run.faulted = true;
        return;
    }
    guard_jump = &jump;
    run.read(run.context, run.part);
    guard_jump = nullptr;
}

} // namespace

std::size_t FileBytes::parts() const {
    const unsigned processors = std::thread::hardware_concurrency();
    std::size_t parts = mapped_ != nullptr ? bytes_.size() / part_bytes : 0;
    parts = std::min<std::size_t>(parts, std::min(most_parts, processors));
    return std::max<std::size_t>(parts, 1);
}

bool FileBytes::guarded(std::size_t parts, void (*read)(void *context, std::size_t part),
                        void *context) const {
    if (mapped_ == nullptr) {
        for (std::size_t part = 0; part < parts; ++part) {
            read(context, part);
        }
        return true;
    }
    std::vector<PartRead> runs;
    std::vector<std::thread> threads;
    runs.reserve(parts);
    threads.reserve(parts);
    for (std::size_t part = 0; part < parts; ++part) {
        runs.push_back(PartRead{read, context, part, false});
    }
    struct sigaction action {};
    action.sa_handler = on_bus_error;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &bus_before);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(read_part, std::ref(runs[part]));
        } catch (...) {
            read_part(runs[part]); // no thread to be had: here
        }
    }
    if (parts > 0) {
        read_part(runs[0]);
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    sigaction(SIGBUS, &bus_before, nullptr);
    for (const PartRead &run : runs) {
        if (run.faulted) {
            return false;
        }
    }
    return true;
}

namespace {

struct Copy {
    const char *from;
    char *to;
    std::size_t size;
};

void copy_bytes(void *context, std::size_t) {
    const Copy &copy = *static_cast<const Copy *>(context);
    std::memcpy(copy.to, copy.from, copy.size);
}

} // namespace

bool FileBytes::copy(std::size_t at, std::size_t size, std::string &out) const {
    if (at > bytes_.size() || size > bytes_.size() - at) {
        return false;
    }
    out.resize(size);
    if (mapped_ == nullptr) {
        std::memcpy(&out[0], bytes_.data() + at, size);
        return true;
    }
    struct stat info {};
    if (fstat(descriptor_, &info) != 0 || static_cast<long long>(info.st_size) != size_ ||
        static_cast<long long>(info.st_mtim.tv_sec) != changed_seconds_ ||
        static_cast<long>(info.st_mtim.tv_nsec) != changed_nanoseconds_) {
        return false;
    }
    Copy job{bytes_.data() + at, &out[0], size};
    return guarded(1, copy_bytes, &job);
}

} // namespace contacts_internal
