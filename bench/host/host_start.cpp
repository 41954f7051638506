// bench_host_start: the built host program from its process start to its
// first tone, with an address book of 10,000 contacts (a vCard of about
// 4.5 MB) and a location file of 100 locations, against `cat` reading the
// same two files in the same run; and the host on a vCard ten times as
// large, for its reading speed and its peak memory against the file.
//
// The host dials with --location and --number, so no dialog waits, on an
// ALSA device of this bench's own configuration: the file plugin over the
// null device, writing into a FIFO that this program reads. The first
// sample bytes that arrive there are the first tone. The null device does
// not pace the samples, so the rest of the dial does not wait either.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write_locations(const fs::path &path, int count) {
    std::ofstream out(path);
    out << "# Dialing locations for the benchmark.\n\n";
    for (int i = 0; i < count; ++i) {
        out << "[\"Location " << i + 1 << "\"]\ncountry_code  = " << (i % 2 ? "44" : "1")
            << "\narea_code     = " << 200 + i << "\nint_code      = " << (i % 2 ? "00" : "011")
            << "\nnat_code      = " << (i % 2 ? "0" : "1")
            << "\ncustom_prefix = " << (i % 3 ? "\"\"" : "9,") << "\n\n";
    }
}

// Cards of about 450 bytes: names, a company, three numbers, an e-mail
// address, a postal address and a note, as an address book exported from
// a phone has them.
void write_contacts(const fs::path &path, int count) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> card(1024);
    for (int i = 0; i < count; ++i) {
        int length = std::snprintf(
            card.data(), card.size(),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Family%d;Given%d;;;\r\nFN:Given%d Family%d\r\n"
            "ORG:Company %d;Department %d\r\nTITLE:Engineer grade %d\r\n"
            "TEL;TYPE=HOME:(510) 555-%04d\r\nTEL;TYPE=WORK:+44 20 7946 %04d\r\n"
            "TEL;TYPE=CELL:+1 408 555 %04d\r\nEMAIL;TYPE=INTERNET:given%d.family%d@example.com\r\n"
            "ADR;TYPE=HOME:;;%d Main Street;Springfield;CA;9%04d;USA\r\n"
            "NOTE:Met at the conference in year %d\\, talked about the project and agreed to "
            "follow up next week.\r\nEND:VCARD\r\n",
            i, i, i, i, i % 50, i % 7, i % 9, i % 10000, (i * 7) % 10000, (i * 13) % 10000, i, i, i,
            i % 10000, 2000 + i % 25);
        out.write(card.data(), length);
    }
}

struct Run {
    bool ok = false;
    double first_tone_s = 0; // to the first sample bytes; 0 for cat
    double total_s = 0;      // to the process's end
    long peak_kb = 0;
};

// Starts argv with the environment given, its output to /dev/null; with a
// FIFO, times the first bytes that arrive in it and drains it until the
// process ends.
Run run(const std::vector<std::string> &args, const std::vector<std::string> &environment,
        const std::string &fifo) {
    Run result;
    int reader = -1;
    if (!fifo.empty()) {
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) {
            std::perror(fifo.c_str());
            return result;
        }
    }
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> env_text(environment);
    for (char **e = environ; *e != nullptr; ++e) {
        env_text.emplace_back(*e);
    }
    std::vector<char *> envp;
    for (const std::string &e : env_text) {
        envp.push_back(const_cast<char *>(e.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (reader >= 0) {
            close(reader);
        }
        return result;
    }
    bool heard = false;
    int status = 0;
    rusage usage{};
    for (;;) {
        if (reader >= 0) {
            pollfd p{reader, POLLIN, 0};
            if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN) != 0) {
                char chunk[65536];
                while (read(reader, chunk, sizeof chunk) > 0) {
                    if (!heard) {
                        result.first_tone_s =
                            std::chrono::duration<double>(Clock::now() - start).count();
                        heard = true;
                    }
                }
            }
        }
        pid_t done = wait4(pid, &status, reader >= 0 ? WNOHANG : 0, &usage);
        if (done == pid) {
            break;
        }
        if (done < 0) {
            return result;
        }
    }
    result.total_s = std::chrono::duration<double>(Clock::now() - start).count();
    result.peak_kb = usage.ru_maxrss;
    if (reader >= 0) {
        close(reader);
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (reader < 0 || heard);
    return result;
}

double minimum(std::vector<double> values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char *met(bool yes) {
    return yes ? "met" : "not met";
}

} // namespace

