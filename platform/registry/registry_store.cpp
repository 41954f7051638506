// The stand-in registry's store and its Win32 functions. One store per
// process; the platform serves one thread, so nothing is locked.

#include "registry_internal.h"
#include "stand_in_registry.h"
#include "utf8_text.h"
#include "whole_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <limits>
#include <map>
#include <new>

namespace registry_internal {

namespace {

// Lookups compare handle numbers exactly, and root_from_text compares folded text with both
// spellings, so name and abbreviation must be written here in upper case.
struct Root {
    uintptr_t handle;
    const wchar_t *name;
    const wchar_t *abbreviation;
};

const Root roots[] = {
    {0x80000000u, L"HKEY_CLASSES_ROOT", L"HKCR"},   {0x80000001u, L"HKEY_CURRENT_USER", L"HKCU"},
    {0x80000002u, L"HKEY_LOCAL_MACHINE", L"HKLM"},  {0x80000003u, L"HKEY_USERS", L"HKU"},
    {0x80000005u, L"HKEY_CURRENT_CONFIG", L"HKCC"},
};

} // namespace

// Folds one character to one character, so the length stays the same. ASCII letters are mapped by
// hand and do not depend on the locale. For the rest, a name is found again only if it was stored
// and sought under the same locale mapping.
std::wstring fold(const std::wstring &text) {
    std::wstring out(text);
    for (wchar_t &c : out) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        } else if (c >= 0x80) {
            // Beyond ASCII the C library's mapping of the current locale.
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    return out;
}

const wchar_t *root_name(HKEY key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    for (const Root &root : roots) {
        if (root.handle == value) {
            return root.name;
        }
    }
    return nullptr;
}

// Takes the whole root name and no path: "hklm" folds to "HKLM" and gives "HKEY_LOCAL_MACHINE".
// The pointer leads into the static table, so the caller must not free it.
const wchar_t *root_from_text(const std::wstring &text) {
    std::wstring folded = fold(text);
    for (const Root &root : roots) {
        if (folded == root.name || folded == root.abbreviation) {
            return root.name;
        }
    }
    return nullptr;
}

// An empty path is valid and gives no parts, meaning the key itself. "A\B" gives A and B, while
// "\A", "A\" and "A\\B" are refused because one part is empty. After a refusal, parts still holds
// what came before the empty part.
bool split_path(const std::wstring &path, std::vector<std::wstring> &parts) {
    parts.clear();
    if (path.empty()) {
        return true;
    }
    size_t start = 0;
    for (;;) {
        size_t end = path.find(L'\\', start);
        std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
        if (part.empty()) {
            return false;
        }
        parts.push_back(part);
        if (end == std::wstring::npos) {
            return true;
        }
        start = end + 1;
    }
}

namespace {

// The place of the subkey of `parent` with that folded name, created when
// missing.
std::size_t subkey(Store &store, std::size_t parent, const std::wstring &folded_name) {
    auto found = store.keys[parent].subkeys.find(folded_name);
    if (found != store.keys[parent].subkeys.end()) {
        return found->second;
    }
    // The new key goes to the end, which makes its index the last one. Places of removed keys are
    // not reused, so the deque grows until the store is replaced as a whole.
    store.keys.emplace_back();
    std::size_t place = store.keys.size() - 1;
    store.keys[parent].subkeys.emplace(folded_name, place);
    return place;
}

// The parts of a folded path, split at backslashes.
std::vector<std::wstring> folded_parts(const std::wstring &folded_path) {
    // Unlike split_path this keeps empty parts and refuses nothing. The result has at least one
    // part even for an empty path, which lets find_key read parts[0] unchecked.
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t end = folded_path.find(L'\\', start);
        parts.push_back(folded_path.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) {
            return parts;
        }
        start = end + 1;
    }
}

} // namespace

// The root must already be the canonical upper-case name, because it goes into the map as it is;
// the parts are folded here. The reference stays valid while keys are added, but not once the
// store itself is replaced, as load does.
Key &create_key(Store &store, const std::wstring &root, const std::vector<std::wstring> &parts) {
    auto found = store.roots.find(root);
    std::size_t place;
    if (found != store.roots.end()) {
        place = found->second;
    } else {
        store.keys.emplace_back();
        place = store.keys.size() - 1;
        store.roots.emplace(root, place);
    }
    // Each missing key on the way is created. For the parts "Software" and "X" under a root not
    // yet stored, three keys are added: the root, SOFTWARE and X.
    for (const std::wstring &part : parts) {
        place = subkey(store, place, fold(part));
    }
    return store.keys[place];
}

