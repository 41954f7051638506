// PlaySoundW, Sleep, the record of calls, the virtual clock and the
// recording, on ALSA's "null" device (which plays nothing, at once).
#include "recording.h"
#include "recording_file.h"
#include "sound_test_control.h"
#include "sound_test_support.h"
#include "stand_in_win32.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sound_test::scratch_folder;

struct WavContents {
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<int16_t> samples;
};

WavContents read_wav(const fs::path &path) {
    WavContents contents;
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) {
        return contents;
    }
    contents.rate = info.samplerate;
    contents.channels = info.channels;
    contents.format = info.format;
    contents.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(file, contents.samples.data(), info.frames);
    sf_close(file);
    return contents;
}

void write_wav(const fs::path &path, int rate, int channels, int format,
               const std::vector<int16_t> &samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(file);
}

class Sound : public testing::Test {
  protected:
    void SetUp() override {
        stand_in_sound_reset();
        root = scratch_folder();
        set_device_root(root.string());
        stand_in_sound_set_audio_device("null");
        wav = sound_test::write_tone_folder(root);
    }
    void TearDown() override { stand_in_sound_reset(); }

    static BOOL play(const wchar_t *path) {
        return PlaySoundW(path, nullptr, SND_FILENAME | SND_NODEFAULT);
    }

    fs::path root;
    fs::path wav;
};

TEST_F(Sound, PlaysAToneFileAndRecordsTheCall) {
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    ASSERT_EQ(stand_in_sound_calls().size(), 1u);
    const SoundCall &call = stand_in_sound_calls()[0];
    EXPECT_EQ(call.kind, SoundCall::play);
    EXPECT_EQ(call.path, L"\\Program Files\\Trovanel\\wav\\5.wav");
    EXPECT_EQ(call.host_path, (wav / "5.wav").string());
    EXPECT_EQ(call.flags, static_cast<uint32_t>(SND_FILENAME | SND_NODEFAULT));
    EXPECT_TRUE(call.result);
    EXPECT_EQ(call.failure, "");
}

