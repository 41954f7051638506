// The stand-in registry's .reg reader on any bytes, and the queries the
// command makes afterwards. What must hold: a file that is refused leaves
// the store as it was; the error message fits its buffer, terminated; a
// query never writes past the size it is offered (the bytes after it are
// checked) and reports the size of what it wrote or would need; every
// handle opened is closed. And the store the reader makes holds what the
// file says once: no more characters of names than the file has bytes
// (twice that for value names, kept folded and as written), so that its
// memory grows in proportion to the file however deep the keys go.
#include "fuzz_support.h"
#include "registry_test_control.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const WCHAR settings_key[] = L"Software\\Apps\\Trovanel";

void query(HKEY key, const WCHAR *name, DWORD offered) {
    const DWORD guard = 16;
    auto *buffer = static_cast<BYTE *>(std::malloc(offered + guard));
    std::memset(buffer, 0xCD, offered + guard);
    DWORD size = offered;
    DWORD type = 0xFFFF;
    LSTATUS result = RegQueryValueExW(key, name, nullptr, &type, buffer, &size);
    for (DWORD i = offered; i < offered + guard; ++i) {
        FUZZ_CHECK(buffer[i] == 0xCD, "a query wrote past the size it was offered");
    }
    if (result == ERROR_SUCCESS) {
        FUZZ_CHECK(size <= offered, "a query that fitted reports more than it was offered");
        for (DWORD i = size; i < offered; ++i) {
            FUZZ_CHECK(buffer[i] == 0xCD, "a query wrote past what it reports");
        }
    } else if (result == ERROR_MORE_DATA) {
        FUZZ_CHECK(size > offered, "a value too long reports a size that would fit");
    }
    DWORD needed = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &needed) == ERROR_SUCCESS &&
        result == ERROR_SUCCESS) {
        FUZZ_CHECK(needed == size, "the size alone differs from the size of the value");
    }
    std::free(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::size_t error_sizes[] = {0, 1, 2, 9, 64, 512};
    const std::size_t error_size = error_sizes[size % 6];
    char *error = error_size > 0 ? static_cast<char *>(std::malloc(error_size)) : nullptr;

    stand_in_registry_reset();
    stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, L"installdir", L"\\Base");
    int result = stand_in_registry_load_text("fuzz.reg", data, size, error, error_size);
    FUZZ_CHECK(result == 0 || result == -1, "result");
    if (error != nullptr) {
        FUZZ_CHECK(std::memchr(error, '\0', error_size) != nullptr, "an unterminated message");
    }

    HKEY key = nullptr;
    LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_READ, &key);
    if (result == -1) {
        WCHAR text[16] = {};
        DWORD bytes = sizeof text;
        FUZZ_CHECK(opened == ERROR_SUCCESS &&
                       RegQueryValueExW(key, L"installdir", nullptr, nullptr,
                                        reinterpret_cast<BYTE *>(text), &bytes) == ERROR_SUCCESS &&
                       std::wcscmp(text, L"\\Base") == 0,
                   "a refused file changed the store");
    }
    if (opened == ERROR_SUCCESS) {
        for (DWORD offered : {0u, 2u, 4u, 519u, 520u, 521u}) {
            query(key, L"installdir", offered);
            query(key, L"tonedelay", offered);
            query(key, L"currentlocation", offered);
            query(key, nullptr, offered);
        }
        RegCloseKey(key);
    }
    FUZZ_CHECK(stand_in_registry_open_handles() == 0, "a handle left open");

    stand_in_registry_reset();
    if (stand_in_registry_load_text("fuzz.reg", data, size, nullptr, 0) == 0) {
        const std::size_t characters = stand_in_registry_name_characters();
        FUZZ_CHECK(characters <= 2 * size,
                   "the store holds more names than the file: " + std::to_string(characters) +
                       " characters from " + std::to_string(size) + " bytes");
    }
    std::free(error);
    return 0;
}
