// What keeps the location file safe around an edit, end to end: edits run
// at the same time lose nothing, an edit waits for another one a bounded
// time, every reader refuses at once what is not a regular file of at most
// the library's limit, the old file's permissions go with it into the
// backup, a read-only file is left alone, an edit creates no file beside
// it but its backup and its lock, what interrupted edits left is removed,
// and running out of memory is a message.
#include "location_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace location_fixture;

using Clock = std::chrono::steady_clock;

class LocationEdits : public Locations {};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two edits of different names started together, 200 times over: each
// pair's file ends with both names. The pairs run 20 at a time, each on a
// device of its own.
TEST_F(LocationEdits, EditsAtTheSameTimeLoseNothing) {
    const int pairs = 200;
    const int at_once = 20;
    const fs::path devices = scratch / "pairs";
    for (int i = 0; i < pairs; ++i) {
        fs::path folder = devices / std::to_string(i) / "Program Files" / "Trovanel";
        fs::create_directories(folder);
        write_text(folder / "location.ini", home);
    }
    const fs::path failures = scratch / "failures";
    std::ostringstream script;
    script << "cd " << shell_quoted(devices) << " && for batch in $(seq 0 " << pairs / at_once - 1
           << "); do for i in $(seq $((batch * " << at_once << ")) $((batch * " << at_once << " + "
           << at_once - 1 << "))); do ";
    for (const char *name : {"'Desk A'", "'Desk B'"}) {
        script << "{ " << shell_quoted(TROVANEL_HOST) << " locations add " << name
               << " --country 44 --area 20 --int 00 --nat 0 --device $i -q </dev/null "
               << "|| echo \"$i " << name << " $?\"; } >>" << shell_quoted(failures) << " 2>&1 & ";
    }
    script << "done; wait; done";
    Clock::time_point start = Clock::now();
    Outcome ran = shell_run::run(script.str());
    const double took = seconds_since(start);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(read_text(failures), "");
    int lost = 0;
    for (int i = 0; i < pairs; ++i) {
        std::vector<std::string> sections =
            loaded(devices / std::to_string(i) / "Program Files" / "Trovanel" / "location.ini");
        std::sort(sections.begin() + 1, sections.end());
        const std::vector<std::string> both = {"home|1|510|011|1|", "Desk A|44|20|00|0|",
                                               "Desk B|44|20|00|0|"};
        lost += sections != both;
        EXPECT_EQ(sections, both) << "pair " << i;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_LT(took, 20.0);
}

// The lock held elsewhere: an edit waits for it, and after its wait (made
// short by the test build) gives up with exit code 3, nothing changed.
TEST_F(LocationEdits, AnEditWaitsForTheLockABoundedTime) {
    const std::string lock_path = file.string() + ".lock";
    int held = open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::string add = "locations add Cabin --country 1 --area 2 --int 3 --nat 4";

    Clock::time_point start = Clock::now();
    Outcome refused = trovanel(add, "TROVANEL_TEST_LOCK_WAIT_MS=400 ");
    const double waited = seconds_since(start);
    EXPECT_EQ(refused.status, 3) << refused.output;
    EXPECT_NE(refused.output.find("trovanel: another edit of " + file.string() +
                                  " holds its lock " + lock_path +
                                  "; waited 0.4 s for it to end; nothing was changed"),
              std::string::npos)
        << refused.output;
    EXPECT_GE(waited, 0.4);
    EXPECT_LT(waited, 3.0);
    EXPECT_EQ(read_text(file), fixture);

    // Released within the wait: the edit goes on once it is.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        flock(held, LOCK_UN);
    });
    start = Clock::now();
    Outcome added = trovanel(add);
    const double took = seconds_since(start);
    release.join();
    close(held);
    EXPECT_EQ(added.status, 0) << added.output;
    EXPECT_GE(took, 0.6);
    EXPECT_EQ(read_text(file), fixture + written("[Cabin]", "1", "2", "3", "4", ""));
}

