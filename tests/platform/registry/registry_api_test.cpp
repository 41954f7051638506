// RegOpenKeyExW, RegQueryValueExW and RegCloseKey over values set in memory.

#include "registry_test_control.h"
#include "registry_test_support.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Checks the status codes, byte sizes, buffer contents and handle rules of the registry calls
// against small in-memory trees. The fixture resets the registry around each test. A test stores
// values with the stand_in_registry_ setters, which also bring the keys on the path into being, so
// storing has to come before opening. Reads then go either through a handle from open_settings,
// where a test needs control of the buffer and size, or through query_value, which opens, sizes,
// reads and closes in one go. Sizes are counted in bytes, and a WCHAR takes 4 of them here.
extern "C" int registry_headers_compile_as_c(void);

namespace {

// Three levels deep, so that tests can also open, query or remove the keys above it, Software and
// Software\Apps.
const wchar_t settings_key[] = L"Software\\Apps\\Trovanel";

class RegistryApi : public ::testing::Test {
  protected:
    // The tests count handles and recorded calls exactly (0 open handles, 5 calls), so nothing
    // from an earlier test may carry over into the next one.
    void SetUp() override { stand_in_registry_reset(); }
    void TearDown() override { stand_in_registry_reset(); }

    // The key has to exist already, so callers store a value under settings_key first, and they
    // close the handle themselves. EXPECT_EQ is used because gtest's ASSERT macros return without
    // a value and do not compile in a function that returns one; after a failed open the test
    // therefore runs on.
    HKEY open_settings() {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        return key;
    }
};

TEST_F(RegistryApi, StringQueryReportsSizesInBytesAndNeverWritesPastTheBuffer) {
    const std::wstring folder = L"\\Storage Card\\Dialer";
    // The terminator counts as data: 20 characters plus 1, times 4 bytes, makes 84.
    const DWORD needed = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
    ASSERT_EQ(stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, L"installdir",
                                           folder.c_str()),
              ERROR_SUCCESS);
    HKEY key = open_settings();

    // One buffer size to offer, with the status expected and whether the data may arrive. The size
    // reported back is the same in every case, so it has no field.
    struct Case {
        DWORD offered;
        LSTATUS status;
        bool copied;
    };
    const Case cases[] = {
        {needed - 1, ERROR_MORE_DATA, false}, // the terminator does not fit
        {needed, ERROR_SUCCESS, true},        // exactly the text and its terminator
        {520, ERROR_SUCCESS, true},           // a buffer larger than the data
        {0, ERROR_MORE_DATA, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offered);
        // Exactly the size offered (one byte for 0, so that the pointer is
        // not null), so that AddressSanitizer sees any write past it.
        std::vector<BYTE> buffer(c.offered ? c.offered : 1, 0xAB);
        // Goes in as the room offered and comes back as the room needed, so each case starts from
        // a fresh copy. With 83 offered it still comes back as 84.
        DWORD size = c.offered;
        DWORD type = REG_NONE;
        EXPECT_EQ(RegQueryValueExW(key, L"installdir", nullptr, &type, buffer.data(), &size),
                  c.status);
        // Size and type are filled in even when the data is refused, which lets a caller allocate
        // the right buffer and ask again.
        EXPECT_EQ(size, needed);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        if (c.copied) {
            EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + needed), sz(folder));
            // In the case of 520 bytes, 84 to 519 must still hold the 0xAB fill. AddressSanitizer
            // cannot see this, as those bytes belong to the buffer.
            for (size_t i = needed; i < buffer.size(); ++i) {
                ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " written past the data";
            }
        } else {
            // A refused query copies nothing at all, not even the part that would have fitted.
            for (BYTE b : buffer) {
                ASSERT_EQ(b, 0xAB) << "a buffer too small was written to";
            }
        }
    }

    // Deliberately less than the 84 bytes needed: without a data pointer there is nothing to
    // overflow, so the result is success and not ERROR_MORE_DATA.
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, L"installdir", nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, needed) << "a null data pointer asks for the size only";
    // With neither data nor size the call only tells whether the value exists. A null size is an
    // error only when a data pointer is given, as BadArgumentsAndHandlesAreRefused checks.
    EXPECT_EQ(RegQueryValueExW(key, L"installdir", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryApi, FourByteQueryTakesADwordButNotALongerValue) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 250),
              ERROR_SUCCESS);
    HKEY key = open_settings();
    DWORD delay = 0;
    DWORD size = sizeof delay;
    DWORD type = REG_NONE;
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, &type, reinterpret_cast<LPBYTE>(&delay),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(delay, 250u);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

    // A tonedelay written as text is 4 bytes per character plus the terminator.
    ASSERT_EQ(stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", L"250"),
              ERROR_SUCCESS);
    // A marker other than 250 and 0, so that a partial copy into delay would show.
    delay = 7;
    size = sizeof delay;
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(&delay), &size),
              ERROR_MORE_DATA);
    // Three characters and the terminator, 4 times 4 bytes, against the 4 offered.
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(delay, 7u);

    ASSERT_EQ(stand_in_registry_remove_value(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay"),
              ERROR_SUCCESS);
    // The refused query left 16 here. Passing that on would offer more room than the 4 bytes delay
    // has.
    size = sizeof delay;
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(&delay), &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryApi, LongTextIsKeptWholeAndRefusedByASmallBuffer) {
    // 5000 characters and the terminator take 20004 bytes, far more than the 520 offered below, so
    // a store that cut long text would be noticed.
    const std::wstring folder(5000, L'd');
    ASSERT_EQ(stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, L"installdir",
                                           folder.c_str()),
              ERROR_SUCCESS);
    HKEY key = open_settings();
    std::vector<BYTE> buffer(520);
    DWORD size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueExW(key, L"installdir", nullptr, nullptr, buffer.data(), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5001 * sizeof(WCHAR));
    RegCloseKey(key);
    // query_value asks for the size first and allocates to match, so it gets the whole text where
    // the fixed buffer was refused.
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, settings_key, L"installdir").data, sz(folder));
}

