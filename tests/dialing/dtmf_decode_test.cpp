// A whole dial, recorded by the stand-in sound, read back by a standard
// DTMF decoder (multimon-ng, after sox has resampled it to the decoder's
// 22050 Hz).
#include "command_settings.h"
#include "dial_test_support.h"
#include "dialing.h"
#include "sound_test_control.h"
#include "sound_test_support.h"

#include "../support/shell_run.h"

#include <sndfile.h>
#include <sys/wait.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// The symbols the decoder heard in the recording, in order.
std::string decode(const fs::path &recording) {
    const shell_run::Decoded decoded =
        shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string());
    EXPECT_EQ(decoded.resampling.status, 0) << decoded.resampling.output;
    EXPECT_EQ(decoded.decoding.status, 0) << decoded.decoding.output;
    return decoded.symbols;
}

sf_count_t frames_of(const fs::path &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        sf_close(file);
    }
    return info.frames;
}

class DtmfDecode : public testing::Test {
  protected:
    void SetUp() override {
        command_settings_reset();
        stand_in_sound_reset();
        root = sound_test::scratch_folder();
        set_device_root(root.string());
        stand_in_sound_set_audio_device("null");
        stand_in_sound_set_virtual_clock(true);
        sound_test::write_tone_folder(root);
    }
    void TearDown() override {
        command_settings_reset();
        stand_in_sound_reset();
    }

    fs::path root;
};

TEST_F(DtmfDecode, RecordedDialDecodesToTheDialString) {
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    command_settings.tone_delay = 100;
    // Dial string "9,*6700442079460000#": a pause, and repeated symbols.
    EXPECT_EQ(dial_number("+44 20 7946 0000#", play_dtmf_symbol,
                          DialLocation{"1", "510", "00", "1", "9,*67"}),
              0);
    ASSERT_TRUE(stand_in_sound_stop_recording());

    // The timeline: 19 tone files (each a tone and its silence), each
    // followed by the 100 ms delay, and one pause of 1000 ms.
    const ToneOptions tone;
    EXPECT_EQ(frames_of(recording), (19 * (tone.ms + tone.silence_ms + 100) + 1000) * 8);
    EXPECT_EQ(decode(recording), "9*6700442079460000#");
}

TEST_F(DtmfDecode, ShortTonesAndGapsStillDecode) {
    // 65 ms of tone and, from the tone delay alone, 65 ms of silence.
    ToneOptions options;
    options.ms = 65;
    options.silence_ms = 0;
    sound_test::write_tone_folder(root, options);
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    command_settings.tone_delay = 65;
    EXPECT_EQ(dial_number("1234567890*#", play_dtmf_symbol, dial_test::default_location()), 0);
    ASSERT_TRUE(stand_in_sound_stop_recording());
    EXPECT_EQ(decode(recording), "1234567890*#");
}

} // namespace
