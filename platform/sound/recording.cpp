/*
 * Records played sounds and pauses into a 16-bit WAV file. Data goes to a temporary file, which
 * takes the target's name by a rename at the end, so a failed, abandoned or empty recording leaves
 * an earlier file in place. Sounds are converted to the recording's rate and channels, and pauses
 * become limited stretches of zeros. A null file_ means that nothing is being recorded, and a
 * failure ends the recording while its reason is kept for close to report.
 */
#include "recording.h"
#include "recording_file.h"

#include <sndfile.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Room kept for the reason of a failure beside the target's name.
constexpr size_t failure_room = 256;

SNDFILE *handle(void *file) {
    return static_cast<SNDFILE *>(file);
}

// The signals that end a process from outside wait while it lives.
struct EndingSignalsHeld {
    // The mask from before is restored, not simply cleared, so these objects can nest: when write
    // runs inside add_sound, the signals stay held until the outer one ends.
    sigset_t before;
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&held, sig);
        }
        pthread_sigmask(SIG_BLOCK, &held, &before);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
};

// One sample of channel c of sound's frame index, in a recording of
// channels channels.
int16_t channel_sample(const Sound &sound, size_t index, int c, int channels) {
    const int16_t *frame = sound.samples.data() + index * static_cast<size_t>(sound.channels);
    if (sound.channels == channels) {
        return frame[c];
    }
    if (channels == 1) {
        // Mixing down to mono takes the average, which stays in the 16-bit range: 100 and 201 give
        // 301 / 2 = 150. The sum is an int, so it can exceed 16 bits on the way.
        int sum = 0;
        for (int i = 0; i < sound.channels; ++i) {
            sum += frame[i];
        }
        return static_cast<int16_t>(sum / sound.channels);
    }
    // A mono sound repeats its one sample in each channel; a sound with more channels than the
    // recording gives just its first ones.
    return frame[std::min(c, sound.channels - 1)];
}

} // namespace

bool Recording::open(const std::string &host_path, int rate, int channels, std::string &reason) {
    // A recording still open is completed first, since the fields below are about to be reused.
    // Its outcome is dropped here, so a caller who wants it must call close beforehand.
    close();
    leftovers_removed_ = 0;
    recording_file::Target target;
    if (!recording_file::check_target(host_path, target, reason)) {
        return false;
    }
    leftovers_removed_ = recording_file::remove_leftovers_beside(target.final_path);
    int fd = recording_file::create_temporary(target, temporary_path_, reason);
    if (fd < 0) {
        return false;
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        reason = std::string("cannot start the WAV file: ") + sf_strerror(nullptr);
        ::close(fd);
        unlink(temporary_path_);
        return false;
    }
    // The header is brought up to date with each write, so the temporary file is a valid WAV even
    // if sf_close is never reached. keep_on_signal depends on this.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    std::memcpy(final_path_, target.final_path.c_str(), target.final_path.size() + 1);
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
    dial_failing_ = 0;
    failure_.clear();
    // Memory is set aside now so that fail can later store its reason even when memory has run
    // out.
    failure_.reserve(target_.size() + failure_room);
    return true;
}

Recording::Outcome Recording::close() {
    // After a failed recording file_ is already null, and the kept reason makes close return
    // failed instead of not_open.
    if (file_ == nullptr) {
        return failure_.empty() ? not_open : failed;
    }
    // Closing can fail too, so its result is checked before the file may replace the target.
    const bool closed = sf_close(handle(file_)) == 0;
    file_ = nullptr;
    if (!closed) {
        failure_ = "cannot complete the recording " + target_;
    }
    if (!failure_.empty()) {
        unlink(temporary_path_);
        return failed;
    }
    // Pauses alone do not count as a recording; without a sound the target is left alone.
    if (sounds_ == 0) {
        unlink(temporary_path_);
        return empty;
    }
    if (!recording_file::still_replaceable(final_path_)) {
        failure_ = "the recording was not put in place of " + target_ + ": " + final_path_ +
                   " is no longer a regular file";
        unlink(temporary_path_);
        return failed;
    }
    // The rename swaps the name in one step, so a reader sees either the old file or the complete
    // new one.
    if (rename(temporary_path_, final_path_) != 0) {
        failure_ = "cannot put the recording in place of " + target_ + ": " + std::strerror(errno);
        unlink(temporary_path_);
        return failed;
    }
    return kept;
}

Recording::Outcome Recording::abandon() {
    if (file_ == nullptr) {
        return failure_.empty() ? not_open : failed;
    }
    discard();
    return abandoned;
}

