// Stand-in PlaySoundW and Sleep.
#include "alsa_output.h"
#include "recording.h"
#include "sound_control.h"
#include "stand_in_win32.h"
#include "wav_file.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

namespace {

std::string initial_audio_device() {
    const char *name = std::getenv("TROVANEL_AUDIO_DEVICE");
    return name != nullptr && *name != '\0' ? name : "default";
}

// The stand-in sound's state; the platform serves one thread.
struct SoundState {
    std::string audio_device = initial_audio_device();
    bool virtual_clock = false;
    uint64_t virtual_ms = 0;
    std::vector<SoundCall> calls;
    Recording recording;
    SoundObserver observer = nullptr;
};

SoundState &state() {
    static SoundState s;
    return s;
}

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
    SoundState &s = state();
    if (!play_on_alsa(s.audio_device, sound, call.failure)) {
        return false;
    }
    s.recording.add_sound(sound);
    return true;
}

// Keeps the call in the record; a record that cannot grow loses the call,
// never the sound.
void keep(SoundCall &&call) {
    try {
        state().calls.push_back(std::move(call));
    } catch (...) {
    }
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

void observe(const SoundCall &call) {
    if (state().observer != nullptr) {
        state().observer(call);
    }
}

// Ends the recording by how (close or abandon), with what it was.
RecordingEnd end_recording(Recording::Outcome (Recording::*how)()) {
    Recording &recording = state().recording;
    RecordingEnd end;
    end.target = recording.target();
    end.pauses_cut = recording.pauses_cut();
    end.sounds = recording.sounds();
    end.leftovers_removed = recording.leftovers_removed();
    end.outcome = (recording.*how)();
    end.failure = recording.failure();
    return end;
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
        state().recording.note_dial_failing();
    }
    const BOOL result = call.result ? TRUE : FALSE;
    keep(std::move(call));
    return result;
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
    SoundState &s = state();
    SoundCall call;
    call.kind = SoundCall::sleep;
    call.ms = dwMilliseconds;
    observe(call);
    keep(std::move(call));
    // The recording gets its silence as the time passes, so that a long
    // sleep does not write ahead of itself and an interrupted one holds
    // what went by.
    s.recording.begin_pause();
    if (s.virtual_clock) {
        s.virtual_ms += dwMilliseconds;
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
    return state().audio_device;
}

void stand_in_sound_set_audio_device(const std::string &name) {
    state().audio_device = name;
}

bool stand_in_sound_audio_device_opens(std::string &reason) {
    return alsa_device_opens(state().audio_device, reason);
}

bool stand_in_sound_start_recording(const std::string &host_path, std::string &reason, int rate,
                                    int channels) {
    if (rate < 1000 || rate > 192000 || channels < 1 || channels > 2) {
        reason = "a recording is mono or stereo at 1 kHz to 192 kHz";
        return false;
    }
    return state().recording.open(host_path, rate, channels, reason);
}

bool stand_in_sound_stop_recording() {
    return stand_in_sound_finish_recording().outcome != Recording::failed;
}

RecordingEnd stand_in_sound_finish_recording() {
    return end_recording(&Recording::close);
}

RecordingEnd stand_in_sound_abandon_recording() {
    return end_recording(&Recording::abandon);
}

void stand_in_sound_keep_recording_on_signal() {
    state().recording.keep_on_signal();
}

void stand_in_sound_set_virtual_clock(bool on) {
    state().virtual_clock = on;
}

uint64_t stand_in_sound_virtual_ms() {
    return state().virtual_ms;
}

const std::vector<SoundCall> &stand_in_sound_calls() {
    return state().calls;
}

void stand_in_sound_set_observer(SoundObserver observer) {
    state().observer = observer;
}

void stand_in_sound_clear_calls() {
    state().calls.clear();
}

void stand_in_sound_reset() {
    SoundState &s = state();
    s.recording.close();
    s.calls.clear();
    s.virtual_clock = false;
    s.virtual_ms = 0;
    s.audio_device = initial_audio_device();
    s.observer = nullptr;
    reset_device_root();
}