// Each command that reads the location file refuses within a second what
// is not a regular file of at most 256 MiB; the file stays as it was.
TEST_F(LocationEdits, ReadersRefuseAtOnceWhatIsNotABoundedRegularFile) {
    struct Case {
        const char *what;
        std::string says;
    };
    const Case cases[] = {
        {"FIFO", "it is a FIFO, not a regular file"},
        {"device", "it is a device, not a regular file"},
        {"folder", "it is a folder, not a regular file"},
        {"sparse file past the limit", "it is larger than the 256 MiB such a file may have"},
    };
    const char *const commands[] = {
        "locations",
        "compose 555",
        "compose 555 --location home",
        "dial 2 --location home --number home --audio-device null",
        "locations add Cabin --country 1 --area 2 --int 3 --nat 4",
        "locations remove home",
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        const std::string what = c.what;
        if (what == "FIFO") {
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
        } else if (what == "device") {
            // A node of the test's own, never one of the machine's.
            if (mknod(file.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
                std::printf("skipped the device node: %s\n", std::strerror(errno));
                continue;
            }
        } else if (what == "folder") {
            fs::create_directory(file);
        } else {
            write_text(file, fixture);
            fs::resize_file(file, CONF_MAX_FILE_SIZE + 1);
        }
        for (const char *command : commands) {
            Clock::time_point start = Clock::now();
            Outcome outcome = trovanel(command, "timeout 10 ");
            EXPECT_LT(seconds_since(start), 1.0) << command;
            EXPECT_EQ(outcome.status, 3) << command << "\n" << outcome.output;
            EXPECT_NE(outcome.output.find("trovanel: cannot read the location file " +
                                          file.string() + ": " + c.says),
                      std::string::npos)
                << command << "\n"
                << outcome.output;
        }
        if (what == "sparse file past the limit") {
            EXPECT_EQ(fs::file_size(file), CONF_MAX_FILE_SIZE + 1);
        }
        EXPECT_EQ(names_in(file.parent_path()),
                  (std::vector<std::string>{"location.ini", "location.ini.lock"}));
    }
}

// --force keeps the old file as location.ini.bak with its permissions; a
// file that may not be written is refused, and nothing is written beside
// it.
TEST_F(LocationEdits, TheBackupKeepsThePermissionsAndReadOnlyIsRefused) {
    const std::string by_hand = "# private desks\n" + fixture;
    const std::string add = "locations add Cabin --country 1 --area 2 --int 3 --nat 4 --force";
    const fs::path backup = file.string() + ".bak";
    for (fs::perms mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
        write_text(file, by_hand);
        fs::permissions(file, mode);
        fs::remove(backup);
        Outcome forced = trovanel(add);
        EXPECT_EQ(forced.status, 0) << forced.output;
        EXPECT_EQ(read_text(backup), by_hand);
        EXPECT_EQ(fs::status(backup).permissions(), mode);
        struct stat old_file;
        struct stat kept;
        ASSERT_EQ(stat(file.c_str(), &old_file), 0);
        ASSERT_EQ(stat(backup.c_str(), &kept), 0);
        EXPECT_EQ(kept.st_uid, old_file.st_uid);
        EXPECT_EQ(kept.st_gid, old_file.st_gid);
    }

    fs::remove(backup);
    write_text(file, by_hand);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const char *command :
         {"locations add Cabin --country 1 --area 2 --int 3 --nat 4 --force",
          "locations add Cabin --country 1 --area 2 --int 3 --nat 4", "locations remove home",
          "locations rename home House --force", "locations set office --area 161 --force"}) {
        Outcome refused = trovanel(command);
        EXPECT_EQ(refused.status, 3) << command << "\n" << refused.output;
        EXPECT_NE(refused.output.find("trovanel: cannot change the location file " + file.string() +
                                      ": it is read-only (mode 0444); nothing was changed"),
                  std::string::npos)
            << command << "\n"
            << refused.output;
        EXPECT_EQ(read_text(file), by_hand) << command;
        EXPECT_EQ(names_in(file.parent_path()),
                  (std::vector<std::string>{"location.ini", "location.ini.lock"}))
            << command;
    }
}

// The quoted strings of an strace line's arguments, their escapes left as
// they are.
std::vector<std::string> quoted_in(const std::string &arguments) {
    std::vector<std::string> texts;
    for (size_t at = arguments.find('"'); at != std::string::npos;
         at = arguments.find('"', at + 1)) {
        std::string text;
        for (++at; at < arguments.size() && arguments[at] != '"'; ++at) {
            if (arguments[at] == '\\' && at + 1 < arguments.size()) {
                text += arguments[at++];
            }
            text += arguments[at];
        }
        texts.push_back(text);
    }
    return texts;
}

