#include "recording.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

namespace {

SNDFILE *handle(void *file) {
    return static_cast<SNDFILE *>(file);
}

// One sample of channel c of sound's frame index, in a recording of
// channels channels.
int16_t channel_sample(const Sound &sound, size_t index, int c, int channels) {
    const int16_t *frame = sound.samples.data() + index * static_cast<size_t>(sound.channels);
    if (sound.channels == channels) {
        return frame[c];
    }
    if (channels == 1) {
        int sum = 0;
        for (int i = 0; i < sound.channels; ++i) {
            sum += frame[i];
        }
        return static_cast<int16_t>(sum / sound.channels);
    }
    return frame[std::min(c, sound.channels - 1)];
}

} // namespace

bool Recording::open(const std::string &host_path, int rate, int channels, std::string &reason) {
    close();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(host_path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        reason = "cannot create the recording " + host_path + ": " + sf_strerror(nullptr);
        return false;
    }
    file_ = file;
    rate_ = rate;
    channels_ = channels;
    silence_remainder_ = 0;
    failed_ = false;
    return true;
}

bool Recording::close() {
    if (file_ == nullptr) {
        return true;
    }
    const bool ok = sf_close(handle(file_)) == 0 && !failed_;
    file_ = nullptr;
    return ok;
}

void Recording::write(const int16_t *frames, size_t count) {
    if (count > 0 && sf_writef_short(handle(file_), frames, static_cast<sf_count_t>(count)) !=
                         static_cast<sf_count_t>(count)) {
        failed_ = true;
    }
}

void Recording::add_sound(const Sound &sound) {
    if (file_ == nullptr || sound.frames() == 0) {
        return;
    }
    if (sound.rate == rate_ && sound.channels == channels_) {
        write(sound.samples.data(), sound.frames());
        return;
    }
    const size_t in_frames = sound.frames();
    const size_t out_frames =
        static_cast<size_t>(static_cast<uint64_t>(in_frames) * static_cast<uint64_t>(rate_) /
                            static_cast<uint64_t>(sound.rate));
    std::vector<int16_t> out(out_frames * static_cast<size_t>(channels_));
    for (size_t i = 0; i < out_frames; ++i) {
        const double position = static_cast<double>(i) * sound.rate / rate_;
        const size_t before = std::min(static_cast<size_t>(position), in_frames - 1);
        const size_t after = std::min(before + 1, in_frames - 1);
        const double weight = position - static_cast<double>(before);
        for (int c = 0; c < channels_; ++c) {
            const double a = channel_sample(sound, before, c, channels_);
            const double b = channel_sample(sound, after, c, channels_);
            out[i * static_cast<size_t>(channels_) + static_cast<size_t>(c)] =
                static_cast<int16_t>(a + (b - a) * weight);
        }
    }
    write(out.data(), out_frames);
}

void Recording::add_silence(uint32_t ms) {
    if (file_ == nullptr) {
        return;
    }
    silence_remainder_ += static_cast<uint64_t>(ms) * static_cast<uint64_t>(rate_);
    size_t frames = static_cast<size_t>(silence_remainder_ / 1000);
    silence_remainder_ %= 1000;
    const std::vector<int16_t> zeros(4096 * static_cast<size_t>(channels_), 0);
    while (frames > 0) {
        const size_t chunk = std::min<size_t>(frames, 4096);
        write(zeros.data(), chunk);
        frames -= chunk;
    }
}
