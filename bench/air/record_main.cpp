// air_record: a dial string played by the tone player from a folder of tone
// files, at a tone delay, recorded as the speaker gets it (a WAV file of
// the whole dial, tone delays and pauses as silence).
#include "command_settings.h"
#include "dialing.h"
#include "sound_test_control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage(std::FILE *out) {
    std::fprintf(out, "usage: air_record --tones DIR [--delay MS] OUT.wav DIAL\n"
                      "Plays DIAL (digits, '*', '#', ',' for a pause) with the tone files of DIR\n"
                      "and the tone delay MS (default 0) and records it to OUT.wav.\n");
}

} // namespace

int main(int argc, char **argv) {
    std::string tones;
    std::string out;
    std::string dial;
    unsigned long delay = 0;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        if ((arg == "--tones" || arg == "--delay") && i + 1 < argc) {
            const char *value = argv[++i];
            if (arg == "--tones") {
                tones = value;
                continue;
            }
            char *end = nullptr;
            errno = 0;
            delay = std::strtoul(value, &end, 10);
            if (errno != 0 || *end != '\0' || *value < '0' || *value > '9' ||
                delay > 0xFFFFFFFFul) {
                usage(stderr);
                return 2;
            }
        } else if (positional == 0 && arg[0] != '-') {
            out = arg;
            ++positional;
        } else if (positional == 1) {
            dial = arg;
            ++positional;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (tones.empty() || positional != 2) {
        usage(stderr);
        return 2;
    }
    // The device's root is the tone folder, and the sound folder its top.
    set_device_root(tones);
    std::strcpy(command_settings.sound_folder, "\\");
    command_settings.tone_delay = static_cast<uint32_t>(delay);
    stand_in_sound_set_audio_device("null");
    stand_in_sound_set_virtual_clock(true);
    std::string reason;
    if (!stand_in_sound_start_recording(out, reason)) {
        std::fprintf(stderr, "air_record: %s\n", reason.c_str());
        return 1;
    }
    for (const char symbol : dial) {
        const int result = play_dtmf_symbol(symbol);
        if (result != 0) {
            std::fprintf(stderr, "air_record: '%c' gave %d\n", symbol, result);
            stand_in_sound_stop_recording();
            return 1;
        }
    }
    if (!stand_in_sound_stop_recording()) {
        std::fprintf(stderr, "air_record: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