// The names of the files a run traced by strace (-f -e trace=%file)
// created in folder: opened with O_CREAT, made by creat, mkdir, mknod,
// link or symlink, or the new name of a rename.
std::vector<std::string> created_in(const fs::path &trace, const fs::path &folder) {
    const std::string prefix = folder.string() + "/";
    std::vector<std::string> names;
    std::ifstream lines(trace);
    std::string line;
    auto starts = [](const std::string &text, const char *start) {
        return text.rfind(start, 0) == 0;
    };
    while (std::getline(lines, line)) {
        const size_t call = line.find_first_not_of("0123456789 ");
        const size_t open = line.find('(', call);
        if (call == std::string::npos || open == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(call, open - call);
        const std::string arguments = line.substr(open + 1);
        const std::vector<std::string> paths = quoted_in(arguments);
        if (paths.empty()) {
            continue;
        }
        std::string made;
        if (((name == "open" || name == "openat") &&
             arguments.find("O_CREAT") != std::string::npos) ||
            name == "creat" || starts(name, "mkdir") || starts(name, "mknod")) {
            made = paths.front();
        } else if (starts(name, "rename") || starts(name, "link") || starts(name, "symlink")) {
            made = paths.back();
        }
        if (starts(made, prefix.c_str())) {
            names.push_back(made.substr(prefix.size()));
        }
    }
    return names;
}

// Whether name is the location file, its backup or its lock, or a
// temporary file that becomes the file (the writer's location.ini.~PID.N)
// or the backup (the host's location.ini.bak.~H, H twelve hex digits).
bool is_the_file_its_backup_or_lock(const std::string &name) {
    auto all = [](const std::string &text, const char *of) {
        return !text.empty() && text.find_first_not_of(of) == std::string::npos;
    };
    const std::string writer = "location.ini.~";
    const std::string backup = "location.ini.bak.~";
    if (name.rfind(backup, 0) == 0) {
        const std::string digits = name.substr(backup.size());
        return digits.size() == 12 && all(digits, "0123456789abcdef");
    }
    if (name.rfind(writer, 0) == 0) {
        const std::string rest = name.substr(writer.size());
        const size_t dot = rest.find('.');
        return dot != std::string::npos && all(rest.substr(0, dot), "0123456789") &&
               all(rest.substr(dot + 1), "0123456789");
    }
    return name == "location.ini" || name == "location.ini.bak" || name == "location.ini.lock";
}

// An edit, refused or done, with or without --force, creates no file
// beside the location file but the file itself, its backup, its lock and
// the temporary files that become the file and the backup (the writer's
// location.ini.~PID.N, the host's location.ini.bak.~H): what rewriting
// would lose is found in memory.
TEST_F(LocationEdits, AnEditCreatesNoFileButTheFileItsBackupAndItsLock) {
    struct Case {
        const char *what;
        std::string text;
        const char *options;
        int status;
        std::vector<std::string> after;
    };
    const std::string by_hand = "# private desks\n" + fixture;
    const Case cases[] = {
        {"in the writer's form", fixture, "", 0, {"location.ini", "location.ini.lock"}},
        {"lossy, refused", by_hand, "", 2, {"location.ini", "location.ini.lock"}},
        {"lossy, forced",
         by_hand,
         " --force",
         0,
         {"location.ini", "location.ini.bak", "location.ini.lock"}},
    };
    const fs::path folder = file.parent_path();
    const fs::path trace = scratch / "trace";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file.string() + ".bak");
        fs::remove(file.string() + ".lock");
        write_text(file, c.text);
        // LeakSanitizer cannot run under ptrace: the traced run goes without
        // it in the sanitizer build.
        Outcome outcome = trovanel(
            std::string("locations add Cabin --country 1 --area 2 --int 3 --nat 4") + c.options,
            "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                shell_quoted(TROVANEL_STRACE) + " -f -qq -o " + shell_quoted(trace) +
                " -e trace=%file ");
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        const std::vector<std::string> created = created_in(trace, folder);
        EXPECT_FALSE(created.empty()) << "the trace shows no file made in " << folder;
        for (const std::string &name : created) {
            EXPECT_TRUE(is_the_file_its_backup_or_lock(name)) << name;
        }
        EXPECT_EQ(names_in(folder), c.after);
    }
}

