// Helpers of the sound and dialing tests: scratch folders, tone folders,
// the ALSA capture device, file contents.
#ifndef TROVANEL_TESTS_SOUND_TEST_SUPPORT_H
#define TROVANEL_TESTS_SOUND_TEST_SUPPORT_H

#include "tone_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

namespace fs = std::filesystem;

// A new, empty folder for the running test, named after it, in the test's
// working folder; test cases run in parallel and each needs its own.
inline fs::path scratch_folder() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const fs::path folder = fs::absolute(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The host folder of the device path "\Program Files\Trovanel\wav\" under
// a device root, with the twelve tone files in it.
inline fs::path write_tone_folder(const fs::path &device_root, const ToneOptions &options = {}) {
    const fs::path folder = device_root / "Program Files" / "Trovanel" / "wav";
    fs::create_directories(folder);
    std::string error;
    EXPECT_TRUE(write_dtmf_tone_files(folder.string(), options, error)) << error;
    return folder;
}

inline std::vector<char> read_bytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Writes an ALSA configuration whose "default" device appends every sample
// played to tap, and returns its path; select it with ALSA_CONFIG_PATH
// before the first ALSA call of the process.
inline fs::path write_capture_config(const fs::path &folder, const fs::path &tap) {
    std::ifstream in(fs::path(TROVANEL_TEST_DATA) / "sound" / "capture.conf.in");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string placeholder = "@TAP@";
    text.replace(text.find(placeholder), placeholder.size(), tap.string());
    const fs::path config = folder / "capture.conf";
    write_text(config, text);
    return config;
}

// Samples as the bytes a device gets them: 16 bits, little-endian.
inline std::vector<char> sample_bytes(const std::vector<int16_t> &samples) {
    std::vector<char> bytes;
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

} // namespace sound_test

#endif
