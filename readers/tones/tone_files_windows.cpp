// Writing the twelve tone files on Windows, where libsndfile is not at
// hand: each is a plain RIFF WAVE file of 16-bit mono PCM, a 44-byte head
// and the samples, the same bytes that libsndfile writes on Linux.
#include "tone_generator.h"

#include <stdio.h>

namespace {

void put16(unsigned char *at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

void put32(unsigned char *at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

bool write_wav(const std::string &path, const std::vector<int16_t> &samples, uint32_t sample_rate) {
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    unsigned char head[44] = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                              ' ', 0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                              0,   0,   0,   0,   0, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    put32(head + 4, 36 + data_bytes);
    put32(head + 16, 16);              // the format chunk's size
    put16(head + 20, 1);               // PCM
    put16(head + 22, 1);               // mono
    put32(head + 24, sample_rate);     // frames per second
    put32(head + 28, sample_rate * 2); // bytes per second
    put16(head + 32, 2);               // bytes per frame
    put16(head + 34, 16);              // bits per sample
    put32(head + 40, data_bytes);
    std::vector<unsigned char> data(data_bytes);
    for (size_t i = 0; i < samples.size(); ++i) {
        put16(&data[i * 2], static_cast<uint16_t>(samples[i]));
    }
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fwrite(head, 1, sizeof head, file) == sizeof head &&
                   (data.empty() || fwrite(data.data(), 1, data.size(), file) == data.size());
    return fclose(file) == 0 && written;
}

} // namespace

bool write_dtmf_tone_files(const std::string &folder, const ToneOptions &options,
                           std::string &error) {
    if (!check_tone_options(options, error)) {
        return false;
    }
    for (const char *symbol = dtmf_symbols; *symbol != '\0'; ++symbol) {
        const std::string path = folder + "\\" + dtmf_file_name(*symbol);
        if (!write_wav(path, dtmf_tone_samples(*symbol, options), options.sample_rate)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
