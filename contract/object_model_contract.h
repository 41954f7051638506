// The contact object model as the contacts command uses it, written once:
// the application's class and interface, the slots of the operations it
// calls in the application's and the item's tables, and the nine string
// properties in the order the command reads them. The command's contact
// reader is written against it, and so are both servers of the model (the
// Linux stand-in and the Windows in-process COM server), whose tables a
// test holds against it.
//
// An object's first member points to its table of operations; slots count
// from 0, the three standard entries (query, add reference, release)
// included.
#ifndef TROVANEL_CONTRACT_OBJECT_MODEL_CONTRACT_H
#define TROVANEL_CONTRACT_OBJECT_MODEL_CONTRACT_H

#include "win32.h"

namespace object_model_contract {

inline const CLSID application_class = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline const IID application_interface = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// The registry's name of the class, as regsvr32 writes it; a macro so that
// the keys below are joined to it as one literal each.
#define TROVANEL_APPLICATION_CLASS_TEXT L"{05058F23-20BE-11D2-8F18-0000F87A4335}"
inline const wchar_t application_class_text[] = TROVANEL_APPLICATION_CLASS_TEXT;
// The class's key under HKEY_CLASSES_ROOT, and the key below it whose
// default value names the server's DLL.
inline const wchar_t application_class_key[] = L"CLSID\\" TROVANEL_APPLICATION_CLASS_TEXT;
inline const wchar_t application_server_key[] =
    L"CLSID\\" TROVANEL_APPLICATION_CLASS_TEXT L"\\InprocServer32";

// The application's table: the standard entries, the four of automation,
// then the model's own operations. Logon takes the owner window as a LONG;
// the item lookup an object identifier and the address of the item.
enum ApplicationSlot {
    application_query = 0,
    application_add_reference = 1,
    application_release = 2,
    application_logon = 7,
    application_logoff = 8,
    application_item = 12,
    application_free_string = 24,
    application_slots = 25 // the table's length
};

// The item's table: the standard entries and the property reads, each
// (self, BSTR *out).
enum ItemSlot {
    item_query = 0,
    item_add_reference = 1,
    item_release = 2,
    item_slots = 52 // the table's length
};

struct ContactProperty {
    int slot;         // in the item's table
    const char *name; // the property's name in the model
};

// First name, last name, company, then the six numbers in the order of the
// number kinds (Home, Home2, Work, Work2, Mobile, Radio): the order of the
// contact store's fields too.
constexpr int property_count = 9;
inline const ContactProperty contact_properties[property_count] = {
    {32, "FirstName"},
    {34, "LastName"},
    {10, "CompanyName"},
    {18, "HomeTelephoneNumber"},
    {22, "Home2TelephoneNumber"},
    {16, "BusinessTelephoneNumber"},
    {30, "Business2TelephoneNumber"},
    {13, "MobileTelephoneNumber"},
    {51, "RadioTelephoneNumber"},
};

} // namespace object_model_contract

#endif
