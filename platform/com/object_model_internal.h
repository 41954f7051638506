// Inside the stand-in contact object model: the test control's part in its
// calls (object_model_test_control.cpp), in the stand-in's test build only.
// The shipped library records nothing and fails nothing on demand.
#ifndef TROVANEL_PLATFORM_COM_OBJECT_MODEL_INTERNAL_H
#define TROVANEL_PLATFORM_COM_OBJECT_MODEL_INTERNAL_H

#include "win32.h"

#include <cstddef>
#include <string>

namespace object_model_internal {

// The calls that a test can make fail.
enum class Step { create, logon, lookup };

// Strings handed out and not yet released.
std::size_t strings_held();

#ifdef TROVANEL_STAND_IN_TESTING
// What a test asked the step (or the property read at this slot) to give
// instead of success; S_OK when nothing.
HRESULT test_failure(Step step);
HRESULT test_property_failure(int slot);
// A call of the model for the record, written as its parts joined
// ("Logon(", 0, ")").
void test_keep_call(const std::string &call);
inline void test_append(std::string &call, const char *part) {
    call += part;
}
inline void test_append(std::string &call, const std::string &part) {
    call += part;
}
inline void test_append(std::string &call, long part) {
    call += std::to_string(part);
}
template <class... Parts> void test_note(const Parts &...parts) {
    try {
        std::string call;
        (test_append(call, parts), ...);
        test_keep_call(call);
    } catch (...) {
        // The record is for tests; a failure to grow it changes nothing else.
    }
}
// An object made, and one released for good.
void test_object_made();
void test_object_gone();
#else
inline HRESULT test_failure(Step) {
    return S_OK;
}
inline HRESULT test_property_failure(int) {
    return S_OK;
}
template <class... Parts> void test_note(const Parts &...) {}
inline void test_object_made() {}
inline void test_object_gone() {}
#endif

} // namespace object_model_internal

#endif
