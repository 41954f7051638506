// Internals of the stand-in registry shared by the store and the .reg reader.
#ifndef TROVANEL_PLATFORM_REGISTRY_INTERNAL_H
#define TROVANEL_PLATFORM_REGISTRY_INTERNAL_H

#include "win32.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace registry_internal {

struct Value {
    std::wstring name; // as first written
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::wstring path;                    // "HKEY_LOCAL_MACHINE\Software\..." as first written
    std::map<std::wstring, Value> values; // by folded name
};

// Keys by folded full path. A key's ancestors are always present too; a
// root key is present once a key or value was set under it.
using Store = std::map<std::wstring, Key>;

// The form names are compared in: upper case.
std::wstring fold(const std::wstring &text);

// The canonical name of a root key handle ("HKEY_LOCAL_MACHINE"), or null
// when the handle is not one.
const wchar_t *root_name(HKEY key);
// The canonical name for a root as a file writes it (long name or
// abbreviation, any case), or null.
const wchar_t *root_from_text(const std::wstring &text);

// Splits a path below a key on backslashes; false when a part is empty.
bool split_path(const std::wstring &path, std::vector<std::wstring> &parts);

// Creates the key at root\parts (with the keys above it) and returns it.
Key &create_key(Store &store, const std::wstring &root, const std::vector<std::wstring> &parts);
// Removes the key with that folded path and everything below it.
void delete_key(Store &store, const std::wstring &folded_path);

// Reads a .reg file's bytes into store (which is changed even on failure:
// work on a copy). On failure, error holds "source:line: reason".
bool read_reg_file(const std::string &source, const unsigned char *data, std::size_t size,
                   Store &store, std::string &error);

} // namespace registry_internal

#endif
