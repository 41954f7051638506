// Stand-in PlaySoundW and Sleep.
#include "alsa_output.h"
#include "sound_internal.h"
#include "stand_in_win32.h"
#include "wav_file.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

std::string sound_initial_audio_device() {
    const char *name = std::getenv("TROVANEL_AUDIO_DEVICE");
    return name != nullptr && *name != '\0' ? name : "default";
}

SoundState &sound_state() {
    static SoundState s;
    return s;
}

namespace {

// Plays the file named by path, filling in call's host path; false, with
// why in call.failure, when nothing or not all of it was played.
bool play_file(const wchar_t *path, uint32_t flags, SoundCall &call) {
    constexpr uint32_t unsupported = SND_ASYNC | SND_MEMORY | SND_LOOP | SND_ALIAS;
    if ((flags & SND_FILENAME) == 0 || (flags & unsupported) != 0) {
        call.failure = "only synchronous playback of a file name is supported";
        return false;
    }
    if (!map_device_path(path, call.host_path)) {
        call.failure = "the path leaves the device root";
        return false;
    }
    Sound sound;
    if (!read_wav_file(call.host_path, sound, call.failure)) {
        return false;
    }
    SoundState &s = sound_state();
    if (!play_on_alsa(s.audio_device, sound, call.failure)) {
        return false;
    }
    s.recording.add_sound(sound);
    return true;
}

// Sets why a call failed; a reason that cannot be stored for lack of
// memory is replaced by one short enough to need none.
void set_failure(SoundCall &call, const char *why) {
    try {
        call.failure = why;
    } catch (const std::bad_alloc &) {
        call.failure = "out of memory";
    }
}

// Tells the observer; what it throws stays here, away from the caller of
// PlaySoundW or Sleep.
void observe(const SoundCall &call) {
    if (sound_state().observer != nullptr) {
        try {
            sound_state().observer(call);
        } catch (...) {
        }
    }
}

} // namespace

extern "C" BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    (void)hmod;
    SoundCall call;
    call.kind = SoundCall::play;
    call.flags = fdwSound;
    try {
        if (pszSound == nullptr) {
            call.result = true;
        } else {
            call.path = pszSound;
            observe(call);
            call.result = play_file(pszSound, fdwSound, call);
        }
    } catch (const std::bad_alloc &) {
        call.result = false;
        set_failure(call, "not enough memory to read or play the sound");
    } catch (const std::exception &e) {
        call.result = false;
        set_failure(call, e.what());
    } catch (...) {
        call.result = false; // nothing may cross into the module
        set_failure(call, "an unexpected error while reading or playing the sound");
    }
    if (!call.result) {
        sound_state().recording.note_dial_failing();
    }
    call.ended = true;
    if (pszSound != nullptr) {
        observe(call);
    }
    sound_test_keep(call);
    return call.result ? TRUE : FALSE;
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
    SoundState &s = sound_state();
    SoundCall call;
    call.kind = SoundCall::sleep;
    call.ms = dwMilliseconds;
    observe(call);
    sound_test_keep(call);
    // The recording gets its silence as the time passes, so that a long
    // sleep does not write ahead of itself and an interrupted one holds
    // what went by.
    s.recording.begin_pause();
    if (sound_test_sleep(dwMilliseconds)) {
        s.recording.add_silence(dwMilliseconds);
        return;
    }
    const DWORD step_ms = 100;
    for (DWORD left = dwMilliseconds; left > 0;) {
        const DWORD step = left < step_ms ? left : step_ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        s.recording.add_silence(step);
        left -= step;
    }
}

std::string stand_in_sound_audio_device() {
    return sound_state().audio_device;
}

void stand_in_sound_set_audio_device(const std::string &name) {
    sound_state().audio_device = name;
}

bool stand_in_sound_audio_device_opens(std::string &reason) {
    return alsa_device_opens(sound_state().audio_device, reason);
}

bool stand_in_sound_start_recording(const std::string &host_path, std::string &reason, int rate,
                                    int channels) {
    if (rate < 1000 || rate > 192000 || channels < 1 || channels > 2) {
        reason = "a recording is mono or stereo at 1 kHz to 192 kHz";
        return false;
    }
    return sound_state().recording.open(host_path, rate, channels, reason);
}

bool stand_in_sound_stop_recording() {
    return stand_in_sound_finish_recording().outcome != RecordingEnd::failed;
}

namespace {

RecordingEnd::Outcome outcome_of(Recording::Outcome outcome) {
    switch (outcome) {
    case Recording::kept:
        return RecordingEnd::kept;
    case Recording::empty:
        return RecordingEnd::empty;
    case Recording::failed:
        return RecordingEnd::failed;
    case Recording::abandoned:
        return RecordingEnd::abandoned;
    case Recording::not_open:
        break;
    }
    return RecordingEnd::not_open;
}

// Ends the recording by how (close or abandon), with what it was.
RecordingEnd end_recording(Recording::Outcome (Recording::*how)()) {
    Recording &recording = sound_state().recording;
    RecordingEnd end;
    end.target = recording.target();
    end.pauses_cut = recording.pauses_cut();
    end.sounds = recording.sounds();
    end.leftovers_removed = recording.leftovers_removed();
    end.outcome = outcome_of((recording.*how)());
    end.failure = recording.failure();
    return end;
}

} // namespace

RecordingEnd stand_in_sound_finish_recording() {
    return end_recording(&Recording::close);
}

RecordingEnd stand_in_sound_abandon_recording() {
    return end_recording(&Recording::abandon);
}

RecordingOnSignal stand_in_sound_keep_recording_on_signal() {
    Recording &recording = sound_state().recording;
    RecordingOnSignal kept;
    kept.outcome = outcome_of(recording.keep_on_signal());
    kept.sounds = recording.sounds();
    return kept;
}

void stand_in_sound_set_observer(SoundObserver observer) {
    sound_state().observer = observer;
}
