// Inside the stand-in sound: its state, shared by PlaySoundW and Sleep
// (sound.cpp) and the test control (sound_test_control.cpp).
#ifndef TROVANEL_PLATFORM_SOUND_SOUND_INTERNAL_H
#define TROVANEL_PLATFORM_SOUND_SOUND_INTERNAL_H

#include "recording.h"
#include "stand_in_sound.h"

#include <cstdint>
#include <string>

// The audio device the environment names (TROVANEL_AUDIO_DEVICE), else
// "default".
std::string sound_initial_audio_device();

// The stand-in sound's state; the platform serves one thread.
struct SoundState {
    std::string audio_device = sound_initial_audio_device();
    Recording recording;
    SoundObserver observer = nullptr;
};
SoundState &sound_state();

// The test control's part in PlaySoundW and Sleep, in the stand-in's test
// build only: it keeps every call in its record, and with the virtual clock
// on it takes a Sleep's time (true) so that no real time passes.
#ifdef TROVANEL_STAND_IN_TESTING
void sound_test_keep(const SoundCall &call);
bool sound_test_sleep(uint32_t ms);
#else
inline void sound_test_keep(const SoundCall &) {}
inline bool sound_test_sleep(uint32_t) {
    return false;
}
#endif

#endif
