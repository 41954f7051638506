// Holds a server of the contact object model against the contract: the
// application is created by the contract's class and interface, and every
// operation the command calls is called through the contract's slot, in the
// command's order. Used for the Linux stand-in (a test) and for the Windows
// COM server (a check under Wine). Header only.
#ifndef TROVANEL_TESTS_SUPPORT_OBJECT_MODEL_CHECK_H
#define TROVANEL_TESTS_SUPPORT_OBJECT_MODEL_CHECK_H

#include "object_model_contract.h"
#include "utf8_text.h"

#include <string>
#include <vector>

namespace object_model_check {

template <typename Operation> Operation slot(void *object, int index) {
    void *const *table = *static_cast<void *const *const *>(object);
    return reinterpret_cast<Operation>(table[index]);
}

// "" when the server serves contact `id` with the nine texts of `expected`
// (UTF-8, in the contract's order) through the contract's slots; else what
// differs.
inline std::string check(DWORD id, const std::vector<std::string> &expected) {
    using namespace object_model_contract;
    typedef HRESULT(STDMETHODCALLTYPE * Logon)(void *, LONG);
    typedef HRESULT(STDMETHODCALLTYPE * Plain)(void *);
    typedef HRESULT(STDMETHODCALLTYPE * Item)(void *, LONG, void **);
    typedef HRESULT(STDMETHODCALLTYPE * Read)(void *, BSTR *);
    typedef HRESULT(STDMETHODCALLTYPE * Free)(void *, BSTR);
    typedef ULONG(STDMETHODCALLTYPE * Release)(void *);
    if (expected.size() != static_cast<size_t>(property_count)) {
        return "the check needs one text per property";
    }
    void *application = nullptr;
    if (FAILED(CoCreateInstance(application_class, nullptr, CLSCTX_INPROC_SERVER,
                                application_interface, &application)) ||
        application == nullptr) {
        return "no application object for the contract's class and interface";
    }
    std::string problems;
    if (FAILED(slot<Logon>(application, application_logon)(application, 0))) {
        problems += "logon failed; ";
    }
    void *item = nullptr;
    if (slot<Item>(application, application_item)(application, static_cast<LONG>(id), &item) !=
            S_OK ||
        item == nullptr) {
        problems += "no item for contact " + std::to_string(id) + "; ";
    } else {
        for (int i = 0; i < property_count; ++i) {
            BSTR text = nullptr;
            HRESULT read = slot<Read>(item, contact_properties[i].slot)(item, &text);
            std::string got = text != nullptr ? utf8_text::of_wide(text) : std::string("(null)");
            if (read != S_OK || got != expected[static_cast<size_t>(i)]) {
                problems += std::string(contact_properties[i].name) + " at slot " +
                            std::to_string(contact_properties[i].slot) + " gives \"" + got +
                            "\", not \"" + expected[static_cast<size_t>(i)] + "\"; ";
            }
            if (text != nullptr &&
                FAILED(slot<Free>(application, application_free_string)(application, text))) {
                problems += std::string("the string of ") + contact_properties[i].name +
                            " is not released; ";
            }
        }
        slot<Release>(item, item_release)(item);
    }
    if (FAILED(slot<Plain>(application, application_logoff)(application))) {
        problems += "logoff failed; ";
    }
    slot<Release>(application, application_release)(application);
    return problems;
}

} // namespace object_model_check

#endif
