// The contacts file's bytes on POSIX systems, see file_bytes.h: a regular
// file that is not empty is mapped read-only; anything else is read with
// whole_file::read.
//
// A mapped file that another program cuts shorter makes a read of the
// bytes past its new end fault with SIGBUS. Every read of the mapping runs
// inside guarded, whose handler jumps back out of it; a card is copied
// out of the mapping only while the file's size and time of change are
// those it was opened with, so that a card is never read from a file that
// was rewritten in place.

#include "file_bytes.h"
#include "whole_file.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

std::string FileBytes::open(const char *path) {
    // Not blocking on a FIFO, which is left to whole_file::read as any
    // file that is not regular.
    int descriptor = path != nullptr ? ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    struct stat info {};
    if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) <= SIZE_MAX) {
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
    std::string why = whole_file::read(path, read_);
    bytes_ = read_;
    return why;
}

bool FileBytes::guarded(void (*read)(void *context), void *context) const {
    if (mapped_ == nullptr) {
        read(context);
        return true;
    }
    struct sigaction action {};
    action.sa_handler = on_bus_error;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &bus_before);
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        guard_jump = nullptr;
        sigaction(SIGBUS, &bus_before, nullptr);
        return false;
    }
    guard_jump = &jump;
    read(context);
    guard_jump = nullptr;
    sigaction(SIGBUS, &bus_before, nullptr);
    return true;
}

namespace {

struct Copy {
    const char *from;
    char *to;
    std::size_t size;
};

void copy_bytes(void *context) {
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
    return guarded(copy_bytes, &job);
}

} // namespace contacts_internal
