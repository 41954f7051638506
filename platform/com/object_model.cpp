// The stand-in contact object model: an application object whose table of
// operations has log-on, log-off, item lookup by object identifier and
// string release at the slots the contacts command calls, and contact items
// whose tables have the nine string property reads at theirs. Contacts come
// from the stand-in contact store. Strings are wide texts allocated here and
// released through the application object.
#include "object_model_internal.h"

#include "contact_store.h"
#include "object_model_contract.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <map>
#include <new>

namespace {

using namespace object_model_contract;
using namespace object_model_internal;

// The id of IUnknown, which both kinds of object answer to.
const IID unknown_interface = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const HRESULT not_implemented = static_cast<HRESULT>(0x80004001L);

// One layout for both kinds of object. The table must stay the first member, because a COM caller
// reads the pointer to the operations from the object's first bytes. The initializers fill the
// members by position, so their order matters as well.
struct Object {
    const void *const *table;
    ULONG references;
    bool is_item;
    bool logged_on;     // application
    uint32_t object_id; // item
};

// Keyed by address. A string is entered when it is handed out and removed when it is released, so
// what remains is what the caller still holds. These strings come from calloc without a length
// prefix, so only free_string can release them.
std::map<BSTR, std::string> live_strings; // string -> property it came from

bool same_guid(const GUID &a, const GUID &b) {
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

Object *as_object(void *self) {
    return static_cast<Object *>(self);
}

// Converts UTF-8 to a newly allocated wide string.
BSTR make_string(const char *utf8) {
    size_t length = strlen(utf8);
    // Zeroed memory supplies the terminator. One unit per byte is enough, since each step takes at
    // least one byte and writes one unit: a two-byte character gets 3 units of room and uses 2
    // with the terminator.
    auto *text = static_cast<WCHAR *>(calloc(length + 1, sizeof(WCHAR)));
    if (text == nullptr) {
        return nullptr;
    }
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t used = 0;
    const char *p = utf8;
    size_t remaining = length;
    while (remaining > 0) {
        wchar_t unit = 0;
        size_t n = mbrtowc(&unit, p, remaining, &state);
        // A byte that does not decode, or a sequence cut off by the end, becomes one '?' and
        // decoding goes on at the next byte. The state is cleared because it is undefined after an
        // error.
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            unit = L'?';
            n = 1;
            memset(&state, 0, sizeof state);
        }
        text[used++] = static_cast<WCHAR>(unit);
        p += n;
        remaining -= n;
    }
    return text;
}

// --- operations shared by both kinds of object -------------------------

HRESULT STDMETHODCALLTYPE query_interface(void *self, const IID *iid, void **out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    Object *object = as_object(self);
    // An item answers only to the unknown interface, an application object to its own as well.
    if (!same_guid(*iid, unknown_interface) &&
        !(!object->is_item && same_guid(*iid, application_interface))) {
        return E_NOINTERFACE;
    }
    // The pointer handed out is a new reference, which the caller must release.
    ++object->references;
    *out = self;
    return S_OK;
}

ULONG STDMETHODCALLTYPE add_reference(void *self) {
    return ++as_object(self)->references;
}

ULONG STDMETHODCALLTYPE release(void *self) {
    Object *object = as_object(self);
    test_note(object->is_item ? "Item.Release" : "Application.Release");
    // The count is kept in a local variable because the object may be deleted before the return.
    ULONG left = --object->references;
    if (left == 0) {
        test_object_gone();
        delete object;
    }
    return left;
}

// Fills the table slots that have no operation here, so that a call to one gets an error code and
// not a jump through a null pointer.
HRESULT STDMETHODCALLTYPE not_implemented_operation(void *) {
    return not_implemented;
}

// --- the application object --------------------------------------------

HRESULT STDMETHODCALLTYPE logon(void *self, LONG window) {
    // Noted before the failure check, so that a call made to fail shows up too.
    test_note("Logon(", long{window}, ")");
    const HRESULT failure = test_failure(Step::logon);
    if (FAILED(failure)) {
        return failure;
    }
    as_object(self)->logged_on = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE logoff(void *self) {
    test_note("Logoff");
    as_object(self)->logged_on = false;
    return S_OK;
}

void *const *item_table();

HRESULT STDMETHODCALLTYPE item_from_object_id(void *self, LONG object_id, void **item) {
    test_note("GetItemFromOid(", long{object_id}, ")");
    if (item == nullptr) {
        return E_INVALIDARG;
    }
    *item = nullptr;
    const HRESULT failure = test_failure(Step::lookup);
    // Unlike in logon, a success code other than S_OK also ends the call: with S_FALSE set, the
    // caller gets S_FALSE and a null item.
    if (failure != S_OK) {
        return failure;
    }
    auto id = static_cast<uint32_t>(object_id);
    // Needs an earlier logon; after logoff, lookups fail in the same way as for an unknown
    // contact.
    if (!as_object(self)->logged_on || !stand_in_contacts_exists(id)) {
        return E_INVALIDARG;
    }
    // The item keeps only the contact's id, and each property read goes back to the store. It
    // starts with one reference, which belongs to the caller.
    auto *object = new (std::nothrow) Object{item_table(), 1, true, false, id};
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    test_object_made();
    *item = object;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE free_string(void *, BSTR text) {
    auto found = live_strings.find(text);
    if (found == live_strings.end()) {
        test_note("SysFreeString(unknown)");
        return E_INVALIDARG; // not a string of this model, or released already
    }
    // The note uses the entry's property name, so it has to come before the erase.
    test_note("SysFreeString(", found->second, ")");
    live_strings.erase(found);
    free(text);
    return S_OK;
}

// Built on the first call and then shared by all application objects. Slot 0 shows whether it has
// been built, as the filling loop leaves no slot null.
void *const *application_table() {
    static void *table[application_slots];
    if (table[0] == nullptr) {
        for (void *&entry : table) {
            entry = reinterpret_cast<void *>(&not_implemented_operation);
        }
        table[application_query] = reinterpret_cast<void *>(&query_interface);
        table[application_add_reference] = reinterpret_cast<void *>(&add_reference);
        table[application_release] = reinterpret_cast<void *>(&release);
        table[application_logon] = reinterpret_cast<void *>(&logon);
        table[application_logoff] = reinterpret_cast<void *>(&logoff);
        table[application_item] = reinterpret_cast<void *>(&item_from_object_id);
        table[application_free_string] = reinterpret_cast<void *>(&free_string);
    }
    return table;
}

// --- contact items -----------------------------------------------------

// The contract's properties are the contact store's fields, in order.
static_assert(property_count == CONTACT_FIELD_COUNT, "one property per field");

// A property that the contact does not have comes back as a string of
// length 0, as the model hands out strings for every property read.
HRESULT read_property(void *self, int index, BSTR *out) {
    const ContactProperty &property = contact_properties[index];
    test_note("get_", property.name);
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    const HRESULT failure = test_property_failure(property.slot);
    if (failure != S_OK) {
        return failure;
    }
    // The index serves both the property table and the store's field enumeration. The assertion
    // above compares only the counts, so a reordering of one must be made in the other by hand.
    const char *text =
        stand_in_contacts_field(as_object(self)->object_id, static_cast<ContactField>(index));
    BSTR value = make_string(text != nullptr ? text : "");
    if (value == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Adding to the map can throw, and an exception must not leave through a COM call. The string
    // is freed then, and the caller's pointer stays null.
    try {
        live_strings[value] = property.name;
    } catch (...) {
        free(value);
        return E_OUTOFMEMORY;
    }
    *out = value;
    return S_OK;
}

// A table slot passes no index, so each property needs a function of its own that supplies it.
template <int Index> HRESULT STDMETHODCALLTYPE property_reader(void *self, BSTR *out) {
    return read_property(self, Index, out);
}

void *const *item_table() {
    static void *table[item_slots];
    if (table[0] == nullptr) {
        for (void *&entry : table) {
            entry = reinterpret_cast<void *>(&not_implemented_operation);
        }
        table[item_query] = reinterpret_cast<void *>(&query_interface);
        table[item_add_reference] = reinterpret_cast<void *>(&add_reference);
        table[item_release] = reinterpret_cast<void *>(&release);
        // One reader for each property. If property_count grows and no reader is added here, the
        // last elements are null and end up in the table.
        void *readers[property_count] = {
            reinterpret_cast<void *>(&property_reader<0>),
            reinterpret_cast<void *>(&property_reader<1>),
            reinterpret_cast<void *>(&property_reader<2>),
            reinterpret_cast<void *>(&property_reader<3>),
            reinterpret_cast<void *>(&property_reader<4>),
            reinterpret_cast<void *>(&property_reader<5>),
            reinterpret_cast<void *>(&property_reader<6>),
            reinterpret_cast<void *>(&property_reader<7>),
            reinterpret_cast<void *>(&property_reader<8>),
        };
        for (size_t i = 0; i < sizeof readers / sizeof readers[0]; ++i) {
            table[contact_properties[i].slot] = readers[i];
        }
    }
    return table;
}

} // namespace

extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD context,
                                           REFIID riid, LPVOID *out) {
    test_note("CoCreateInstance");
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    const HRESULT failure = test_failure(Step::create);
    if (FAILED(failure)) {
        return failure;
    }
    // The context is a set of flags and needs only to include the in-process server, so CLSCTX_ALL
    // is accepted.
    if (!same_guid(rclsid, application_class) || (context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if (!same_guid(riid, application_interface) && !same_guid(riid, unknown_interface)) {
        return E_NOINTERFACE;
    }
    // Starts with one reference, owned by the caller, and logged off, so lookups fail until logon.
    auto *object = new (std::nothrow) Object{application_table(), 1, false, false, 0};
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    test_object_made();
    *out = object;
    return S_OK;
}

// Counts the strings handed out and not yet released; 0 means that each one came back through
// free_string.
std::size_t object_model_internal::strings_held() {
    return live_strings.size();
}