TEST_F(Sound, MissingUnreadableOrNotAWavFails) {
    sound_test::write_text(wav / "text.wav", "RIFF but not really a WAV file");
    // An AIFF file is a sound file, but not a WAV file.
    write_wav(wav / "aiff.wav", 8000, 1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {1, 2, 3});
    write_wav(wav / "float.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {1, 2, 3});
    fs::create_directories(wav / "folder.wav");
    const wchar_t *paths[] = {
        L"\\Program Files\\Trovanel\\wav\\7x.wav",     L"\\Program Files\\Trovanel\\wav\\text.wav",
        L"\\Program Files\\Trovanel\\wav\\aiff.wav",   L"\\Program Files\\Trovanel\\wav\\float.wav",
        L"\\Program Files\\Trovanel\\wav\\folder.wav", L"\\..\\5.wav"};
    for (const wchar_t *path : paths) {
        EXPECT_FALSE(play(path));
        ASSERT_FALSE(stand_in_sound_calls().empty());
        EXPECT_FALSE(stand_in_sound_calls().back().result);
        EXPECT_NE(stand_in_sound_calls().back().failure, "");
    }
}

TEST_F(Sound, DeviceThatCannotBeOpenedFails) {
    stand_in_sound_set_audio_device("trovanel_no_such_device");
    EXPECT_FALSE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    EXPECT_NE(stand_in_sound_calls().back().failure.find("trovanel_no_such_device"),
              std::string::npos);
}

TEST_F(Sound, OnlySynchronousFileNamesAreSupported) {
    const wchar_t *path = L"\\Program Files\\Trovanel\\wav\\5.wav";
    EXPECT_FALSE(PlaySoundW(path, nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(path, nullptr, SND_ALIAS));
    EXPECT_FALSE(PlaySoundW(path, nullptr, SND_NODEFAULT));
    EXPECT_TRUE(PlaySoundW(path, nullptr, SND_FILENAME));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
}

TEST_F(Sound, PlaysEightBitStereoAndOtherRates) {
    write_wav(wav / "u8.wav", 11025, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, {256, -256, 512, -512});
    write_wav(wav / "s16.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {1, 2, 3, 4});
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\u8.wav"))
        << stand_in_sound_calls().back().failure;
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\s16.wav"))
        << stand_in_sound_calls().back().failure;
}

TEST_F(Sound, AudioDeviceFromTheEnvironment) {
    setenv("TROVANEL_AUDIO_DEVICE", "plughw:7", 1);
    stand_in_sound_reset();
    EXPECT_EQ(stand_in_sound_audio_device(), "plughw:7");
    unsetenv("TROVANEL_AUDIO_DEVICE");
    stand_in_sound_reset();
    EXPECT_EQ(stand_in_sound_audio_device(), "default");
}

// What an observer is told, in order: a play as it starts (not ended) and
// again once it has ended, with its result and why it failed; a sleep as it
// starts. An observer that throws does not reach the caller.
std::vector<SoundCall> &observed() {
    static std::vector<SoundCall> calls;
    return calls;
}

TEST_F(Sound, AnObserverSeesEachPlayStartAndEnd) {
    sound_test::write_text(wav / "text.wav", "RIFF but not really a WAV file");
    observed().clear();
    stand_in_sound_set_observer([](const SoundCall &call) { observed().push_back(call); });
    stand_in_sound_set_virtual_clock(true);
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    Sleep(250);
    EXPECT_FALSE(play(L"\\Program Files\\Trovanel\\wav\\text.wav"));
    struct Seen {
        SoundCall::Kind kind;
        bool ended;
        bool result;
        bool failure_given;
    };
    const Seen expected[] = {
        {SoundCall::play, false, false, false},  {SoundCall::play, true, true, false},
        {SoundCall::sleep, false, false, false}, {SoundCall::play, false, false, false},
        {SoundCall::play, true, false, true},
    };
    ASSERT_EQ(observed().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SoundCall &call = observed()[i];
        EXPECT_EQ(call.kind, expected[i].kind) << i;
        EXPECT_EQ(call.ended, expected[i].ended) << i;
        EXPECT_EQ(call.result, expected[i].result) << i;
        EXPECT_EQ(!call.failure.empty(), expected[i].failure_given) << i;
    }
    EXPECT_EQ(observed()[1].host_path, (wav / "5.wav").string());
    EXPECT_EQ(observed()[2].ms, 250u);

    stand_in_sound_set_observer([](const SoundCall &) { throw std::runtime_error("observer"); });
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    Sleep(10);
    stand_in_sound_set_observer(nullptr);
}

TEST_F(Sound, SleepTakesRealTime) {
    const auto start = std::chrono::steady_clock::now();
    Sleep(30);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(30));
    ASSERT_EQ(stand_in_sound_calls().size(), 1u);
    EXPECT_EQ(stand_in_sound_calls()[0].kind, SoundCall::sleep);
    EXPECT_EQ(stand_in_sound_calls()[0].ms, 30u);
    EXPECT_EQ(stand_in_sound_virtual_ms(), 0u);
}

TEST_F(Sound, VirtualClockCostsNoRealTime) {
    stand_in_sound_set_virtual_clock(true);
    const auto start = std::chrono::steady_clock::now();
    Sleep(5000);
    Sleep(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(stand_in_sound_virtual_ms(), 6000u);
    ASSERT_EQ(stand_in_sound_calls().size(), 2u);
    EXPECT_EQ(stand_in_sound_calls()[1].ms, 1000u);
    stand_in_sound_clear_calls();
    EXPECT_TRUE(stand_in_sound_calls().empty());
    stand_in_sound_reset();
    EXPECT_EQ(stand_in_sound_virtual_ms(), 0u);
}

TEST_F(Sound, RecordingIsTheTimelineOfTheDial) {
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    stand_in_sound_set_virtual_clock(true);
    Sleep(50);
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    Sleep(250);
    EXPECT_FALSE(play(L"\\Program Files\\Trovanel\\wav\\missing.wav"));
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\star.wav"));
    ASSERT_TRUE(stand_in_sound_stop_recording());

    std::vector<int16_t> expected(400, 0);
    const std::vector<int16_t> five = dtmf_tone_samples('5', {});
    const std::vector<int16_t> star = dtmf_tone_samples('*', {});
    expected.insert(expected.end(), five.begin(), five.end());
    expected.insert(expected.end(), 2000, 0);
    expected.insert(expected.end(), star.begin(), star.end());
    const WavContents contents = read_wav(recording);
    EXPECT_EQ(contents.rate, 8000);
    EXPECT_EQ(contents.channels, 1);
    EXPECT_EQ(contents.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(contents.samples, expected);
}

TEST_F(Sound, RecordingConvertsRateAndChannels) {
    write_wav(wav / "stereo.wav", 4000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {100, 300, 200, 400});
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason, 8000, 1)) << reason;
    stand_in_sound_set_virtual_clock(true);
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\stereo.wav"));
    ASSERT_TRUE(stand_in_sound_stop_recording());
    // Mixed down to 200 and 300, then twice the rate: every second sample
    // halfway between its neighbours, the last one held.
    EXPECT_EQ(read_wav(recording).samples, (std::vector<int16_t>{200, 250, 300, 300}));

    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason, 44100, 2)) << reason;
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\0.wav"));
    for (int i = 0; i < 10; ++i) {
        Sleep(1); // 44.1 frames each: the fractions add up
    }
    ASSERT_TRUE(stand_in_sound_stop_recording());
    const WavContents contents = read_wav(recording);
    EXPECT_EQ(contents.rate, 44100);
    EXPECT_EQ(contents.channels, 2);
    // The file's 8 kHz samples become 44.1 kHz ones.
    const ToneOptions tone;
    EXPECT_EQ(contents.samples.size(), (44100u * (tone.ms + tone.silence_ms) / 1000 + 441u) * 2u);
}

