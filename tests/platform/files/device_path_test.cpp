/*
 * Checks how a device path, in wide characters and with backslashes, becomes a UTF-8 host path
 * below a chosen root. The root and the overlay are state of the whole process, so the fixture
 * sets the root before each test and resets it afterwards, and a test may replace it in between. A
 * path that climbs above the root is refused and the caller's string stays as it was. Most of the
 * mapping is plain text work, but the overlay looks at which files exist, so its test builds a
 * real folder tree.
 */
#include "device_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class DevicePath : public testing::Test {
  protected:
    void SetUp() override { set_device_root("/srv/device"); }
    void TearDown() override { reset_device_root(); }
};

struct MappingCase {
    const wchar_t *device_path;
    const char *host_path;
};

TEST_F(DevicePath, MapsUnderTheRoot) {
    // Both kinds of slash separate parts, repeated and trailing ones vanish, and a single dot
    // drops out. Two dots take back one part, as in \a\..\b, which gives /b, while three dots are
    // an ordinary name.
    const MappingCase cases[] = {
        {L"\\Program Files\\Trovanel\\wav\\5.wav", "/srv/device/Program Files/Trovanel/wav/5.wav"},
        {L"\\Program Files\\Trovanel\\location.ini",
         "/srv/device/Program Files/Trovanel/location.ini"},
        {L"Storage/tones/star.wav", "/srv/device/Storage/tones/star.wav"},
        {L"\\\\a\\\\\\b\\", "/srv/device/a/b"},
        {L"\\a\\.\\b", "/srv/device/a/b"},
        {L"\\a\\..\\b", "/srv/device/b"},
        {L"\\a\\b\\..\\..\\c", "/srv/device/c"},
        {L"\\a\\...\\b", "/srv/device/a/.../b"},
        {L"\\", "/srv/device"},
        {L"", "/srv/device"},
        {L"\\M\u00fasica\\\u266b.wav", "/srv/device/M\xc3\xbasica/\xe2\x99\xab.wav"},
    };
    for (const MappingCase &c : cases) {
        std::string host;
        EXPECT_TRUE(map_device_path(c.device_path, host)) << c.host_path;
        EXPECT_EQ(host, c.host_path);
    }
}

TEST_F(DevicePath, RefusesPathsThatLeaveTheRoot) {
    // The depth counts at each step, not just at the end: \a\..\..\b goes down one and up two, so
    // it has left the root before b is reached.
    const wchar_t *cases[] = {L"\\..", L"..\\etc\\passwd", L"\\a\\..\\..\\b",
                              L"\\a\\b\\..\\..\\.."};
    for (const wchar_t *path : cases) {
        std::string host = "unchanged";
        EXPECT_FALSE(map_device_path(path, host));
        EXPECT_EQ(host, "unchanged");
    }
    std::string host;
    EXPECT_FALSE(map_device_path(static_cast<const wchar_t *>(nullptr), host));
}

TEST_F(DevicePath, RootWithTrailingSlash) {
    set_device_root("/srv/device/");
    std::string host;
    ASSERT_TRUE(map_device_path(L"\\x.wav", host));
    EXPECT_EQ(host, "/srv/device/x.wav");
    // An empty root stands for the current folder, so the result begins with "./" and not with
    // "/", which would be the root of the host.
    set_device_root("");
    ASSERT_TRUE(map_device_path(L"\\x.wav", host));
    EXPECT_EQ(host, "./x.wav");
}

// A folder the device lacks files of is served from an overlay; a file the
// device has stays the device's, and nothing outside the folder moves.
TEST_F(DevicePath, AnOverlayServesWhatTheDeviceLacks) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / "trovanel_overlay";
    fs::remove_all(root);
    fs::create_directories(root / "device" / "Program Files" / "Trovanel" / "wav");
    // 1.wav is the one file the device has. The cache folder is not created at all, so a path is
    // sent there without a look at whether the overlay has the file.
    std::ofstream(root / "device" / "Program Files" / "Trovanel" / "wav" / "1.wav") << "own";
    set_device_root((root / "device").string());
    set_device_overlay("\\Program Files\\Trovanel\\wav\\", (root / "cache").string());
    struct Case {
        const wchar_t *path;
        fs::path expected;
    };
    // 2.wav is missing on the device and goes to the cache. The folder is matched without regard
    // to case, location.ini lies outside it, and the folder itself stays on the device.
    const Case cases[] = {
        {L"\\Program Files\\Trovanel\\wav\\1.wav",
         root / "device" / "Program Files" / "Trovanel" / "wav" / "1.wav"},
        {L"\\Program Files\\Trovanel\\wav\\2.wav", root / "cache" / "2.wav"},
        {L"\\PROGRAM FILES\\trovanel\\WAV\\hash.wav", root / "cache" / "hash.wav"},
        {L"\\Program Files\\Trovanel\\location.ini",
         root / "device" / "Program Files" / "Trovanel" / "location.ini"},
        {L"\\Program Files\\Trovanel\\wav", root / "device" / "Program Files" / "Trovanel" / "wav"},
    };
    for (const Case &c : cases) {
        std::string host;
        ASSERT_TRUE(map_device_path(c.path, host));
        EXPECT_EQ(host, c.expected.string());
    }
    reset_device_root();
    std::string host;
    ASSERT_TRUE(map_device_path(L"\\Program Files\\Trovanel\\wav\\2.wav", host));
    EXPECT_EQ(host, "./Program Files/Trovanel/wav/2.wav"); // no overlay after a reset
    fs::remove_all(root);
}

TEST_F(DevicePath, RootFromTheEnvironment) {
    setenv("TROVANEL_DEVICE_ROOT", "/from/env", 1);
    // The variable is read at a reset, so each change to it is followed by one. It is unset before
    // the second reset so that later tests do not inherit it.
    reset_device_root();
    EXPECT_EQ(device_root(), "/from/env");
    unsetenv("TROVANEL_DEVICE_ROOT");
    reset_device_root();
    EXPECT_EQ(device_root(), ".");
}

} // namespace
