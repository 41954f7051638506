#include "wav_file.h"

#include <sndfile.h>

bool read_wav_file(const std::string &host_path, Sound &sound, std::string &reason) {
    SF_INFO info{};
    SNDFILE *file = sf_open(host_path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        reason = "cannot read " + host_path + ": " + sf_strerror(nullptr);
        return false;
    }
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    bool ok = false;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) {
        reason = host_path + " is not a WAV file";
    } else if (encoding != SF_FORMAT_PCM_U8 && encoding != SF_FORMAT_PCM_S8 &&
               encoding != SF_FORMAT_PCM_16) {
        reason = host_path + " is not 8-bit or 16-bit PCM";
    } else if (info.channels != 1 && info.channels != 2) {
        reason = host_path + " is neither mono nor stereo";
    } else if (info.samplerate < 1000 || info.samplerate > 192000) {
        reason = host_path + " has an unsupported sample rate";
    } else {
        Sound read;
        read.rate = info.samplerate;
        read.channels = info.channels;
        read.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        const sf_count_t got = sf_readf_short(file, read.samples.data(), info.frames);
        if (got != info.frames) {
            reason = "cannot read the samples of " + host_path;
        } else {
            sound = std::move(read);
            ok = true;
        }
    }
    sf_close(file);
    return ok;
}
