// FindResourceW, LoadResource and LockResource over the table of the
// StandInModule record a module's handle points to.
#include "stand_in_module.h"
#include "ui_internal.h"

#include <cwctype>

namespace {

// A name given as "#101" stands for the integer 101, as on the real
// platform; other strings stay strings.
bool string_as_number(LPCWSTR name, uintptr_t &number) {
    if (name[0] != L'#' || name[1] == L'\0') {
        return false;
    }
    uintptr_t value = 0;
    for (LPCWSTR p = name + 1; *p != L'\0'; ++p) {
        if (*p < L'0' || *p > L'9') {
            return false;
        }
        value = value * 10 + static_cast<uintptr_t>(*p - L'0');
        // Checking after each digit keeps value at 65535 or less before the next multiplication,
        // so a long row of digits cannot overflow: "#65535" is a number, "#65536" stays a string.
        if (value > 0xFFFF) {
            return false;
        }
    }
    number = value;
    return true;
}

wint_t fold(wchar_t c) {
    return std::towupper(static_cast<wint_t>(c));
}

// Integer resources compare as numbers, strings without regard to case.
bool same_name(LPCWSTR wanted, LPCWSTR entry) {
    if (wanted == nullptr || entry == nullptr) {
        return false;
    }
    uintptr_t wanted_number = 0;
    bool wanted_is_number = IS_INTRESOURCE(wanted);
    // An integer name is a small number held in the pointer itself, so it must be told apart
    // before anything reads through it as text.
    if (wanted_is_number) {
        wanted_number = reinterpret_cast<uintptr_t>(wanted);
    } else {
        wanted_is_number = string_as_number(wanted, wanted_number);
    }
    if (IS_INTRESOURCE(entry)) {
        return wanted_is_number && wanted_number == reinterpret_cast<uintptr_t>(entry);
    }
    // The entry is a string from here on. An integer never matches it, even an entry spelled
    // "#101", and must not be read as text below; a wanted string "#101" still goes on to the
    // comparison.
    if (IS_INTRESOURCE(wanted)) {
        return false;
    }
    LPCWSTR a = wanted;
    LPCWSTR b = entry;
    while (*a != L'\0' && *b != L'\0' && fold(*a) == fold(*b)) {
        ++a;
        ++b;
    }
    // Both strings must have ended, or "AB" would match "ABC".
    return *a == L'\0' && *b == L'\0';
}

const StandInModule *module_of(HMODULE module) {
    return reinterpret_cast<const StandInModule *>(module);
}

} // namespace

extern "C" HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    const StandInModule *module = module_of(hModule);
    if (module == nullptr || module->resources == nullptr) {
        return nullptr;
    }
    for (DWORD i = 0; i < module->count; ++i) {
        const StandInResource &resource = module->resources[i];
        if (same_name(lpType, resource.type) && same_name(lpName, resource.name)) {
            // The handle is the address of the table entry, which LoadResource looks for again.
            // With duplicate entries the first in the table wins.
            return reinterpret_cast<HRSRC>(const_cast<StandInResource *>(&resource));
        }
    }
    return nullptr;
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    const StandInModule *module = module_of(hModule);
    if (module == nullptr || module->resources == nullptr || hResInfo == nullptr) {
        return nullptr;
    }
    // Only an entry of this module's table is a resource of it.
    for (DWORD i = 0; i < module->count; ++i) {
        const StandInResource &resource = module->resources[i];
        if (reinterpret_cast<HRSRC>(const_cast<StandInResource *>(&resource)) == hResInfo) {
            // Nothing is allocated or copied: the result is the table's own data pointer, which is
            // why LockResource can hand back what it gets.
            return const_cast<void *>(resource.data);
        }
    }
    return nullptr;
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

namespace ui_internal {

// Finds the entry by its data pointer, so only the exact start of a resource matches. On failure
// size is left as it was; DialogBoxIndirectParamW relies on this, setting it to the largest value
// beforehand and ignoring the result.
bool resource_size(HINSTANCE instance, const void *data, std::size_t &size) {
    const StandInModule *module = module_of(instance);
    if (module == nullptr || module->resources == nullptr || data == nullptr) {
        return false;
    }
    for (DWORD i = 0; i < module->count; ++i) {
        if (module->resources[i].data == data) {
            size = module->resources[i].size;
            return true;
        }
    }
    return false;
}

} // namespace ui_internal
