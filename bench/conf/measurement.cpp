// The measurement process, and the driver's side of its line.
#include "measurement.h"

#include "tools.h"

#include "conf.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Time that a run spends in fsync, which the wrapper below adds up, so that
// a save can also be timed without its final flush to the disk.
double fsync_seconds = 0;

} // namespace

// The library's fsync, timed: the call still reaches the system's.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const auto begin = Clock::now();
    int result = real != nullptr ? real(fd) : -1;
    fsync_seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

namespace {

double seconds_since(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Runs the tool's call (timed) and after each run its release (not timed).
Result repeat(const Tool &tool, Work &work, int min_runs) {
    std::vector<double> times;
    Result result;
    const auto start = Clock::now();
    while (static_cast<int>(times.size()) < min_runs ||
           (seconds_since(start) < 0.1 && times.size() < 500)) {
        fsync_seconds = 0;
        const auto begin = Clock::now();
        bool ok = tool.call(work);
        const auto end = Clock::now();
        double excluded = tool.without_fsync ? fsync_seconds : 0;
        tool.release(work);
        // What the release freed goes back to the system, so that the next
        // run starts from a heap like a fresh process's rather than paying
        // for sorting this run's freed blocks.
        malloc_trim(0);
        if (!ok) {
            result.note = "refused the file";
            return result;
        }
        times.push_back(std::chrono::duration<double>(end - begin).count() - excluded);
    }
    result.ok = true;
    result.times = times;
    return result;
}

Result measure(const std::string &name, const std::string &kind, const std::string &path,
               int sections, int min_runs) {
    const Tool *tool = find_tool(name);
    Result result;
    if (tool == nullptr) {
        result.note = "unknown tool";
        return result;
    }
    Work work(path, kind, sections);
    if (const char *problem = tool->set_up(work)) {
        result.note = problem;
        return result;
    }
    return repeat(*tool, work, min_runs);
}

void quiet_handler(ConfError, const char *, int, const char *) {}

// A measurement that goes on past this is stopped and reported so: some
// peers take time quadratic in the number of sections or settings.
const unsigned time_limit_s = 30;

void out_of_time(int) {
    static const char message[] = "fail stopped after 30 s\n";
    ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
    _exit(written > 0 ? 0 : 1);
}

// Everything that can be read from fd until its end.
std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
}

// How a measurement process that printed no line of its own ended.
std::string ending(int status) {
    if (WIFSIGNALED(status)) {
        return "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

// Reads the measurement process's line into a result.
Result parse_line(const std::string &line, int status) {
    Result r;
    if (line.compare(0, 3, "ok ") == 0) {
        const char *p = line.c_str() + 3;
        char *end = nullptr;
        r.peak_kb = std::strtol(p, &end, 10);
        for (p = end;; p = end) {
            double t = std::strtod(p, &end);
            if (end == p) {
                break;
            }
            r.times.push_back(t);
        }
        r.ok = !r.times.empty();
    } else if (line.compare(0, 5, "fail ") == 0) {
        r.note = line.substr(5);
        r.note.erase(r.note.find_last_not_of("\n") + 1);
    } else {
        r.note = ending(status);
    }
    return r;
}

} // namespace

int run_measurement(int argc, char **argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_conf --measure TOOL KIND FILE SECTIONS RUNS\n");
        return 2;
    }
    conf_set_error_handler(quiet_handler);
    signal(SIGALRM, out_of_time);
    alarm(time_limit_s);
    Result r = measure(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (r.ok) {
        std::printf("ok %ld", usage.ru_maxrss);
        for (double t : r.times) {
            std::printf(" %.9f", t);
        }
        std::printf("\n");
    } else {
        std::printf("fail %s\n", r.note.c_str());
    }
    return 0;
}

Result spawn_measurement(const std::string &self, const std::string &tool, const DataSet &set,
                         const std::string &path, int runs, const std::string &log) {
    const std::string sections = std::to_string(set.sections);
    const std::string run_count = std::to_string(runs);
    const char *const args[] = {self.c_str(), "--measure",      tool.c_str(),      set.kind.c_str(),
                                path.c_str(), sections.c_str(), run_count.c_str(), nullptr};
    Result r;
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int out[2] = {-1, -1};
    if (log_fd < 0 || pipe2(out, O_CLOEXEC) != 0) {
        if (log_fd >= 0) {
            close(log_fd);
        }
        r.note = "could not start";
        return r;
    }
    // The process's standard output is the pipe's end and its standard
    // error the log; the descriptors themselves close at the exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log_fd, STDERR_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr,
                              const_cast<char *const *>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(log_fd);
    if (spawned != 0) {
        close(out[0]);
        r.note = "could not start";
        return r;
    }
    std::string line = read_all(out[0]);
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return parse_line(line, status);
}
