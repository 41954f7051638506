// The test control of the stand-in sound (sound_test_control.h): the
// record of calls and the virtual clock, which PlaySoundW and Sleep reach
// through sound_internal.h in the test build.
#include "sound_test_control.h"
#include "alsa_output.h"
#include "device_path.h"
#include "sound_internal.h"
#include "wav_file.h"

#include <vector>

namespace {

struct SoundTestState {
    std::vector<SoundCall> calls;
    bool virtual_clock = false;
    uint64_t virtual_ms = 0;
    Sound staged; // read by stand_in_sound_read_stage
};

SoundTestState &test_state() {
    static SoundTestState s;
    return s;
}

} // namespace

void sound_test_keep(const SoundCall &call) {
    // A record that cannot grow loses the call, never the sound.
    try {
        test_state().calls.push_back(call);
    } catch (...) {
    }
}

bool sound_test_sleep(uint32_t ms) {
    SoundTestState &s = test_state();
    if (!s.virtual_clock) {
        return false;
    }
    s.virtual_ms += ms;
    return true;
}

void stand_in_sound_set_virtual_clock(bool on) {
    test_state().virtual_clock = on;
}

uint64_t stand_in_sound_virtual_ms() {
    return test_state().virtual_ms;
}

const std::vector<SoundCall> &stand_in_sound_calls() {
    return test_state().calls;
}

void stand_in_sound_clear_calls() {
    test_state().calls.clear();
}

bool stand_in_sound_read_stage(const std::string &host_path, std::string &reason) {
    Sound sound;
    if (!read_wav_file(host_path, sound, reason)) {
        return false;
    }
    test_state().staged = std::move(sound);
    return true;
}

bool stand_in_sound_play_stage(const std::string &device, std::string &reason) {
    return play_on_alsa(device, test_state().staged, reason);
}

void stand_in_sound_reset() {
    SoundState &s = sound_state();
    s.recording.close();
    s.audio_device = sound_initial_audio_device();
    s.observer = nullptr;
    SoundTestState &t = test_state();
    t.calls.clear();
    t.virtual_clock = false;
    t.virtual_ms = 0;
    reset_device_root();
}
