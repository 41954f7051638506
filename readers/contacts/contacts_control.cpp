// The test control of the contact store (contacts_control.h): contacts
// set in memory. Linked into the tests, never into what is shipped.
#include "contacts_control.h"
#include "contacts_internal.h"

using contacts_internal::Contact;

uint32_t stand_in_contacts_add(const char *const *fields) {
    contacts_internal::Book &book = contacts_internal::book();
    if (fields == nullptr) {
        book.positions.emplace_back();
    } else {
        Contact contact;
        for (int i = 0; i < CONTACT_FIELD_COUNT; ++i) {
            if (fields[i] != nullptr) {
                contact.fields[i] = std::string(fields[i]);
            }
        }
        book.positions.emplace_back(std::move(contact));
    }
    return static_cast<uint32_t>(book.positions.size());
}
