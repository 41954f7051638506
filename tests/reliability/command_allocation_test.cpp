// A whole command with each allocation of the configuration library and of
// the dialing operations failing in turn: each time one box says what
// failed, nothing is dialed, everything of the object model and the
// registry is released, nothing leaks, and the next command works.
#include "reliability_support.h"

#include "conf_internal.h"
#include "dialing_internal.h"
#include "object_model_test_control.h"
#include "ui_test_control.h"

#include <cstdlib>
#include <iostream>

using namespace conf_internal;

namespace {

// Allocations since the last reset, and the zero-based number of the one to fail. The count starts
// at 0, so -1 matches none.
long dial_allocations = 0;
long dial_fail_at = -1;

void *counting_alloc(size_t size) {
    // The comparison uses the count before the increment, so dial_fail_at 0 fails the first
    // allocation. Later ones succeed again, which lets the clean-up after a single failure be
    // seen.
    return dial_allocations++ == dial_fail_at ? nullptr : std::malloc(size);
}

class CommandAllocation : public CommandRun {
  protected:
    // The allocator and the failure setting are global, and a failed ASSERT leaves the test early
    // with them still in place. They are put back here so that the next test starts without
    // injection.
    void TearDown() override {
        dialing_alloc = std::malloc;
        conf_test_fail_allocation(-1);
        CommandRun::TearDown();
    }
};

TEST_F(CommandAllocation, EveryFailureShowsABoxAndReleasesEverything) {
    const uint32_t id = add_contact({"John", "Smith", "Acme", "+44 20 7946 0321"});
    const std::string script = "select 1001 0; select 1002 1; press 1";

    long before = conf_test_allocation_count();
    // An undisturbed run shows that the command dials, and gives the number of allocations the
    // loop below has to cover.
    ASSERT_EQ(run(id, script), 0);
    const long conf_count = conf_test_allocation_count() - before;
    ASSERT_EQ(dialed(), "9,79460321");
    ASSERT_TRUE(stand_in_ui_boxes().empty());
    EXPECT_GT(conf_count, 0);
    for (long k = 0; k < conf_count; ++k) {
        const std::string where = "configuration allocation " + std::to_string(k + 1);
        testing::internal::CaptureStderr();
        conf_test_fail_allocation(k);
        // The run still returns 0, since the failure is shown to the user in a box and not in the
        // result.
        EXPECT_EQ(run(id, script), 0) << where;
        conf_test_fail_allocation(-1);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(box_texts(), (std::vector<std::wstring>{
                                   L"Trovanel: an error was detected with the ini file\n"}))
            << where;
        EXPECT_NE(printed.find("Cannot allocate memory."), std::string::npos) << where << printed;
        EXPECT_EQ(dialed(), "") << where;
        EXPECT_TRUE(stand_in_ui_dialogs().empty()) << where;
        // The configuration fails before the object model is touched. In the dialing loop below
        // calls have been made, so there the last one must be the release.
        EXPECT_TRUE(stand_in_object_model_calls().empty()) << where;
        expect_clean_release(where);
        EXPECT_TRUE(no_leaks_so_far()) << where;
    }

    // dial_fail_at is still -1, so this run only counts.
    dialing_alloc = counting_alloc;
    dial_allocations = 0;
    ASSERT_EQ(run(id, script), 0);
    const long dial_count = dial_allocations;
    EXPECT_GT(dial_count, 0);
    // The global that counting_alloc compares with is itself the loop variable, so only the count
    // needs a reset before each run.
    for (dial_fail_at = 0; dial_fail_at < dial_count; ++dial_fail_at) {
        const std::string where = "dialing allocation " + std::to_string(dial_fail_at + 1);
        dial_allocations = 0;
        EXPECT_EQ(run(id, script), 0) << where;
        EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}))
            << where;
        EXPECT_EQ(dialed(), "") << where;
        // Taking back() of an empty vector is undefined, so the test stops here if no call was
        // recorded.
        ASSERT_FALSE(stand_in_object_model_calls().empty());
        EXPECT_EQ(stand_in_object_model_calls().back(), "Application.Release") << where;
        expect_clean_release(where);
        EXPECT_TRUE(no_leaks_so_far()) << where;
    }
    dialing_alloc = std::malloc;

    // After all the failures a normal command must dial as it did at the start.
    EXPECT_EQ(run(id, script), 0);
    EXPECT_TRUE(stand_in_ui_boxes().empty());
    EXPECT_EQ(dialed(), "9,79460321");
    std::cout << "[ injection ] command: " << conf_count << " configuration and " << dial_count
              << " dialing allocations\n";
}

} // namespace
