// The contact object model as an in-process COM server for Windows: the
// application class with log-on, log-off, item lookup by object identifier
// and string release at the slots that the contacts command calls, and
// contact items with the nine string property reads at theirs. Contacts
// come from a vCard file read by the same contact store as on Linux; the
// file is opened at each log-on, so a changed file is seen by the next
// command, and a card is read when it is looked up. Strings are BSTRs, released through the
// application object.
//
// The file: the one named by the environment variable TROVANEL_CONTACTS,
// else contacts.vcf beside this DLL.
#include "contact_store.h"
#include "object_model_contract.h"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <new>

namespace {

using namespace object_model_contract;

const wchar_t class_name[] = L"Trovanel contacts (vCard file)";

HINSTANCE server_instance = nullptr;
// Objects alive and locks of the class factory: the DLL stays loaded while
// either is not 0.
LONG live_objects = 0;
LONG server_locks = 0;

struct Object {
    void *const *table;
    LONG references;
    bool is_item;
    bool logged_on;     // application
    uint32_t object_id; // item
};

Object *as_object(void *self) {
    return static_cast<Object *>(self);
}

bool same_guid(const GUID &a, const GUID &b) {
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

// A UTF-8 text of the store as a new BSTR; null when there is no memory.
BSTR make_string(const char *utf8) {
    size_t length = strlen(utf8);
    if (length == 0) {
        return SysAllocStringLen(L"", 0);
    }
    if (length > 0x3fffffff) {
        return nullptr;
    }
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), nullptr, 0);
    BSTR text = units > 0 ? SysAllocStringLen(nullptr, static_cast<UINT>(units)) : nullptr;
    if (text != nullptr) {
        MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), text, units);
    }
    return text;
}

// The contacts file as 8-bit text in the system code page, for fopen.
// false when it is too long or has characters that the code page lacks.
bool contacts_path(char *out, size_t size) {
    wchar_t wide[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"TROVANEL_CONTACTS", wide, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        length = GetModuleFileNameW(server_instance, wide, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            return false;
        }
        wchar_t *slash = wcsrchr(wide, L'\\');
        size_t folder = slash != nullptr ? static_cast<size_t>(slash - wide) + 1 : 0;
        const wchar_t name[] = L"contacts.vcf";
        if (folder + sizeof name / sizeof name[0] > MAX_PATH) {
            return false;
        }
        memcpy(wide + folder, name, sizeof name);
    }
    BOOL lost = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, out,
                                    static_cast<int>(size), nullptr, &lost);
    return bytes > 0 && !lost;
}

// --- operations of both kinds of object -----------------------------------

HRESULT STDMETHODCALLTYPE query_interface(void *self, REFIID iid, void **out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    Object *object = as_object(self);
    if (!same_guid(iid, IID_IUnknown) &&
        !(!object->is_item && same_guid(iid, application_interface))) {
        return E_NOINTERFACE;
    }
    InterlockedIncrement(&object->references);
    *out = self;
    return S_OK;
}

ULONG STDMETHODCALLTYPE add_reference(void *self) {
    return static_cast<ULONG>(InterlockedIncrement(&as_object(self)->references));
}

ULONG STDMETHODCALLTYPE release(void *self) {
    Object *object = as_object(self);
    LONG left = InterlockedDecrement(&object->references);
    if (left == 0) {
        delete object;
        InterlockedDecrement(&live_objects);
    }
    return static_cast<ULONG>(left);
}

// Every slot the model does not serve. The caller cleans up the arguments
// on this system, so one function stands for any argument list.
HRESULT STDMETHODCALLTYPE not_served(void *) {
    return E_NOTIMPL;
}

Object *new_object(void *const *table, bool is_item, uint32_t object_id) {
    auto *object = new (std::nothrow) Object{table, 1, is_item, false, object_id};
    if (object != nullptr) {
        InterlockedIncrement(&live_objects);
    }
    return object;
}

// --- the application object -----------------------------------------------

