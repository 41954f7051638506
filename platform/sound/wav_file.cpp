#include "wav_file.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>

namespace {

uint32_t little_endian(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Whether a RIFF WAV file holds the whole of its data chunk. libsndfile
// reads a file that was cut short as far as it goes, so a tone cut in its
// samples would play in part, or not at all, and count as played. A data
// size of 0 or 0xFFFFFFFF (a writer that could not go back to fill it in)
// says nothing, and a file that is not RIFF WAV is left to libsndfile.
bool holds_its_data(const std::string &host_path) {
    std::ifstream in(host_path, std::ios::binary | std::ios::ate);
    if (!in) {
        return true;
    }
    const auto file_size = static_cast<uint64_t>(in.tellg());
    unsigned char head[12];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char *>(head), sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        return true;
    }
    uint64_t offset = sizeof head;
    unsigned char chunk[8];
    while (offset + sizeof chunk <= file_size) {
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char *>(chunk), sizeof chunk)) {
            return true;
        }
        const uint32_t size = little_endian(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            return size == 0 || size == 0xFFFFFFFFu || offset + sizeof chunk + size <= file_size;
        }
        offset += sizeof chunk + size + (size & 1u);
    }
    return true;
}

} // namespace

bool read_wav_file(const std::string &host_path, Sound &sound, std::string &reason) {
    if (!holds_its_data(host_path)) {
        reason = host_path + " is cut short: it holds less than its header says";
        return false;
    }
    SF_INFO info{};
    SNDFILE *file = sf_open(host_path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        reason = "cannot read " + host_path + ": " + sf_strerror(nullptr);
        return false;
    }
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    bool ok = false;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) {
        reason = host_path + " is not a WAV file";
    } else if (encoding != SF_FORMAT_PCM_U8 && encoding != SF_FORMAT_PCM_S8 &&
               encoding != SF_FORMAT_PCM_16) {
        reason = host_path + " is not 8-bit or 16-bit PCM";
    } else if (info.channels != 1 && info.channels != 2) {
        reason = host_path + " is neither mono nor stereo";
    } else if (info.samplerate < 1000 || info.samplerate > 192000) {
        reason = host_path + " has an unsupported sample rate";
    } else if (info.frames <= 0) {
        reason = host_path + " holds no samples"; // nothing would be played
    } else if (info.frames > static_cast<sf_count_t>(wav_max_seconds) * info.samplerate) {
        reason = host_path + " lasts longer than the " + std::to_string(wav_max_seconds) +
                 " seconds a tone file may";
    } else {
        Sound read;
        read.rate = info.samplerate;
        read.channels = info.channels;
        read.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        const sf_count_t got = sf_readf_short(file, read.samples.data(), info.frames);
        if (got != info.frames) {
            reason = "cannot read the samples of " + host_path;
        } else {
            sound = std::move(read);
            ok = true;
        }
    }
    sf_close(file);
    return ok;
}
