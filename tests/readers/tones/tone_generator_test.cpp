/*
 * Checks the DTMF tone generator both in memory and through the WAV files it writes, which are
 * read back with libsndfile. Tests build a ToneOptions, ask for samples or files, and measure the
 * level at chosen frequencies with power_at. The signal is 16-bit mono at 8000 samples a second,
 * so a length in milliseconds times 8 is a sample count throughout. Tests that write files each
 * take a scratch folder, and the last one ties the two sides together by comparing file contents
 * with the samples returned in memory.
 */
#include "sound_test_support.h"
#include "tone_generator.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

// Power of samples at frequency hz (Goertzel), relative to full scale.
double power_at(const std::vector<int16_t> &samples, double hz, double rate) {
    // The phase step per sample in radians: 2000 Hz at 8000 samples a second gives pi/2. The arc
    // cosine of -1 is pi.
    const double w = 2 * std::acos(-1.0) * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (const int16_t sample : samples) {
        // Dividing by 32767 makes full scale 1.0, so results compare directly with the levels in
        // ToneOptions.
        const double s0 = sample / 32767.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = static_cast<double>(samples.size());
    // A sine of peak a over n samples gives about (a*n/2) squared, so dividing by n*n/4 leaves
    // a*a, and callers take the root to get the level. At least one sample is needed, as an empty
    // vector would divide zero by zero.
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (n * n / 4);
}

TEST(ToneGenerator, StandardPairs) {
    struct Pair {
        char symbol;
        int low;
        int high;
    };
    const Pair pairs[] = {{'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209},
                          {'5', 770, 1336}, {'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336},
                          {'9', 852, 1477}, {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}};
    for (const Pair &p : pairs) {
        int low = 0;
        int high = 0;
        ASSERT_TRUE(dtmf_frequencies(p.symbol, low, high)) << p.symbol;
        EXPECT_EQ(low, p.low) << p.symbol;
        EXPECT_EQ(high, p.high) << p.symbol;
    }
    int low = 0;
    int high = 0;
    // For a character without a key the three functions must agree: false, an empty name, no
    // samples. The terminator '\0' is among them because a search such as strchr would find it at
    // the end of a symbol string.
    for (const char symbol : {'A', ',', '+', ' ', '\0'}) {
        EXPECT_FALSE(dtmf_frequencies(symbol, low, high)) << symbol;
        EXPECT_EQ(dtmf_file_name(symbol), "");
        EXPECT_TRUE(dtmf_tone_samples(symbol, {}).empty());
    }
    // Digits name their file directly, while star and hash are spelled out. A literal '*' is a
    // wildcard in shells and not allowed in Windows file names.
    EXPECT_EQ(dtmf_file_name('5'), "5.wav");
    EXPECT_EQ(dtmf_file_name('*'), "star.wav");
    EXPECT_EQ(dtmf_file_name('#'), "hash.wav");
}

TEST(ToneGenerator, SamplesHoldTheTwoTonesAtTheirLevels) {
    const ToneOptions options;
    const std::vector<int16_t> samples = dtmf_tone_samples('9', options);
    ASSERT_EQ(samples.size(), 8u * (options.ms + options.silence_ms));
    // The steady part between the ramps; a sine of peak level a has power
    // a*a here.
    const size_t ramp = 8u * options.ramp_ms;
    // Needs a tone longer than its two ramps, or the range would be empty or reversed.
    const std::vector<int16_t> steady(samples.begin() + ramp,
                                      samples.begin() + 8 * options.ms - ramp);
    // The window need not hold whole cycles of either tone, so each leaks slightly into the
    // other's measure. The tolerance covers that.
    EXPECT_NEAR(std::sqrt(power_at(steady, 852, 8000)), options.low_level, 0.01);
    EXPECT_NEAR(std::sqrt(power_at(steady, 1477, 8000)), options.high_level, 0.01);
    // The other pairs' tones are absent (over the whole tone, whose ramps
    // keep the measure's own leakage low).
    const std::vector<int16_t> tone(samples.begin(), samples.begin() + 8 * options.ms);
    for (const double other : {697.0, 770.0, 941.0, 1209.0, 1336.0}) {
        EXPECT_LT(std::sqrt(power_at(tone, other, 8000)), 0.02) << other;
    }
    // The high group a little louder, as senders have it: 1 to 3 dB.
    const double twist = 20 * std::log10(options.high_level / options.low_level);
    EXPECT_GT(twist, 1.0);
    EXPECT_LT(twist, 3.0);
}

// Read back from the written files: no sample beyond the declared peak,
// the rise and the fall within their raised-cosine envelopes, silence
// where the file says, and so no click: next to nothing outside the band
// of the tones, where files without ramps have their clicks.
TEST(ToneGenerator, FilesRiseAndFallAlongTheirRampsAndEndInSilence) {
    const fs::path folder = sound_test::scratch_folder();
    const ToneOptions options;
    std::string error;
    ASSERT_TRUE(write_dtmf_tone_files(folder.string(), options, error)) << error;
    // The same tones without ramps, as the reference for how strong clicks would be.
    ToneOptions abrupt = options;
    abrupt.ramp_ms = 0;
    const size_t tone = 8u * options.ms;
    const size_t ramp = 8u * options.ramp_ms;
    // The two sines can at worst peak together, so the sum of their levels bounds every sample.
    const long peak = std::lround((options.low_level + options.high_level) * 32767);
    const double pi = std::acos(-1.0);
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const fs::path path = folder / dtmf_file_name(*symbol);
        // libsndfile wants the format field zero when opening for reading, hence the cleared
        // structure.
        SF_INFO info{};
        SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << path;
        std::vector<int16_t> samples(static_cast<size_t>(info.frames));
        sf_readf_short(file, samples.data(), info.frames);
        sf_close(file);
        ASSERT_EQ(samples.size(), tone + 8u * options.silence_ms) << *symbol;
        long loudest = 0;
        for (size_t n = 0; n < tone; ++n) {
            // Distance to the nearer end of the tone, 0 for both the first and the last sample, so
            // one formula covers rise and fall. The envelope is 0 at edge 0, 0.5 halfway along the
            // ramp and 1 from its end on.
            const size_t edge = std::min(n, tone - 1 - n);
            const double envelope =
                edge < ramp
                    ? 0.5 *
                          (1 - std::cos(pi * static_cast<double>(edge) / static_cast<double>(ramp)))
                    : 1.0;
            // The extra 1 allows for rounding to whole sample values.
            ASSERT_LE(std::abs(samples[n]), envelope * static_cast<double>(peak) + 1)
                << *symbol << " at " << n;
            loudest = std::max(loudest, static_cast<long>(std::abs(samples[n])));
        }
        // The bounds above would also pass for a silent file, so the tone must reach 80 percent of
        // the possible peak.
        EXPECT_GT(loudest, peak * 8 / 10) << *symbol;
        EXPECT_EQ(samples[0], 0) << *symbol;
        EXPECT_EQ(samples[tone - 1], 0) << *symbol;
        EXPECT_TRUE(std::all_of(samples.begin() + static_cast<long>(tone), samples.end(),
                                [](int16_t s) { return s == 0; }))
            << *symbol;
        const std::vector<int16_t> clicks = dtmf_tone_samples(*symbol, abrupt);
        // One frequency below the lowest tone, 697 Hz, and two between the highest, 1477 Hz, and
        // half the sample rate, 4000 Hz.
        for (const double hz : {300.0, 2500.0, 3400.0}) {
            const double out_of_band = std::sqrt(power_at(samples, hz, 8000));
            EXPECT_LT(out_of_band, 0.001) << *symbol << " at " << hz << " Hz";
            // A factor of ten in level is 20 dB. Both signals have the same length, as only the
            // ramps differ, so the two measures are comparable.
            EXPECT_LT(out_of_band * 10, std::sqrt(power_at(clicks, hz, 8000)))
                << *symbol << " at " << hz << " Hz";
        }
    }
}

TEST(ToneGenerator, LengthSilenceRampsAndLevelsAreSettable) {
    ToneOptions options;
    options.ms = 65;
    options.silence_ms = 0;
    options.ramp_ms = 0;
    options.low_level = 0.5;
    options.high_level = 0.5;
    std::vector<int16_t> samples = dtmf_tone_samples('5', options);
    EXPECT_EQ(samples.size(), 520u);
    // 65 ms hold 50.05 cycles of 770 Hz and 86.84 of 1336 Hz. Such a short window with part cycles
    // leaks more, hence a wider tolerance than for the default tone.
    EXPECT_NEAR(std::sqrt(power_at(samples, 770, 8000)), 0.5, 0.02);
    EXPECT_NEAR(std::sqrt(power_at(samples, 1336, 8000)), 0.5, 0.02);
    // Without ramps the tone starts at full level (the sines start at 0,
    // the next sample is not small).
    EXPECT_GT(std::abs(samples[1]), 10000);
    options.silence_ms = 30;
    options.ramp_ms = 10;
    samples = dtmf_tone_samples('5', options);
    ASSERT_EQ(samples.size(), 520u + 240u);
    // The ramp is now 80 samples long and its envelope at sample 1 about 0.0004, which brings
    // 23500 down to about 9.
    EXPECT_LT(std::abs(samples[1]), 200);
    // Sample 519 is the last of the tone, where the fall has reached 0, and 600 lies inside the
    // silence, samples 520 to 759.
    EXPECT_EQ(samples[519], 0);
    EXPECT_EQ(samples[600], 0);
}

TEST(ToneGenerator, RefusesOptionsOutOfRange) {
    std::string error;
    EXPECT_TRUE(check_tone_options({}, error));
    ToneOptions options;
    options.ms = 0;
    EXPECT_FALSE(check_tone_options(options, error));
    // Going back to the defaults lets each case break one rule alone.
    options = {};
    options.ms = 60001;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    options.silence_ms = 60001;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    // Rise and fall must both fit into the tone: 2 * 11 ms exceed 20 ms, while 2 * 10 ms just fit
    // and are accepted below.
    options.ms = 20;
    options.ramp_ms = 11;
    EXPECT_FALSE(check_tone_options(options, error));
    options.ramp_ms = 10;
    EXPECT_TRUE(check_tone_options(options, error));
    options = {};
    // Each level is valid alone, but their sum of 1.1 would go beyond full scale.
    options.low_level = 0.6;
    options.high_level = 0.5;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    options.high_level = -0.1;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    // Every ordered comparison with NaN is false, so a check that only looks for values too low or
    // too high would let it pass.
    options.low_level = std::nan("");
    EXPECT_FALSE(check_tone_options(options, error));
    const fs::path folder = sound_test::scratch_folder();
    // The options still hold the NaN. They must be refused before the first file is created, so
    // the folder stays empty.
    EXPECT_FALSE(write_dtmf_tone_files(folder.string(), options, error));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(ToneGenerator, WritesTheTwelveFilesDeterministically) {
    const fs::path folder = sound_test::scratch_folder();
    std::string error;
    // The folder must exist.
    EXPECT_FALSE(write_dtmf_tone_files((folder / "a").string(), {}, error));
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    ASSERT_TRUE(write_dtmf_tone_files((folder / "a").string(), {}, error)) << error;
    ASSERT_TRUE(write_dtmf_tone_files((folder / "b").string(), {}, error)) << error;
    const char *names[] = {"0.wav", "1.wav", "2.wav", "3.wav", "4.wav",    "5.wav",
                           "6.wav", "7.wav", "8.wav", "9.wav", "star.wav", "hash.wav"};
    // Counting the entries catches surplus files, which the loop over the expected names would not
    // notice.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "a"), fs::directory_iterator()), 12);
    for (const char *name : names) {
        const std::vector<char> a = sound_test::read_bytes(folder / "a" / name);
        EXPECT_EQ(a, sound_test::read_bytes(folder / "b" / name)) << name;
        // A plain 44-byte header, then the samples.
        ASSERT_EQ(a.size(), 44u + 2560u) << name;
        EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
        SF_INFO info{};
        SNDFILE *file = sf_open((folder / "a" / name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(info.samplerate, 8000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // 160 ms at 8000 Hz. At 2 bytes a sample these are the 2560 bytes that follow the header.
        EXPECT_EQ(info.frames, 1280);
        std::vector<int16_t> samples(1280);
        sf_readf_short(file, samples.data(), 1280);
        sf_close(file);
        // Turns the file name back into its key: star.wav to '*', hash.wav to '#', and 5.wav to
        // '5'.
        const char symbol = name[0] == 's' ? '*' : name[0] == 'h' ? '#' : name[0];
        EXPECT_EQ(samples, dtmf_tone_samples(symbol, {})) << name;
    }
}

} // namespace
