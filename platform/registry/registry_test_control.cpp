// The test control of the stand-in registry (registry_test_control.h):
// values set and removed in memory, failures on demand and the record of
// the calls, which the Win32 functions reach through registry_internal.h in
// the test build.
#include "registry_test_control.h"
#include "registry_internal.h"

#include <cwchar>

namespace registry_internal {

namespace {

// Each flag says whether a failure is waiting, and the error beside it has a meaning only while
// the flag is set. Opens and queries wait separately, so one does not use up the other's failure.
struct RegistryTestState {
    bool fail_open = false;
    LSTATUS fail_open_error = ERROR_SUCCESS;
    bool fail_query = false;
    LSTATUS fail_query_error = ERROR_SUCCESS;
    std::vector<RegistryCall> calls;
};

RegistryTestState &test_state() {
    static RegistryTestState s;
    return s;
}

// Hands out a requested failure once: the flag is cleared first, so the next call runs normally.
// When nothing is pending, error is left unset and the caller must not read it.
bool take_failure(bool &pending, LSTATUS chosen, LSTATUS &error) {
    if (!pending) {
        return false;
    }
    pending = false;
    error = chosen;
    return true;
}

} // namespace

bool test_fails_open(LSTATUS &error) {
    RegistryTestState &s = test_state();
    return take_failure(s.fail_open, s.fail_open_error, error);
}

bool test_fails_query(LSTATUS &error) {
    RegistryTestState &s = test_state();
    return take_failure(s.fail_query, s.fail_query_error, error);
}

void test_keep_call(const char *function, HKEY key, const WCHAR *name, DWORD offered,
                    bool size_only, LSTATUS result) {
    // Running out of memory for the record must not change the call's
    // result.
    try {
        // A null name is recorded as an empty one, so the record does not tell the two apart.
        test_state().calls.push_back(
            RegistryCall{function, key, name ? name : L"", offered, size_only, result});
    } catch (...) {
    }
}

} // namespace registry_internal

namespace {

using namespace registry_internal;

// The key a setter writes to, created when missing.
LSTATUS key_for_setting(HKEY root, const WCHAR *subkey, Key *&key) {
    // Setters take root handles only; a handle from RegOpenKeyExW is refused. Root and path are
    // both checked before create_key runs, so a refused call leaves no half-built path behind.
    const wchar_t *name = root_name(root);
    if (name == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    std::vector<std::wstring> parts;
    if (!split_path(subkey ? subkey : L"", parts)) {
        return ERROR_INVALID_PARAMETER;
    }
    key = &create_key(registry().store, name, parts);
    return ERROR_SUCCESS;
}

// The folded path of root\subkey for removal, or an error.
LSTATUS folded_path(HKEY root, const WCHAR *subkey, std::wstring &path) {
    const wchar_t *name = root_name(root);
    if (name == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    std::vector<std::wstring> parts;
    if (!split_path(subkey ? subkey : L"", parts)) {
        return ERROR_INVALID_PARAMETER;
    }
    // Gives the same form as the paths behind open handles, folded and joined with backslashes.
    // Nothing is looked up, so the key may be missing.
    path = fold(name);
    for (const std::wstring &part : parts) {
        path += L'\\';
        path += fold(part);
    }
    return ERROR_SUCCESS;
}

} // namespace

// Clears the handles too, unlike stand_in_registry_clear, and restarts their numbers. A handle
// kept from before may therefore come to name another key opened later. The two stored errors can
// stay, as they are not read while their flags are off.
void stand_in_registry_reset() {
    Registry &r = registry();
    r.store = Store();
    r.handles.clear();
    r.next_handle = first_handle;
    RegistryTestState &s = test_state();
    s.fail_open = false;
    s.fail_query = false;
    s.calls.clear();
}

LSTATUS stand_in_registry_set_value(HKEY root, const WCHAR *subkey, const WCHAR *name, DWORD type,
                                    const void *data, std::size_t size) {
    Key *key = nullptr;
    LSTATUS result = key_for_setting(root, subkey, key);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    std::wstring value_name = name ? name : L"";
    // Finds the value whatever its case, or creates it. Setting "Path" and then "PATH" leaves one
    // value, with the later spelling, type and data.
    Value &value = key->values[fold(value_name)];
    value.name = value_name;
    value.type = type;
    const BYTE *bytes = static_cast<const BYTE *>(data);
    // Null data stores an empty value whatever size says; this also avoids adding a size to a null
    // pointer.
    value.data.assign(bytes, bytes + (bytes ? size : 0));
    return ERROR_SUCCESS;
}

LSTATUS stand_in_registry_set_string(HKEY root, const WCHAR *subkey, const WCHAR *name,
                                     const WCHAR *text) {
    const WCHAR *t = text ? text : L"";
    // The terminating null is stored and counted: "abc" takes 4 characters times sizeof(WCHAR). A
    // query hands back the bytes as stored and adds no terminator.
    return stand_in_registry_set_value(root, subkey, name, REG_SZ, t,
                                       (std::wcslen(t) + 1) * sizeof(WCHAR));
}

LSTATUS stand_in_registry_set_dword(HKEY root, const WCHAR *subkey, const WCHAR *name,
                                    DWORD value) {
    return stand_in_registry_set_value(root, subkey, name, REG_DWORD, &value, sizeof value);
}

LSTATUS stand_in_registry_remove_value(HKEY root, const WCHAR *subkey, const WCHAR *name) {
    std::wstring path;
    LSTATUS result = folded_path(root, subkey, path);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // A missing key or value counts as removed already, so success does not say that something was
    // there.
    Key *key = find_key(registry().store, path);
    if (key != nullptr) {
        key->values.erase(fold(name ? name : L""));
    }
    return ERROR_SUCCESS;
}

LSTATUS stand_in_registry_remove_key(HKEY root, const WCHAR *subkey) {
    std::wstring path;
    LSTATUS result = folded_path(root, subkey, path);
    if (result != ERROR_SUCCESS) {
        return result;
    }
    // With a null or empty subkey the path is the root alone, and everything stored under it goes.
    delete_key(registry().store, path);
    return ERROR_SUCCESS;
}

// A second request before the next open replaces the error of the first; requests do not queue.
void stand_in_registry_fail_next_open(LSTATUS error) {
    test_state().fail_open = true;
    test_state().fail_open_error = error;
}

void stand_in_registry_fail_next_query(LSTATUS error) {
    test_state().fail_query = true;
    test_state().fail_query_error = error;
}

std::vector<RegistryCall> stand_in_registry_calls() {
    return test_state().calls;
}

std::size_t stand_in_registry_open_handles() {
    // Counts opens not yet matched by a close. Roots do not appear, as they have no table entry.
    return registry().handles.size();
}

// Measures what the stored names cost. A value counts twice, folded and as written; a subkey
// counts once, and root names are left out. "A\BC" with a value "x" gives 1 + 2 + 1 + 1 = 5.
// Removed keys add nothing because delete_key emptied them.
std::size_t stand_in_registry_name_characters() {
    std::size_t characters = 0;
    for (const Key &key : registry().store.keys) {
        for (const auto &subkey : key.subkeys) {
            characters += subkey.first.size();
        }
        for (const auto &value : key.values) {
            characters += value.first.size() + value.second.name.size();
        }
    }
    return characters;
}
