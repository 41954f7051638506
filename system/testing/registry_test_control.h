// Test control of the stand-in registry: values set in memory, failures on
// demand and a record of the calls. C++ only; for tests.
#ifndef TROVANEL_SYSTEM_TESTING_REGISTRY_TEST_CONTROL_H
#define TROVANEL_SYSTEM_TESTING_REGISTRY_TEST_CONTROL_H

#include "stand_in_registry.h"
#include "win32.h"

#include <cstddef>
#include <string>
#include <vector>

// One call of RegOpenKeyExW, RegQueryValueExW or RegCloseKey.
struct RegistryCall {
    std::string function; // "RegOpenKeyExW", "RegQueryValueExW" or "RegCloseKey"
    HKEY key;             // the key handle passed in
    std::wstring name;    // the subkey opened or the value queried; empty for a close
    DWORD offered;        // query: *lpcbData on entry, 0 without a size pointer
    bool size_only;       // query: the data pointer was null
    LSTATUS result;
};

// Empties the store, closes every handle, drops pending failures and the
// record of calls.
void stand_in_registry_reset();

// Setters create the key (and the keys above it) when missing. subkey is a
// path below root, name null or empty for the default value. They return
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE when root is not a root key, or
// ERROR_INVALID_PARAMETER for a path with an empty part.
//
// A REG_SZ value of text with its terminator.
LSTATUS stand_in_registry_set_string(HKEY root, const WCHAR *subkey, const WCHAR *name,
                                     const WCHAR *text);
// A REG_DWORD value, 4 bytes.
LSTATUS stand_in_registry_set_dword(HKEY root, const WCHAR *subkey, const WCHAR *name, DWORD value);
// Any type with exactly these bytes (for instance a string without its
// terminator, or a value longer than 4 bytes).
LSTATUS stand_in_registry_set_value(HKEY root, const WCHAR *subkey, const WCHAR *name, DWORD type,
                                    const void *data, std::size_t size);

// Removing what is not there succeeds too.
LSTATUS stand_in_registry_remove_value(HKEY root, const WCHAR *subkey, const WCHAR *name);
// Removes the key with everything below it; handles open on it then give
// ERROR_KEY_DELETED.
LSTATUS stand_in_registry_remove_key(HKEY root, const WCHAR *subkey);

// The next call of RegOpenKeyExW (or RegQueryValueExW) returns error
// without looking at the store; one call only.
void stand_in_registry_fail_next_open(LSTATUS error);
void stand_in_registry_fail_next_query(LSTATUS error);

// Every call since the last reset, in order.
std::vector<RegistryCall> stand_in_registry_calls();
// Handles opened and not yet closed.
std::size_t stand_in_registry_open_handles();
// The characters of the key and value names the store holds (a value's
// name twice: folded and as written).
std::size_t stand_in_registry_name_characters();

#endif
