// bench_conf: the configuration library against its peers and against the
// floor of reading the same file with fgets, all in one run on the same
// generated files.
//
// Every measurement runs in a process of its own (measurement.h). Each
// data set's tools take turns for --rounds rounds, each turn at least
// --runs runs, so that a slow spell of a shared machine falls on all of
// them, and the runs of all rounds give the minimum and the median. The
// goals are judged on ratios of minimum times of this one run.
//
// Files: data_sets (the generated files), tables (the library's parameter
// tables), tools (the table of tools), floors and peers (their calls),
// measurement (one measurement's process), driver (the rounds), goals and
// report (the output).
#include "driver.h"
#include "measurement.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string own_path(const char *argv0) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : argv0;
}

std::string default_folder() {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/trovanel_conf_bench." +
           std::to_string(getpid());
}

// Fills options from the command line; returns -1 to go on, otherwise the
// exit status after the usage.
int parse_options(int argc, char **argv, DriverOptions &options, bool &keep) {
    for (int i = 1; i < argc; ++i) {
        bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && has_value) {
            options.folder = argv[++i];
            keep = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && has_value) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && has_value) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--markdown") == 0 && has_value) {
            options.markdown = argv[++i];
        } else if (std::strcmp(argv[i], "--plot-data") == 0 && has_value) {
            options.plot = argv[++i];
        } else if (std::strcmp(argv[i], "--sets") == 0 && has_value) {
            options.sets = argv[++i];
        } else if (std::strcmp(argv[i], "--tools") == 0 && has_value) {
            options.tools = argv[++i];
        } else {
            std::printf(
                "usage: bench_conf [--rounds N] [--runs N] [--data FOLDER] [--markdown FILE] "
                "[--plot-data FILE] [--sets NAME,...] [--tools NAME,...]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) {
        return run_measurement(argc, argv);
    }
    DriverOptions options;
    options.self = own_path(argv[0]);
    options.folder = default_folder();
    bool keep = false;
    int usage_status = parse_options(argc, argv, options, keep);
    if (usage_status >= 0) {
        return usage_status;
    }
    int status = run_driver(options);
    if (!keep) {
        std::string command = "rm -rf '" + options.folder + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_conf: could not remove %s\n", options.folder.c_str());
        }
    }
    return status;
}