// A pause is recorded as its time passes, up to a minute, and all pauses up
// to ten minutes: a tone delay of 0xFFFFFFFF ms cannot fill a disk.
TEST_F(Sound, RecordedPausesAreCapped) {
    const fs::path recording = root / "dial.wav";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    stand_in_sound_set_virtual_clock(true);
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    Sleep(0xFFFFFFFFu);
    Sleep(59000); // within the cap: whole
    RecordingEnd end = stand_in_sound_finish_recording();
    EXPECT_EQ(end.outcome, RecordingEnd::kept);
    EXPECT_EQ(end.pauses_cut, 1u);
    const size_t tone = dtmf_tone_samples('5', {}).size();
    EXPECT_EQ(read_wav(recording).samples.size(), tone + (60000u + 59000u) * 8u);
    // The file says that pauses were cut.
    SF_INFO info{};
    SNDFILE *file = sf_open(recording.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    const char *comment = sf_get_string(file, SF_STR_COMMENT);
    EXPECT_NE(comment, nullptr);
    EXPECT_NE(std::string(comment != nullptr ? comment : "").find("cut"), std::string::npos);
    sf_close(file);

    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\5.wav"));
    for (int i = 0; i < 12; ++i) {
        Sleep(60000);
    }
    end = stand_in_sound_finish_recording();
    EXPECT_EQ(end.pauses_cut, 2u); // the eleventh is cut short, the twelfth left out
    EXPECT_EQ(read_wav(recording).samples.size(), tone + 600000u * 8u);
}

// Without a sound the target is left as it was; with one it is replaced,
// and no temporary file is left beside it either way.
TEST_F(Sound, ARecordingReplacesItsTargetOnlyWithASound) {
    const fs::path recording = root / "kept.wav";
    std::ofstream(recording) << "mine";
    std::string reason;
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    stand_in_sound_set_virtual_clock(true);
    Sleep(1000);
    EXPECT_EQ(stand_in_sound_finish_recording().outcome, RecordingEnd::empty);
    std::ifstream in(recording);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "mine");
    ASSERT_TRUE(stand_in_sound_start_recording(recording.string(), reason)) << reason;
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\0.wav"));
    EXPECT_EQ(stand_in_sound_finish_recording().outcome, RecordingEnd::kept);
    EXPECT_EQ(read_wav(recording).samples.size(), dtmf_tone_samples('0', {}).size());
    for (const auto &entry : fs::directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().rfind(".trovanel-recording", 0),
                  std::string::npos)
            << entry.path();
    }
}

