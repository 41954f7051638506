// trovanel tones DIR: the twelve DTMF tone files written into a folder, by
// the maker that gives a device without tone files its own.
#include "host.h"
#include "host_backend.h"
#include "host_commands.h"

#include "tone_generator.h"

#include <string>

namespace host {

namespace {

struct TonesState {
    CLI::App *command = nullptr;
    std::string folder;
    ToneOptions options;
};

TonesState &state() {
    static TonesState s;
    return s;
}

// A count of milliseconds is written in decimal digits alone: no sign, no
// blanks, and no base of its own ("010" is ten, "0x10" is refused), so the
// leading zeros go before the text is converted.
std::string decimal_digits(std::string &text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return "a count of milliseconds is decimal digits, not \"" + visible(text) + "\"";
    }
    const size_t first = text.find_first_not_of('0');
    text = first == std::string::npos ? "0" : text.substr(first);
    return "";
}

int write_tones() {
    const TonesState &s = state();
    std::string why;
    if (!check_tone_options(s.options, why)) {
        error(why);
        return exit_usage;
    }
    if (!backend_make_folder(s.folder, why)) {
        error(why);
        return exit_setup;
    }
    if (!write_dtmf_tone_files(s.folder, s.options, why)) {
        error(why);
        return exit_setup;
    }
    backend_print("wrote the twelve tone files into " + s.folder + "\n");
    return exit_ok;
}

} // namespace

void add_tones_command(CLI::App &app) {
    TonesState &s = state();
    ToneOptions &options = s.options;
    const CLI::Validator decimal(decimal_digits, "", "decimal");
    s.command = app.add_subcommand(
        "tones", "write the twelve DTMF tone files, 8 kHz 16-bit mono PCM: each a tone pair, "
                 "then silence; the same options give the same bytes");
    s.command
        ->add_option("DIR", s.folder,
                     "folder for 0.wav to 9.wav, star.wav, hash.wav (made when missing)")
        ->required();
    s.command
        ->add_option("--ms", options.ms, "length of the tone in ms, its ramps included: 1 to 60000")
        ->type_name("N")
        ->transform(decimal)
        ->capture_default_str();
    s.command
        ->add_option("--silence", options.silence_ms, "silence after the tone in ms: 0 to 60000")
        ->type_name("N")
        ->transform(decimal)
        ->capture_default_str();
    s.command
        ->add_option("--ramp", options.ramp_ms,
                     "length of each raised-cosine ramp in ms: at most half the tone")
        ->type_name("N")
        ->transform(decimal)
        ->capture_default_str();
    s.command
        ->add_option("--low", options.low_level,
                     "peak level of the low (row) tone, a fraction of full scale")
        ->type_name("L")
        ->capture_default_str();
    s.command
        ->add_option("--high", options.high_level,
                     "peak level of the high (column) tone; L + H at most 1")
        ->type_name("H")
        ->capture_default_str();
}

int run_tones_command() {
    if (!*state().command) {
        return -1;
    }
    return write_tones();
}

} // namespace host
