// The test control of the stand-in contact object model
// (object_model_test_control.h): failures on demand, the record of every
// call and the count of objects held, which the model reaches through
// object_model_internal.h in the test build.
#include "object_model_test_control.h"
#include "object_model_internal.h"

namespace {

struct ObjectModelTestState {
    ObjectModelFailures failures;
    std::vector<std::string> calls;
    int live_objects = 0;
};

ObjectModelTestState &test_state() {
    static ObjectModelTestState s;
    return s;
}

} // namespace

namespace object_model_internal {

HRESULT test_failure(Step step) {
    const ObjectModelFailures &f = test_state().failures;
    switch (step) {
    case Step::create:
        return f.create;
    case Step::logon:
        return f.logon;
    case Step::lookup:
        return f.lookup;
    }
    return S_OK;
}

HRESULT test_property_failure(int slot) {
    const ObjectModelFailures &f = test_state().failures;
    return f.property_slot == slot ? f.property_result : S_OK;
}

void test_keep_call(const std::string &call) {
    test_state().calls.push_back(call);
}

void test_object_made() {
    ++test_state().live_objects;
}

void test_object_gone() {
    --test_state().live_objects;
}

} // namespace object_model_internal

void stand_in_object_model_set_failures(const ObjectModelFailures &failures) {
    test_state().failures = failures;
}

const std::vector<std::string> &stand_in_object_model_calls() {
    return test_state().calls;
}

int stand_in_object_model_live_objects() {
    return test_state().live_objects;
}

int stand_in_object_model_live_strings() {
    return static_cast<int>(object_model_internal::strings_held());
}

void stand_in_object_model_reset() {
    test_state().failures = ObjectModelFailures{};
    test_state().calls.clear();
}
