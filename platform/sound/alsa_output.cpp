/*
 * Plays a whole sound on an ALSA playback device and blocks until it has been heard, or just tests
 * whether the device opens. Each call opens its own device handle and closes it on every path
 * after a successful open, so no device state is kept between calls. Failures come back as false
 * with a readable reason, while ALSA's own messages are silenced first.
 */
#include "alsa_output.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>

namespace {

// The device's buffer: long enough that writing never underruns, short
// enough that the first sample reaches the device at once.
constexpr unsigned latency_us = 50000;

// ALSA's own messages would go to the standard error stream; failures are
// reported through the result and its reason instead.
void quiet(const char *, int, const char *, int, const char *, ...) {}

// The handler is global to the process; the static's initializer sets it once, on the first call.
void install_quiet_handler() {
    static const bool installed = [] {
        snd_lib_error_set_handler(quiet);
        return true;
    }();
    (void)installed;
}

std::string alsa_reason(const char *what, const std::string &device, int error) {
    return std::string(what) + " '" + device + "': " + snd_strerror(error);
}

} // namespace

bool play_on_alsa(const std::string &device, const Sound &sound, std::string &reason) {
    install_quiet_handler();
    snd_pcm_t *pcm = nullptr;
    int error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        reason = alsa_reason("cannot open the audio device", device, error);
        return false;
    }
    // The 1 lets ALSA resample when the device does not support the sound's rate.
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(sound.channels),
                               static_cast<unsigned>(sound.rate), 1, latency_us);
    if (error < 0) {
        reason = alsa_reason("cannot set up the audio device", device, error);
        snd_pcm_close(pcm);
        return false;
    }
    const int16_t *next = sound.samples.data();
    snd_pcm_uframes_t left = sound.frames();
    while (left > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, next, left);
        if (written == -EAGAIN) {
            continue;
        }
        if (written < 0) {
            // Recovers from an underrun, an interrupted call or a suspend. The position has not
            // moved, so the same frames are then offered again.
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0) {
                reason = alsa_reason("cannot write to the audio device", device,
                                     static_cast<int>(written));
                snd_pcm_close(pcm);
                return false;
            }
            continue;
        }
        // ALSA counts frames but the pointer counts samples: 100 stereo frames written advance it
        // by 200 while left falls by 100.
        next += static_cast<size_t>(written) * static_cast<size_t>(sound.channels);
        left -= static_cast<snd_pcm_uframes_t>(written);
    }
    // Closing without draining could cut off what is still in the buffer. The result is kept so
    // that the device is closed either way.
    error = snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    if (error < 0) {
        reason = alsa_reason("cannot play to the end on the audio device", device, error);
        return false;
    }
    return true;
}

bool alsa_device_opens(const std::string &device, std::string &reason) {
    install_quiet_handler();
    snd_pcm_t *pcm = nullptr;
    int error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0) {
        reason = alsa_reason("cannot open the audio device", device, error);
        return false;
    }
    snd_pcm_close(pcm);
    return true;
}
