// The card files of a folder of contacts, as sync tools and address books
// keep them (one file per card, named by its UID): each system lists a
// folder in its own file, card_folder_posix.cpp or card_folder_windows.cpp.
#ifndef TROVANEL_READERS_CONTACTS_CARD_FOLDER_H
#define TROVANEL_READERS_CONTACTS_CARD_FOLDER_H

#include <string>
#include <vector>

namespace contacts_internal {

struct CardFile {
    std::string path;       // the folder's path, a separator and the name
    std::string name;       // as the system gives it
    std::string not_usable; // empty for a regular file, else what it is ("a FIFO", ...)
};

// Whether path names a folder (after following links).
bool is_folder(const char *path);

// The entries of a folder, not its subfolders' entries, whose names end in
// ".vcf" in any case and are not hidden (a name that begins with '.', and
// on Windows a hidden file), in the byte order of their names in UTF-8, so
// that the order is the same on every system and in every locale. Nothing
// is opened: an entry that is not a regular file (a FIFO, a device, a
// folder) or cannot be examined says so in not_usable. False with why when
// the folder cannot be listed.
bool list_card_files(const char *folder, std::vector<CardFile> &files, std::string &why);

} // namespace contacts_internal

#endif