Key *find_key(Store &store, const std::wstring &folded_path) {
    std::vector<std::wstring> parts = folded_parts(folded_path);
    // The first part is the root. A root under which nothing was set has no entry, so null here
    // does not mean that its handle is bad; callers tell the two apart with is_root_path.
    auto root = store.roots.find(parts[0]);
    if (root == store.roots.end()) {
        return nullptr;
    }
    Key *key = &store.keys[root->second];
    for (size_t i = 1; i < parts.size(); ++i) {
        auto found = key->subkeys.find(parts[i]);
        if (found == key->subkeys.end()) {
            return nullptr;
        }
        key = &store.keys[found->second];
    }
    return key;
}

// First takes the key out of its parent or out of the roots, then empties it and what lies below.
// Open handles are left alone: they hold paths, so later use finds the key missing, or finds a new
// key created at the same path.
void delete_key(Store &store, const std::wstring &folded_path) {
    std::size_t removed;
    size_t slash = folded_path.rfind(L'\\');
    // Without a backslash the path is a root itself, which is listed in roots and has no parent
    // key.
    if (slash == std::wstring::npos) {
        auto root = store.roots.find(folded_path);
        if (root == store.roots.end()) {
            return;
        }
        removed = root->second;
        store.roots.erase(root);
    } else {
        Key *parent = find_key(store, folded_path.substr(0, slash));
        if (parent == nullptr) {
            return;
        }
        auto found = parent->subkeys.find(folded_path.substr(slash + 1));
        if (found == parent->subkeys.end()) {
            return;
        }
        removed = found->second;
        parent->subkeys.erase(found);
    }
    // Everything below is emptied, without recursion however deep it goes.
    std::vector<std::size_t> pending{removed};
    while (!pending.empty()) {
        Key &key = store.keys[pending.back()];
        pending.pop_back();
        // The children must be noted before the key is reset, since its subkey map is the sole way
        // to reach them.
        for (const auto &child : key.subkeys) {
            pending.push_back(child.second);
        }
        // Resetting frees the names and data but keeps the place, so the indexes held by other
        // keys still point to the right ones.
        key = Key();
    }
}

Registry &registry() {
    static Registry instance;
    return instance;
}

} // namespace registry_internal

namespace {

using namespace registry_internal;

// The folded path of a root or open handle, or false.
bool path_of(HKEY key, std::wstring &path) {
    if (const wchar_t *root = root_name(key)) {
        path = fold(root);
        return true;
    }
    // A handle gives its path even when the key has been removed since; whether the key still
    // exists is for the caller to check.
    auto it = registry().handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == registry().handles.end()) {
        return false;
    }
    path = it->second;
    return true;
}

// A root key's path has no backslash; a root exists even when nothing was
// set below it.
bool is_root_path(const std::wstring &path) {
    return path.find(L'\\') == std::wstring::npos;
}

bool key_exists(const std::wstring &path) {
    return is_root_path(path) || find_key(registry().store, path) != nullptr;
}

