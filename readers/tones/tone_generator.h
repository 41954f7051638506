// The twelve DTMF tone files of the sound folder: "0.wav" to "9.wav",
// "star.wav" and "hash.wav", each one tone pair followed by silence, as
// 16-bit mono PCM.
#ifndef TROVANEL_READERS_TONES_TONE_GENERATOR_H
#define TROVANEL_READERS_TONES_TONE_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

// What a tone file holds: the tone (rising and falling along raised-cosine
// ramps), then silence. The defaults are the files the sound folder gets;
// the README's "Tone files" section gives the measurements behind them.
struct ToneOptions {
    uint32_t sample_rate = 8000;
    // Length of the tone, its ramps included, 1 to 60000 ms.
    uint32_t ms = 80;
    // Silence after the tone inside the file, 0 to 60000 ms: the pause a
    // telephone's receiver needs between two digits, there even when the
    // tone delay is 0.
    uint32_t silence_ms = 80;
    // Length of each of the two raised-cosine ramps (the rise at the start
    // of the tone and the fall at its end), 0 to half the tone's length.
    uint32_t ramp_ms = 5;
    // Peak levels of the row (low) and column (high) tones as fractions of
    // full scale; together at most 1, so no sample clips.
    double low_level = 0.40;
    double high_level = 0.50;
};

// The twelve symbols, in the order of their files: "0123456789*#".
extern const char dtmf_symbols[];

// The row and column frequencies in Hz of a symbol; false for a symbol
// that has no tone.
bool dtmf_frequencies(char symbol, int &low_hz, int &high_hz);

// The file name of a symbol's tone ("5.wav", "star.wav", "hash.wav");
// empty for a symbol that has no tone.
std::string dtmf_file_name(char symbol);

// false, with why in error, for options out of range.
bool check_tone_options(const ToneOptions &options, std::string &error);

// The samples of a symbol's tone file: options.ms of the two sines summed
// and shaped by the ramps, then options.silence_ms of zeros, at
// options.sample_rate, rounded to the nearest step. No sample exceeds
// (low_level + high_level) of full scale. Empty for a symbol that has no
// tone. The same options give the same samples.
std::vector<int16_t> dtmf_tone_samples(char symbol, const ToneOptions &options);

// Writes the twelve files into folder, which must exist, replacing files of
// the same names. false with why in error.
bool write_dtmf_tone_files(const std::string &folder, const ToneOptions &options,
                           std::string &error);

#endif
