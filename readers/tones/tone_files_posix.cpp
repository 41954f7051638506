// Writing the twelve tone files with libsndfile.
#include "tone_generator.h"

#include <sndfile.h>

// Checks the options once, before any file is touched, then walks dtmf_symbols, building each
// symbol's samples in memory and writing them as one WAV file. The first failure ends the loop
// with its reason in error, and files finished before it stay in the folder.
bool write_dtmf_tone_files(const std::string &folder, const ToneOptions &options,
                           std::string &error) {
    if (!check_tone_options(options, error)) {
        return false;
    }
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const std::string path = folder + "/" + dtmf_file_name(*symbol);
        const std::vector<int16_t> samples = dtmf_tone_samples(*symbol, options);
        SF_INFO info{};
        info.samplerate = static_cast<int>(options.sample_rate);
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            error = "cannot create " + path + ": " + sf_strerror(nullptr);
            return false;
        }
        const auto frames = static_cast<sf_count_t>(samples.size());
        const bool written = sf_writef_short(file, samples.data(), frames) == frames;
        // sf_close stands first in the test so that the file is closed even after a short write.
        if (sf_close(file) != 0 || !written) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
