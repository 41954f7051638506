// Every allocation of the dialing operations made to fail in turn: the
// result is -10, nothing is checked or played, the composer's buffer is
// left untouched, and nothing leaks.
#include "reliability_support.h"

#include "dialing.h"
#include "dialing_internal.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

namespace {

long allocations = 0;
long fail_at = -1; // the allocation (counted from 0) that fails; -1 none

// The index is compared before it advances, so fail_at = 0 refuses the first request, and -1
// matches none because the count starts at 0. One request fails per run; those after it get memory
// again.
void *counting_alloc(size_t size) {
    return allocations++ == fail_at ? nullptr : std::malloc(size);
}

int symbols_played = 0;
int checks = 0;

int count_symbol(int) {
    ++symbols_played;
    return 0;
}

int count_check(const char *) {
    ++checks;
    return 0;
}

struct DialCase {
    const char *what;
    std::function<int()> call;
};

// Routes the dialing code's allocations through counting_alloc for one test, and puts malloc and
// fail_at back even when an ASSERT leaves the test early.
class DialingAllocation : public ::testing::Test {
  protected:
    void SetUp() override { dialing_alloc = counting_alloc; }
    void TearDown() override {
        dialing_alloc = std::malloc;
        fail_at = -1;
    }
};

TEST_F(DialingAllocation, EveryFailureGivesMinusTenAndPlaysNothing) {
    const DialLocation london = {"44", "20", "00", "0", "9,"};
    char out[64];
    const DialCase cases[] = {
        {"compose_dial_string",
         [&] { return compose_dial_string("+44 161 496 0000", out, london); }},
        {"dial_number", [&] { return dial_number("+44 161 496 0000", count_symbol, london); }},
        {"dial_number_with_check",
         [&] {
             return dial_number_with_check("+44 161 496 0000", count_symbol, count_check, london);
         }},
    };
    long covered = 0;
    for (const DialCase &c : cases) {
        allocations = 0;
        // A run without a failure comes first: it shows that the call succeeds, and its number of
        // allocations bounds the loop below.
        fail_at = -1;
        ASSERT_EQ(c.call(), 0) << c.what;
        const long count = allocations;
        EXPECT_GT(count, 0) << c.what;
        // The loop variable is the global that counting_alloc reads, so each step moves the
        // failure on by one. It ends equal to count, so the next case has to set it back to -1.
        for (fail_at = 0; fail_at < count; ++fail_at) {
            allocations = 0;
            symbols_played = 0;
            checks = 0;
            // 0x5A is 90, which fits a signed char, so the comparison below works whether char is
            // signed or not.
            std::memset(out, 0x5A, sizeof out);
            EXPECT_EQ(c.call(), -10) << c.what << ", allocation " << fail_at + 1;
            EXPECT_EQ(symbols_played, 0) << c.what;
            EXPECT_EQ(checks, 0) << c.what;
            for (char byte : out) {
                ASSERT_EQ(byte, 0x5A) << c.what << ": the buffer was touched";
            }
            EXPECT_TRUE(no_leaks_so_far()) << c.what << ", allocation " << fail_at + 1;
        }
        std::cout << "[ injection ] " << c.what << ": " << count << " allocations\n";
        covered += count;
    }
    std::cout << "[ injection ] dialing: " << covered << " allocations\n";
}

} // namespace
