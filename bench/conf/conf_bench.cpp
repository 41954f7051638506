// bench_conf: the configuration library against its peers and against the
// floor of reading the same file with fgets, all in one run on the same
// generated files.
//
// Every measurement runs in a process of its own (this program started
// again with --measure), so that its peak memory (getrusage) is its own.
// A process repeats its step at least --runs times and for at least a
// tenth of a second; each data set's tools take turns for --rounds rounds,
// so that a slow spell of a shared machine falls on all of them, and the
// runs of all rounds give the minimum and the median. The goals are judged
// on ratios of minimum times of this one run.
#include "data_sets.h"
#include "peers.h"

#include "conf.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// The library's side: the tables a caller would hand it, per data set.

// Variables of every kind of data set. Sectioned arrays and lists are the
// caller's to release, which release() does outside the measured time.
struct Tables {
    std::string kind;
    int sections = 0;
    char **codes[5] = {};
    int32_t integers[17] = {};
    uint32_t unsigned_integers[17] = {};
    double reals[17] = {};
    float singles[17] = {};
    StringListNode *lists[17] = {};
    char *blob = nullptr;
    std::vector<ConfParam> table;

    // as_text: the plain data set's keys are all string lists, so that
    // every value is stored as a heap copy of its text and none converted.
    explicit Tables(const std::string &data_kind, int data_sections, bool as_text = false)
        : kind(data_kind), sections(data_sections) {
        if (kind == "sectioned") {
            for (int k = 0; k < 5; ++k) {
                table.push_back({location_keys[k], PARAM_STRING, &codes[k]});
            }
        } else if (kind == "plain") {
            static const ParamType types[16] = {
                PARAM_INT,    PARAM_INT,         PARAM_INT,         PARAM_INT,
                PARAM_UINT,   PARAM_UINT,        PARAM_BOOL,        PARAM_BOOL,
                PARAM_DOUBLE, PARAM_DOUBLE,      PARAM_FLOAT,       PARAM_LONG,
                PARAM_ULONG,  PARAM_STRING_LIST, PARAM_STRING_LIST, PARAM_STRING_LIST};
            for (int k = 0; k < 16; ++k) {
                void *target = nullptr;
                switch (types[k]) {
                case PARAM_INT:
                case PARAM_LONG:
                case PARAM_BOOL:
                    target = &integers[k];
                    break;
                case PARAM_UINT:
                case PARAM_ULONG:
                    target = &unsigned_integers[k];
                    break;
                case PARAM_DOUBLE:
                    target = &reals[k];
                    break;
                case PARAM_FLOAT:
                    target = &singles[k];
                    break;
                default:
                    target = &lists[k];
                    break;
                }
                if (as_text) {
                    table.push_back({plain_keys[k], PARAM_STRING_LIST, &lists[k]});
                    continue;
                }
                table.push_back({plain_keys[k], types[k], target});
            }
        } else if (kind == "long_line") {
            table.push_back({"blob", PARAM_STRING, &blob});
        } else {
            for (int k = 0; k < 4; ++k) {
                table.push_back({block_keys[k], PARAM_STRING_LIST, &lists[k]});
            }
        }
        if (kind != "sectioned") {
            table.push_back({"checksum", PARAM_UINT, &unsigned_integers[16]});
        }
        table.push_back({nullptr, PARAM_END, nullptr});
    }

    void release() {
        for (char **&array : codes) {
            for (int i = 0; array != nullptr && i < sections; ++i) {
                std::free(array[i]);
            }
            std::free(array);
            array = nullptr;
        }
        for (StringListNode *&node : lists) {
            while (node != nullptr) {
                StringListNode *next = node->next;
                std::free(node->text);
                std::free(node);
                node = next;
            }
        }
        std::free(blob);
        blob = nullptr;
    }
};

ConfLayout layout_of(const std::string &kind) {
    return kind == "sectioned" ? CONF_SECTIONED : CONF_PLAIN;
}

// ---------------------------------------------------------------------------
// One measurement, in its own process.

struct Result {
    bool ok = false;
    std::vector<double> times; // seconds, one per run
    double min_s = 0;
    double median_s = 0;
    long peak_kb = 0;
    std::string note;

    void summarise() {
        std::sort(times.begin(), times.end());
        min_s = times.empty() ? 0 : times.front();
        median_s = times.empty() ? 0 : times[times.size() / 2];
    }
};

