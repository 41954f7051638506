// The tones themselves: frequencies, names and samples. Writing them to
// files is per system: tone_files_posix.cpp with libsndfile.
#include "tone_generator.h"

#include <cmath>
#include <cstring>

// dtmf_frequencies decides which symbols have a tone: the file name and the samples both ask it
// first and come back empty when it refuses. The order here is the order in which files are
// written, and the terminating zero ends the writer's loop. dtmf_tone_samples does not check its
// options, so check_tone_options must have passed before it.
const char dtmf_symbols[] = "0123456789*#";

bool dtmf_frequencies(char symbol, int &low_hz, int &high_hz) {
    // Three keys and the terminator strchr needs fill each row. '6' is found at index 2 of row 1,
    // which gives 770 and 1477 Hz.
    static const char keypad[4][4] = {"123", "456", "789", "*0#"};
    static const int rows[4] = {697, 770, 852, 941};
    static const int columns[3] = {1209, 1336, 1477};
    for (int r = 0; r < 4; ++r) {
        // strchr also matches the terminator, so a zero symbol would be found at index 3, past the
        // end of columns.
        const char *found = symbol != '\0' ? std::strchr(keypad[r], symbol) : nullptr;
        if (found != nullptr) {
            low_hz = rows[r];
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
    } else if (options.silence_ms > 60000) {
        error = "the silence must be 0 to 60000 ms";
    } else if (options.ramp_ms > options.ms / 2) {
        error = "each ramp must be at most half the tone's length";
    } else if (options.sample_rate < 8000 || options.sample_rate > 192000) {
        error = "the sample rate must be 8000 to 192000 Hz";
    } else if (!(options.low_level >= 0 && options.high_level >= 0 &&
                 options.low_level + options.high_level <= 1.0)) {
        // A NaN level fails the comparisons, so the negated test refuses it too.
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
    // With the defaults, 8000 * 80 / 1000 gives 640 samples of tone, and the ramp is 40.
    const size_t tone = static_cast<size_t>(options.sample_rate) * options.ms / 1000;
    const size_t ramp = static_cast<size_t>(options.sample_rate) * options.ramp_ms / 1000;
    const size_t silence = static_cast<size_t>(options.sample_rate) * options.silence_ms / 1000;
    std::vector<int16_t> samples(tone + silence, 0);
    for (size_t n = 0; n < tone; ++n) {
        // The rise from 0 over the first ramp samples, the fall to 0 over
        // the last ones: no step at either end to spread a click across
        // the band.
        const size_t from_edge = n < tone - 1 - n ? n : tone - 1 - n;
        // With a ramp of 40 the factor is 0 at the edge, 0.5 at sample 20 and 1 from sample 40. A
        // ramp of 0 never takes this branch, so nothing divides by zero.
        const double envelope = from_edge < ramp
                                    ? 0.5 * (1 - std::cos(pi * static_cast<double>(from_edge) /
                                                          static_cast<double>(ramp)))
                                    : 1.0;
        const double t = static_cast<double>(n) / options.sample_rate;
        const double value = options.low_level * std::sin(2 * pi * low_hz * t) +
                             options.high_level * std::sin(2 * pi * high_hz * t);
        samples[n] = static_cast<int16_t>(std::lround(envelope * value * 32767.0));
    }
    return samples;
}
