// The contact object model is used through its objects' tables of
// operations: each object's first member points to a table of function
// pointers, and an operation is called through its slot in that table with
// the object as the first argument. Slots count from 0, the three standard
// entries (query, add reference, release) included.
#include "contact_reader.h"

#include <stddef.h>

ContactRecord contact_record;
ContactObjects contact_objects;

const CLSID contact_application_class = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID contact_application_interface = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

namespace {

enum ApplicationSlot {
    APP_RELEASE = 2,
    APP_LOGON = 7,
    APP_LOGOFF = 8,
    APP_ITEM = 12,
    APP_FREE = 24
};
const int ITEM_RELEASE = 2;

typedef HRESULT(STDMETHODCALLTYPE *LogonOperation)(void *self, LONG window);
typedef HRESULT(STDMETHODCALLTYPE *PlainOperation)(void *self);
typedef HRESULT(STDMETHODCALLTYPE *ItemOperation)(void *self, LONG object_id, void **item);
typedef HRESULT(STDMETHODCALLTYPE *StringOperation)(void *self, BSTR *text);
typedef HRESULT(STDMETHODCALLTYPE *FreeOperation)(void *self, BSTR text);
typedef ULONG(STDMETHODCALLTYPE *ReleaseOperation)(void *self);

template <typename Operation> Operation slot(void *object, int index) {
    void *const *table = *static_cast<void *const *const *>(object);
    return reinterpret_cast<Operation>(table[index]);
}

struct Property {
    int slot;
    BSTR ContactRecord::*field; // or a number, by index
    int number;
    const char *failure;
};

const Property properties[] = {
    {32, &ContactRecord::first_name, -1, "Failed to get FirstName"},
    {34, &ContactRecord::last_name, -1, "Failed to get LastName"},
    {10, &ContactRecord::company, -1, "Failed to get CompanyName"},
    {18, nullptr, NUMBER_HOME, "Failed to get HomeTelephoneNumber"},
    {22, nullptr, NUMBER_HOME2, "Failed to get Home2TelephoneNumber"},
    {16, nullptr, NUMBER_WORK, "Failed to get BusinessTelephoneNumber"},
    {30, nullptr, NUMBER_WORK2, "Failed to get Business2TelephoneNumber"},
    {13, nullptr, NUMBER_MOBILE, "Failed to get MobileTelephoneNumber"},
    {51, nullptr, NUMBER_RADIO, "Failed to get RadioTelephoneNumber"},
};

BSTR *field_of(const Property &property) {
    return property.field != nullptr ? &(contact_record.*property.field)
                                     : &contact_record.numbers[property.number];
}

void release_string(BSTR *text) {
    if (*text != nullptr) {
        slot<FreeOperation>(contact_objects.application, APP_FREE)(contact_objects.application,
                                                                   *text);
        *text = nullptr;
    }
}

} // namespace

const char *read_contact(DWORD object_id) {
    void *application = nullptr;
    HRESULT result = CoCreateInstance(contact_application_class, nullptr, CLSCTX_INPROC_SERVER,
                                      contact_application_interface, &application);
    if (FAILED(result) || application == nullptr) {
        return "CoCreateInstance FAILED";
    }
    contact_objects.application = application;
    if (FAILED(slot<LogonOperation>(application, APP_LOGON)(application, 0))) {
        return "CoCreateInstance FAILED";
    }
    void *item = nullptr;
    if (slot<ItemOperation>(application, APP_ITEM)(application, static_cast<LONG>(object_id),
                                                   &item) != S_OK ||
        item == nullptr) {
        return "Unable to lookup contact";
    }
    contact_objects.item = item;
    for (const Property &property : properties) {
        BSTR text = nullptr;
        HRESULT read = slot<StringOperation>(item, property.slot)(item, &text);
        *field_of(property) = text;
        if (read != S_OK) {
            return property.failure;
        }
    }
    return nullptr;
}

LONG release_contact(void) {
    if (contact_objects.application != nullptr) {
        for (const Property &property : properties) {
            release_string(field_of(property));
        }
    }
    if (contact_objects.item != nullptr) {
        slot<ReleaseOperation>(contact_objects.item, ITEM_RELEASE)(contact_objects.item);
        contact_objects.item = nullptr;
    }
    LONG result = 0;
    if (contact_objects.application != nullptr) {
        void *application = contact_objects.application;
        slot<PlainOperation>(application, APP_LOGOFF)(application);
        result = static_cast<LONG>(slot<ReleaseOperation>(application, APP_RELEASE)(application));
        contact_objects.application = nullptr;
    }
    contact_record = ContactRecord{};
    return result;
}
