// The operator new and delete of the contact store's tests, see
// allocation_failure.h. A file of their own, so that no caller is compiled
// with them inlined.
#include "allocation_failure.h"

#include <cstdlib>
#include <new>

long fail_allocation = 0;

void *operator new(std::size_t size) {
    if (fail_allocation > 0 && --fail_allocation == 0) {
        throw std::bad_alloc();
    }
    void *block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void operator delete(void *block) noexcept {
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept {
    std::free(block);
}
