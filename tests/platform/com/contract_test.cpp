// The Linux stand-in of the contact object model against the contract: each
// of the nine properties read through the contract's slot is the contact
// store's field of the same place.
#include "../../support/object_model_check.h"

#include "contacts_control.h"
#include "object_model_test_control.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ObjectModelContract, TheStandInServesItsSlots) {
    stand_in_object_model_reset();
    stand_in_contacts_clear();
    const char *fields[CONTACT_FIELD_COUNT] = {"first", "last",  "company", "home", "home2",
                                               "work",  "work2", "mobile",  "radio"};
    uint32_t id = stand_in_contacts_add(fields);
    EXPECT_EQ(object_model_check::check(id, {fields, fields + CONTACT_FIELD_COUNT}), "");
    // Fields a contact lacks come back empty, through the same slots.
    const char *few[CONTACT_FIELD_COUNT] = {"Mei",   "Lin",   nullptr, nullptr, nullptr,
                                            nullptr, nullptr, "555",   nullptr};
    uint32_t other = stand_in_contacts_add(few);
    EXPECT_EQ(object_model_check::check(other, {"Mei", "Lin", "", "", "", "", "", "555", ""}), "");
    stand_in_contacts_clear();
}

// The registry's name of the class, of which its keys are made, is the
// text of the class identifier the servers and the command compare.
TEST(ObjectModelContract, TheClassTextNamesTheClass) {
    const CLSID &c = object_model_contract::application_class;
    char text[64];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(c.Data1), c.Data2, c.Data3, c.Data4[0], c.Data4[1],
                  c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
    const std::wstring name = object_model_contract::application_class_text;
    EXPECT_EQ(std::string(name.begin(), name.end()), text);
}

} // namespace
