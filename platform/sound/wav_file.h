// Reading a WAV file for playback (libsndfile).
#ifndef TROVANEL_PLATFORM_SOUND_WAV_FILE_H
#define TROVANEL_PLATFORM_SOUND_WAV_FILE_H

#include <cstdint>
#include <string>
#include <vector>

// A sound as it is played: 16-bit samples, interleaved by channel.
struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// The longest sound a tone file may hold, in seconds (at most 44 MiB of
// samples, stereo at 192 kHz).
constexpr int wav_max_seconds = 60;

// Reads the WAV file at host_path: PCM of 8 or 16 bits (8-bit samples are
// widened to 16 bits without loss), mono or stereo, at a rate from 1 kHz to
// 192 kHz, at most wav_max_seconds long. On failure returns false with why
// in reason: the file is missing or unreadable, not a WAV file, of another
// kind of WAV, cut short (it holds less data than its header says), without
// samples or longer than the limit. Time and memory grow in proportion to
// the file.
bool read_wav_file(const std::string &host_path, Sound &sound, std::string &reason);

#endif
