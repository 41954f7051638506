// Reading a whole file into memory, bounded, for the readers that parse a
// file in one piece: the contact store, the registry file and the host's
// location file; and the one treatment of the bytes that such a reader is
// handed from memory instead. Header only, for both systems.
//
// Only a regular file is read. What is not one (a FIFO, a device, a
// folder, a socket) is refused at once, without reading or waiting: the
// file is opened without blocking and its open descriptor examined. A file
// larger than the caller's limit is refused before anything is read, and a
// file that grows past the limit while it is read is refused too; memory
// never grows past the limit. A string that cannot grow throws, as strings
// do.
#ifndef TROVANEL_READERS_TEXT_WHOLE_FILE_H
#define TROVANEL_READERS_TEXT_WHOLE_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace whole_file {

// Why a read did not give the file's bytes.
enum class Fault {
    none,
    cannot_open, // error_number says why
    not_a_file,  // kind says what it is
    too_large,   // size says how large it is (at least)
    cannot_read, // error_number says why
};

struct Outcome {
    Fault fault = Fault::none;
    int error_number = 0;        // with cannot_open and cannot_read
    const char *kind = "";       // with not_a_file: "a FIFO", "a device", "a folder", ...
    unsigned long long size = 0; // with too_large
};

namespace detail {

#ifdef _WIN32
using Status = struct _stati64;
inline int open_without_waiting(const char *path) {
    return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
inline int status_of(int fd, Status &status) {
    return _fstati64(fd, &status);
}
inline void stop_not_waiting(int) {}
inline long read_some(int fd, char *into, std::size_t size) {
    return _read(fd, into, static_cast<unsigned>(size));
}
inline void close_file(int fd) {
    _close(fd);
}
inline const char *kind_of(unsigned mode) {
    switch (mode & _S_IFMT) {
    case _S_IFIFO:
        return "a pipe";
    case _S_IFCHR:
        return "a device";
    case _S_IFDIR:
        return "a folder";
    default:
        return "a special file";
    }
}
inline bool is_regular(const Status &status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
#else
using Status = struct stat;
inline int open_without_waiting(const char *path) {
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
inline int status_of(int fd, Status &status) {
    return fstat(fd, &status);
}
// A regular file reads the same either way; the descriptor is made an
// ordinary one again all the same.
inline void stop_not_waiting(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}
inline long read_some(int fd, char *into, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}
inline void close_file(int fd) {
    close(fd);
}
inline const char *kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}
inline bool is_regular(const Status &status) {
    return S_ISREG(status.st_mode);
}
#endif

} // namespace detail

// Reads the regular file at path, of at most limit bytes, into bytes
// (replacing what they held). On a fault bytes hold nothing of the file.
inline Outcome read_file(const char *path, std::size_t limit, std::string &bytes) {
    Outcome outcome;
    bytes.clear();
    int fd = path != nullptr ? detail::open_without_waiting(path) : -1;
    if (fd < 0) {
        outcome.fault = Fault::cannot_open;
        outcome.error_number = path != nullptr ? errno : EINVAL;
        return outcome;
    }
    detail::Status status{};
    if (detail::status_of(fd, status) != 0) {
        outcome.fault = Fault::cannot_read;
        outcome.error_number = errno;
    } else if (!detail::is_regular(status)) {
        outcome.fault = Fault::not_a_file;
        outcome.kind = detail::kind_of(status.st_mode);
    } else if (static_cast<unsigned long long>(status.st_size) > limit) {
        outcome.fault = Fault::too_large;
        outcome.size = static_cast<unsigned long long>(status.st_size);
    }
    if (outcome.fault != Fault::none) {
        detail::close_file(fd);
        return outcome;
    }
    detail::stop_not_waiting(fd);
    // Room for the whole file at once, so that the text is not copied over
    // again as it grows.
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    long got;
    while ((got = detail::read_some(fd, chunk, sizeof chunk)) > 0) {
        if (static_cast<std::size_t>(got) > limit - bytes.size()) {
            outcome.fault = Fault::too_large;
            outcome.size = bytes.size() + static_cast<unsigned long long>(got);
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    if (got < 0) {
        outcome.fault = Fault::cannot_read;
        outcome.error_number = errno;
    }
    detail::close_file(fd);
    if (outcome.fault != Fault::none) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return outcome;
}

// The bytes of a text that a reader is handed from memory, `size` bytes at
// `data`, for its parser: never null, so that the parser may hand them on
// to memchr, memcmp and the like; null data with size 0 is the empty text.
// Null data with a size is no text at all: null.
inline const unsigned char *text_bytes(const void *data, std::size_t size) {
    static const unsigned char empty_text = 0;
    if (data == nullptr) {
        return size == 0 ? &empty_text : nullptr;
    }
    return static_cast<const unsigned char *>(data);
}

// A size as people read it: "64 MiB", "1 GiB", or "1000 bytes" when it is
// not a whole number of either.
inline std::string size_text(unsigned long long size) {
    const unsigned long long mib = 1024ull * 1024;
    if (size >= 1024 * mib && size % (1024 * mib) == 0) {
        return std::to_string(size / (1024 * mib)) + " GiB";
    }
    if (size >= mib && size % mib == 0) {
        return std::to_string(size / mib) + " MiB";
    }
    return std::to_string(size) + " bytes";
}

// Why the read failed, as a clause: "cannot open: REASON", "it is a FIFO,
// not a regular file", "it is larger than the 64 MiB such a file may
// have", "cannot read: REASON"; "" for none.
inline std::string reason(const Outcome &outcome, std::size_t limit) {
    switch (outcome.fault) {
    case Fault::none:
        return "";
    case Fault::cannot_open:
        return std::string("cannot open: ") + std::strerror(outcome.error_number);
    case Fault::not_a_file:
        return std::string("it is ") + outcome.kind + ", not a regular file";
    case Fault::too_large:
        return "it is larger than the " + size_text(limit) + " such a file may have";
    case Fault::cannot_read:
        return std::string("cannot read: ") + std::strerror(outcome.error_number);
    }
    return "";
}

// read_file for a caller that only reports: "" when the file was read,
// else "PATH: " and the reason.
inline std::string read(const char *path, std::size_t limit, std::string &bytes) {
    Outcome outcome = read_file(path, limit, bytes);
    if (outcome.fault == Fault::none) {
        return "";
    }
    return std::string(path != nullptr ? path : "") + ": " + reason(outcome, limit);
}

} // namespace whole_file

#endif
