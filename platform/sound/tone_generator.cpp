// The tones themselves: frequencies, names and samples. Writing them to
// files is per system: tone_files_sndfile.cpp with libsndfile.
#include "tone_generator.h"

#include <cmath>
#include <cstring>

// The same twelve keys as the keypad table below; a symbol found only here would get no
// frequencies, no file name and no samples.
const char dtmf_symbols[] = "0123456789*#";

bool dtmf_frequencies(char symbol, int &low_hz, int &high_hz) {
    static const char keypad[4][4] = {"123", "456", "789", "*0#"};
    static const int rows[4] = {697, 770, 852, 941};
    static const int columns[3] = {1209, 1336, 1477};
    for (int r = 0; r < 4; ++r) {
        // strchr also matches the terminating zero, so a '\0' symbol would give index 3, past the
        // end of columns.
        const char *found = symbol != '\0' ? std::strchr(keypad[r], symbol) : nullptr;
        if (found != nullptr) {
            low_hz = rows[r];
            // The position in the row's string is the column: '6' is at index 2 of "456", giving
            // 770 and 1477 Hz.
            high_hz = columns[found - keypad[r]];
            return true;
        }
    }
    return false;
}

std::string dtmf_file_name(char symbol) {
    int low = 0;
    int high = 0;
    if (!dtmf_frequencies(symbol, low, high)) {
        return "";
    }
    if (symbol == '*') {
        return "star.wav";
    }
    if (symbol == '#') {
        return "hash.wav";
    }
    return std::string(1, symbol) + ".wav";
}

bool check_tone_options(const ToneOptions &options, std::string &error) {
    if (options.ms < 1 || options.ms > 60000) {
        error = "the tone length must be 1 to 60000 ms";
    } else if (options.sample_rate < 8000 || options.sample_rate > 192000) {
        error = "the sample rate must be 8000 to 192000 Hz";
    } else if (!(options.low_level >= 0 && options.high_level >= 0 &&
                 options.low_level + options.high_level <= 1.0)) {
        // The negated test also catches a NaN level, for which each comparison is false.
        error = "the levels must be at least 0 and add up to at most 1";
    } else {
        return true;
    }
    return false;
}

std::vector<int16_t> dtmf_tone_samples(char symbol, const ToneOptions &options) {
    int low_hz = 0;
    int high_hz = 0;
    if (!dtmf_frequencies(symbol, low_hz, high_hz)) {
        return {};
    }
    const double pi = std::acos(-1.0);
    // Widened before multiplying, as 192000 * 60000 exceeds 32 bits; a fraction of a sample is
    // dropped, so 11025 Hz for 50 ms gives 551.
    const size_t count = static_cast<size_t>(options.sample_rate) * options.ms / 1000;
    std::vector<int16_t> samples(count);
    for (size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / options.sample_rate;
        const double value = options.low_level * std::sin(2 * pi * low_hz * t) +
                             options.high_level * std::sin(2 * pi * high_hz * t);
        // Fits 16 bits only while the levels add up to at most 1, which check_tone_options tests
        // and this function does not.
        samples[n] = static_cast<int16_t>(std::lround(value * 32767.0));
    }
    return samples;
}
