// The contact store's interface: lookups by identifier, contacts set by a
// test, loads that fail and error texts.

#include "contact_store.h"
#include "contacts_control.h"
#include "contacts_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Drives the store through its C functions, which all act on one store shared by the whole
// process. The fixture clears it before and after each test, so identifiers count from 1 in every
// test and no contact leaks into the next. Tests fill the store by adding contacts or by loading
// vCard text, then read it back by identifier and field. The function declared here is defined in
// a C source, hence the C linkage.
extern "C" int contacts_header_compiles_as_c(void);

namespace {

class ContactStore : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_contacts_clear(); }
    void TearDown() override { stand_in_contacts_clear(); }
};

TEST_F(ContactStore, ContactsSetByATestKeepEmptyTextsAndGaps) {
    const char *const smith[CONTACT_FIELD_COUNT] = {"John",  "Smith",    "Acme", nullptr, nullptr,
                                                    nullptr, "555 0104", "",     nullptr};
    EXPECT_EQ(stand_in_contacts_add(smith), 1u);
    // A null array uses up identifier 2 without making a contact, whereas an array of null fields
    // makes one that exists with every field absent.
    EXPECT_EQ(stand_in_contacts_add(nullptr), 2u);
    const char *const empty[CONTACT_FIELD_COUNT] = {};
    EXPECT_EQ(stand_in_contacts_add(empty), 3u);

    EXPECT_EQ(stand_in_contacts_last_id(), 3u);
    // The empty string at index 7 must come back as an empty text, not as nullopt like the null
    // entries.
    expect_fields(fields_of(1), {"John", "Smith", "Acme", std::nullopt, std::nullopt, std::nullopt,
                                 "555 0104", "", std::nullopt});
    EXPECT_FALSE(stand_in_contacts_exists(2));
    EXPECT_TRUE(stand_in_contacts_exists(3));
    expect_fields(fields_of(3), Fields{});
}

TEST_F(ContactStore, IdentifiersOutsideTheStoreNameNoContact) {
    const char *const one[CONTACT_FIELD_COUNT] = {"A", "B"};
    stand_in_contacts_add(one);
    // Identifiers start at 1, so with one contact these are the value below the first, the one
    // just past the last and the largest possible.
    for (uint32_t id : {0u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(stand_in_contacts_exists(id));
        EXPECT_EQ(stand_in_contacts_field(id, CONTACT_FIELD_FIRST_NAME), nullptr);
    }
    // With nine fields the enumerators reach 9, which takes four bits; 15 is the largest value the
    // cast can give such an enum with defined behaviour.
    EXPECT_EQ(stand_in_contacts_field(1, static_cast<ContactField>(15)), nullptr);
    EXPECT_EQ(stand_in_contacts_field(1, CONTACT_FIELD_COUNT), nullptr);
    EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_LAST_NAME), "B");
}

TEST_F(ContactStore, LoadReplacesTheStoreAndAFailedLoadKeepsIt) {
    const char *const kept[CONTACT_FIELD_COUNT] = {"Kept"};
    stand_in_contacts_add(kept);
    // Two contacts, so that the later load of one card tells replacing (last identifier 1) from
    // appending (3).
    stand_in_contacts_add(kept);

    char error[256];
    EXPECT_EQ(stand_in_contacts_load_file("no/such/contacts.vcf", error, sizeof error), -1);
    EXPECT_EQ(std::string(error), "no/such/contacts.vcf: cannot open: No such file or directory");
    EXPECT_EQ(stand_in_contacts_load_file(nullptr, error, sizeof error), -1);
    const std::string too_large = too_large_folder();
    EXPECT_EQ(stand_in_contacts_load_file(too_large.c_str(), error, sizeof error), -1)
        << "a folder whose card files hold more than a file may";
    EXPECT_EQ(std::string(error), too_large + ": its card files hold more than the " +
                                      std::to_string(STAND_IN_CONTACTS_MAX_FILE_SIZE) +
                                      " bytes the contacts may have together");
    EXPECT_EQ(load_vcards("not a card\r\n").result, -1);
    EXPECT_EQ(stand_in_contacts_last_id(), 2u);
    EXPECT_STREQ(stand_in_contacts_field(2, CONTACT_FIELD_FIRST_NAME), "Kept");

    Loaded loaded = load_vcards("BEGIN:VCARD\r\nN:New;One\r\nEND:VCARD\r\n");
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(stand_in_contacts_last_id(), 1u);
    EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_LAST_NAME), "New");

    stand_in_contacts_clear();
    EXPECT_EQ(stand_in_contacts_last_id(), 0u);
    EXPECT_FALSE(stand_in_contacts_exists(1));
}

TEST_F(ContactStore, ErrorTextIsCutToTheBufferGiven) {
    const std::string bad = "no cards here\r\n";
    for (size_t size : {size_t{1}, size_t{10}, size_t{11}}) {
        SCOPED_TRACE(size);
        // Exactly the size given, so that AddressSanitizer sees any write past it.
        std::vector<char> error(size, 'x');
        EXPECT_EQ(stand_in_contacts_load_text("people.vcf", bad.data(), bad.size(), error.data(),
                                              error.size()),
                  -1);
        // The buffer was filled with 'x', so this also needs a terminator within it: size 1 gives
        // "", 10 gives "people.vc" and 11 gives "people.vcf".
        EXPECT_EQ(std::string(error.data()), std::string("people.vcf:1").substr(0, size - 1));
    }
    EXPECT_EQ(stand_in_contacts_load_text("people.vcf", bad.data(), bad.size(), nullptr, 0), -1);
    // Null text is refused with a length of 4 but counts as an empty text with length 0, which
    // loads successfully.
    EXPECT_EQ(stand_in_contacts_load_text("people.vcf", nullptr, 4, nullptr, 0), -1);
    EXPECT_EQ(stand_in_contacts_load_text("people.vcf", nullptr, 0, nullptr, 0), 0);
}

TEST_F(ContactStore, HeaderCompilesAsC) {
    // The C function returns the last identifier after loading an empty text, so 0 means an empty
    // store; a failed load or a field found gives -1.
    EXPECT_EQ(contacts_header_compiles_as_c(), 0);
}

} // namespace