int main(int argc, char **argv) {
    int count = 15;
    std::string host;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
            host = argv[++i];
        } else {
            std::printf("usage: bench_host_start --host PATH_OF_TROVANEL [--count N]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (host.empty()) {
        std::fprintf(stderr, "bench_host_start: --host is needed\n");
        return 2;
    }
    host = fs::absolute(host).string();
    fs::path folder =
        fs::temp_directory_path() / ("trovanel_host_bench." + std::to_string(getpid()));
    fs::path device = folder / "device";
    fs::create_directories(device / "Program Files" / "Trovanel");
    fs::path locations = device / "Program Files" / "Trovanel" / "location.ini";
    write_locations(locations, 100);
    std::ofstream(device / "trovanel.reg")
        << "Windows Registry Editor Version "
           "5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\n"
           "\"installdir\"=\"\\\\Program Files\\\\Trovanel\"\n\"tonedelay\"=dword:00000050\n";
    fs::path small = folder / "contacts_10000.vcf";
    fs::path large = folder / "contacts_100000.vcf";
    write_contacts(small, 10000);
    write_contacts(large, 100000);
    fs::path fifo = folder / "tone.fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror(fifo.c_str());
        return 1;
    }
    fs::path config = folder / "asound.conf";
    std::ofstream(config) << "pcm.fifo { type file slave.pcm { type null } file \"" << fifo.string()
                          << "\" format raw }\npcm.null { type null }\n";
    std::vector<std::string> environment = {"ALSA_CONFIG_PATH=" + config.string(),
                                            "XDG_CACHE_HOME=" + (folder / "cache").string()};
    auto dial = [&](const fs::path &contacts) {
        // The last contact's Work number from the last location.
        return std::vector<std::string>{
            host,           "dial",          "10000",          "--contacts", contacts.string(),
            "--device",     device.string(), "--audio-device", "fifo",       "--location",
            "Location 100", "--number",      "Work",           "-q"};
    };
    const std::vector<std::string> cat_small = {"/bin/cat", small.string(), locations.string()};
    const std::vector<std::string> cat_large = {"/bin/cat", large.string()};

    // A first dial writes the tone files into the cache; it is not timed.
    if (!run(dial(small), environment, fifo.string()).ok) {
        std::fprintf(stderr, "bench_host_start: the host did not dial (%s)\n", host.c_str());
        return 1;
    }
    std::vector<double> tone_small, cat_small_s, tone_large, cat_large_s;
    long peak_large_kb = 0;
    for (int i = 0; i < count; ++i) {
        Run r = run(dial(small), environment, fifo.string());
        Run c = run(cat_small, {}, "");
        Run l = run(dial(large), environment, fifo.string());
        Run cl = run(cat_large, {}, "");
        if (!r.ok || !c.ok || !l.ok || !cl.ok) {
            std::fprintf(stderr, "bench_host_start: a run failed\n");
            return 1;
        }
        tone_small.push_back(r.first_tone_s);
        cat_small_s.push_back(c.total_s);
        tone_large.push_back(l.first_tone_s);
        cat_large_s.push_back(cl.total_s);
        peak_large_kb = std::max(peak_large_kb, l.peak_kb);
    }
    double small_mb = static_cast<double>(fs::file_size(small) + fs::file_size(locations)) / 1e6;
    double large_mb = static_cast<double>(fs::file_size(large)) / 1e6;
    double first = minimum(tone_small);
    double cat = minimum(cat_small_s);
    // The reading speed: the large file's bytes over the extra time that
    // they cost the host to its first tone beyond the small file's.
    double extra = minimum(tone_large) - first;
    double speed = extra > 0 ? (large_mb - small_mb) / extra : 0;
    double peak_ratio = static_cast<double>(peak_large_kb) * 1024 / (large_mb * 1e6);
    std::printf("%d runs each, interleaved; milliseconds\n", count);
    std::printf("%-58s %8s %8s\n", "", "min", "median");
    std::printf("%-58s %8.2f %8.2f\n", "process start to the first tone, 10,000 contacts (4.5 MB)",
                first * 1e3, median(tone_small) * 1e3);
    std::printf("%-58s %8.2f %8.2f\n", "cat of the vCard and the location file", cat * 1e3,
                median(cat_small_s) * 1e3);
    std::printf("%-58s %8.2f %8.2f\n", "process start to the first tone, 100,000 contacts",
                minimum(tone_large) * 1e3, median(tone_large) * 1e3);
    std::printf("%-58s %8.2f %8.2f\n", "cat of that vCard", minimum(cat_large_s) * 1e3,
                median(cat_large_s) * 1e3);
    std::printf("vCard of 100,000 contacts: %.1f MB, peak memory of the host %.1f MB\n", large_mb,
                static_cast<double>(peak_large_kb) / 1024);
    std::printf("goal: first tone under 100 ms: %.1f ms: %s\n", first * 1e3, met(first < 0.1));
    std::printf("goal: first tone within 3x of cat: %.2fx: %s\n", first / cat,
                met(first <= 3 * cat));
    std::printf("goal: the vCard read at least 50 MB/s: %.0f MB/s: %s\n", speed, met(speed >= 50));
    std::printf("goal: peak memory at most 4x the vCard: %.2fx: %s\n", peak_ratio,
                met(peak_ratio <= 4));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
