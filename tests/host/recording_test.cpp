// The dial's recording (--record) end to end: which targets it may
// replace and how they are left, a failed dial that keeps the recording
// before it, and what dials killed with SIGKILL left behind.
#include "../support/shell_run.h"
#include "../support/test_device.h"
#include "../support/tmux_pane.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;

const char dial_script[] = "select 1001 1; select 1002 2; press 1";
const char dialed[] = "Dialing: 79460321";
const char temporary_prefix[] = ".trovanel-recording.";

class HostRecording : public ::testing::Test {
  protected:
    fs::path scratch;
    fs::path device;
    fs::path cache;

    void SetUp() override {
        scratch = test_device::fresh_folder("trovanel_recording_");
        device = test_device::copy_demo(scratch);
        cache = scratch / "cache";
    }

    // The program's command line for a dial recorded to target, with a
    // cache of the test's own, a known umask and no core files; run by
    // runner (a time limit, so that a target that blocks cannot hang the
    // test), or by itself.
    std::string command(const fs::path &target, const std::string &script,
                        const std::string &more = "",
                        const std::string &runner = "timeout 60 ") const {
        return "umask 022; ulimit -c 0; XDG_CACHE_HOME=" + shell_quoted(cache) + " " + runner +
               shell_quoted(TROVANEL_HOST) + " dial 2 --device " + shell_quoted(device) +
               " --audio-device null --script " + shell_quoted(script) + " --record " +
               shell_quoted(target) + more;
    }

    Outcome dial(const fs::path &target, const std::string &script = dial_script) const {
        return shell_run::run(command(target, script) + " 2>&1 </dev/null");
    }
};

std::string read_file(const fs::path &path) {
    return tmux_pane::read_file(path.string());
}

void write_file(const fs::path &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(text.c_str(), file);
    fclose(file);
}

std::vector<std::string> temporary_files(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(temporary_prefix, 0) == 0) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

bool is_wav(const fs::path &path) {
    return read_file(path).rfind("RIFF", 0) == 0 && fs::file_size(path) > 44;
}