TEST_F(RegistryApi, KeysAndValuesAreFoundWithoutRegardToCase) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 5),
              ERROR_SUCCESS);
    struct Case {
        const wchar_t *subkey;
        const wchar_t *name;
    };
    // The value was stored in mixed case for the path and lower case for the name; each row
    // changes both, so the two lookups are tested together.
    const Case cases[] = {
        {L"SOFTWARE\\APPS\\TROVANEL", L"TONEDELAY"},
        {L"software\\apps\\trovanel", L"ToneDelay"},
    };
    for (const Case &c : cases) {
        Queried q = query_value(HKEY_LOCAL_MACHINE, c.subkey, c.name);
        EXPECT_EQ(q.status, ERROR_SUCCESS);
        EXPECT_EQ(q.data, dword_bytes(5));
    }
}

TEST_F(RegistryApi, MissingKeysAndValuesAreNotFound) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 5),
              ERROR_SUCCESS);
    struct Case {
        HKEY root;
        const wchar_t *subkey;
        LSTATUS status;
    };
    // Storing one value creates each key along its path, under that root alone. A doubled or
    // leading backslash makes an empty path part, which matches no key and is not skipped.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, L"Software\\Apps\\Other", ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, settings_key, ERROR_FILE_NOT_FOUND}, // the other root
        {HKEY_LOCAL_MACHINE, L"Software\\\\Apps\\Trovanel", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, L"\\Software\\Apps\\Trovanel", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, L"Software\\Apps", ERROR_SUCCESS}, // keys above exist
        {HKEY_LOCAL_MACHINE, L"Software", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, L"", ERROR_SUCCESS}, // the root itself
        {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subkey ? c.subkey : L"(null)");
        // A marker that is not null, so that the null check after a failed open proves that the
        // call itself cleared the handle.
        HKEY key = reinterpret_cast<HKEY>(uintptr_t{0x77});
        EXPECT_EQ(RegOpenKeyExW(c.root, c.subkey, 0, KEY_READ, &key), c.status);
        if (c.status == ERROR_SUCCESS) {
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        } else {
            EXPECT_EQ(key, nullptr);
        }
    }
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, settings_key, L"installdir").status,
              ERROR_FILE_NOT_FOUND);
    // Software exists, so here the open succeeds and the query fails: a value belongs to its own
    // key and is not found from the keys above.
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, L"Software", L"tonedelay").status,
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query_value(HKEY_CURRENT_USER, nullptr, L"tonedelay").status, ERROR_FILE_NOT_FOUND);
    // Counts the handles from the loop and those query_value opened, including the ones whose
    // query failed.
    EXPECT_EQ(stand_in_registry_open_handles(), 0u);
}

TEST_F(RegistryApi, SubkeysOpenBelowAnOpenKey) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 9),
              ERROR_SUCCESS);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &software),
              ERROR_SUCCESS);
    // An open handle takes the place of a root key, and the path is resolved from there: Software
    // plus Apps\Trovanel reaches settings_key.
    Queried q = query_value(software, L"Apps\\Trovanel", L"tonedelay");
    EXPECT_EQ(q.status, ERROR_SUCCESS);
    EXPECT_EQ(q.data, dword_bytes(9));
    RegCloseKey(software);
}

TEST_F(RegistryApi, NullOrEmptyNameIsTheDefaultValue) {
    // Stored under a null name and read back under both null and an empty name, so the two must
    // lead to the same value.
    ASSERT_EQ(stand_in_registry_set_string(HKEY_LOCAL_MACHINE, settings_key, nullptr, L"main"),
              ERROR_SUCCESS);
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, settings_key, nullptr).data, sz(L"main"));
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, settings_key, L"").data, sz(L"main"));
    // A value under a root key itself.
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_CURRENT_USER, nullptr, L"flag", 1), ERROR_SUCCESS);
    EXPECT_EQ(query_value(HKEY_CURRENT_USER, nullptr, L"flag").data, dword_bytes(1));
}