TEST_F(Sound, RecordingThatCannotBeCreated) {
    std::string reason;
    EXPECT_FALSE(
        stand_in_sound_start_recording((root / "no" / "such" / "folder.wav").string(), reason));
    EXPECT_NE(reason, "");
    EXPECT_FALSE(stand_in_sound_start_recording((root / "x.wav").string(), reason, 500, 1));
    EXPECT_TRUE(stand_in_sound_stop_recording());
}

std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary files of recordings in folder.
std::vector<std::string> temporary_files(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(recording_file::temporary_prefix, 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// Sets the modification time of path itself (a link, not what it leads
// to) to seconds ago.
void age(const fs::path &path, int seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Runs body in a child process and hands back what it returns. A
// recording that a signal keeps leaves its handle open, as a process that
// ends at once may: such a recording is made in a child.
std::string in_child(const std::function<std::string()> &body) {
    int channel[2];
    if (pipe(channel) != 0) {
        return "no pipe";
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const std::string said = body();
        ssize_t ignored = write(channel[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(channel[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? said : "the child did not exit";
}

// The paths a recording keeps for a signal handler have fixed room: a
// target whose own path, or whose temporary file's, does not fit is
// refused, never cut.
TEST_F(Sound, PathsTooLongForTheRecordingAreRefused) {
    // A folder whose path leaves room for a short name, not for the
    // temporary file's.
    fs::path deep = root;
    const std::string part(200, 'd');
    while (deep.string().size() + part.size() + 1 < PATH_MAX - 24) {
        deep /= part;
    }
    deep /= std::string(PATH_MAX - 24 - deep.string().size() - 1, 'e');
    fs::create_directories(deep);
    struct Case {
        fs::path target;
        const char *says;
    };
    const Case cases[] = {
        {deep / "a.wav", "the path is too long"},
        {root / std::string(300, 'n'), "File name too long"},
        {root / (part + "/" + part + "/" + std::string(PATH_MAX, 'p')), "File name too long"},
    };
    for (const Case &c : cases) {
        std::string reason;
        EXPECT_FALSE(stand_in_sound_start_recording(c.target.string(), reason));
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
    }
    EXPECT_EQ(temporary_files(deep), std::vector<std::string>{});
}

// A failed dial keeps what was there before it: the recording is removed
// whether the target was a file or missing.
TEST_F(Sound, AnAbandonedRecordingLeavesTheTargetAsItWas) {
    const fs::path kept = root / "kept.wav";
    sound_test::write_text(kept, "mine");
    const fs::path missing = root / "missing.wav";
    for (const fs::path &target : {kept, missing}) {
        std::string reason;
        ASSERT_TRUE(stand_in_sound_start_recording(target.string(), reason)) << reason;
        EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\0.wav"));
        EXPECT_EQ(stand_in_sound_abandon_recording().outcome, RecordingEnd::abandoned);
    }
    EXPECT_TRUE(read_text(kept) == "mine") << "the target was replaced";
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(temporary_files(root), std::vector<std::string>{});
}

// A signal keeps what was played, unless a sound had failed to play: that
// dial is failing, and its box is all that is left to come. It says which,
// and how many sounds the recording held.
TEST_F(Sound, ASignalKeepsTheRecordingOfADialThatWasNotFailing) {
    struct Case {
        const char *what;
        std::vector<const wchar_t *> played;
        bool replaced;
        const char *said; // outcome and sounds
    };
    const Case cases[] = {
        {"two tones",
         {L"\\Program Files\\Trovanel\\wav\\1.wav", L"\\Program Files\\Trovanel\\wav\\2.wav"},
         true,
         "kept 2"},
        {"a tone, then one that failed",
         {L"\\Program Files\\Trovanel\\wav\\1.wav", L"\\Program Files\\Trovanel\\wav\\missing.wav"},
         false,
         "abandoned 1"},
        {"no tone", {}, false, "empty 0"},
    };
    const char *const outcome_names[] = {"kept", "empty", "failed", "abandoned", "not_open"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = root / "dial.wav";
        sound_test::write_text(target, "mine");
        ASSERT_EQ(in_child([&] {
                      std::string reason;
                      if (!stand_in_sound_start_recording(target.string(), reason)) {
                          return reason;
                      }
                      for (const wchar_t *path : c.played) {
                          play(path);
                      }
                      RecordingOnSignal kept = stand_in_sound_keep_recording_on_signal();
                      return std::string(outcome_names[kept.outcome]) + " " +
                             std::to_string(kept.sounds);
                  }),
                  c.said);
        if (c.replaced) {
            EXPECT_EQ(read_wav(target).samples.size(), 2 * dtmf_tone_samples('1', {}).size());
        } else {
            EXPECT_TRUE(read_text(target) == "mine") << "the target was replaced";
        }
        EXPECT_EQ(temporary_files(root), std::vector<std::string>{});
    }
}

// The target is checked again when the recording is put in place: one that
// became something else meanwhile (here a FIFO) is not replaced.
TEST_F(Sound, ATargetThatIsNoLongerAFileIsNotReplaced) {
    const fs::path target = root / "dial.wav";
    for (bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "by a signal" : "at the end");
        fs::remove(target);
        sound_test::write_text(target, "mine");
        const std::string failure = in_child([&] {
            std::string reason;
            if (!stand_in_sound_start_recording(target.string(), reason)) {
                return reason;
            }
            play(L"\\Program Files\\Trovanel\\wav\\0.wav");
            fs::remove(target);
            if (mkfifo(target.c_str(), 0644) != 0) {
                return std::string("no FIFO");
            }
            if (by_signal) {
                return stand_in_sound_keep_recording_on_signal().outcome == RecordingEnd::failed
                           ? std::string()
                           : std::string("not told that it failed");
            }
            RecordingEnd end = stand_in_sound_finish_recording();
            return end.outcome == RecordingEnd::failed ? end.failure : std::string("kept");
        });
        if (by_signal) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_NE(failure.find("is no longer a regular file"), std::string::npos) << failure;
        }
        EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::fifo);
        EXPECT_EQ(temporary_files(root), std::vector<std::string>{});
    }
}

// What dials ended by SIGKILL left: only this program's temporary names,
// only regular files, only those unchanged for a minute, and never the
// file of a recording that is still running (however long its pause).
TEST_F(Sound, LeftoversOfKilledRecordingsAreRemoved) {
    enum Kind { file, folder, link };
    struct Leftover {
        const char *name;
        Kind kind;
        int age_s;
        bool removed;
    };
    const Leftover cases[] = {
        {".trovanel-recording.a1B2c3", file, 120, true},
        {".trovanel-recording.ZZZZZZ", file, 3600 * 24, true},
        {".trovanel-recording.fresh1", file, 10, false},
        {".trovanel-recording.short", file, 120, false},
        {".trovanel-recording.a1B2c3d", file, 120, false},
        {".trovanel-recording.a-b_c.", file, 120, false},
        {"trovanel-recording.a1B2c3", file, 120, false},
        {".trovanel-recording.a1B2c3.wav", file, 120, false},
        {"dial.wav", file, 120, false},
        {".trovanel-recording.folder", folder, 120, false},
        {".trovanel-recording.link01", link, 120, false},
    };
    // A recording that runs beside them, in a pause that writes nothing.
    Recording running;
    std::string reason;
    ASSERT_TRUE(running.open((root / "running.wav").string(), 8000, 1, reason)) << reason;
    ASSERT_EQ(temporary_files(root).size(), 1u);
    const std::string running_file = temporary_files(root)[0];
    age(root / running_file, 120);
    const fs::path linked = root / "linked.wav";
    sound_test::write_text(linked, "what the link leads to");
    age(linked, 120);
    for (const Leftover &c : cases) {
        const fs::path path = root / c.name;
        if (c.kind == file) {
            sound_test::write_text(path, "RIFF");
        } else if (c.kind == folder) {
            fs::create_directory(path);
        } else {
            fs::create_symlink(linked, path);
        }
        age(path, c.age_s);
    }
    ASSERT_TRUE(stand_in_sound_start_recording((root / "dial.wav").string(), reason)) << reason;
    EXPECT_TRUE(play(L"\\Program Files\\Trovanel\\wav\\0.wav"));
    RecordingEnd end = stand_in_sound_finish_recording();
    EXPECT_EQ(end.leftovers_removed, 2u);
    for (const Leftover &c : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(root / c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::exists(root / running_file)) << "the running recording's file";
    EXPECT_EQ(read_text(linked), "what the link leads to");
    EXPECT_EQ(running.close(), Recording::empty);
}

// AddressSanitizer's shadow memory does not live under an address space
// limit: its build does not try one.
#if !defined(__SANITIZE_ADDRESS__)
// Lets the process map only spare_mb more megabytes than it has now.
void limit_memory(long spare_mb) {
    std::ifstream status("/proc/self/status");
    std::string line;
    long size_kb = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            size_kb = std::atol(line.c_str() + 7);
        }
    }
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(size_kb + spare_mb * 1024) * 1024;
    setrlimit(RLIMIT_AS, &limit);
}

#endif

// Without memory a tone fails and says why; a recording that cannot
// convert a sound ends with its reason, and the tone it could not record
// has still played.
TEST_F(Sound, WithoutMemoryEveryFailureSaysWhy) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no address space limit under AddressSanitizer";
#else
    // 50 s of 48 kHz stereo: 9.6 MB of samples to read.
    write_wav(wav / "long.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
              std::vector<int16_t>(50u * 48000u * 2u, 100));
    // 8 s of 4 kHz mono, 64 kB, which becomes 6 MB in a 192 kHz stereo
    // recording.
    write_wav(wav / "low.wav", 4000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
              std::vector<int16_t>(8u * 4000u, 100));
    const fs::path target = root / "dial.wav";
    sound_test::write_text(target, "mine");
    const std::string read = in_child([] {
        play(L"\\Program Files\\Trovanel\\wav\\0.wav"); // ALSA set up before the limit
        limit_memory(4);
        const bool played = play(L"\\Program Files\\Trovanel\\wav\\long.wav");
        return std::string(played ? "played" : "failed: ") + stand_in_sound_calls().back().failure;
    });
    EXPECT_EQ(read, "failed: not enough memory to read or play the sound");

    const std::string recorded = in_child([&] {
        std::string reason;
        if (!stand_in_sound_start_recording(target.string(), reason, 192000, 2)) {
            return "not started: " + reason;
        }
        play(L"\\Program Files\\Trovanel\\wav\\0.wav");
        limit_memory(4);
        const bool played = play(L"\\Program Files\\Trovanel\\wav\\low.wav");
        RecordingEnd end = stand_in_sound_finish_recording();
        return std::string(played ? "played; " : "failed; ") + end.failure;
    });
    EXPECT_EQ(recorded, "played; the recording to " + target.string() +
                            " failed: not enough memory to convert a sound to its rate");
    EXPECT_TRUE(read_text(target) == "mine") << "the target was replaced";
    EXPECT_EQ(temporary_files(root), std::vector<std::string>{});
#endif
}

} // namespace
