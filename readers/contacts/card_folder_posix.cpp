// The card files of a folder on POSIX systems, see card_folder.h: names as
// bytes, examined with stat (links followed), never opened.

#include "card_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace contacts_internal {

namespace {

// Walks the folder once, keeps the names that pass the filter and uses one stat per entry to tell
// a regular file from one with a reason in not_usable. An entry that fails its stat stays in the
// list; only a failed opendir makes the listing return false.
bool card_file_name(const char *name) {
    const std::size_t length = std::strlen(name);
    // The length test keeps the pointer to the last four characters inside the name.
    return name[0] != '.' && length > 4 && strcasecmp(name + length - 4, ".vcf") == 0;
}

std::string kind_of(mode_t mode) {
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a FIFO"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : "not a regular file";
}

} // namespace

bool is_folder(const char *path) {
    struct stat info {};
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool list_card_files(const char *folder, std::vector<CardFile> &files, std::string &why) {
    files.clear();
    // Closes the listing on every way out, also when an allocation throws; closedir is not called
    // for a null pointer.
    std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(folder), closedir);
    if (!listing) {
        why = std::string(folder) + ": cannot list the folder: " + std::strerror(errno);
        return false;
    }
    std::string prefix = folder;
    // Both "cards" and "cards/" give "cards/a.vcf".
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    while (const dirent *entry = readdir(listing.get())) {
        if (!card_file_name(entry->d_name)) {
            continue;
        }
        CardFile file{prefix + entry->d_name, entry->d_name, ""};
        struct stat info {};
        // A link whose target is gone fails here and is listed with the error's text.
        if (stat(file.path.c_str(), &info) != 0) {
            file.not_usable = std::string("cannot be examined: ") + std::strerror(errno);
        } else if (!S_ISREG(info.st_mode)) {
            file.not_usable = kind_of(info.st_mode);
        }
        files.push_back(std::move(file));
    }
    // readdir promises no order. Strings compare as unsigned bytes, so "B.vcf" comes before
    // "a.vcf".
    std::sort(files.begin(), files.end(),
              [](const CardFile &a, const CardFile &b) { return a.name < b.name; });
    return true;
}

} // namespace contacts_internal