TEST_F(RegistryApi, BadArgumentsAndHandlesAreRefused) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 1),
              ERROR_SUCCESS);
    HKEY key = open_settings();
    DWORD reserved = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    auto *data = reinterpret_cast<LPBYTE>(&value);
    // Only a number to be looked up among the open handles; nothing may dereference it.
    const HKEY never_opened = reinterpret_cast<HKEY>(uintptr_t{0x1234});

    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", &reserved, nullptr, data, &size),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, data, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(never_opened, L"tonedelay", nullptr, nullptr, data, &size),
              ERROR_INVALID_HANDLE);
    HKEY sub = nullptr;
    EXPECT_EQ(RegOpenKeyExW(never_opened, L"x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(nullptr, L"x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);

    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // From here on key holds a closed handle on purpose. Its number must be recognised as no
    // longer open, both for closing and for querying.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, data, &size),
              ERROR_INVALID_HANDLE)
        << "used after closing";
    EXPECT_EQ(RegCloseKey(never_opened), ERROR_INVALID_HANDLE);
    // A root key counts as open without having been opened, so closing it succeeds, unlike the
    // made-up handle just above.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    EXPECT_EQ(stand_in_registry_set_dword(never_opened, L"a", L"b", 1), ERROR_INVALID_HANDLE);
    // The setter rejects an empty path part as a bad argument, whereas RegOpenKeyExW reports such
    // a path as not found.
    EXPECT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, L"a\\\\b", L"b", 1),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryApi, RemovedKeyIsGoneForHandlesOpenOnIt) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 1),
              ERROR_SUCCESS);
    ASSERT_EQ(
        stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel\\Sub", L"x", 1),
        ERROR_SUCCESS);
    HKEY key = open_settings();
    // Removes the parent of the open key, and with it the whole branch: Trovanel, its value and
    // Sub.
    ASSERT_EQ(stand_in_registry_remove_key(HKEY_LOCAL_MACHINE, L"Software\\Apps"), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegOpenKeyExW(key, L"Sub", 0, KEY_READ, &sub), ERROR_KEY_DELETED);
    // A handle on a removed key still has to be closed, and that succeeds, although queries and
    // opens through it fail.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Looked up by path from the root, the key is simply not found; ERROR_KEY_DELETED is kept for
    // handles opened before the removal.
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel\\Sub", L"x").status,
              ERROR_FILE_NOT_FOUND);
    HKEY above = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &above), ERROR_SUCCESS)
        << "the key above the removed one stays";
    RegCloseKey(above);
}

TEST_F(RegistryApi, FailuresOnDemandHitTheNextCallOnly) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 3),
              ERROR_SUCCESS);
    HKEY key = reinterpret_cast<HKEY>(uintptr_t{0x77});
    stand_in_registry_fail_next_open(ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, settings_key, 0, KEY_READ, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    // The same open now succeeds, as the forced failure was used up by the call before.
    key = open_settings();

    DWORD value = 0;
    DWORD size = sizeof value;
    // The value does exist, so this status can only come from the forced failure. The second query
    // reuses size without setting it again, so the failed one must leave at least 4 in it.
    stand_in_registry_fail_next_query(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);
    RegCloseKey(key);
}

TEST_F(RegistryApi, CallsAreRecordedInOrder) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, settings_key, L"tonedelay", 3),
              ERROR_SUCCESS);
    HKEY key = open_settings();
    WCHAR text[130];
    DWORD size = sizeof text;
    // The value was not stored, so this query fails; failed calls have to be recorded as well.
    RegQueryValueExW(key, L"installdir", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    DWORD value = 0;
    size = sizeof value;
    RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
    size = 0;
    RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, nullptr, &size);
    EXPECT_EQ(stand_in_registry_open_handles(), 1u);
    RegCloseKey(key);
    EXPECT_EQ(stand_in_registry_open_handles(), 0u);

    std::vector<RegistryCall> calls = stand_in_registry_calls();
    // One open, three queries and one close. Storing the value at the start leaves no entry.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExW");
    EXPECT_EQ(calls[0].key, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(calls[0].name, settings_key);
    EXPECT_EQ(calls[0].result, ERROR_SUCCESS);
    EXPECT_EQ(calls[1].function, "RegQueryValueExW");
    EXPECT_EQ(calls[1].key, key);
    EXPECT_EQ(calls[1].name, L"installdir");
    // The record keeps the size as the caller passed it in, 130 times 4 or 520 bytes, and not what
    // the call wrote back.
    EXPECT_EQ(calls[1].offered, sizeof text);
    EXPECT_FALSE(calls[1].size_only);
    EXPECT_EQ(calls[1].result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(calls[2].name, L"tonedelay");
    EXPECT_EQ(calls[2].offered, 4u);
    EXPECT_EQ(calls[2].result, ERROR_SUCCESS);
    EXPECT_TRUE(calls[3].size_only);
    EXPECT_EQ(calls[4].function, "RegCloseKey");
    // The handle is closed by now, but here its value is only compared.
    EXPECT_EQ(calls[4].key, key);
    EXPECT_EQ(calls[4].name, L"");
}

// The extern "C" on the declaration turns off C++ name mangling, so that the call links to a
// definition with C linkage.
TEST_F(RegistryApi, HeadersCompileAsC) {
    // Loading a file with only a header succeeds.
    EXPECT_EQ(registry_headers_compile_as_c(), 0);
}

} // namespace
