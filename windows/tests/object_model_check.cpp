// The Windows COM server of the contact object model (trovanel_contacts.dll,
// registered in the suite's prefix) against the contract: contact 1 of the
// test data read through the contract's class, interface and slots.
//
//   object_model_check.exe   (TROVANEL_CONTACTS names data/contacts.vcf)
#include "../../tests/support/object_model_check.h"

#include <stdio.h>

int main() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        fprintf(stderr, "object_model_check: COM cannot be initialised\n");
        return 1;
    }
    // Smith, John [Acme] with a Work and a Mobile number (data/contacts.vcf).
    std::string problems = object_model_check::check(
        1, {"John", "Smith", "Acme", "", "", "+44 20 7946 0321", "", "(510) 555-0142", ""});
    CoUninitialize();
    if (!problems.empty()) {
        fprintf(stderr, "object_model_check: %s\n", problems.c_str());
        return 1;
    }
    printf("the server serves the contract's slots\n");
    return 0;
}
