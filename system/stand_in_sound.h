// The stand-in sound as a host sets it up: which ALSA device plays, the
// recording of a dial, and an observer of every PlaySoundW and Sleep call.
// (Device paths: device_path.h. The test control: sound_test_control.h.)
#ifndef TROVANEL_SYSTEM_STAND_IN_SOUND_H
#define TROVANEL_SYSTEM_STAND_IN_SOUND_H

#include "device_path.h"

#include <cstdint>
#include <string>

// One call of PlaySoundW or Sleep, in the order made.
struct SoundCall {
    enum Kind { play, sleep };
    Kind kind = play;
    // play: the path asked for; once the call has ended (ended true), the
    // host file it named (empty when it could not be mapped), the flags,
    // the result and, when FALSE, why.
    std::wstring path;
    bool ended = false;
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
// silence (a temporary file beside the target that takes the target's
// place at the end when it holds a sound). false, with why in reason, when
// the target may not be replaced (only a missing or a writable regular
// file may, through links) or the file cannot be created.
bool stand_in_sound_start_recording(const std::string &host_path, std::string &reason,
                                    int rate = 8000, int channels = 1);

// How the recording ended.
struct RecordingEnd {
    enum Outcome {
        kept,      // the target now holds the recording
        empty,     // no sound was recorded: the target is as it was
        failed,    // writing failed (see failure): the target is as it was
        abandoned, // the dial failed: the target is as it was
        not_open,  // there was no recording
    };
    Outcome outcome = not_open;
    std::string target;  // the file asked for
    std::string failure; // why, when it failed
    unsigned sounds = 0;
    unsigned pauses_cut = 0;
    unsigned leftovers_removed = 0; // of killed recordings, when it started
};
// Completes the recording. Also done at exit.
RecordingEnd stand_in_sound_finish_recording();
// Ends the recording of a dial that failed: what was recorded is removed
// and the target left as it was (outcome abandoned; failed when writing
// had failed).
RecordingEnd stand_in_sound_abandon_recording();
// As stand_in_sound_finish_recording; false when writing it failed.
bool stand_in_sound_stop_recording();
// Async-signal-safe: for a process about to end by a signal, the recording
// takes the target's place as far as it went when it holds a sound and no
// sound failed to play, or is removed; the recording is then over. Says
// how it ended (kept, empty, abandoned after a sound failed, failed, or
// not_open) and how many sounds it held.
struct RecordingOnSignal {
    RecordingEnd::Outcome outcome;
    unsigned sounds;
};
RecordingOnSignal stand_in_sound_keep_recording_on_signal();

// Called before each PlaySoundW plays (with the path asked for), again when
// it has ended (ended true, with its result), and before each Sleep waits,
// so a host can show the dial as it goes; null for none.
using SoundObserver = void (*)(const SoundCall &call);
void stand_in_sound_set_observer(SoundObserver observer);

#endif
