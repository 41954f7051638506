// Reading a contact through the stand-in object model and giving it back:
// the calls in their order, the message of each failure, and what is
// released after it.
#include "contact_reader.h"

#include "contacts_control.h"
#include "object_model_test_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The order matters: the tests compare the call log with this list entry by entry, and the strings
// are expected to be freed in the same order as they were read.
const Calls all_reads = {"get_FirstName",
                         "get_LastName",
                         "get_CompanyName",
                         "get_HomeTelephoneNumber",
                         "get_Home2TelephoneNumber",
                         "get_BusinessTelephoneNumber",
                         "get_Business2TelephoneNumber",
                         "get_MobileTelephoneNumber",
                         "get_RadioTelephoneNumber"};

class ContactReader : public ::testing::Test {
  protected:
    // The one contact answers to object id 1. Its values stand in the order of all_reads, so the
    // seventh is the second business number and the eighth the mobile number; a null marks a field
    // the contact does not have.
    void SetUp() override {
        stand_in_contacts_clear();
        const char *smith[CONTACT_FIELD_COUNT] = {
            "John",  "Smith",           "Acme",     nullptr, nullptr,
            nullptr, "+1 408 555 0101", "555 0199", nullptr};
        stand_in_contacts_add(smith);
        stand_in_object_model_reset();
    }
    void TearDown() override {
        // Runs even when an assertion has ended the test early, so the global record never carries
        // strings or objects into the next test. After a test that has already released, this
        // second call has to find nothing left to do.
        release_contact();
        stand_in_object_model_reset();
        stand_in_contacts_clear();
    }

