// Internals of the stand-in registry shared by the store and the .reg reader.
#ifndef TROVANEL_PLATFORM_REGISTRY_INTERNAL_H
#define TROVANEL_PLATFORM_REGISTRY_INTERNAL_H

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace registry_internal {

struct Value {
    std::wstring name; // as first written
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A key knows its subkeys by their folded names and nothing of its own
// path, so that a path of n parts costs n names, not n paths.
struct Key {
    std::map<std::wstring, std::size_t> subkeys; // by folded name: the place in Store::keys
    std::map<std::wstring, Value> values;        // by folded name
};

// The keys as a tree. A key stays at its place for the life of the store
// (a deque keeps references valid as keys are added); a removed key is
// emptied and left there, unreachable. A root key is present once a key or
// value was set under it.
struct Store {
    std::deque<Key> keys;
    std::map<std::wstring, std::size_t> roots; // by canonical name
};

// The registry of the process: the store and the open handles (each naming
// the folded path of its key). The platform serves one thread, so nothing
// is locked.
constexpr uintptr_t first_handle = 0x1000; // well away from the roots and null
struct Registry {
    Store store;
    std::map<uintptr_t, std::wstring> handles;
    uintptr_t next_handle = first_handle;
};
Registry &registry();

// The test control's part in the Win32 functions, in the stand-in's test
// build only (registry_test_control.cpp): a failure asked for (true, with
// the error to give), and the record of every call.
#ifdef TROVANEL_STAND_IN_TESTING
bool test_fails_open(LSTATUS &error);
bool test_fails_query(LSTATUS &error);
void test_keep_call(const char *function, HKEY key, const WCHAR *name, DWORD offered,
                    bool size_only, LSTATUS result);
#else
inline bool test_fails_open(LSTATUS &) {
    return false;
}
inline bool test_fails_query(LSTATUS &) {
    return false;
}
inline void test_keep_call(const char *, HKEY, const WCHAR *, DWORD, bool, LSTATUS) {}
#endif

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
// The key with that folded path ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), or null.
Key *find_key(Store &store, const std::wstring &folded_path);
// Removes the key with that folded path and everything below it.
void delete_key(Store &store, const std::wstring &folded_path);

// What a .reg file may hold, as the registry allows it: keys below a root,
// characters of a key name and of a value name.
constexpr std::size_t reg_max_key_depth = 512;
constexpr std::size_t reg_max_key_name = 255;
constexpr std::size_t reg_max_value_name = 16383;

// Reads a .reg file's bytes into store (which is changed even on failure:
// work on a copy). On failure, error holds "source:line: reason".
bool read_reg_file(const std::string &source, const unsigned char *data, std::size_t size,
                   Store &store, std::string &error);

} // namespace registry_internal

#endif
