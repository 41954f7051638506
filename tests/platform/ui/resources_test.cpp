// FindResourceW, LoadResource and LockResource over a module's table.
#include "stand_in_module.h"

#include <gtest/gtest.h>

namespace {

// Looks up entries of a small resource table through the Win32 calls and checks which data comes
// back, or that nothing does. A lookup goes in three steps: FindResourceW gives a handle to an
// entry, LoadResource takes it with the module, and LockResource yields the bytes.
const char dialog_bytes[] = "dialog";
const char named_bytes[] = "named";
const char icon_bytes[] = "icon";

// The number 101 appears under two types, so a lookup that ignored the type would return the wrong
// data. The sizes include the terminating zero.
const StandInResource table[] = {
    {RT_DIALOG, MAKEINTRESOURCEW(101), dialog_bytes, sizeof dialog_bytes},
    {L"Sounds", L"Ring", named_bytes, sizeof named_bytes},
    {MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(101), icon_bytes, sizeof icon_bytes},
};
// The count has to match the number of entries in the table.
const StandInModule module = {table, 3};

// The address of a module is its handle, so the module must outlive every use of it.
HMODULE handle(const StandInModule *m) {
    return reinterpret_cast<HMODULE>(const_cast<StandInModule *>(m));
}

TEST(UiResources, FindsByNumberOrNameWithoutRegardToCase) {
    struct Case {
        // The name comes first, as in the arguments of FindResourceW, while a table entry starts
        // with its type.
        LPCWSTR name;
        LPCWSTR type;
        const void *data; // null: not found
    };
    const Case cases[] = {
        {MAKEINTRESOURCEW(101), RT_DIALOG, dialog_bytes},
        {L"#101", L"#5", dialog_bytes}, // "#n" names the integer n
        {MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(3), icon_bytes},
        {L"ring", L"SOUNDS", named_bytes},
        {L"RING", L"sounds", named_bytes},
        {MAKEINTRESOURCEW(102), RT_DIALOG, nullptr},
        {L"101", RT_DIALOG, nullptr}, // a string without '#' is a name
        {L"Rin", L"Sounds", nullptr},
        {L"Ring", RT_DIALOG, nullptr},
        {MAKEINTRESOURCEW(101), L"Sounds", nullptr},
        {L"#", RT_DIALOG, nullptr},
        {nullptr, RT_DIALOG, nullptr},
    };
    for (const Case &c : cases) {
        HRSRC found = FindResourceW(handle(&module), c.name, c.type);
        if (c.data == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        HGLOBAL loaded = LoadResource(handle(&module), found);
        // Compares addresses: the result is the module's own data, not a copy.
        EXPECT_EQ(LockResource(loaded), c.data);
    }
}

TEST(UiResources, NullAndForeignHandlesGiveNull) {
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(101), RT_DIALOG), nullptr);
    HRSRC found = FindResourceW(handle(&module), MAKEINTRESOURCEW(101), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(LoadResource(nullptr, found), nullptr);
    EXPECT_EQ(LoadResource(handle(&module), nullptr), nullptr);
    // A resource handle of another module is not one of this module's.
    const StandInModule other = {table + 1, 2};
    EXPECT_EQ(LoadResource(handle(&other), found), nullptr);
    const StandInModule empty = {nullptr, 0};
    EXPECT_EQ(FindResourceW(handle(&empty), MAKEINTRESOURCEW(101), RT_DIALOG), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

} // namespace