LSTATUS open_key(HKEY key, LPCWSTR sub_key, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    // Left unset on purpose of the contract: it has a value only when test_fails_open returns
    // true. The check comes before the handle is looked at, so a requested failure is used up even
    // by a call with a bad handle.
    LSTATUS failure;
    if (test_fails_open(failure)) {
        return failure;
    }
    Registry &s = registry();
    std::wstring path;
    if (!path_of(key, path)) {
        return ERROR_INVALID_HANDLE;
    }
    if (!key_exists(path)) {
        return ERROR_KEY_DELETED;
    }
    std::vector<std::wstring> parts;
    // A null sub_key counts as empty and opens the key itself again. A malformed path is reported
    // like a missing key.
    if (!split_path(sub_key ? sub_key : L"", parts)) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Builds the form that find_key expects: a root handle for HKEY_LOCAL_MACHINE with
    // "Software\X" becomes "HKEY_LOCAL_MACHINE\SOFTWARE\X".
    for (const std::wstring &part : parts) {
        path += L'\\';
        path += fold(part);
    }
    // With no parts, key_exists has already answered. Asking find_key again would wrongly refuse a
    // root under which nothing was set.
    if (!parts.empty() && find_key(s.store, path) == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Each successful open gets a number of its own, 0x1000, then 0x1010 and so on, even for a key
    // that is already open. Each therefore needs its own close.
    uintptr_t handle = s.next_handle;
    s.next_handle += 0x10;
    s.handles[handle] = path;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LSTATUS query_value(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                    LPDWORD size) {
    // A buffer without a size is refused, because its length would be unknown. A size without a
    // buffer is a question for the length, and leaving out both just tests that the value exists.
    if (reserved != nullptr || (data != nullptr && size == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    LSTATUS failure;
    if (test_fails_query(failure)) {
        return failure;
    }
    Registry &s = registry();
    std::wstring path;
    if (!path_of(key, path)) {
        return ERROR_INVALID_HANDLE;
    }
    Key *found = find_key(s.store, path);
    // A root with nothing stored still exists and merely lacks the value, whereas for another path
    // the key behind the handle is gone.
    if (found == nullptr) {
        return is_root_path(path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    }
    // A null name and an empty name both mean the value stored under the empty name.
    auto value = found->values.find(fold(value_name ? value_name : L""));
    if (value == found->values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::vector<BYTE> &bytes = value->second.data;
    // The length is reported as a DWORD, so a larger value must be refused before the cast below
    // would cut it.
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    auto needed = static_cast<DWORD>(bytes.size());
    // The type is set before the size checks, so the caller learns it from a size query and from
    // ERROR_MORE_DATA as well.
    if (type != nullptr) {
        *type = value->second.type;
    }
    if (data == nullptr) {
        if (size != nullptr) {
            *size = needed;
        }
        return ERROR_SUCCESS;
    }
    // For a value of 10 bytes and an offer of 4, size becomes 10 and the buffer stays untouched,
    // so the caller can come back with enough room.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed != 0) {
        std::memcpy(data, bytes.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// Closing a root succeeds and changes nothing, since roots are not in the handle table. For
// another handle, erase returns the number of entries removed, so a second close gives
// ERROR_INVALID_HANDLE.
LSTATUS close_key(HKEY key) {
    if (root_name(key) != nullptr) {
        return ERROR_SUCCESS;
    }
    return registry().handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS
                                                                      : ERROR_INVALID_HANDLE;
}

void copy_message(const std::string &message, char *error, size_t error_size) {
    utf8_text::copy_cut(message, error, error_size);
}

int load(const std::string &source, const unsigned char *data, size_t size, char *error,
         size_t error_size) {
    // The file is read on top of a copy of the present contents, so loads add up, and a file that
    // fails halfway leaves the live store as it was.
    Store copy = registry().store;
    std::string message;
    if (!read_reg_file(source, data, size, copy, message)) {
        copy_message(message, error, error_size);
        return -1;
    }
    // Open handles survive the exchange because they name paths, not places in the old store.
    registry().store = std::move(copy);
    copy_message("", error, error_size);
    return 0;
}

} // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult) {
    (void)ulOptions;
    (void)samDesired;
    LSTATUS result;
    // Building paths and handle entries can run out of memory. No exception may pass through this
    // C interface, so it is turned into an error code, which is then recorded like other results.
    try {
        result = open_key(hKey, lpSubKey, phkResult);
    } catch (...) {
        result = ERROR_NOT_ENOUGH_MEMORY;
    }
    test_keep_call("RegOpenKeyExW", hKey, lpSubKey, 0, false, result);
    return result;
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    // Read before the query, which overwrites the same variable with the size needed; the record
    // is to show what the caller offered.
    DWORD offered = lpcbData ? *lpcbData : 0;
    LSTATUS result;
    try {
        result = query_value(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
    } catch (...) {
        result = ERROR_NOT_ENOUGH_MEMORY;
    }
    test_keep_call("RegQueryValueExW", hKey, lpValueName, offered, lpData == nullptr, result);
    return result;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // Closing needs no memory: it compares numbers and erases an entry. Hence there is no try
    // block as in the two functions above.
    LSTATUS result = close_key(hKey);
    test_keep_call("RegCloseKey", hKey, nullptr, 0, false, result);
    return result;
}

int stand_in_registry_load_file(const char *path, char *error, size_t error_size) {
    try {
        std::string bytes;
        std::string why = whole_file::read(path, STAND_IN_REGISTRY_MAX_FILE_SIZE, bytes);
        if (!why.empty()) {
            copy_message(why, error, error_size);
            return -1;
        }
        const std::string source = path;
        return load(source, whole_file::text_bytes(bytes.data(), bytes.size()), bytes.size(), error,
                    error_size);
    } catch (...) {
        copy_message("out of memory while reading a registry file", error, error_size);
        return -1;
    }
}

int stand_in_registry_load_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size) {
    try {
        // A null result means there is nothing to read and is reported as "no data" before load
        // copies the store.
        const unsigned char *bytes = whole_file::text_bytes(data, size);
        if (bytes == nullptr) {
            copy_message("no data", error, error_size);
            return -1;
        }
        return load(source_name ? source_name : "registry", bytes, size, error, error_size);
    } catch (...) {
        copy_message("out of memory while reading a registry file", error, error_size);
        return -1;
    }
}

// Drops the keys and values but keeps the handle table. Handles to subkeys then give
// ERROR_KEY_DELETED until their key is created again, while root handles go on working.
void stand_in_registry_clear(void) {
    registry().store = Store();
}

} // extern "C"
