// Fetching the selected contact through the contact object model, and
// giving everything back at the end of the command.
#ifndef TROVANEL_COMMAND_CONTACT_READER_H
#define TROVANEL_COMMAND_CONTACT_READER_H

#include "win32.h"

// The six telephone numbers of a contact, in the order of the number list.
enum NumberKind {
    NUMBER_HOME = 0,
    NUMBER_HOME2 = 1,
    NUMBER_WORK = 2,
    NUMBER_WORK2 = 3,
    NUMBER_MOBILE = 4,
    NUMBER_RADIO = 5,
    NUMBER_KIND_COUNT = 6
};

// Strings of the object model, each absent (null) or to be released
// through the application object.
struct ContactRecord {
    BSTR first_name;
    BSTR last_name;
    BSTR company;
    BSTR numbers[NUMBER_KIND_COUNT];
};

// The object-model references of one command; null when not held.
struct ContactObjects {
    void *application;
    void *item;
};

extern ContactRecord contact_record;
extern ContactObjects contact_objects;

// The application class and interface of the contact object model.
extern const CLSID contact_application_class;
extern const IID contact_application_interface;

// Fills contact_objects and contact_record for the contact with this
// object identifier. Returns null on success, else the message to show.
// What was acquired stays held until release_contact.
const char *read_contact(DWORD object_id);

// Gives back every string and object, in order, and leaves both records
// empty. Returns the result of the final release of the application
// object, or 0 when none was held.
LONG release_contact(void);

#endif
