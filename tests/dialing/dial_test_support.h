// Helpers of the dialing tests: locations, and an allocator that fails on
// demand.
#ifndef TROVANEL_TESTS_DIAL_TEST_SUPPORT_H
#define TROVANEL_TESTS_DIAL_TEST_SUPPORT_H

#include "dialing.h"
#include "dialing_internal.h"

#include <cstdlib>
#include <vector>

namespace dial_test {

// The built-in location of the command: country 1, area 510.
inline DialLocation default_location() {
    return DialLocation{"1", "510", "011", "1", ""};
}

// A London location dialing out through "9,".
inline DialLocation london_location() {
    return DialLocation{"44", "20", "00", "0", "9,"};
}

// Replaces the dial buffers' allocator for its lifetime: records every size
// asked for and fails the allocation numbered fail_at (from 1; 0 never).
class AllocSpy {
  public:
    explicit AllocSpy(int fail_at = 0) {
        fail_at_ = fail_at;
        sizes().clear();
        dialing_alloc = allocate;
    }
    ~AllocSpy() { dialing_alloc = std::malloc; }
    AllocSpy(const AllocSpy &) = delete;
    AllocSpy &operator=(const AllocSpy &) = delete;

    static std::vector<size_t> &sizes() {
        static std::vector<size_t> s;
        return s;
    }

  private:
    static void *allocate(size_t size) {
        sizes().push_back(size);
        return static_cast<int>(sizes().size()) == fail_at_ ? nullptr : std::malloc(size);
    }
    static inline int fail_at_ = 0;
};

} // namespace dial_test

#endif
