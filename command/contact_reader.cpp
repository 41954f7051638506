// The contact object model is used through its objects' tables of
// operations: each object's first member points to a table of function
// pointers, and an operation is called through its slot in that table with
// the object as the first argument. Slots count from 0, the three standard
// entries (query, add reference, release) included.
#include "contact_reader.h"
#include "object_model_contract.h"

#include <stddef.h>
#include <stdio.h>

ContactRecord contact_record;
ContactObjects contact_objects;

const CLSID contact_application_class = object_model_contract::application_class;
const IID contact_application_interface = object_model_contract::application_interface;

namespace {

using namespace object_model_contract;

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

// The record's field of property i of the contract: the three texts, then
// the numbers by kind.
BSTR *field_of(int i) {
    switch (i) {
    case 0:
        return &contact_record.first_name;
    case 1:
        return &contact_record.last_name;
    case 2:
        return &contact_record.company;
    default:
        return &contact_record.numbers[i - 3];
    }
}

// "Failed to get <property>", the failure of a read.
const char *failure_of(int i) {
    static char message[64];
    snprintf(message, sizeof message, "Failed to get %s", contact_properties[i].name);
    return message;
}

void release_string(BSTR *text) {
    if (*text != nullptr) {
        slot<FreeOperation>(contact_objects.application,
                            application_free_string)(contact_objects.application, *text);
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
    if (FAILED(slot<LogonOperation>(application, application_logon)(application, 0))) {
        return "CoCreateInstance FAILED";
    }
    void *item = nullptr;
    if (slot<ItemOperation>(application, application_item)(
            application, static_cast<LONG>(object_id), &item) != S_OK ||
        item == nullptr) {
        return "Unable to lookup contact";
    }
    contact_objects.item = item;
    for (int i = 0; i < property_count; ++i) {
        BSTR text = nullptr;
        HRESULT read = slot<StringOperation>(item, contact_properties[i].slot)(item, &text);
        *field_of(i) = text;
        if (read != S_OK) {
            return failure_of(i);
        }
    }
    return nullptr;
}

LONG release_contact(void) {
    if (contact_objects.application != nullptr) {
        for (int i = 0; i < property_count; ++i) {
            release_string(field_of(i));
        }
    }
    if (contact_objects.item != nullptr) {
        slot<ReleaseOperation>(contact_objects.item, item_release)(contact_objects.item);
        contact_objects.item = nullptr;
    }
    LONG result = 0;
    if (contact_objects.application != nullptr) {
        void *application = contact_objects.application;
        slot<PlainOperation>(application, application_logoff)(application);
        result = static_cast<LONG>(
            slot<ReleaseOperation>(application, application_release)(application));
        contact_objects.application = nullptr;
    }
    contact_record = ContactRecord{};
    return result;
}
