// air_receive: the digits that the receiver built to a telephone's limits
// hears in a WAV recording, on one line; with --times, one per line with
// the start and end of its tone.
#include "dtmf_receiver.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    bool times = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--times") {
            times = true;
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            std::fprintf(arg == "--help" ? stdout : stderr,
                         "usage: air_receive [--times] FILE.wav\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: air_receive [--times] FILE.wav\n");
        return 2;
    }
    std::vector<float> samples;
    int rate = 0;
    std::string error;
    if (!read_wav_samples(path, samples, rate, error)) {
        std::fprintf(stderr, "air_receive: %s\n", error.c_str());
        return 1;
    }
    const std::vector<ReceivedDigit> digits = receive_dtmf(samples, rate);
    if (times) {
        for (const ReceivedDigit &digit : digits) {
            std::printf("%c %8.1f %8.1f\n", digit.symbol, digit.start_ms, digit.end_ms);
        }
    } else {
        std::printf("%s\n", received_symbols(digits).c_str());
    }
    return 0;
}
