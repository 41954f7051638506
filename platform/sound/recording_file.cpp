#include "recording_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace recording_file {

namespace {

// What a file that is not a regular one is, for a message.
const char *kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a link";
    }
    return "a special file";
}

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link at path leads to, over the whole chain; false with why.
bool follow_links(const std::string &path, std::string &final_path, std::string &reason) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        reason = errno == ENOENT ? "it is a link to nothing"
                 : errno == ELOOP
                     ? "it is a link that leads round in a circle"
                     : std::string("its link cannot be followed: ") + std::strerror(errno);
        return false;
    }
    final_path = resolved;
    std::free(resolved);
    return true;
}

// The permissions a new file gets: 0666 less the umask.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Sets the temporary file's owner, group and permissions to the target's.
void take_target_mode(int fd, const Target &target) {
    if (!target.exists) {
        fchmod(fd, new_file_mode());
        return;
    }
    // Owner first: a change of owner may clear the set-ID bits.
    if (fchown(fd, target.owner, target.group) != 0) {
        (void)fchown(fd, static_cast<uid_t>(-1), target.group);
    }
    mode_t mode = target.mode & 07777;
    struct stat made;
    if (fstat(fd, &made) != 0 || made.st_gid != target.group) {
        mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID); // never to another group
    }
    fchmod(fd, mode);
}

// Whether the file open on fd is the one that info describes, and no
// running recording holds it.
bool is_abandoned(int fd, const struct stat &info) {
    struct stat opened;
    return fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev &&
           opened.st_ino == info.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

bool is_temporary_name(const char *name) {
    const size_t prefix = sizeof temporary_prefix - 1;
    if (std::strncmp(name, temporary_prefix, prefix) != 0 ||
        std::strlen(name) != prefix + temporary_random_length) {
        return false;
    }
    for (const char *c = name + prefix; *c != '\0'; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter && !(*c >= '0' && *c <= '9')) {
            return false;
        }
    }
    return true;
}

bool check_target(const std::string &path, Target &target, std::string &reason) {
    if (path.empty()) {
        reason = "no file name for the recording";
        return false;
    }
    target = Target{};
    target.final_path = path;
    struct stat info;
    const bool is_link = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (is_link && !follow_links(path, target.final_path, reason)) {
        return false;
    }
    const std::string it = is_link ? "the file it leads to, " + target.final_path + "," : "it";
    if (lstat(target.final_path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return true; // created
        }
        reason = it + " cannot be examined: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = it + " is " + kind_of(info.st_mode) + ", not a regular file";
        return false;
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        reason = it + " is read-only";
        return false;
    }
    if (faccessat(AT_FDCWD, target.final_path.c_str(), W_OK, AT_EACCESS) != 0) {
        reason = it + " cannot be written by this user: " + std::strerror(errno);
        return false;
    }
    target.exists = true;
    target.mode = info.st_mode;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    return true;
}

int create_temporary(const Target &target, char (&path)[PATH_MAX], std::string &reason) {
    const std::string folder = folder_of(target.final_path);
    // A short name of its own fits the folder whatever the target's name is.
    const std::string name =
        folder + "/" + temporary_prefix + std::string(temporary_random_length, 'X');
    if (name.size() >= sizeof path || target.final_path.size() >= sizeof path) {
        reason = "the path is too long";
        return -1;
    }
    std::memcpy(path, name.c_str(), name.size() + 1);
    int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot create a file in " + folder + ": " + std::strerror(errno);
        path[0] = '\0';
        return -1;
    }
    // The lock tells a later recording that this one is running, however
    // long its file stays unchanged (a long pause is not written out).
    flock(fd, LOCK_EX | LOCK_NB);
    take_target_mode(fd, target);
    return fd;
}

unsigned remove_leftovers_beside(const std::string &path) {
    DIR *dir = opendir(folder_of(path).c_str());
    if (dir == nullptr) {
        return 0;
    }
    const int dir_fd = dirfd(dir);
    const time_t now = std::time(nullptr);
    unsigned removed = 0;
    while (const struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        struct stat info;
        if (!is_temporary_name(name) || fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || now - info.st_mtime < leftover_age_s) {
            continue;
        }
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = openat(dir_fd, name, O_RDONLY | flags);
        if (fd < 0) {
            fd = openat(dir_fd, name, O_WRONLY | flags); // a write-only recording
        }
        if (fd < 0) {
            continue;
        }
        if (is_abandoned(fd, info) && unlinkat(dir_fd, name, 0) == 0) {
            ++removed;
        }
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool still_replaceable(const char *final_path) {
    struct stat info;
    if (lstat(final_path, &info) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

} // namespace recording_file
