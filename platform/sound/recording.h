// The recording of a dial: everything played, and every sleep as silence of
// the same length, in one 16-bit PCM WAV file of a fixed rate and channel
// count.
//
// The file is written beside its target under a temporary name and takes
// the target's place only when the recording is completed with at least one
// sound in it; a recording with no sound, one whose writing failed and one
// that is abandoned (the dial failed) leave the target as it was. Which
// targets a recording may replace, and how a link is followed, is
// recording_file.h's. The header is kept up to date after every write, so
// the file is a valid WAV of what was recorded so far at any moment, also
// when the process is ended by a signal (see keep_on_signal).
//
// Limits: a single pause is recorded up to max_pause_ms, and the silence of
// all pauses together up to max_silence_ms; what goes beyond is left out of
// the file (the file then says so in its comment, and pauses_cut counts
// the pauses). The first write that fails ends the recording: nothing more
// is written, the temporary file is removed and failure() says why.
#ifndef TROVANEL_PLATFORM_SOUND_RECORDING_H
#define TROVANEL_PLATFORM_SOUND_RECORDING_H

#include "wav_file.h"

#include <climits>
#include <csignal>
#include <cstdint>
#include <string>

class Recording {
  public:
    static constexpr uint32_t max_pause_ms = 60u * 1000u;
    static constexpr uint64_t max_silence_ms = 10u * 60u * 1000u;

    // How a recording ended.
    enum Outcome {
        kept,      // the target now holds the recording
        empty,     // no sound was recorded: the target is as it was
        failed,    // writing failed (see failure()): the target is as it was
        abandoned, // the dial failed: the target is as it was
        not_open,  // there was no recording
    };

    Recording() = default;
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
    ~Recording() { close(); }

    // Starts a recording for the file at host_path, after removing the
    // leftovers of killed recordings in its folder; false with why in
    // reason (without the path) when the target may not be replaced or its
    // temporary file cannot be created beside it.
    bool open(const std::string &host_path, int rate, int channels, std::string &reason);
    // Completes the recording, as Outcome says.
    Outcome close();
    // Ends the recording without putting it in place: abandoned (or failed
    // when writing had failed, or not_open).
    Outcome abandon();
    bool is_open() const { return file_ != nullptr; }

    // Appends a sound, converted to the recording's rate (linear
    // interpolation) and channel count (mixed down or copied) when it has
    // others.
    void add_sound(const Sound &sound);
    // Starts a new pause; add_silence then adds to it as its time passes.
    void begin_pause();
    void add_silence(uint32_t ms);

    // A sound of the dial did not play, so the dial is failing: a signal
    // from now on removes the recording instead of keeping it.
    void note_dial_failing() { dial_failing_ = 1; }

    // Async-signal-safe: puts the file in the target's place when it holds a
    // sound (its header is already right) and the dial was not failing,
    // else removes it, and says which: kept, empty (no sound), abandoned
    // (the dial was failing), failed (writing had failed, or the target is
    // no longer a file to replace) or not_open. The recording is then over;
    // nothing else of it may be used but sounds(). The signals that end a
    // process from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT) wait while a
    // sound or a silence is written, so that the file a handler keeps ends
    // where its header says and sounds() counts what it holds.
    Outcome keep_on_signal();

    const std::string &failure() const { return failure_; }
    const std::string &target() const { return target_; }
    unsigned pauses_cut() const { return pauses_cut_; }
    unsigned sounds() const { return sounds_; }
    // Leftovers of killed recordings that open removed.
    unsigned leftovers_removed() const { return leftovers_removed_; }

  private:
    void write(const int16_t *frames, size_t count);
    void fail(const char *why);
    void discard();
    void add_converted(const Sound &sound);
    void note_cut();

    void *file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    // Silence owed, in thousandths of a frame, so that many short sleeps
    // add up to the exact length at any rate.
    uint64_t silence_remainder_ = 0;
    uint64_t pause_ms_ = 0;   // of the current pause, recorded or not
    uint64_t silence_ms_ = 0; // recorded in all
    bool pause_cut_ = false;
    unsigned pauses_cut_ = 0;
    volatile unsigned sounds_ = 0;
    volatile sig_atomic_t dial_failing_ = 0;
    unsigned leftovers_removed_ = 0;
    std::string target_;
    std::string failure_;
    // The paths again, in plain arrays that a signal handler may read.
    char temporary_path_[PATH_MAX] = {};
    char final_path_[PATH_MAX] = {};
};

#endif