HRESULT STDMETHODCALLTYPE logon(void *self, LONG) {
    char path[MAX_PATH * 2];
    if (!contacts_path(path, sizeof path)) {
        fprintf(stderr, "trovanel contacts: the contacts file's name does not fit\n");
        return E_FAIL;
    }
    // The caller looks up few contacts (the command one): each card is read
    // when it is looked up.
    char error[512];
    if (stand_in_contacts_open_file(path, error, sizeof error) != 0) {
        fprintf(stderr, "trovanel contacts: %s\n", error);
        return E_FAIL;
    }
    for (size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
        fprintf(stderr, "trovanel contacts: warning: %s\n", stand_in_contacts_warning(i));
    }
    as_object(self)->logged_on = true;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE logoff(void *self) {
    as_object(self)->logged_on = false;
    return S_OK;
}

void *const *item_table();

HRESULT STDMETHODCALLTYPE item_from_object_id(void *self, LONG object_id, void **item) {
    if (item == nullptr) {
        return E_POINTER;
    }
    *item = nullptr;
    auto id = static_cast<uint32_t>(object_id);
    if (!as_object(self)->logged_on || !stand_in_contacts_exists(id)) {
        return E_INVALIDARG;
    }
    Object *object = new_object(item_table(), true, id);
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    *item = object;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE free_string(void *, BSTR text) {
    SysFreeString(text);
    return S_OK;
}

// The tables are made once, as function-local statics: the first thread
// that asks makes a table, and any other that asks meanwhile waits until
// it is whole.
template <int Slots> struct Table { void *slots[Slots]; };

Table<application_slots> make_application_table() {
    Table<application_slots> table;
    for (void *&entry : table.slots) {
        entry = reinterpret_cast<void *>(&not_served);
    }
    table.slots[application_query] = reinterpret_cast<void *>(&query_interface);
    table.slots[application_add_reference] = reinterpret_cast<void *>(&add_reference);
    table.slots[application_release] = reinterpret_cast<void *>(&release);
    table.slots[application_logon] = reinterpret_cast<void *>(&logon);
    table.slots[application_logoff] = reinterpret_cast<void *>(&logoff);
    table.slots[application_item] = reinterpret_cast<void *>(&item_from_object_id);
    table.slots[application_free_string] = reinterpret_cast<void *>(&free_string);
    return table;
}

void *const *application_table() {
    static const Table<application_slots> table = make_application_table();
    return table.slots;
}

// --- contact items ----------------------------------------------------------

// The contract's properties are the contact store's fields, in order.
static_assert(property_count == CONTACT_FIELD_COUNT, "one property per field");

// A property that the contact does not have comes back as a string of
// length 0, as on Linux.
template <int Index> HRESULT STDMETHODCALLTYPE property_reader(void *self, BSTR *out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const char *text =
        stand_in_contacts_field(as_object(self)->object_id, static_cast<ContactField>(Index));
    *out = make_string(text != nullptr ? text : "");
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

Table<item_slots> make_item_table() {
    Table<item_slots> table;
    for (void *&entry : table.slots) {
        entry = reinterpret_cast<void *>(&not_served);
    }
    table.slots[item_query] = reinterpret_cast<void *>(&query_interface);
    table.slots[item_add_reference] = reinterpret_cast<void *>(&add_reference);
    table.slots[item_release] = reinterpret_cast<void *>(&release);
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
        table.slots[contact_properties[i].slot] = readers[i];
    }
    return table;
}

void *const *item_table() {
    static const Table<item_slots> table = make_item_table();
    return table.slots;
}

// --- the class factory --------------------------------------------------------

// Makes application objects. It is static: its references do not count.
class ApplicationFactory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (same_guid(iid, IID_IUnknown) || same_guid(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        Object *object = new_object(application_table(), false, 0);
        if (object == nullptr) {
            return E_OUTOFMEMORY;
        }
        HRESULT result = query_interface(object, iid, out);
        release(object);
        return result;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&server_locks);
        } else {
            InterlockedDecrement(&server_locks);
        }
        return S_OK;
    }
};

ApplicationFactory factory;

LONG set_text(HKEY key, const wchar_t *name, const wchar_t *text) {
    auto bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), bytes);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        server_instance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (!same_guid(rclsid, application_class)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow(void) {
    return live_objects == 0 && server_locks == 0 ? S_OK : S_FALSE;
}

// Writes HKEY_CLASSES_ROOT\CLSID\{class}\InprocServer32 with this DLL's
// path and the apartment threading model.
STDAPI DllRegisterServer(void) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(server_instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return SELFREG_E_CLASS;
    }
    HKEY key = nullptr;
    HKEY server = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, application_class_key, 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = set_text(key, nullptr, class_name);
    }
    if (status == ERROR_SUCCESS) {
        status = RegCreateKeyExW(HKEY_CLASSES_ROOT, application_server_key, 0, nullptr, 0,
                                 KEY_WRITE, nullptr, &server, nullptr);
    }
    if (status == ERROR_SUCCESS) {
        status = set_text(server, nullptr, path);
    }
    if (status == ERROR_SUCCESS) {
        status = set_text(server, L"ThreadingModel", L"Apartment");
    }
    if (server != nullptr) {
        RegCloseKey(server);
    }
    if (key != nullptr) {
        RegCloseKey(key);
    }
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer(void) {
    LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, application_class_key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
