// trovanel_tones: writes the twelve DTMF tone files into a folder.
#include "tone_generator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// A wrong command line gives 2 before the disk is touched; 1 means that making the folder or
// writing the files failed, so some files may already be there.
enum ExitCode { exit_ok = 0, exit_failed = 1, exit_usage = 2 };

// The values in parentheses come from a default ToneOptions, so the help follows the defaults; the
// arguments must keep the order of the %u and %.2f fields.
void usage(std::FILE *out) {
    const ToneOptions defaults;
    std::fprintf(
        out,
        "usage: trovanel_tones DIR [--ms N] [--silence N] [--ramp N] [--low L] [--high H]\n"
        "Writes the DTMF tone files 0.wav to 9.wav, star.wav and hash.wav into DIR\n"
        "(created if missing): 8 kHz 16-bit mono PCM, each a tone followed by silence,\n"
        "the same bytes for the same options.\n"
        "  --ms N       tone length in milliseconds, ramps included, 1 to 60000 (%u)\n"
        "  --silence N  silence after the tone in milliseconds, 0 to 60000 (%u)\n"
        "  --ramp N     raised-cosine rise and fall in milliseconds, each 0 to half\n"
        "               the tone length (%u)\n"
        "  --low L      peak level of the low (row) tone, fraction of full scale (%.2f)\n"
        "  --high H     peak level of the high (column) tone, fraction of full scale\n"
        "               (%.2f); L + H must be at most 1\n"
        "  -h, --help   this text\n"
        "Exit codes: 0 written, 1 a file could not be written, 2 wrong usage.\n",
        defaults.ms, defaults.silence_ms, defaults.ramp_ms, defaults.low_level,
        defaults.high_level);
}

int usage_error(const std::string &message) {
    std::fprintf(stderr, "trovanel_tones: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'trovanel_tones --help'.\n");
    return exit_usage;
}

// The first character must be a digit because strtoul itself skips blanks and takes a sign: "-1"
// would wrap round to a huge count instead of failing.
bool parse_unsigned(const char *text, uint32_t &value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // Where unsigned long has 64 bits, 4294967296 parses without an error and the cast would make
    // it 0, hence the explicit limit.
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFul) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

// The whole text must be a number: "0.5x" stops at the x and is refused, and end == text catches
// text with no number at all. The value is overwritten even on failure, so the caller must not go
// on with it.
bool parse_level(const char *text, double &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char **argv) {
    ToneOptions options;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return exit_ok;
        }
        if (arg == "--ms" || arg == "--silence" || arg == "--ramp" || arg == "--low" ||
            arg == "--high") {
            if (i + 1 >= argc) {
                return usage_error(arg + " needs a value");
            }
            // Taking the value here moves i past it, so a value such as "-1" is not read as an
            // option.
            const char *value = argv[++i];
            const bool ok = arg == "--ms"        ? parse_unsigned(value, options.ms)
                            : arg == "--silence" ? parse_unsigned(value, options.silence_ms)
                            : arg == "--ramp"    ? parse_unsigned(value, options.ramp_ms)
                            : arg == "--low"     ? parse_level(value, options.low_level)
                                                 : parse_level(value, options.high_level);
            if (!ok) {
                return usage_error("not a valid value for " + arg + ": '" + value + "'");
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return usage_error("only one folder may be given");
        }
    }
    if (folder.empty()) {
        return usage_error("no folder given");
    }
    std::string error;
    // Checked only after the loop, since some limits tie options together, such as a ramp of at
    // most half the tone, and the options may come in any order.
    if (!check_tone_options(options, error)) {
        return usage_error(error);
    }
    // An existing folder is reused. Only the last part of the path is created, so its parents must
    // exist.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "trovanel_tones: cannot create %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return exit_failed;
    }
    if (!write_dtmf_tone_files(folder, options, error)) {
        std::fprintf(stderr, "trovanel_tones: %s\n", error.c_str());
        return exit_failed;
    }
    return exit_ok;
}
