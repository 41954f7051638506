// The recording of a dial: everything played, and every sleep as silence of
// the same length, in one 16-bit PCM WAV file of a fixed rate and channel
// count.
#ifndef TROVANEL_PLATFORM_SOUND_RECORDING_H
#define TROVANEL_PLATFORM_SOUND_RECORDING_H

#include "wav_file.h"

#include <cstdint>
#include <string>

class Recording {
  public:
    Recording() = default;
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
    ~Recording() { close(); }

    // Creates the file (replacing one that is there); false with why in
    // reason when it cannot be created.
    bool open(const std::string &host_path, int rate, int channels, std::string &reason);
    // Completes the file; false when writing it failed at any point.
    bool close();
    bool is_open() const { return file_ != nullptr; }

    // Appends a sound, converted to the recording's rate (linear
    // interpolation) and channel count (mixed down or copied) when it has
    // others.
    void add_sound(const Sound &sound);
    // Appends silence of the given length.
    void add_silence(uint32_t ms);

  private:
    void write(const int16_t *frames, size_t count);

    void *file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    // Silence owed, in thousandths of a frame, so that many short sleeps
    // add up to the exact length at any rate.
    uint64_t silence_remainder_ = 0;
    bool failed_ = false;
};

#endif
