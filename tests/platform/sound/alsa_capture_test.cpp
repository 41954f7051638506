// Real playback through ALSA: a configuration selected with ALSA_CONFIG_PATH
// makes "default" a capture device that appends every sample played to a
// file, so no sound card is needed.
#include "sound_test_control.h"
#include "sound_test_support.h"
#include "stand_in_win32.h"

#include <sndfile.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using sound_test::read_bytes;
using sound_test::sample_bytes;

class AlsaCapture : public testing::Test {
  protected:
    void SetUp() override {
        stand_in_sound_reset();
        root = sound_test::scratch_folder();
        tap = root / "tap.raw";
        // Each test case runs in a process of its own, so the configuration
        // is in force from the first ALSA call on.
        setenv("ALSA_CONFIG_PATH", sound_test::write_capture_config(root, tap).c_str(), 1);
        set_device_root(root.string());
        stand_in_sound_set_audio_device("default");
        wav = sound_test::write_tone_folder(root);
    }
    void TearDown() override {
        stand_in_sound_reset();
        unsetenv("ALSA_CONFIG_PATH");
    }

    static BOOL play(const std::wstring &name) {
        const std::wstring path = L"\\Program Files\\Trovanel\\wav\\" + name;
        return PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT);
    }

    fs::path root;
    fs::path tap;
    fs::path wav;
};

TEST_F(AlsaCapture, SamplesOfEachFileReachTheDeviceInOrderBitExact) {
    const char dial[] = "5*0#9";
    std::vector<char> expected;
    for (const char *symbol = dial; *symbol != '\0'; ++symbol) {
        const std::string name = dtmf_file_name(*symbol);
        ASSERT_TRUE(play(std::wstring(name.begin(), name.end())))
            << stand_in_sound_calls().back().failure;
        const std::vector<char> bytes = sample_bytes(dtmf_tone_samples(*symbol, {}));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        // PlaySoundW has returned: what it played is on the device already.
        ASSERT_EQ(read_bytes(tap), expected) << "after " << name;
    }
    // The tap is the files' own data, byte for byte.
    std::vector<char> files;
    for (const char *symbol = dial; *symbol != '\0'; ++symbol) {
        const std::vector<char> file = read_bytes(wav / dtmf_file_name(*symbol));
        ASSERT_EQ(file.size(), 44u + 2 * dtmf_tone_samples(*symbol, {}).size());
        files.insert(files.end(), file.begin() + 44, file.end());
    }
    EXPECT_EQ(read_bytes(tap), files);
}

TEST_F(AlsaCapture, EightBitStereoAtAnotherRate) {
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    const fs::path path = wav / "u8.wav";
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> samples;
    for (int i = 0; i < 2000; ++i) {
        samples.push_back(static_cast<int16_t>(((i * 37) % 256 - 128) * 256));
    }
    sf_writef_short(file, samples.data(), 1000);
    sf_close(file);

    ASSERT_TRUE(play(L"u8.wav")) << stand_in_sound_calls().back().failure;
    // 8-bit samples reach the device widened to 16 bits, without loss.
    EXPECT_EQ(read_bytes(tap), sample_bytes(samples));
}

TEST_F(AlsaCapture, NothingReachesTheDeviceWhenTheFileCannotBePlayed) {
    ASSERT_TRUE(play(L"1.wav"));
    const std::vector<char> before = read_bytes(tap);
    sound_test::write_text(wav / "text.wav", "not a WAV file");
    EXPECT_FALSE(play(L"missing.wav"));
    EXPECT_FALSE(play(L"text.wav"));
    EXPECT_EQ(read_bytes(tap), before);
}

TEST_F(AlsaCapture, RecordingMatchesWhatTheDeviceGot) {
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    ASSERT_TRUE(play(L"3.wav"));
    ASSERT_TRUE(play(L"hash.wav"));
    ASSERT_TRUE(stand_in_sound_stop_recording());
    const std::vector<char> file = read_bytes(recording);
    ASSERT_GT(file.size(), 44u);
    EXPECT_EQ(std::vector<char>(file.begin() + 44, file.end()), read_bytes(tap));
}

} // namespace