    // The calls made since the last look.
    Calls take_calls() {
        Calls all = stand_in_object_model_calls();
        Calls fresh(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        return fresh;
    }
    size_t seen = 0;
};

// A null string gets a text of its own, because building a std::wstring from a null pointer is
// undefined and an empty result would hide the difference between null and empty.
std::wstring text_of(BSTR text) {
    return text != nullptr ? std::wstring(text) : L"(none)";
}

TEST_F(ContactReader, ReadsEveryFieldAndReleasesInOrder) {
    // A null result means success; on failure read_contact returns the message instead.
    EXPECT_EQ(read_contact(1), nullptr);
    Calls expected = {"CoCreateInstance", "Logon(0)", "GetItemFromOid(1)"};
    expected.insert(expected.end(), all_reads.begin(), all_reads.end());
    EXPECT_EQ(take_calls(), expected);
    EXPECT_EQ(text_of(contact_record.first_name), L"John");
    EXPECT_EQ(text_of(contact_record.last_name), L"Smith");
    EXPECT_EQ(text_of(contact_record.company), L"Acme");
    EXPECT_EQ(text_of(contact_record.numbers[NUMBER_WORK2]), L"+1 408 555 0101");
    EXPECT_EQ(text_of(contact_record.numbers[NUMBER_MOBILE]), L"555 0199");

    EXPECT_EQ(release_contact(), 0);
    // All nine strings are freed, also for the fields the contact has no text for, and then the
    // objects go in the reverse order of their acquisition.
    EXPECT_EQ(
        take_calls(),
        (Calls{"SysFreeString(FirstName)", "SysFreeString(LastName)", "SysFreeString(CompanyName)",
               "SysFreeString(HomeTelephoneNumber)", "SysFreeString(Home2TelephoneNumber)",
               "SysFreeString(BusinessTelephoneNumber)", "SysFreeString(Business2TelephoneNumber)",
               "SysFreeString(MobileTelephoneNumber)", "SysFreeString(RadioTelephoneNumber)",
               "Item.Release", "Logoff", "Application.Release"}));
    EXPECT_EQ(stand_in_object_model_live_objects(), 0);
    EXPECT_EQ(stand_in_object_model_live_strings(), 0);
    // Cleared pointers are what makes another release harmless, such as the one in TearDown.
    EXPECT_EQ(contact_record.first_name, nullptr);
    EXPECT_EQ(contact_objects.application, nullptr);
}

struct FailureCase {
    const char *what;
    // The values give, in order, the results of creation, log-on and lookup, then the slot of the
    // property read that fails and the result it fails with. Slot 0 lets every property read
    // succeed.
    ObjectModelFailures failures;
    DWORD object_id;
    const char *message;
    // An empty list skips the exact comparison; the property cases are then checked by the number
    // of calls.
    Calls released; // what release_contact calls afterwards
};

const Calls after_item = {"Item.Release", "Logoff", "Application.Release"};
const Calls after_application = {"Logoff", "Application.Release"};

std::vector<FailureCase> failure_cases() {
    // Creation and log-on failures share one message, and only the calls made on release tell them
    // apart. S_FALSE is positive and passes the SUCCEEDED macro, so the cases using it require the
    // reader to accept S_OK alone.
    std::vector<FailureCase> cases = {
        {"creation", {E_FAIL, S_OK, S_OK, 0, S_OK}, 1, "CoCreateInstance FAILED", {}},
        {"log-on", {S_OK, E_FAIL, S_OK, 0, S_OK}, 1, "CoCreateInstance FAILED", after_application},
        {"unknown contact", {}, 99, "Unable to lookup contact", after_application},
        {"positive lookup",
         {S_OK, S_OK, S_FALSE, 0, S_OK},
         1,
         "Unable to lookup contact",
         after_application},
        {"company",
         {S_OK, S_OK, S_OK, 10, E_FAIL},
         1,
         "Failed to get CompanyName",
         {"SysFreeString(FirstName)", "SysFreeString(LastName)", "Item.Release", "Logoff",
          "Application.Release"}},
    };
    // Each property read, failing with a positive result, names itself.
    const struct {
        int slot;
        const char *message;
    } reads[] = {{32, "Failed to get FirstName"},
                 {34, "Failed to get LastName"},
                 {10, "Failed to get CompanyName"},
                 {18, "Failed to get HomeTelephoneNumber"},
                 {22, "Failed to get Home2TelephoneNumber"},
                 {16, "Failed to get BusinessTelephoneNumber"},
                 {30, "Failed to get Business2TelephoneNumber"},
                 {13, "Failed to get MobileTelephoneNumber"},
                 {51, "Failed to get RadioTelephoneNumber"}};
    for (const auto &read : reads) {
        cases.push_back(
            {read.message, {S_OK, S_OK, S_OK, read.slot, S_FALSE}, 1, read.message, {}});
    }
    return cases;
}

TEST_F(ContactReader, EachFailureNamesItselfAndReleasesWhatWasAcquired) {
    for (const FailureCase &c : failure_cases()) {
        stand_in_object_model_reset();
        // The reset starts a new log, so the position in it starts again too.
        seen = 0;
        stand_in_object_model_set_failures(c.failures);
        const char *message = read_contact(c.object_id);
        ASSERT_NE(message, nullptr) << c.what;
        EXPECT_STREQ(message, c.message) << c.what;
        Calls read = take_calls();
        EXPECT_EQ(release_contact(), 0) << c.what;
        Calls released = take_calls();
        if (!c.released.empty()) {
            EXPECT_EQ(released, c.released) << c.what;
        }
        if (c.failures.property_slot != 0) {
            // No read after the failing one; every read before it released.
            EXPECT_EQ(read.back().rfind("get_", 0), 0u) << c.what;
            // Takes the three opening calls and the failing read off the count, which leaves one
            // free per successful read, then adds the three object releases. For the company case
            // that is 6 - 3 - 1 + 3 = 5, the length of its written-out list.
            EXPECT_EQ(released.size(), read.size() - 3 - 1 + after_item.size()) << c.what;
        }
        EXPECT_EQ(stand_in_object_model_live_objects(), 0) << c.what;
        EXPECT_EQ(stand_in_object_model_live_strings(), 0) << c.what;
    }
}

TEST_F(ContactReader, ALaterFailureReleasesOnlyItsOwnObjects) {
    ASSERT_EQ(read_contact(1), nullptr);
    release_contact();
    // Drops the calls of the successful round, so that the comparison below sees the second round
    // only. Strings or an item left in the global record from contact 1 would show up there as
    // extra releases.
    take_calls();
    EXPECT_STREQ(read_contact(42), "Unable to lookup contact");
    release_contact();
    Calls calls = take_calls();
    EXPECT_EQ(calls, (Calls{"CoCreateInstance", "Logon(0)", "GetItemFromOid(42)", "Logoff",
                            "Application.Release"}));
    EXPECT_EQ(stand_in_object_model_live_strings(), 0);
}

} // namespace
