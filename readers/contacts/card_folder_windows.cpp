// The card files of a folder on Windows, see card_folder.h: listed with
// FindFirstFileW; paths in the system's code page, as the store's paths
// are; sorted by the names in UTF-8.

#include "card_folder.h"

#include <windows.h>

#include <algorithm>

namespace contacts_internal {

namespace {

// Lists through the wide API and makes two narrow forms of each name: one in the system's code
// page, which becomes name and path, and one in UTF-8, which serves only as the sort key and is
// dropped at the end. wide_of converts on the way in, narrow_of on the way out. An entry that
// cannot be used stays in the list with its reason; only a failed FindFirstFileW makes the listing
// return false.
std::wstring wide_of(const char *text, UINT code_page) {
    // With a length of -1 the size counts the terminator: "ab" gives 3, and the last resize cuts
    // the string back to 2.
    int size = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
    if (size <= 0) {
        return std::wstring();
    }
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(code_page, 0, text, -1, &out[0], size);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

// The name in a code page; false when a character of it has none there.
bool narrow_of(const wchar_t *name, UINT code_page, std::string &out) {
    BOOL lossy = FALSE;
    // WideCharToMultiByte fails for CP_UTF8 when it is given a pointer for the lossy flag, so none
    // is passed then.
    BOOL *check = code_page == CP_UTF8 ? nullptr : &lossy;
    int size = WideCharToMultiByte(code_page, 0, name, -1, nullptr, 0, nullptr, check);
    if (size <= 0) {
        return false;
    }
    out.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, name, -1, &out[0], size, nullptr, check);
    out.resize(static_cast<std::size_t>(size - 1));
    return !lossy;
}

bool card_file_name(const wchar_t *name) {
    const std::size_t length = wcslen(name);
    return name[0] != L'.' && length > 4 && _wcsicmp(name + length - 4, L".vcf") == 0;
}

} // namespace

bool is_folder(const char *path) {
    if (path == nullptr) {
        return false;
    }
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so without the first test a
    // missing path would pass as a folder.
    DWORD attributes = GetFileAttributesW(wide_of(path, CP_ACP).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool list_card_files(const char *folder, std::vector<CardFile> &files, std::string &why) {
    files.clear();
    std::string prefix = folder;
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/')) {
        prefix += '\\';
    }
    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW(wide_of((prefix + "*").c_str(), CP_ACP).c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        why = std::string(folder) + ": cannot list the folder (error " +
              std::to_string(GetLastError()) + ")";
        return false;
    }
    std::vector<std::pair<std::string, CardFile>> named; // by the name in UTF-8
    // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW;
    // continue jumps to that call and so still moves on.
    do {
        if (!card_file_name(found.cFileName) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
            continue;
        }
        std::string utf8;
        std::string name;
        narrow_of(found.cFileName, CP_UTF8, utf8);
        CardFile file;
        // Asked first, because a name with replaced characters yields a path that does not lead to
        // this entry; a folder with such a name gets this reason too.
        if (!narrow_of(found.cFileName, CP_ACP, name)) {
            file.not_usable = "a name that the system's code page cannot hold";
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            file.not_usable = "a folder";
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            file.not_usable = "a device";
        }
        file.name = name;
        file.path = prefix + name;
        named.emplace_back(std::move(utf8), std::move(file));
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    // The code page's bytes would order names differently from system to system: "é" is E9 in code
    // page 1252 but C3 A9 in UTF-8.
    std::sort(named.begin(), named.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &entry : named) {
        files.push_back(std::move(entry.second));
    }
    return true;
}

} // namespace contacts_internal