// Time that a step spends in fsync, which the wrapper below adds up, so that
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

// Runs step (timed) and after each run release (not timed). With
// without_fsync, the time the step spent in fsync is taken off.
Result repeat(int min_runs, const std::function<bool()> &step, const std::function<void()> &release,
              bool without_fsync = false) {
    std::vector<double> times;
    Result result;
    const auto start = Clock::now();
    while (
        static_cast<int>(times.size()) < min_runs ||
        (std::chrono::duration<double>(Clock::now() - start).count() < 0.1 && times.size() < 500)) {
        fsync_seconds = 0;
        const auto begin = Clock::now();
        bool ok = step();
        const auto end = Clock::now();
        double excluded = without_fsync ? fsync_seconds : 0;
        release();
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

void quiet_handler(ConfError, const char *, int, const char *) {}

// A measurement that goes on past this is stopped and reported so: some
// peers take time quadratic in the number of sections or settings.
const unsigned time_limit_s = 30;

void out_of_time(int) {
    static const char message[] = "fail stopped after 30 s\n";
    ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
    _exit(written > 0 ? 0 : 1);
}

Result measure(const std::string &tool, const std::string &kind, const std::string &path,
               int sections, int min_runs) {
    auto nothing = [] {};
    if (tool == "fgets") {
        return repeat(
            min_runs,
            [&] {
                FILE *stream = std::fopen(path.c_str(), "r");
                if (stream == nullptr) {
                    return false;
                }
                char buffer[4096];
                long lines = 0;
                while (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
                    ++lines;
                }
                std::fclose(stream);
                return lines > 0;
            },
            nothing);
    }
    if (tool == "fgets_copies") {
        // The floor plus what any loader must allocate for this caller: a
        // heap copy of every value and of every section name.
        std::vector<char *> copies;
        return repeat(
            min_runs,
            [&] {
                FILE *stream = std::fopen(path.c_str(), "r");
                if (stream == nullptr) {
                    return false;
                }
                char buffer[4096];
                while (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
                    const char *text = buffer[0] == '[' ? buffer + 1 : std::strchr(buffer, '=');
                    if (text == nullptr) {
                        continue;
                    }
                    text += text[0] == '=';
                    size_t length = std::strcspn(text, "]\n");
                    auto *copy = static_cast<char *>(std::malloc(length + 1));
                    if (copy == nullptr) {
                        std::fclose(stream);
                        return false;
                    }
                    std::memcpy(copy, text, length);
                    copy[length] = '\0';
                    copies.push_back(copy);
                }
                std::fclose(stream);
                return !copies.empty();
            },
            [&] {
                for (char *copy : copies) {
                    std::free(copy);
                }
                copies.clear();
            });
    }
    if (tool == "read_copies") {
        // What bounds a loader that hands out copies, without the C
        // library's streams: the file read in blocks with read(), lines
        // found with memchr, and a heap copy of every value (after "= ")
        // and section name (between "[" and "]"); nothing else looked at.
        std::vector<char *> copies;
        std::vector<char> block(64 * 1024);
        return repeat(
            min_runs,
            [&] {
                int fd = open(path.c_str(), O_RDONLY);
                if (fd < 0) {
                    return false;
                }
                size_t kept = 0;
                for (;;) {
                    ssize_t got = read(fd, block.data() + kept, block.size() - kept);
                    if (got <= 0) {
                        break;
                    }
                    const char *p = block.data();
                    const char *end = p + kept + static_cast<size_t>(got);
                    for (;;) {
                        auto *feed = static_cast<const char *>(
                            std::memchr(p, '\n', static_cast<size_t>(end - p)));
                        if (feed == nullptr) {
                            break;
                        }
                        const char *text = nullptr;
                        const char *stop = feed;
                        if (*p == '[') {
                            text = p + 1;
                            auto *close = static_cast<const char *>(
                                std::memchr(text, ']', static_cast<size_t>(feed - text)));
                            stop = close != nullptr ? close : feed;
                        } else {
                            text = static_cast<const char *>(
                                std::memchr(p, '=', static_cast<size_t>(feed - p)));
                            if (text != nullptr) {
                                text += text + 1 < feed && text[1] == ' ' ? 2 : 1;
                            }
                        }
                        if (text != nullptr) {
                            auto length = static_cast<size_t>(stop - text);
                            auto *copy = static_cast<char *>(std::malloc(length + 1));
                            if (copy == nullptr) {
                                close(fd);
                                return false;
                            }
                            std::memcpy(copy, text, length);
                            copy[length] = '\0';
                            copies.push_back(copy);
                        }
                        p = feed + 1;
                    }
                    kept = static_cast<size_t>(end - p);
                    std::memmove(block.data(), p, kept);
                    if (kept == block.size()) {
                        block.resize(block.size() * 2);
                    }
                }
                close(fd);
                return !copies.empty();
            },
            [&] {
                for (char *copy : copies) {
                    std::free(copy);
                }
                copies.clear();
            });
    }
    if (tool == "conf_load_buffer") {
        // The file is read into memory before the runs and not timed.
        std::string content;
        FILE *stream = std::fopen(path.c_str(), "rb");
        if (stream == nullptr) {
            return Result{};
        }
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
            content.append(chunk, got);
        }
        std::fclose(stream);
        Tables tables(kind, sections);
        int expected = kind == "sectioned" ? sections : 0;
        return repeat(
            min_runs,
            [&] {
                return conf_load_buffer(content.data(), content.size(), path.c_str(),
                                        tables.table.data(), layout_of(kind)) == expected;
            },
            [&] { tables.release(); });
    }
    if (tool == "conf_load_text") {
        Tables tables(kind, sections, true);
        return repeat(
            min_runs, [&] { return conf_load(path.c_str(), tables.table.data(), CONF_PLAIN) == 0; },
            [&] { tables.release(); });
    }
    if (tool == "conf_load") {
        Tables tables(kind, sections);
        int expected = kind == "sectioned" ? sections : 0;
        return repeat(
            min_runs,
            [&] {
                return conf_load(path.c_str(), tables.table.data(), layout_of(kind)) == expected;
            },
            [&] { tables.release(); });
    }
    if (tool == "conf_fetch_last" || tool == "conf_fetch_first") {
        bool first = tool == "conf_fetch_first";
        char *text = nullptr;
        uint32_t number = 0;
        return repeat(
            min_runs,
            [&] {
                if (kind == "sectioned") {
                    return conf_fetch(path.c_str(), first ? "country_code" : "custom_prefix", &text,
                                      PARAM_STRING, CONF_SECTIONED, first ? 1 : sections,
                                      nullptr) == 0;
                }
                if (kind == "long_line") {
                    return conf_fetch(path.c_str(), "blob", &text, PARAM_STRING, CONF_PLAIN, 0,
                                      nullptr) == 0;
                }
                return conf_fetch(path.c_str(), "checksum", &number, PARAM_UINT, CONF_PLAIN, 0,
                                  nullptr) == 0 &&
                       number == 7;
            },
            [&] {
                std::free(text);
                text = nullptr;
            });
    }
    if (tool == "conf_save" || tool == "conf_save_nosync") {
        Tables tables(kind, sections);
        int expected = kind == "sectioned" ? sections : 0;
        if (conf_load(path.c_str(), tables.table.data(), layout_of(kind)) != expected) {
            Result r;
            r.note = "could not load";
            return r;
        }
        std::string out = path + ".saved";
        Result r = repeat(
            min_runs,
            [&] {
                return conf_save(out.c_str(), tables.table.data(), layout_of(kind),
                                 section_count) == 0;
            },
            nothing, tool == "conf_save_nosync");
        tables.release();
        std::remove(out.c_str());
        return r;
    }
    if (tool == "inih") {
        return repeat(
            min_runs, [&] { return inih_store(path, kind); }, peer_release);
    }
    if (tool == "inih_parse") {
        return repeat(
            min_runs, [&] { return inih_parse(path); }, peer_release);
    }
    if (tool == "iniparser") {
        return repeat(
            min_runs, [&] { return iniparser_parse(path); }, peer_release);
    }
    if (tool == "gkeyfile") {
        return repeat(
            min_runs, [&] { return keyfile_parse(path); }, peer_release);
    }
    if (tool == "libconfig") {
        return repeat(
            min_runs, [&] { return libconfig_parse(path); }, peer_release);
    }
    Result r;
    r.note = "unknown tool";
    return r;
}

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

// ---------------------------------------------------------------------------
// The driver: generates the files, runs every measurement, judges the
// goals and writes the table.

struct Row {
    std::string set;
    std::string tool;
    std::string label;
    std::string path;
    double bytes = 0;
    Result result;
};

std::string self_path;

Result spawn(const std::string &tool, const DataSet &set, const std::string &path, int runs,
             const std::string &log) {
    std::string command = "'" + self_path + "' --measure " + tool + " " + set.kind + " '" + path +
                          "' " + std::to_string(set.sections) + " " + std::to_string(runs) +
                          " 2>>'" + log + "'";
    Result r;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        r.note = "could not start";
        return r;
    }
    std::string line;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        line += chunk;
    }
    int status = pclose(pipe);
    if (line.compare(0, 3, "ok ") == 0) {
        char *p = &line[3];
        r.peak_kb = std::strtol(p, &p, 10);
        for (char *end = p;; p = end) {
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
        r.note = line.empty() ? "crashed" : "exited with " + std::to_string(status);
    }
    return r;
}

