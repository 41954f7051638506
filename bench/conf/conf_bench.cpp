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

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::string own_path(const char *argv0) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : argv0;
}

// A new folder of its own under TMPDIR (or /tmp), or "" after a message.
std::string make_temporary_folder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trovanel_conf_bench.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        std::fprintf(stderr, "bench_conf: cannot make a folder %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        return "";
    }
    return name.data();
}

// The most rounds, and the least runs of a turn, that may be asked for.
const long max_count = 1000;

// The whole number from 1 to max_count that text is, or 0.
int count_of(const char *text) {
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
        return 0;
    }
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value < 1 || value > max_count) {
        return 0;
    }
    return static_cast<int>(value);
}

const char usage[] = "usage: bench_conf [--rounds N] [--runs N] [--data FOLDER] [--markdown FILE] "
                     "[--plot-data FILE] [--answers FILE] [--sets NAME,...] [--tools NAME,...]\n";

// Fills options from the command line; returns -1 to go on, otherwise the
// exit status after the usage.
int parse_options(int argc, char **argv, DriverOptions &options) {
    for (int i = 1; i < argc; ++i) {
        bool has_value = i + 1 < argc;
        const char *option = argv[i];
        if (std::strcmp(option, "--help") == 0) {
            std::printf("%s", usage);
            return 0;
        }
        if (!has_value) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        if (std::strcmp(option, "--data") == 0) {
            options.folder = argv[++i];
        } else if (std::strcmp(option, "--runs") == 0 || std::strcmp(option, "--rounds") == 0) {
            int count = count_of(argv[++i]);
            if (count == 0) {
                std::fprintf(stderr,
                             "bench_conf: %s needs a whole number from 1 to %ld, not \"%s\"\n%s",
                             option, max_count, argv[i], usage);
                return 2;
            }
            (std::strcmp(option, "--runs") == 0 ? options.runs : options.rounds) = count;
        } else if (std::strcmp(option, "--markdown") == 0) {
            options.markdown = argv[++i];
        } else if (std::strcmp(option, "--answers") == 0) {
            options.answers = argv[++i];
        } else if (std::strcmp(option, "--plot-data") == 0) {
            options.plot = argv[++i];
        } else if (std::strcmp(option, "--sets") == 0) {
            options.sets = argv[++i];
        } else if (std::strcmp(option, "--tools") == 0) {
            options.tools = argv[++i];
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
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
    int usage_status = parse_options(argc, argv, options);
    if (usage_status >= 0) {
        return usage_status;
    }
    // The files of a folder given with --data stay; a folder of its own is
    // removed with everything in it.
    const bool temporary = options.folder.empty();
    if (temporary && (options.folder = make_temporary_folder()).empty()) {
        return 1;
    }
    int status = run_driver(options);
    if (temporary) {
        std::error_code error;
        std::filesystem::remove_all(options.folder, error);
        if (error) {
            std::fprintf(stderr, "bench_conf: could not remove %s: %s\n", options.folder.c_str(),
                         error.message().c_str());
        }
    }
    return status;
}
