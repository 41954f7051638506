// Control of the stand-in sound for tests and for the host: where device
// paths lead, which ALSA device plays, the recording of a dial, a virtual
// clock, and the record of every PlaySoundW and Sleep call.
#ifndef TROVANEL_PLATFORM_SOUND_SOUND_CONTROL_H
#define TROVANEL_PLATFORM_SOUND_SOUND_CONTROL_H

#include "device_path.h"
#include "recording.h"

#include <cstdint>
#include <string>
#include <vector>

// One call of PlaySoundW or Sleep, in the order made.
struct SoundCall {
    enum Kind { play, sleep };
    Kind kind = play;
    // play: the path asked for, the host file it named (empty when it could
    // not be mapped), the flags, the result and, when FALSE, why.
    std::wstring path;
    std::string host_path;
    uint32_t flags = 0;
    bool result = false;
    std::string failure;
    // sleep: the milliseconds asked for.
    uint32_t ms = 0;
};

// The ALSA playback device: TROVANEL_AUDIO_DEVICE when it is set, else
// "default", until set.
std::string stand_in_sound_audio_device();
void stand_in_sound_set_audio_device(const std::string &name);
// true when the audio device opens; false with why in reason.
bool stand_in_sound_audio_device_opens(std::string &reason);

// Starts recording the dial for a WAV file at host_path (16-bit PCM of the
// given rate and channels): every sound that plays, and every Sleep as
// silence, as recording.h describes (a temporary file that takes the
// target's place at the end when it holds a sound). false, with why in
// reason, when it cannot be created.
bool stand_in_sound_start_recording(const std::string &host_path, std::string &reason,
                                    int rate = 8000, int channels = 1);

// How the recording ended.
struct RecordingEnd {
    Recording::Outcome outcome = Recording::not_open;
    std::string target;  // the file asked for
    std::string failure; // why, when it failed
    unsigned sounds = 0;
    unsigned pauses_cut = 0;
};
// Completes the recording. Also done at exit and by stand_in_sound_reset.
RecordingEnd stand_in_sound_finish_recording();
// As stand_in_sound_finish_recording; false when writing it failed.
bool stand_in_sound_stop_recording();
// Async-signal-safe: for a process about to end by a signal, the recording
// takes the target's place as far as it went when it holds a sound, or is
// removed; the recording is then over.
void stand_in_sound_keep_recording_on_signal();

// With the virtual clock on, Sleep costs no real time; its milliseconds are
// added up. PlaySoundW still takes as long as the device takes to play the
// sound (no time at all on the null and capture devices). Off by default.
void stand_in_sound_set_virtual_clock(bool on);
uint64_t stand_in_sound_virtual_ms();

// The record of calls since the last reset or clear.
const std::vector<SoundCall> &stand_in_sound_calls();
void stand_in_sound_clear_calls();

// Called before each PlaySoundW plays (with the path asked for) and before
// each Sleep waits, so a host can show the dial as it goes; null for none.
using SoundObserver = void (*)(const SoundCall &call);
void stand_in_sound_set_observer(SoundObserver observer);

// Back to the start: record cleared, virtual clock off and at 0, recording
// completed, device root and audio device as the environment gives them.
void stand_in_sound_reset();

#endif
