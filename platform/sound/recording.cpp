#include "recording.h"

#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

SNDFILE *handle(void *file) {
    return static_cast<SNDFILE *>(file);
}

// One sample of channel c of sound's frame index, in a recording of
// channels channels.
int16_t channel_sample(const Sound &sound, size_t index, int c, int channels) {
    const int16_t *frame = sound.samples.data() + index * static_cast<size_t>(sound.channels);
    if (sound.channels == channels) {
        return frame[c];
    }
    if (channels == 1) {
        int sum = 0;
        for (int i = 0; i < sound.channels; ++i) {
            sum += frame[i];
        }
        return static_cast<int16_t>(sum / sound.channels);
    }
    return frame[std::min(c, sound.channels - 1)];
}

} // namespace

namespace {

// The folder of a path, and its last component.
std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool fits(const std::string &path) {
    return path.size() < PATH_MAX;
}

} // namespace

bool Recording::open(const std::string &host_path, int rate, int channels, std::string &reason) {
    close();
    if (host_path.empty()) {
        reason = "no file name for the recording";
        return false;
    }
    // Recorded through a link: the link's final target is what is replaced.
    std::string final_path = host_path;
    struct stat link_info;
    if (lstat(host_path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        char *resolved = realpath(host_path.c_str(), nullptr);
        if (resolved == nullptr) {
            reason = "cannot record to " + host_path + ": it is a link to nothing (" +
                     std::strerror(errno) + ")";
            return false;
        }
        final_path = resolved;
        free(resolved);
    }
    struct stat target_info;
    const bool exists = stat(final_path.c_str(), &target_info) == 0;
    if (exists && S_ISDIR(target_info.st_mode)) {
        reason = "cannot record to " + host_path + ": it is a folder";
        return false;
    }
    // A short name of its own in the target's folder fits whatever the
    // target's name is.
    std::string temporary = folder_of(final_path) + "/.trovanel-recording.XXXXXX";
    if (!fits(temporary) || !fits(final_path)) {
        reason = "cannot record to " + host_path + ": the path is too long";
        return false;
    }
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = "cannot create the recording " + host_path + ": " + std::strerror(errno);
        return false;
    }
    // The mode the target has, or a new file's.
    mode_t mode = 0;
    if (exists) {
        mode = target_info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        reason = "cannot create the recording " + host_path + ": " + sf_strerror(nullptr);
        ::close(fd);
        unlink(name.data());
        return false;
    }
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    std::memcpy(temporary_path_, name.data(), name.size());
    std::memcpy(final_path_, final_path.c_str(), final_path.size() + 1);
    target_ = host_path;
    file_ = file;
    rate_ = rate;
    channels_ = channels;
    silence_remainder_ = 0;
    pause_ms_ = 0;
    silence_ms_ = 0;
    pause_cut_ = false;
    pauses_cut_ = 0;
    sounds_ = 0;
    failure_.clear();
    return true;
}

Recording::Outcome Recording::close() {
    if (file_ == nullptr) {
        return failure_.empty() ? not_open : failed;
    }
    const bool closed = sf_close(handle(file_)) == 0;
    file_ = nullptr;
    if (!closed) {
        failure_ = "cannot complete the recording " + target_;
    }
    if (!failure_.empty()) {
        unlink(temporary_path_);
        return failed;
    }
    if (sounds_ == 0) {
        unlink(temporary_path_);
        return empty;
    }
    if (rename(temporary_path_, final_path_) != 0) {
        failure_ = "cannot put the recording in place of " + target_ + ": " + std::strerror(errno);
        unlink(temporary_path_);
        return failed;
    }
    return kept;
}

void Recording::keep_on_signal() {
    if (file_ == nullptr) {
        return;
    }
    file_ = nullptr; // the handle is left as it is: nothing else may run
    if (sounds_ > 0 && failure_.empty()) {
        rename(temporary_path_, final_path_);
    } else {
        unlink(temporary_path_);
    }
}

void Recording::fail(const std::string &why) {
    if (file_ == nullptr || !failure_.empty()) {
        return;
    }
    failure_ = "the recording to " + target_ + " failed: " + why;
    sf_close(handle(file_));
    file_ = nullptr;
    unlink(temporary_path_);
}

void Recording::write(const int16_t *frames, size_t count) {
    if (file_ == nullptr || count == 0) {
        return;
    }
    errno = 0;
    if (sf_writef_short(handle(file_), frames, static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count)) {
        fail(errno != 0 ? std::strerror(errno) : sf_strerror(handle(file_)));
    }
}

void Recording::add_sound(const Sound &sound) {
    if (file_ == nullptr || sound.frames() == 0) {
        return;
    }
    if (sound.rate == rate_ && sound.channels == channels_) {
        write(sound.samples.data(), sound.frames());
        sounds_ = sounds_ + (file_ != nullptr ? 1 : 0);
        return;
    }
    const size_t in_frames = sound.frames();
    const size_t out_frames =
        static_cast<size_t>(static_cast<uint64_t>(in_frames) * static_cast<uint64_t>(rate_) /
                            static_cast<uint64_t>(sound.rate));
    std::vector<int16_t> out(out_frames * static_cast<size_t>(channels_));
    for (size_t i = 0; i < out_frames; ++i) {
        const double position = static_cast<double>(i) * sound.rate / rate_;
        const size_t before = std::min(static_cast<size_t>(position), in_frames - 1);
        const size_t after = std::min(before + 1, in_frames - 1);
        const double weight = position - static_cast<double>(before);
        for (int c = 0; c < channels_; ++c) {
            const double a = channel_sample(sound, before, c, channels_);
            const double b = channel_sample(sound, after, c, channels_);
            out[i * static_cast<size_t>(channels_) + static_cast<size_t>(c)] =
                static_cast<int16_t>(a + (b - a) * weight);
        }
    }
    write(out.data(), out_frames);
    sounds_ = sounds_ + (file_ != nullptr ? 1 : 0);
}

void Recording::begin_pause() {
    pause_ms_ = 0;
    pause_cut_ = false;
}

void Recording::note_cut() {
    if (pause_cut_) {
        return;
    }
    pause_cut_ = true;
    if (pauses_cut_++ == 0) {
        sf_set_string(handle(file_), SF_STR_COMMENT,
                      "pauses are recorded up to 60 s each and 10 minutes in all; "
                      "longer ones are cut");
    }
}

void Recording::add_silence(uint32_t ms) {
    if (file_ == nullptr) {
        return;
    }
    // Only the part of the pause within both limits is recorded.
    uint64_t wanted = ms;
    uint64_t room = pause_ms_ >= max_pause_ms ? 0 : max_pause_ms - pause_ms_;
    room = std::min(room, silence_ms_ >= max_silence_ms ? 0 : max_silence_ms - silence_ms_);
    pause_ms_ += wanted;
    if (wanted > room) {
        note_cut();
        wanted = room;
    }
    silence_ms_ += wanted;
    silence_remainder_ += wanted * static_cast<uint64_t>(rate_);
    size_t frames = static_cast<size_t>(silence_remainder_ / 1000);
    silence_remainder_ %= 1000;
    static const int16_t zeros[4096 * 2] = {};
    while (frames > 0 && file_ != nullptr) {
        const size_t chunk = std::min<size_t>(frames, 4096);
        write(zeros, chunk);
        frames -= chunk;
    }
}
