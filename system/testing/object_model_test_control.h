// Test control of the stand-in contact object model: failures on demand,
// the record of every call, and what is still held. C++ only.
#ifndef TROVANEL_SYSTEM_TESTING_OBJECT_MODEL_TEST_CONTROL_H
#define TROVANEL_SYSTEM_TESTING_OBJECT_MODEL_TEST_CONTROL_H

#include "win32.h"

#include <string>
#include <vector>

// Results to give instead of success; S_OK means "do not fail".
struct ObjectModelFailures {
    HRESULT create = S_OK;
    HRESULT logon = S_OK;
    HRESULT lookup = S_OK;
    // The property read at this slot of the item (e.g. 10 for the company)
    // gives `property_result`; 0 fails none.
    int property_slot = 0;
    HRESULT property_result = S_OK;
};

void stand_in_object_model_set_failures(const ObjectModelFailures &failures);

// Every call made on the model since the last reset, in order, e.g.
// "CoCreateInstance", "Logon(0)", "GetItemFromOid(3)", "get_FirstName",
// "SysFreeString(FirstName)", "Item.Release", "Logoff", "Application.Release".
const std::vector<std::string> &stand_in_object_model_calls();

// Objects and strings handed out and not yet released.
int stand_in_object_model_live_objects();
int stand_in_object_model_live_strings();

// Back to no failures, an empty record; objects still held stay valid.
void stand_in_object_model_reset();

#endif
