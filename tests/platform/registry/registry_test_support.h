// Helpers shared by the registry tests.
#ifndef TROVANEL_TESTS_REGISTRY_TEST_SUPPORT_H
#define TROVANEL_TESTS_REGISTRY_TEST_SUPPORT_H

#include "registry_test_control.h"

#include <cstring>
#include <string>
#include <vector>

// The bytes the registry holds for WCHAR units (terminators included only
// when the text has them).
inline std::vector<BYTE> unit_bytes(const std::wstring &units) {
    std::vector<BYTE> bytes(units.size() * sizeof(WCHAR));
    if (!units.empty()) {
        std::memcpy(bytes.data(), units.data(), bytes.size());
    }
    return bytes;
}

// A text with its terminator, as REG_SZ data.
inline std::vector<BYTE> sz(const std::wstring &text) {
    return unit_bytes(text + std::wstring(1, L'\0'));
}

inline std::vector<BYTE> dword_bytes(DWORD value) {
    std::vector<BYTE> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

struct Queried {
    LSTATUS status = -1;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Opens root\subkey, queries name in two steps (size, then data) and
// closes the key again.
inline Queried query_value(HKEY root, const wchar_t *subkey, const wchar_t *name) {
    Queried out;
    HKEY key = nullptr;
    out.status = RegOpenKeyExW(root, subkey, 0, KEY_READ, &key);
    if (out.status != ERROR_SUCCESS) {
        return out;
    }
    DWORD size = 0;
    out.status = RegQueryValueExW(key, name, nullptr, &out.type, nullptr, &size);
    if (out.status == ERROR_SUCCESS) {
        out.data.resize(size);
        out.status = RegQueryValueExW(key, name, nullptr, &out.type, out.data.data(), &size);
        out.data.resize(size);
    }
    RegCloseKey(key);
    return out;
}

#endif
