// A folder of the running test's own and a copy of the demo device in it,
// for the tests that run the program. Header only.
#ifndef TROVANEL_TESTS_SUPPORT_TEST_DEVICE_H
#define TROVANEL_TESTS_SUPPORT_TEST_DEVICE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace test_device {

namespace fs = std::filesystem;

// The temporary folder "<prefix><the test's name>", emptied and made.
inline fs::path fresh_folder(const std::string &prefix) {
    const fs::path folder =
        fs::path(testing::TempDir()) /
        (prefix + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The demo device copied to folder/device. Tone files that a demo run left
// in the source tree are not part of the device: the program makes its own
// on first use.
inline fs::path copy_demo(const fs::path &folder) {
    const fs::path device = folder / "device";
    fs::copy(TROVANEL_DEMO_DEVICE, device, fs::copy_options::recursive);
    fs::remove_all(device / "Program Files" / "Trovanel" / "wav");
    return device;
}

// Writes text as the whole of the file at path.
inline void write_text(const fs::path &path, const std::string &text) {
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

} // namespace test_device

#endif