void age(const fs::path &path, int seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool make_file(const fs::path &path, mode_t mode) {
    write_file(path, "the user's own file");
    return chmod(path.c_str(), mode) == 0;
}

// A socket bound at path, by its name in its folder: a socket's address
// holds at most 107 bytes, fewer than a test folder's path may have.
bool make_socket(const fs::path &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.filename().string();
    if (name.size() >= sizeof address.sun_path) {
        return false;
    }
    std::strcpy(address.sun_path, name.c_str());
    const fs::path here = fs::current_path();
    fs::current_path(path.parent_path());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    fs::current_path(here);
    return made;
}

const uid_t any_owner = static_cast<uid_t>(-1);
const fs::perms any_mode = fs::perms::unknown;

struct TargetCase {
    const char *kind;
    // Makes the target in folder; false when this machine does not allow it.
    std::function<bool(const fs::path &target, const fs::path &folder)> make;
    int status;
    const char *says;         // after "cannot record to TARGET: "; "" when it is recorded
    fs::file_type type_after; // of the target itself
    fs::perms mode_after;     // of the file it is, or leads to
    uid_t owner_after;        // of that file
};

// Every kind of target: a regular file (also through a link) or a missing
// one is recorded to, with the mode and owner the file had; everything else
// is refused before the dial with exit code 3 and left as it was.
TEST_F(HostRecording, OnlyARegularFileOrAMissingOneIsReplaced) {
    using fs::file_type;
    const TargetCase cases[] = {
        {"a regular file", [](const fs::path &t, const fs::path &) { return make_file(t, 0644); },
         0, "", file_type::regular, fs::perms(0644), any_owner},
        {"a private file", [](const fs::path &t, const fs::path &) { return make_file(t, 0600); },
         0, "", file_type::regular, fs::perms(0600), any_owner},
        {"a missing file", [](const fs::path &, const fs::path &) { return true; }, 0, "",
         file_type::regular, fs::perms(0644), any_owner},
        {"a link to a regular file",
         [](const fs::path &t, const fs::path &f) {
             fs::create_directories(f / "real");
             fs::create_symlink("real/dial.wav", t);
             return make_file(f / "real" / "dial.wav", 0640);
         },
         0, "", file_type::symlink, fs::perms(0640), any_owner},
        {"another user's file",
         [](const fs::path &t, const fs::path &) {
             return make_file(t, 0664) && chown(t.c_str(), 4321, 4321) == 0;
         },
         0, "", file_type::regular, fs::perms(0664), 4321},
        {"a link to nothing",
         [](const fs::path &t, const fs::path &f) {
             fs::create_symlink(f / "nothing.wav", t);
             return true;
         },
         3, "it is a link to nothing", file_type::symlink, any_mode, any_owner},
        {"a link loop",
         [](const fs::path &t, const fs::path &f) {
             fs::create_symlink(f / "other.wav", t);
             fs::create_symlink(t, f / "other.wav");
             return true;
         },
         3, "it is a link that leads round in a circle", file_type::symlink, any_mode, any_owner},
        {"a device",
         [](const fs::path &t, const fs::path &) {
             return mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         3, "it is a device, not a regular file", file_type::character, any_mode, any_owner},
        {"a link to a device",
         [](const fs::path &t, const fs::path &f) {
             fs::create_symlink("null", t);
             return mknod((f / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         3, "is a device, not a regular file", file_type::symlink, any_mode, any_owner},
        {"a FIFO", [](const fs::path &t, const fs::path &) { return mkfifo(t.c_str(), 0644) == 0; },
         3, "it is a FIFO (named pipe), not a regular file", file_type::fifo, any_mode, any_owner},
        {"a socket", [](const fs::path &t, const fs::path &) { return make_socket(t); }, 3,
         "it is a socket, not a regular file", file_type::socket, any_mode, any_owner},
        {"a folder", [](const fs::path &t, const fs::path &) { return fs::create_directory(t); }, 3,
         "it is a folder, not a regular file", file_type::directory, any_mode, any_owner},
        {"a read-only file", [](const fs::path &t, const fs::path &) { return make_file(t, 0444); },
         3, "it is read-only", file_type::regular, fs::perms(0444), any_owner},
    };
    int index = 0;
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path folder = scratch / std::to_string(index++);
        fs::create_directories(folder);
        const fs::path target = folder / "dial.wav";
        if (!c.make(target, folder)) {
            std::printf("%s: not tried, this machine does not allow making it (%s)\n", c.kind,
                        std::strerror(errno));
            continue;
        }
        Outcome outcome = dial(target);
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_EQ(fs::symlink_status(target).type(), c.type_after);
        if (c.status == 0) {
            EXPECT_NE(outcome.output.find(dialed), std::string::npos) << outcome.output;
            EXPECT_TRUE(is_wav(target));
        } else {
            EXPECT_EQ(outcome.output.find("Dialing:"), std::string::npos) << outcome.output;
            const std::string refused = "trovanel: cannot record to " + target.string() + ": ";
            const std::size_t at = outcome.output.find(refused);
            EXPECT_NE(at, std::string::npos) << outcome.output;
            EXPECT_NE(outcome.output.find(c.says, at), std::string::npos) << outcome.output;
        }
        if (c.type_after == file_type::regular && c.status != 0) {
            EXPECT_EQ(read_file(target), "the user's own file");
        }
        if (c.mode_after != any_mode) {
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, c.mode_after);
        }
        struct stat info;
        if (c.owner_after != any_owner && stat(target.c_str(), &info) == 0) {
            EXPECT_EQ(info.st_uid, c.owner_after);
            EXPECT_EQ(info.st_gid, static_cast<gid_t>(c.owner_after));
        }
        EXPECT_EQ(temporary_files(folder), std::vector<std::string>{});
    }
}

// A dial whose third tone file is broken shows its failure and keeps the
// recording that was there before it; without one, none is made.
TEST_F(HostRecording, AFailedDialKeepsTheRecordingBeforeIt) {
    const fs::path tones = device / "Program Files" / "Trovanel" / "wav";
    Outcome written =
        shell_run::run(shell_quoted(TROVANEL_HOST) + " tones " + shell_quoted(tones) + " 2>&1");
    ASSERT_EQ(written.status, 0) << written.output;
    const fs::path target = scratch / "dial.wav";
    Outcome first = dial(target);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string before = read_file(target);

    write_file(tones / "4.wav", "not a WAV file");
    const std::string failing = std::string(dial_script) + "; box ok";
    Outcome failed = dial(target, failing);
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("box \"Trovanel\": DTMF play failed! -> ok"), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("trovanel: the dial failed, so its recording was removed; " +
                                 target.string() + " was left as it was"),
              std::string::npos)
        << failed.output;
    EXPECT_TRUE(read_file(target) == before) << "the earlier recording was replaced";

    fs::remove(target);
    failed = dial(target, failing);
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("trovanel: the dial failed, so its recording was removed\n"),
              std::string::npos)
        << failed.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_EQ(temporary_files(scratch), std::vector<std::string>{});
}

// A dial killed with SIGKILL leaves its temporary file; the next dial that
// records into the same folder removes it once it is a minute old, and
// leaves a fresh one and every other name alone.
TEST_F(HostRecording, WhatKilledDialsLeftIsRemovedByTheNextOne) {
    write_file(device / "slow.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
                                    "\"tonedelay\"=dword:00000190\n");
    const fs::path target = scratch / "dial.wav";
    const fs::path pid_file = scratch / "pid";
    Outcome started = shell_run::run(
        "(" + command(target, dial_script, " --registry " + shell_quoted(device / "slow.reg"), "") +
        " > /dev/null 2>&1 & echo $! > " + shell_quoted(pid_file) + "; wait) > /dev/null 2>&1 &");
    ASSERT_EQ(started.status, 0);
    ASSERT_TRUE(tmux_pane::file_has(pid_file.string(), "\n"));
    const pid_t pid = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()));
    ASSERT_TRUE(tmux_pane::eventually([&] {
        std::vector<std::string> names = temporary_files(scratch);
        return names.size() == 1 && fs::file_size(scratch / names[0]) > 44 + 2 * 8000 / 10;
    }));
    const std::string killed = temporary_files(scratch)[0];
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(tmux_pane::eventually([&] { return kill(pid, 0) != 0; }));
    ASSERT_EQ(temporary_files(scratch), std::vector<std::string>{killed});
    age(scratch / killed, 120);
    // A fresh one of a dial that may still run, and names that are not the
    // program's.
    const std::vector<std::string> kept = {".trovanel-recording.fresh1",
                                           ".trovanel-recording.toolong1", "dial.wav.~123.0"};
    for (const std::string &name : kept) {
        write_file(scratch / name, "RIFF");
        age(scratch / name, name.find("fresh") != std::string::npos ? 5 : 120);
    }

    Outcome next = dial(target);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("trovanel: removed 1 leftover recording file(s) of killed dials "
                               "beside " +
                               target.string()),
              std::string::npos)
        << next.output;
    EXPECT_FALSE(fs::exists(scratch / killed));
    for (const std::string &name : kept) {
        EXPECT_TRUE(fs::exists(scratch / name)) << name;
    }
}

} // namespace
