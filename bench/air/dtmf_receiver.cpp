// The receiver in three steps: a key (or none) for each block, runs of one
// key with short breaks bridged, and digits from the runs long enough to
// be tones.
#include "dtmf_receiver.h"

#include <sndfile.h>

#include <cmath>
#include <complex>
#include <cstddef>

namespace {

const double row_hz[4] = {697, 770, 852, 941};
const double column_hz[4] = {1209, 1336, 1477, 1633};
const char keypad[4][5] = {"123A", "456B", "789C", "*0#D"};

// The tone at one frequency in one block: its power (a sine of peak a has
// a*a/2) and its phase against the start of the recording.
struct Bin {
    double power = 0;
    double phase = 0;
};

Bin measure(const std::vector<float> &samples, size_t start, size_t length, double hz, int rate) {
    const double w = 2 * std::acos(-1.0) * hz / rate;
    std::complex<double> sum = 0;
    for (size_t n = 0; n < length; ++n) {
        const double angle = w * static_cast<double>(start + n);
        sum += static_cast<double>(samples[start + n]) *
               std::complex<double>(std::cos(angle), -std::sin(angle));
    }
    const double scale = 2.0 / static_cast<double>(length);
    return {std::norm(sum * scale) / 2, std::arg(sum)};
}

double db(double power_ratio) {
    return 10 * std::log10(power_ratio);
}

// The index of the strongest bin of a group, or -1 when it does not stand
// out from the others by the margin.
int strongest(const Bin (&bins)[4], double margin_db) {
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (bins[k].power > bins[best].power) {
            best = k;
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (k != best && !(db(bins[best].power / bins[k].power) >= margin_db)) {
            return -1;
        }
    }
    return best;
}

// How far off its nominal frequency a tone is, as a fraction, from how its
// phase advanced over one step: the phase is taken against the nominal
// frequency from the start of the recording, so a tone right on it keeps
// its phase and one off by f Hz advances 2 pi f per second.
double deviation(const Bin &now, const Bin &before, double hz, size_t step, int rate) {
    const double pi = std::acos(-1.0);
    const double off = std::remainder(now.phase - before.phase, 2 * pi);
    const double off_hz = off * rate / (2 * pi * static_cast<double>(step));
    return std::fabs(off_hz) / hz;
}

struct Run {
    char key = 0;
    size_t first = 0; // block indexes
    size_t last = 0;
};

} // namespace

std::vector<ReceivedDigit> receive_dtmf(const std::vector<float> &samples, int sample_rate,
                                        const ReceiverLimits &limits) {
    const auto block = static_cast<size_t>(std::lround(limits.block_ms * sample_rate / 1000));
    const auto step = static_cast<size_t>(std::lround(limits.step_ms * sample_rate / 1000));
    std::vector<ReceivedDigit> digits;
    if (block == 0 || step == 0 || samples.size() < block) {
        return digits;
    }
    const size_t blocks = (samples.size() - block) / step + 1;
    const double min_power = std::pow(10.0, limits.min_level_db / 10) / 2;

    // 1. The key of each block: the strongest row and column tone, each loud
    // enough, standing out in its group, near its frequency (the phase
    // advance since the block before), within the twist and most of the
    // block's power.
    std::vector<char> keys(blocks, 0);
    Bin rows_before[4];
    Bin columns_before[4];
    for (size_t b = 0; b < blocks; ++b) {
        const size_t start = b * step;
        Bin rows[4];
        Bin columns[4];
        for (int k = 0; k < 4; ++k) {
            rows[k] = measure(samples, start, block, row_hz[k], sample_rate);
            columns[k] = measure(samples, start, block, column_hz[k], sample_rate);
        }
        double power = 0;
        for (size_t n = start; n < start + block; ++n) {
            power += static_cast<double>(samples[n]) * samples[n];
        }
        power /= static_cast<double>(block);
        const int r = strongest(rows, limits.group_margin_db);
        const int c = strongest(columns, limits.group_margin_db);
        if (b > 0 && r >= 0 && c >= 0) {
            const double low = rows[r].power;
            const double high = columns[c].power;
            const double twist = db(high / low);
            if (low >= min_power && high >= min_power && twist <= limits.normal_twist_db &&
                -twist <= limits.reverse_twist_db && low + high >= limits.min_tone_share * power &&
                deviation(rows[r], rows_before[r], row_hz[r], step, sample_rate) <=
                    limits.max_deviation &&
                deviation(columns[c], columns_before[c], column_hz[c], step, sample_rate) <=
                    limits.max_deviation) {
                keys[b] = keypad[r][c];
            }
        }
        for (int k = 0; k < 4; ++k) {
            rows_before[k] = rows[k];
            columns_before[k] = columns[k];
        }
    }

    // 2. Runs of one key. A run that comes back after a break of at most
    // bridge_ms (whatever the break held) continues the run before it.
    const auto bridge = static_cast<size_t>(std::floor(limits.bridge_ms / limits.step_ms));
    std::vector<Run> runs;
    for (size_t b = 0; b < blocks; ++b) {
        if (keys[b] == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().key == keys[b] && runs.back().last + 1 == b) {
            runs.back().last = b;
            continue;
        }
        size_t back = runs.size();
        while (back > 0 && b - runs[back - 1].last - 1 <= bridge && runs[back - 1].key != keys[b]) {
            --back;
        }
        if (back > 0 && runs[back - 1].key == keys[b] && b - runs[back - 1].last - 1 <= bridge) {
            runs.resize(back);
            runs.back().last = b;
        } else {
            runs.push_back({keys[b], b, b});
        }
    }

    // 3. Digits: runs of at least min_tone_ms; the same key again counts
    // only after a pause of min_pause_ms, a new key at once.
    const double block_ms = 1000.0 * static_cast<double>(block) / sample_rate;
    const double step_ms = 1000.0 * static_cast<double>(step) / sample_rate;
    const Run *before = nullptr;
    for (const Run &run : runs) {
        const double length = static_cast<double>(run.last - run.first + 1) * step_ms;
        if (length < limits.min_tone_ms) {
            continue;
        }
        const double start = static_cast<double>(run.first) * step_ms + (block_ms - step_ms) / 2;
        const double end = start + length;
        if (before != nullptr && before->key == run.key &&
            static_cast<double>(run.first - before->last - 1) * step_ms < limits.min_pause_ms) {
            digits.back().end_ms = end;
        } else {
            digits.push_back({run.key, start, end});
        }
        before = &run;
    }
    return digits;
}

std::string received_symbols(const std::vector<ReceivedDigit> &digits) {
    std::string symbols;
    for (const ReceivedDigit &digit : digits) {
        symbols += digit.symbol;
    }
    return symbols;
}

bool read_wav_samples(const std::string &path, std::vector<float> &samples, int &sample_rate,
                      std::string &error) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) *
                              static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    samples.resize(static_cast<size_t>(read));
    for (size_t n = 0; n < samples.size(); ++n) {
        samples[n] = frames[n * static_cast<size_t>(info.channels)];
    }
    sample_rate = info.samplerate;
    return true;
}
