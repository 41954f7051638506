// bench_tone_cost: what a tone costs the stand-in beyond the sound's own
// length. On the capture device (ALSA's file plugin over its null device)
// nothing paces the samples, so the whole time of a play_dtmf_symbol call
// is the stand-in's own cost: reading the file, opening, writing,
// draining and closing the device. On a real device the sound's length
// comes on top of it. Reported per tone and as a share of the tone length.
#include "command_settings.h"
#include "dialing.h"
#include "sound_test_control.h"
#include "tone_generator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Stats {
    double median_ms;
    double p95_ms;
    double mean_ms;
};

Stats measure(int count, const std::function<bool()> &step) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!step()) {
            std::fprintf(stderr, "bench_tone_cost: a step failed: %s\n",
                         stand_in_sound_calls().empty()
                             ? ""
                             : stand_in_sound_calls().back().failure.c_str());
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) {
        sum += t;
    }
    return {times[times.size() / 2], times[times.size() * 95 / 100], sum / count};
}

void report(const char *what, const Stats &s, uint32_t tone_ms) {
    std::printf("%-44s %8.3f %8.3f %8.3f %9.2f%%\n", what, s.median_ms, s.p95_ms, s.mean_ms,
                100.0 * s.median_ms / tone_ms);
}

} // namespace

int main(int argc, char **argv) {
    int count = 200;
    ToneOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--ms") == 0 && i + 1 < argc) {
            options.ms = static_cast<uint32_t>(std::max(1, std::atoi(argv[++i])));
        } else {
            std::printf("usage: bench_tone_cost [--count N] [--ms TONE_MS]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    const fs::path root =
        fs::temp_directory_path() / ("trovanel_bench." + std::to_string(getpid()));
    const fs::path wav = root / "Program Files" / "Trovanel" / "wav";
    fs::create_directories(wav);
    std::string error;
    if (!write_dtmf_tone_files(wav.string(), options, error)) {
        std::fprintf(stderr, "bench_tone_cost: %s\n", error.c_str());
        return 1;
    }
    // "default" is the capture device of the tests, appending to a file
    // through a pipe; "tap_file" writes a plain file (rewritten at every
    // open) without the pipe's process.
    const fs::path config = root / "capture.conf";
    std::ofstream(config) << "pcm.!default { type file slave.pcm { type null } file \"|cat >> "
                          << (root / "tap.raw").string() << "\" format \"raw\" }\n"
                          << "pcm.tap_file { type file slave.pcm { type null } file \""
                          << (root / "tap_file.raw").string() << "\" format \"raw\" }\n"
                          << "pcm.null { type null }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    set_device_root(root.string());
    stand_in_sound_set_virtual_clock(true);

    const std::string five = (wav / "5.wav").string();
    if (!stand_in_sound_read_stage(five, error)) {
        std::fprintf(stderr, "bench_tone_cost: %s\n", error.c_str());
        return 1;
    }
    std::printf("tone %u ms, %d runs each; times in ms per tone\n", options.ms, count);
    std::printf("%-44s %8s %8s %8s %10s\n", "", "median", "p95", "mean", "of tone");
    report("read the WAV file",
           measure(count, [&] { return stand_in_sound_read_stage(five, error); }), options.ms);
    for (const char *device : {"default", "tap_file", "null"}) {
        const std::string what = std::string("open, write, drain, close '") + device + "'";
        report(what.c_str(),
               measure(count, [&] { return stand_in_sound_play_stage(device, error); }),
               options.ms);
    }
    for (const char *device : {"default", "tap_file", "null"}) {
        stand_in_sound_set_audio_device(device);
        const std::string what = std::string("play_dtmf_symbol('5') on '") + device + "'";
        report(what.c_str(),
               measure(count,
                       [] {
                           stand_in_sound_clear_calls();
                           return play_dtmf_symbol('5') == 0;
                       }),
               options.ms);
    }
    fs::remove_all(root);
    return 0;
}