// What an interrupted edit left beside the file is removed by the next
// edit: only regular files of the host's own temporary names that are
// more than a minute old, each named, and the library's writer removes its
// own (of a process that is gone). Listing the locations removes nothing.
TEST_F(LocationEdits, TheNextEditRemovesWhatInterruptedEditsLeft) {
    const fs::path folder = file.parent_path();
    const std::vector<std::string> leftovers = {
        "location.ini.~0123456789ab",
        "location.ini.~0123456789ab.written",
        "location.ini.~fedcba987654.written.~4242.1",
        "location.ini.bak.~00000000ffff",
    };
    // A process number above any system's largest, so of no running process.
    const std::string library_leftover = "location.ini.~2147483646.1";
    const std::vector<std::string> others = {
        "location.ini.~0123456789AB",       // not the host's digits
        "location.ini.~0123456789a",        // too few of them
        "location.ini.~0123456789ab.notes", // not one of its names
        "location.ini.~0123456789ab.written.~x.1",
        "location.ini.~0123456789ab.bak", // the backup's digits come after ".bak"
        "other.ini.~0123456789ab",
        "location.ini.bak",
        "notes.txt",
    };
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    auto make = [&](const std::string &name, bool old) {
        write_text(folder / name, "left\n");
        if (old) {
            fs::last_write_time(folder / name, old_time);
        }
    };
    for (const std::string &name : leftovers) {
        make(name, true);
        make(name + "x", true); // a name longer than the pattern
    }
    for (const std::string &name : others) {
        make(name, true);
    }
    make(library_leftover, true);
    // Of the pattern, but made a moment ago (an edit that may be running), a
    // link, and a folder.
    make("location.ini.~aaaaaaaaaaaa.written", false);
    fs::create_symlink("notes.txt", folder / "location.ini.bak.~bbbbbbbbbbbb");
    const struct timespec aged[2] = {{time(nullptr) - 300, 0}, {time(nullptr) - 300, 0}};
    utimensat(AT_FDCWD, (folder / "location.ini.bak.~bbbbbbbbbbbb").c_str(), aged,
              AT_SYMLINK_NOFOLLOW);
    fs::create_directory(folder / "location.ini.~cccccccccccc");
    fs::last_write_time(folder / "location.ini.~cccccccccccc", old_time);
    const std::vector<std::string> before = names_in(folder);

    Outcome listed = trovanel("locations");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(names_in(folder), before);

    Outcome edited = trovanel("locations remove office");
    EXPECT_EQ(edited.status, 0) << edited.output;
    std::vector<std::string> expected;
    for (const std::string &name : before) {
        if (name == library_leftover) {
            continue;
        }
        if (std::find(leftovers.begin(), leftovers.end(), name) == leftovers.end()) {
            expected.push_back(name);
        } else {
            EXPECT_NE(edited.output.find("trovanel: removed " + name + ", left in " +
                                         folder.string() + " by an interrupted edit"),
                      std::string::npos)
                << name << "\n"
                << edited.output;
        }
    }
    expected.push_back("location.ini.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
    EXPECT_EQ(read_text(file), home);
}

// With too little memory, wherever it runs out, the program says so and
// exits with 3: it never aborts, and an edit never loses the file. The
// address space is limited in steps from where the program can just be
// loaded to where it runs, for a file of 5,000 locations.
TEST_F(LocationEdits, RunningOutOfMemoryIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limits tried";
#endif
    std::string text;
    const int sections = 5000;
    for (int i = 0; i < sections; ++i) {
        text += written("[desk" + std::to_string(i) + "]", "44", "20", "00", "0", "");
    }
    write_text(file, text);
    const fs::path log = scratch / "runs";
    const fs::path err = scratch / "err";
    const std::string program = shell_quoted(TROVANEL_HOST);
    const std::string script =
        // The smallest limit at which the program is loaded at all.
        "start=0; for kib in $(seq 4096 256 65536); do (ulimit -v $kib; " + program +
        " --version) >/dev/null 2>&1; if [ $? -ne 127 ]; then start=$kib; break; fi; done; "
        "i=0; for kib in $(seq $start 96 $((start + 9216))); do i=$((i + 1)); case $((i % 3)) "
        "in 0) command=locations;; 1) command='compose 555';; 2) command='locations set desk0 "
        "--area 7';; esac; (ulimit -v $kib; " +
        program + " $command --device " + shell_quoted(device) + " >/dev/null 2>" +
        shell_quoted(err) + " </dev/null); status=$?; echo \"$kib $status $(tr '\\n' ' ' <" +
        shell_quoted(err) + ")\"; done >" + shell_quoted(log);
    Outcome ran = shell_run::run(script);
    ASSERT_EQ(ran.status, 0);
    std::istringstream runs(read_text(log));
    std::string line;
    int out_of_memory = 0;
    int done = 0;
    while (std::getline(runs, line)) {
        std::istringstream fields(line);
        int kib = 0;
        int status = 0;
        fields >> kib >> status;
        std::string said;
        std::getline(fields, said);
        if (said.find("error while loading shared libraries") != std::string::npos ||
            said.find("terminate called without an active exception") != std::string::npos) {
            // The program did not start, or memory ran out in the static
            // set-up of the option library, before any code of the
            // program's own runs.
            continue;
        }
        if (said.find("not enough memory") != std::string::npos) {
            ++out_of_memory;
            EXPECT_EQ(status, 3) << line;
            EXPECT_NE(said.find("trovanel: "), std::string::npos) << line;
        } else {
            ++done;
            EXPECT_EQ(status, 0) << line;
        }
    }
    EXPECT_GT(out_of_memory, 0);
    EXPECT_GT(done, 0);
    // Every edit replaced the file whole, or left it as it was.
    std::vector<std::string> sections_after = loaded(file);
    ASSERT_EQ(sections_after.size(), static_cast<size_t>(sections));
    EXPECT_TRUE(sections_after[0] == "desk0|44|20|00|0|" || sections_after[0] == "desk0|44|7|00|0|")
        << sections_after[0];
    EXPECT_EQ(names_in(file.parent_path()),
              (std::vector<std::string>{"location.ini", "location.ini.lock"}));
}

} // namespace
