// The receiver built to a telephone's limits, on signals made to sit on
// either side of each limit.
#include "dtmf_receiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A stretch of a signal: a tone pair (0 Hz for silence) with its peak
// levels in dB of full scale, for a time.
struct Piece {
    // A low frequency of 0 silences both tones of the pair, whatever the high one says.
    double low_hz;
    double high_hz;
    double ms;
    // Left out, the levels give peaks of about 0.32 and 0.40, so the pair's sum stays below full
    // scale and the high tone is 2 dB the louder.
    double low_db = -10;
    double high_db = -8;
};

const double pi = std::acos(-1.0);

// Time runs on across the pieces instead of starting again at each one, so a tone that resumes
// after a break keeps the phase it would have had without the break.
std::vector<float> signal_of(const std::vector<Piece> &pieces, int rate = 8000) {
    std::vector<float> samples;
    double t = 0;
    for (const Piece &piece : pieces) {
        // Rounded to whole samples: 25 ms at 8000 Hz is 200 samples, and 50 ms at 22050 Hz is
        // 1102.5, rounded to 1103.
        const auto count = static_cast<size_t>(std::lround(piece.ms * rate / 1000));
        for (size_t n = 0; n < count; ++n, t += 1.0 / rate) {
            double value = 0;
            if (piece.low_hz > 0) {
                value += std::pow(10, piece.low_db / 20) * std::sin(2 * pi * piece.low_hz * t) +
                         std::pow(10, piece.high_db / 20) * std::sin(2 * pi * piece.high_hz * t);
            }
            samples.push_back(static_cast<float>(value));
        }
    }
    return samples;
}

std::string heard(const std::vector<Piece> &pieces, int rate = 8000) {
    return received_symbols(receive_dtmf(signal_of(pieces, rate), rate));
}

// Put before and after the tones so that a digit has a clear start and end.
const Piece quiet{0, 0, 100};

Piece five(double ms) {
    return {770, 1336, ms};
}

struct Case {
    const char *what;
    std::vector<Piece> pieces;
    const char *expected;
};

// The limits are bracketed, not pinned: a tone must count at 40 ms and not at 25 ms, and a
// repeated digit needs a pause somewhere between 20 and 40 ms.
TEST(Receiver, TimingLimits) {
    const Case cases[] = {
        {"a 40 ms tone is a digit", {quiet, five(40), quiet}, "5"},
        {"a 25 ms tone is none", {quiet, five(25), quiet}, ""},
        {"a 5 ms break is bridged", {quiet, five(60), {0, 0, 5}, five(60), quiet}, "5"},
        {"a 10 ms break is bridged", {quiet, five(60), {0, 0, 10}, five(60), quiet}, "5"},
        {"a 20 ms pause is too short for the same digit again",
         {quiet, five(60), {0, 0, 20}, five(60), quiet},
         "5"},
        {"a 40 ms pause lets the same digit count again",
         {quiet, five(60), {0, 0, 40}, five(60), quiet},
         "55"},
        {"another digit counts without a pause", {quiet, five(60), {770, 1477, 60}, quiet}, "56"},
        {"70 ms tones with 80 ms of silence, repeated",
         {quiet, five(70), {0, 0, 80}, five(70), {0, 0, 80}, five(70), quiet},
         "555"},
        {"a 5 ms burst of another pair inside a tone is bridged",
         {quiet, five(60), {697, 1209, 5}, five(60), quiet},
         "5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(heard(c.pieces), c.expected) << c.what;
    }
}

// The 3.5 % cases shift just one tone of the pair (770 Hz becomes about 797 Hz), so one tone out
// of range must be enough to reject. The level difference allowed is not symmetrical: 6 dB passes
// with the high group louder and fails with the low group louder.
TEST(Receiver, FrequencyTwistAndLevelLimits) {
    const Case cases[] = {
        {"1.5 % high accepted", {quiet, {770 * 1.015, 1336 * 1.015, 80}, quiet}, "5"},
        {"1.5 % low accepted", {quiet, {770 * 0.985, 1336 * 0.985, 80}, quiet}, "5"},
        {"3.5 % high rejected", {quiet, {770 * 1.035, 1336, 80}, quiet}, ""},
        {"3.5 % low rejected", {quiet, {770, 1336 * 0.965, 80}, quiet}, ""},
        {"high group 6 dB louder accepted", {quiet, {770, 1336, 80, -14, -8}, quiet}, "5"},
        {"high group 10 dB louder rejected", {quiet, {770, 1336, 80, -18, -8}, quiet}, ""},
        {"low group 3 dB louder accepted", {quiet, {770, 1336, 80, -8, -11}, quiet}, "5"},
        {"low group 6 dB louder rejected", {quiet, {770, 1336, 80, -8, -14}, quiet}, ""},
        {"each tone at -35 dB accepted", {quiet, {770, 1336, 80, -35, -35}, quiet}, "5"},
        {"each tone at -45 dB rejected", {quiet, {770, 1336, 80, -45, -45}, quiet}, ""},
        {"a single tone is none", {quiet, {770, 1336, 80, -8, -200}, quiet}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(heard(c.pieces), c.expected) << c.what;
    }
}

TEST(Receiver, EverySymbolAtAnyRate) {
    const char keypad[4][5] = {"123A", "456B", "789C", "*0#D"};
    const double rows[4] = {697, 770, 852, 941};
    const double columns[4] = {1209, 1336, 1477, 1633};
    // The leading silence puts the first tone at 100 ms, which the time checks at the end rely on.
    std::vector<Piece> pieces{quiet};
    std::string expected;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            pieces.push_back({rows[r], columns[c], 50});
            pieces.push_back({0, 0, 50});
            expected += keypad[r][c];
        }
    }
    // The same signal is made anew at each rate, so the receiver has to scale its timing and
    // frequencies by the rate it is given.
    for (const int rate : {8000, 22050, 48000}) {
        EXPECT_EQ(heard(pieces, rate), expected) << rate;
    }
    // The digits' times: the first tone from 100 to 150 ms.
    const std::vector<ReceivedDigit> digits = receive_dtmf(signal_of(pieces), 8000);
    ASSERT_FALSE(digits.empty());
    EXPECT_NEAR(digits[0].start_ms, 100, 8);
    EXPECT_NEAR(digits[0].end_ms, 150, 8);
}

TEST(Receiver, NoiseAloneIsNoDigit) {
    std::vector<float> noise(8000 * 3);
    // A fixed start value gives the same noise on each run, so a failure can be repeated.
    unsigned state = 12345;
    for (float &sample : noise) {
        state = state * 1103515245u + 12345u;
        // Drops the low 8 bits of the state and maps the rest to 0 to 20000, which becomes -0.5 to
        // 0.5.
        sample = static_cast<float>((state >> 8) % 20001) / 20000.0f - 0.5f;
    }
    EXPECT_EQ(received_symbols(receive_dtmf(noise, 8000)), "");
    // No samples at all must give no digits either.
    EXPECT_EQ(received_symbols(receive_dtmf({}, 8000)), "");
}

} // namespace
