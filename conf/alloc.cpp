// Allocation for the whole library, with a switch that makes one chosen
// allocation fail so that every failure path can be exercised.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

namespace {
#ifdef TROVANEL_CONF_TESTING
long fail_countdown = -1;
long allocations = 0;

bool allocation_fails() {
    ++allocations;
    if (fail_countdown < 0) {
        return false;
    }
    if (fail_countdown == 0) {
        fail_countdown = -1;
        return true;
    }
    --fail_countdown;
    return false;
}
#else
// The shipped library has no switch: no allocation is made to fail.
bool allocation_fails() {
    return false;
}
#endif
} // namespace

namespace conf_internal {

void *conf_malloc(size_t size) {
    if (allocation_fails()) {
        return nullptr;
    }
    return malloc(size == 0 ? 1 : size);
}

void *conf_realloc(void *block, size_t size) {
    if (allocation_fails()) {
        return nullptr;
    }
    return realloc(block, size == 0 ? 1 : size);
}

char *conf_strdup(const char *text) {
    size_t length = strlen(text);
    char *copy = static_cast<char *>(conf_malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, text, length + 1);
    }
    return copy;
}

#ifdef TROVANEL_CONF_TESTING
void conf_test_fail_allocation(long n) {
    fail_countdown = n;
}

long conf_test_allocation_count(void) {
    return allocations;
}
#endif
} // namespace conf_internal