double file_size(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string time_text(double seconds) {
    if (seconds < 1e-3) {
        return format("%.1f µs", seconds * 1e6);
    }
    if (seconds < 1) {
        return format("%.2f ms", seconds * 1e3);
    }
    return format("%.2f s", seconds);
}

// The size of the file that conf_save writes for the table loaded from a
// sectioned file of `sections` locations.
double saved_size(const std::string &path, int sections) {
    Tables tables("sectioned", sections);
    std::string out = path + ".size";
    double size = 0;
    if (conf_load(path.c_str(), tables.table.data(), CONF_SECTIONED) == sections &&
        conf_save(out.c_str(), tables.table.data(), CONF_SECTIONED, section_count) == 0) {
        size = file_size(out);
    }
    tables.release();
    std::remove(out.c_str());
    return size;
}

struct Goal {
    std::string text;
    std::string measured;
    bool met;
    bool reference = false; // context for a goal, not a goal itself
};

// Whether a comma-separated filter (empty: everything) names `name`.
bool chosen(const std::string &filter, const std::string &name) {
    if (filter.empty()) {
        return true;
    }
    std::string list = "," + filter + ",";
    return list.find("," + name + ",") != std::string::npos;
}

int run_driver(const std::string &folder, int rounds, int runs, const std::string &markdown_path,
               const std::string &plot_path, const std::string &set_filter,
               const std::string &tool_filter) {
    mkdir(folder.c_str(), 0755);
    std::printf("bench_conf: writing the files into %s\n", folder.c_str());
    std::fflush(stdout);
    std::vector<DataSet> sets = write_data_sets(folder);
    std::string log = folder + "/measure.log";
    std::remove(log.c_str());

    struct Tool {
        const char *name;
        const char *label;
    };
    const Tool tools[] = {
        {"fgets", "floor: `fgets` loop"},
        {"fgets_copies", "floor and a heap copy of every value and section name"},
        {"read_copies", "read + copies: `read`, `memchr` and a heap copy of every value and "
                        "section name"},
        {"conf_load", "`conf_load`"},
        {"conf_load_buffer", "`conf_load_buffer` of the file in memory"},
        {"conf_load_text", "`conf_load`, every value kept as text"},
        {"conf_fetch_last", "`conf_fetch`, last key"},
        {"conf_fetch_first", "`conf_fetch`, first section's key"},
        {"conf_save", "`conf_save` of the loaded table"},
        {"conf_save_nosync", "`conf_save`, without the time of its `fsync`"},
        {"inih", "inih, keeping the values"},
        {"inih_parse", "inih, parse only"},
        {"iniparser", "iniparser"},
        {"gkeyfile", "GKeyFile"},
        {"libconfig", "libconfig"},
    };
    // Each data set's measurements run in rounds, every tool once a round,
    // so that a slow spell of the machine falls on all of them alike; the
    // runs of all rounds are pooled.
    std::vector<Row> rows;
    std::map<std::string, std::map<std::string, Result>> by;
    for (const DataSet &set : sets) {
        if (!chosen(set_filter, set.name)) {
            continue;
        }
        size_t first_row = rows.size();
        for (const Tool &tool : tools) {
            std::string name = tool.name;
            bool copies = name == "fgets_copies" || name == "read_copies";
            if (!chosen(tool_filter, name) ||
                ((name == "conf_fetch_first" || name == "conf_save_nosync") &&
                 set.kind != "sectioned") ||
                (copies && set.kind != "sectioned" && set.kind != "strings") ||
                (name == "conf_load_text" && set.kind != "plain") ||
                ((name == "iniparser" || name == "gkeyfile" || name == "libconfig") &&
                 set.kind == "strings") ||
                (name == "iniparser" && set.kind == "blocks")) {
                // A fetch from the first section needs sections; the copies
                // model files of texts; iniparser has no lists, and the
                // file of texts is timed against inih alone.
                continue;
            }
            std::string path = set.conf;
            if (name == "inih" || name == "inih_parse" || name == "iniparser") {
                path = set.ini;
            } else if (name == "gkeyfile") {
                path = set.keyfile;
            } else if (name == "libconfig") {
                path = set.libconfig;
            }
            Row row{set.name, name, tool.label, path, file_size(path), {}};
            row.result.ok = true;
            rows.push_back(row);
        }
        for (int round = 0; round < rounds; ++round) {
            for (size_t i = first_row; i < rows.size(); ++i) {
                Row &row = rows[i];
                if (!row.result.ok) {
                    continue; // refused or too slow in an earlier round
                }
                Result r = spawn(row.tool, set, row.path, runs, log);
                if (!r.ok) {
                    row.result = r;
                    continue;
                }
                row.result.times.insert(row.result.times.end(), r.times.begin(), r.times.end());
                row.result.peak_kb = std::max(row.result.peak_kb, r.peak_kb);
            }
        }
        for (size_t i = first_row; i < rows.size(); ++i) {
            Row &row = rows[i];
            row.result.summarise();
            std::printf("  %-16s %-18s ", set.name.c_str(), row.tool.c_str());
            if (row.result.ok) {
                std::printf(
                    "min %10s  median %10s  %8.1f MB/s  peak %6.1f MB  (%zu runs)\n",
                    time_text(row.result.min_s).c_str(), time_text(row.result.median_s).c_str(),
                    row.bytes / row.result.min_s / 1e6,
                    static_cast<double>(row.result.peak_kb) / 1024.0, row.result.times.size());
            } else {
                std::printf("%s\n", row.result.note.c_str());
            }
            std::fflush(stdout);
            by[set.name][row.tool] = row.result;
        }
    }

    // The goals, as ratios of this run's minimum times.
    std::vector<Goal> goals;
    auto min_of = [&](const std::string &set, const std::string &tool) {
        const Result &r = by[set][tool];
        return r.ok ? r.min_s : 0.0;
    };
    auto both = [&](const std::string &set, const std::string &a, const std::string &b) {
        return by[set][a].ok && by[set][b].ok;
    };
    // The two large files of texts: the locations and the plain lines.
    const char *const text_sets[] = {"sections_100000", "strings_1000000"};
    for (const char *name : text_sets) {
        std::string set = name;
        if (both(set, "conf_load", "fgets")) {
            double share = min_of(set, "fgets") / min_of(set, "conf_load");
            goals.push_back({"`conf_load` at least 25% of the `fgets` floor, " + set,
                             format("%.0f%%", share * 100), share >= 0.25});
        }
        if (both(set, "conf_load", "read_copies")) {
            double share = min_of(set, "read_copies") / min_of(set, "conf_load");
            goals.push_back(
                {"`conf_load` at least 70% of read + copies, " + set,
                 format("%.0f%%", share * 100) +
                     (both(set, "read_copies", "fgets")
                          ? format(" (read + copies: %.0f%% of the floor)",
                                   100 * min_of(set, "fgets") / min_of(set, "read_copies"))
                          : ""),
                 share >= 0.7});
        }
        if (both(set, "conf_load", "inih_parse")) {
            double ratio = min_of(set, "inih_parse") / min_of(set, "conf_load");
            goals.push_back({"`conf_load` at least 1.3× inih's parse alone, " + set,
                             format("%.2f×", ratio), ratio >= 1.3});
        }
        if (both(set, "conf_load", "inih")) {
            double ratio = min_of(set, "inih") / min_of(set, "conf_load");
            goals.push_back({"`conf_load` at least 2× inih keeping the values, " + set,
                             format("%.2f×", ratio), ratio >= 2.0});
        }
        if (both(set, "conf_load", "conf_load_buffer")) {
            double ratio = min_of(set, "conf_load") / min_of(set, "conf_load_buffer");
            goals.push_back({"`conf_load_buffer` at least 1.2× `conf_load`, " + set,
                             format("%.2f×", ratio), ratio >= 1.2});
        }
    }
    if (both("plain_1000000", "conf_load", "conf_load_text")) {
        // The same lines with every value kept as a heap copy of its text:
        // a typed load no slower than that converts a number for no more
        // than a copy of its text costs.
        double ratio =
            min_of("plain_1000000", "conf_load") / min_of("plain_1000000", "conf_load_text");
        goals.push_back({"typed values: `conf_load` of plain_1000000 with its types within 1.0× "
                         "of the same load keeping every value as text",
                         format("%.2f×", ratio), ratio <= 1.0});
    }
    for (const DataSet &set : sets) {
        if (both(set.name, "fgets_copies", "fgets") && both(set.name, "conf_load", "conf_load")) {
            double share = min_of(set.name, "fgets") / min_of(set.name, "fgets_copies");
            double load = min_of(set.name, "fgets_copies") / min_of(set.name, "conf_load");
            goals.push_back(
                {"the floor with a heap copy of every value and section name, " + set.name,
                 format("%.0f%% of the floor's speed", share * 100) +
                     format("; `conf_load` %.0f%% of its speed", load * 100),
                 true, true});
        }
    }
    if (both("sections_1000", "conf_load", "conf_load") &&
        both("sections_100000", "conf_load", "conf_load")) {
        double small =
            min_of("sections_1000", "conf_load") / file_size(folder + "/sections_1000.ini");
        double large =
            min_of("sections_100000", "conf_load") / file_size(folder + "/sections_100000.ini");
        goals.push_back({"cost per byte at 100,000 sections within 1.2× of 1,000",
                         format("%.2f×", large / small), large / small <= 1.2});
    }
    if (both("sections_100000", "conf_save_nosync", "fgets")) {
        // The floor's time scaled to the bytes that the save writes.
        double saved = saved_size(folder + "/sections_100000.ini", 100000);
        double read = file_size(folder + "/sections_100000.ini");
        double floor = min_of("sections_100000", "fgets") * saved / read;
        double ratio = min_of("sections_100000", "conf_save_nosync") / floor;
        goals.push_back(
            {"`conf_save` of sections_100000 without its `fsync` within 2× of the "
             "floor's time for the same bytes",
             format("%.2f×", ratio) + (both("sections_100000", "conf_save", "conf_save")
                                           ? format(" (with the `fsync`: %.2f×)",
                                                    min_of("sections_100000", "conf_save") / floor)
                                           : ""),
             ratio <= 2.0});
    }
    for (const DataSet &set : sets) {
        if (both(set.name, "conf_fetch_last", "conf_load")) {
            double ratio = min_of(set.name, "conf_load") / min_of(set.name, "conf_fetch_last");
            goals.push_back(
                {"`conf_fetch` of the last key at least as fast as `conf_load`, " + set.name,
                 format("%.2f× `conf_load`'s speed", ratio), ratio >= 1.0});
        }
    }
    if (both("sections_1000", "conf_fetch_first", "conf_fetch_first") &&
        both("sections_100000", "conf_fetch_first", "conf_fetch_first")) {
        double ratio = min_of("sections_100000", "conf_fetch_first") /
                       min_of("sections_1000", "conf_fetch_first");
        goals.push_back({"`conf_fetch` of the first section's key independent of the length "
                         "(100,000 against 1,000 sections, within 1.5×)",
                         format("%.2f×", ratio), ratio <= 1.5});
    }
    std::printf("\ngoals:\n");
    for (const Goal &g : goals) {
        std::printf("  %-4s %s: %s\n",
                    g.reference ? "ref"
                    : g.met     ? "met"
                                : "NOT",
                    g.text.c_str(), g.measured.c_str());
    }

    if (!plot_path.empty()) {
        // MB/s by tool (a line each) and data set (a column each), for the
        // picture; "-" where a tool did not read a file.
        FILE *plot = std::fopen(plot_path.c_str(), "w");
        if (plot == nullptr) {
            std::perror(plot_path.c_str());
            return 1;
        }
        std::vector<std::string> set_names;
        std::vector<std::string> tool_names;
        for (const Row &row : rows) {
            if (std::find(set_names.begin(), set_names.end(), row.set) == set_names.end()) {
                set_names.push_back(row.set);
            }
            if (std::find(tool_names.begin(), tool_names.end(), row.tool) == tool_names.end()) {
                tool_names.push_back(row.tool);
            }
        }
        std::fprintf(plot, "tool");
        for (const std::string &set : set_names) {
            std::fprintf(plot, " %s", set.c_str());
        }
        std::fprintf(plot, "\n");
        for (const std::string &tool : tool_names) {
            std::fprintf(plot, "%s", tool.c_str());
            for (const std::string &set : set_names) {
                const Row *found = nullptr;
                for (const Row &row : rows) {
                    if (row.set == set && row.tool == tool && row.result.ok) {
                        found = &row;
                    }
                }
                if (found != nullptr) {
                    std::fprintf(plot, " %.1f", found->bytes / found->result.min_s / 1e6);
                } else {
                    std::fprintf(plot, " -");
                }
            }
            std::fprintf(plot, "\n");
        }
        std::fclose(plot);
    }

    if (!markdown_path.empty()) {
        FILE *md = std::fopen(markdown_path.c_str(), "w");
        if (md == nullptr) {
            std::perror(markdown_path.c_str());
            return 1;
        }
        char date[32];
        time_t now = time(nullptr);
        strftime(date, sizeof date, "%Y-%m-%d", gmtime(&now));
        std::fprintf(md,
                     "Run of %s on %ld cores, Release build. Minimum and median of at least %d "
                     "runs: %d rounds in which every tool of a file takes its turn, each turn a "
                     "process of its own with at least %d runs; peak memory is the largest "
                     "maximum resident size (getrusage) of those processes. MB/s is the size "
                     "of the file that the tool read over the minimum time.\n\n",
                     date, sysconf(_SC_NPROCESSORS_ONLN), rounds * runs, rounds, runs);
        std::string current;
        for (const Row &row : rows) {
            if (row.set != current) {
                current = row.set;
                std::fprintf(md, "%s**%s** (%.1f MB)\n\n", current == rows.front().set ? "" : "\n",
                             row.set.c_str(), file_size(folder + "/" + row.set + ".ini") / 1e6);
                std::fprintf(md, "| | min | median | MB/s | peak memory |\n");
                std::fprintf(md, "|---|---:|---:|---:|---:|\n");
            }
            if (row.result.ok) {
                std::fprintf(md, "| %s | %s | %s | %.0f | %.1f MB |\n", row.label.c_str(),
                             time_text(row.result.min_s).c_str(),
                             time_text(row.result.median_s).c_str(),
                             row.bytes / row.result.min_s / 1e6,
                             static_cast<double>(row.result.peak_kb) / 1024.0);
            } else {
                std::fprintf(md, "| %s | %s | | | |\n", row.label.c_str(), row.result.note.c_str());
            }
        }
        std::fprintf(md, "\nGoals, as ratios of the minimum times above:\n\n");
        std::fprintf(md, "| goal | measured | |\n|---|---:|---|\n");
        for (const Goal &g : goals) {
            std::fprintf(md, "| %s | %s | %s |\n", g.text.c_str(), g.measured.c_str(),
                         g.reference ? "for comparison"
                         : g.met     ? "met"
                                     : "**not met**");
        }
        std::fclose(md);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    self_path = length > 0 ? std::string(self, static_cast<size_t>(length)) : argv[0];
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) {
        return run_measurement(argc, argv);
    }
    std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                         "/trovanel_conf_bench." + std::to_string(getpid());
    bool keep = false;
    int rounds = 3;
    int runs = 3;
    std::string markdown;
    std::string plot;
    std::string set_filter;
    std::string tool_filter;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            folder = argv[++i];
            keep = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc) {
            markdown = argv[++i];
        } else if (std::strcmp(argv[i], "--plot-data") == 0 && i + 1 < argc) {
            plot = argv[++i];
        } else if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
            set_filter = argv[++i];
        } else if (std::strcmp(argv[i], "--tools") == 0 && i + 1 < argc) {
            tool_filter = argv[++i];
        } else {
            std::printf(
                "usage: bench_conf [--rounds N] [--runs N] [--data FOLDER] [--markdown FILE] "
                "[--plot-data FILE] [--sets NAME,...] [--tools NAME,...]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    int status = run_driver(folder, rounds, runs, markdown, plot, set_filter, tool_filter);
    if (!keep) {
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench_conf: could not remove %s\n", folder.c_str());
        }
    }
    return status;
}
