// Test control of the stand-in contact store: contacts set in memory.
// C++ only; for tests.
#ifndef TROVANEL_READERS_CONTACTS_CONTACTS_CONTROL_H
#define TROVANEL_READERS_CONTACTS_CONTACTS_CONTROL_H

#include "contact_store.h"

#include <cstdint>

// Appends a contact at the next position and returns its identifier.
// fields holds CONTACT_FIELD_COUNT texts in ContactField order; a null text
// is an absent field, an empty text is kept as an empty text (the store
// read from a file never holds one). A null fields pointer keeps the
// position without a contact, as a skipped card does.
uint32_t stand_in_contacts_add(const char *const *fields);

#endif
