/*
 * Checks the keypad tones made by dtmf_tone_samples and the WAV files made by
 * write_dtmf_tone_files. The tests go from the frequency table through the samples to the files,
 * so a failure in an early one explains later ones. Levels are not compared sample by sample:
 * power_at measures how much of one frequency the samples hold, and its square root is compared
 * with the level asked for. The last test reads the files back through libsndfile and compares
 * them with freshly generated samples.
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
    // The phase step per sample in radians; hz need not complete whole cycles over the samples.
    const double w = 2 * std::acos(-1.0) * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (const int16_t sample : samples) {
        // Dividing by 32767 makes full scale 1. s1 and s2 are the last two outputs of the
        // recurrence, so s2 has to take the old s1 before s1 is overwritten.
        const double s0 = sample / 32767.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = static_cast<double>(samples.size());
    // A sine of peak a gives a magnitude of a * n / 2, so dividing its square by n * n / 4 leaves
    // a * a. An empty vector gives 0 / 0, a NaN, which fails the comparisons below.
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
    // The terminator is in the list too: it ends dtmf_symbols and must not count as a key.
    for (const char symbol : {'A', ',', '+', ' ', '\0'}) {
        EXPECT_FALSE(dtmf_frequencies(symbol, low, high)) << symbol;
        EXPECT_EQ(dtmf_file_name(symbol), "");
        EXPECT_TRUE(dtmf_tone_samples(symbol, {}).empty());
    }
    EXPECT_EQ(dtmf_file_name('5'), "5.wav");
    EXPECT_EQ(dtmf_file_name('*'), "star.wav");
    EXPECT_EQ(dtmf_file_name('#'), "hash.wav");
}

TEST(ToneGenerator, SamplesHoldTheTwoTonesAtTheirLevels) {
    const std::vector<int16_t> samples = dtmf_tone_samples('9', {});
    // 800 samples at 8000 Hz are 100 ms, the default length.
    ASSERT_EQ(samples.size(), 800u);
    // A sine of peak level a has power a*a here.
    EXPECT_NEAR(std::sqrt(power_at(samples, 852, 8000)), 0.35, 0.01);
    // 1477 Hz makes 147.7 cycles in 100 ms, so a little power leaks to other frequencies. That is
    // why the levels have a tolerance and the absent tones below are held under 0.02, not to zero.
    EXPECT_NEAR(std::sqrt(power_at(samples, 1477, 8000)), 0.44, 0.01);
    for (const double other : {697.0, 770.0, 941.0, 1209.0, 1336.0}) {
        EXPECT_LT(std::sqrt(power_at(samples, other, 8000)), 0.02) << other;
    }
    // No clipping: the peak stays within the sum of the levels.
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const std::vector<int16_t> s = dtmf_tone_samples(*symbol, {});
        const auto peak = std::max_element(
            s.begin(), s.end(), [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
        // 0.79 is 0.35 + 0.44, the default levels added, which gives 25886. The lower bound of
        // 19660 shows that both tones are present, as either alone would stay below it.
        EXPECT_LE(std::abs(*peak), std::lround(0.79 * 32767)) << *symbol;
        EXPECT_GT(std::abs(*peak), std::lround(0.6 * 32767)) << *symbol;
    }
}

TEST(ToneGenerator, LengthAndLevelsAreSettable) {
    ToneOptions options;
    // 65 ms at 8 samples per ms gives the 520 samples expected. The levels add up to exactly 1.0,
    // which is still accepted.
    options.ms = 65;
    options.low_level = 0.5;
    options.high_level = 0.5;
    const std::vector<int16_t> samples = dtmf_tone_samples('5', options);
    EXPECT_EQ(samples.size(), 520u);
    EXPECT_NEAR(std::sqrt(power_at(samples, 770, 8000)), 0.5, 0.02);
    EXPECT_NEAR(std::sqrt(power_at(samples, 1336, 8000)), 0.5, 0.02);
}

TEST(ToneGenerator, RefusesOptionsOutOfRange) {
    std::string error;
    EXPECT_TRUE(check_tone_options({}, error));
    ToneOptions options;
    options.ms = 0;
    EXPECT_FALSE(check_tone_options(options, error));
    // Back to the defaults, so that each case has only its own fault.
    options = {};
    options.ms = 60001;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    options.low_level = 0.6;
    options.high_level = 0.5;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    // With the default low level the sum is 0.25, so a check of the sum alone would let this
    // through.
    options.high_level = -0.1;
    EXPECT_FALSE(check_tone_options(options, error));
    options = {};
    // Comparisons with NaN are false, so a check written as "refuse if below or above" would
    // accept it.
    options.low_level = std::nan("");
    EXPECT_FALSE(check_tone_options(options, error));
    const fs::path folder = sound_test::scratch_folder();
    // options still holds the NaN: the refusal has to come before the first file is created.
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
    // The loop below looks only for known names; the count catches extra files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "a"), fs::directory_iterator()), 12);
    for (const char *name : names) {
        const std::vector<char> a = sound_test::read_bytes(folder / "a" / name);
        EXPECT_EQ(a, sound_test::read_bytes(folder / "b" / name)) << name;
        // A plain 44-byte header, then the samples.
        ASSERT_EQ(a.size(), 44u + 1600u) << name;
        EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
        // libsndfile wants the format field zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE *file = sf_open((folder / "a" / name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(info.samplerate, 8000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(info.frames, 800);
        std::vector<int16_t> samples(800);
        // One channel makes a frame one sample, so 800 frames fill the vector exactly.
        sf_readf_short(file, samples.data(), 800);
        sf_close(file);
        const char symbol = name[0] == 's' ? '*' : name[0] == 'h' ? '#' : name[0];
        EXPECT_EQ(samples, dtmf_tone_samples(symbol, {})) << name;
    }
}

} // namespace