// Finishes without closing the file or building a reason text, either of which might need memory
// or locks held by the interrupted code. The conditions are tested in order, and the rename is
// tried only when the others have passed. Anything but kept removes the temporary file.
Recording::Outcome Recording::keep_on_signal() {
    if (file_ == nullptr) {
        return failure_.empty() ? not_open : failed;
    }
    file_ = nullptr; // the handle is left as it is: nothing else may run
    Outcome outcome = sounds_ == 0                                      ? empty
                      : dial_failing_ != 0                              ? abandoned
                      : !failure_.empty()                               ? failed
                      : !recording_file::still_replaceable(final_path_) ? failed
                      : rename(temporary_path_, final_path_) == 0       ? kept
                                                                        : failed;
    if (outcome != kept) {
        unlink(temporary_path_);
    }
    return outcome;
}

// Closes and removes the temporary file.
void Recording::discard() {
    sf_close(handle(file_));
    file_ = nullptr;
    unlink(temporary_path_);
}

void Recording::fail(const char *why) {
    // The first failure wins; later ones are ignored, as the file is gone by then.
    if (file_ == nullptr || !failure_.empty()) {
        return;
    }
    // Within the room that open reserved, the reason needs no memory.
    try {
        // The reason is copied before discard runs, because why may point to text belonging to the
        // open file.
        failure_.assign("the recording to ").append(target_).append(" failed: ").append(why);
    } catch (const std::bad_alloc &) {
        failure_.assign("out of memory");
    }
    discard();
}

void Recording::write(const int16_t *frames, size_t count) {
    if (file_ == nullptr || count == 0) {
        return;
    }
    EndingSignalsHeld held; // the data and the header that counts it
    // Cleared so that a nonzero value after a short write comes from this write; if it stays zero,
    // the library's own message is used.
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
    EndingSignalsHeld held; // the sound and its count go in together
    if (sound.rate == rate_ && sound.channels == channels_) {
        write(sound.samples.data(), sound.frames());
    } else {
        // The sound has played: a conversion without memory ends the
        // recording, never the tone.
        try {
            add_converted(sound);
        } catch (const std::bad_alloc &) {
            fail("not enough memory to convert a sound to its rate");
        }
    }
    // A failed write or conversion has set file_ to null, and such a sound is not counted.
    sounds_ = sounds_ + (file_ != nullptr ? 1 : 0);
}

void Recording::add_converted(const Sound &sound) {
    const size_t in_frames = sound.frames();
    // Keeps the duration, rounded down: 800 frames at 8000 Hz become 800 * 44100 / 8000 = 4410 at
    // 44100 Hz. The product is taken in 64 bits so that it does not overflow where size_t is
    // narrower.
    const size_t out_frames =
        static_cast<size_t>(static_cast<uint64_t>(in_frames) * static_cast<uint64_t>(rate_) /
                            static_cast<uint64_t>(sound.rate));
    std::vector<int16_t> out(out_frames * static_cast<size_t>(channels_));
    for (size_t i = 0; i < out_frames; ++i) {
        // Interpolates between the two nearest source frames. From 22050 to 44100 Hz, output frame
        // 3 lies at 1.5, so frames 1 and 2 weigh half each, and samples 100 and 200 give 150. At
        // the end, after is held at the last frame. add_sound has ruled out an empty sound, for
        // which in_frames - 1 would wrap.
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
}

void Recording::begin_pause() {
    // Only the count for this pause restarts; silence_ms_ goes on adding up over the whole
    // recording.
    pause_ms_ = 0;
    pause_cut_ = false;
}

void Recording::note_cut() {
    if (pause_cut_) {
        return;
    }
    pause_cut_ = true;
    // Each cut pause is counted once, however many calls it is made of, and the comment is written
    // into the file at the first.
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
    // The comparisons come before the subtractions because unsigned values would wrap below zero.
    // With 500 ms of room left, a request for 800 records 500 and notes the cut.
    uint64_t room = pause_ms_ >= max_pause_ms ? 0 : max_pause_ms - pause_ms_;
    room = std::min(room, silence_ms_ >= max_silence_ms ? 0 : max_silence_ms - silence_ms_);
    // Grows by the full time asked for, even the part that is cut, so later calls in the same
    // pause find no room. silence_ms_ counts just what is recorded.
    pause_ms_ += wanted;
    if (wanted > room) {
        note_cut();
        wanted = room;
    }
    silence_ms_ += wanted;
    // Carries the fraction of a frame over to the next call. At 22050 Hz, 1 ms gives 22 frames and
    // leaves 50; after twenty such calls the total is exactly 441 frames, not 440.
    silence_remainder_ += wanted * static_cast<uint64_t>(rate_);
    size_t frames = static_cast<size_t>(silence_remainder_ / 1000);
    silence_remainder_ %= 1000;
    // Holds 4096 frames of two channels; a mono recording uses half. Longer silence is written in
    // several chunks, and the loop stops early if a write fails and clears file_.
    static const int16_t zeros[4096 * 2] = {};
    while (frames > 0 && file_ != nullptr) {
        const size_t chunk = std::min<size_t>(frames, 4096);
        write(zeros, chunk);
        frames -= chunk;
    }
}
