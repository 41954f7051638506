/*
 * Runs the C checks from a C++ test; extern "C" lets the linker find the function under its C
 * name.
 */
#include <gtest/gtest.h>

extern "C" int dialing_from_c(void);

TEST(DialingHeader, CompilesAndLinksAsC) {
    EXPECT_EQ(dialing_from_c(), 0);
}
