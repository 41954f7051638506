// bench_host_start: the built host program from its process start to its
// first tone, with address books of one contact, 10,000 contacts (a vCard
// of about 4.5 MB) and 100,000 contacts (ten times as large), and a
// location file of 100 locations, against `cat` reading the files in the
// same run; and the reading of every card: the contact store's load
// (stand_in_contacts_load_file, in a process of this program's own with
// --read) on the two large vCards, for the full reading speed and its peak
// memory against the file, and `trovanel contacts`, which reads and lists
// every card.
//
// The host dials the last contact of each vCard with --location and
// --number, so no dialog waits, on an ALSA device of this bench's own
// configuration: the file plugin over the null device, writing into a
// FIFO that this program reads. The first sample bytes that arrive there
// are the first tone. The null device does not pace the samples, so the
// rest of the dial does not wait either.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "contact_store.h"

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
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        char message[512];
        return stand_in_contacts_load_file(argv[2], message, sizeof message) == 0 ? 0 : 1;
    }
    int count = 15;
    std::string host;
    std::string answers; // the short answers' Markdown rows; "" for none
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc) {
            host = argv[++i];
        } else if (std::strcmp(argv[i], "--answers") == 0 && i + 1 < argc) {
            answers = argv[++i];
        } else {
            std::printf(
                "usage: bench_host_start --host PATH_OF_TROVANEL [--count N] [--answers FILE]\n"
                "       bench_host_start --read VCARD (one load of the contact store)\n");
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
    fs::path one = folder / "contacts_1.vcf";
    fs::path small = folder / "contacts_10000.vcf";
    fs::path large = folder / "contacts_100000.vcf";
    write_contacts(one, 1);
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
    auto dial = [&](const fs::path &contacts, const char *last) {
        // The last contact's Work number from the last location.
        return std::vector<std::string>{host,
                                        "dial",
                                        last,
                                        "--contacts",
                                        contacts.string(),
                                        "--device",
                                        device.string(),
                                        "--audio-device",
                                        "fifo",
                                        "--location",
                                        "Location 100",
                                        "--number",
                                        "Work",
                                        "-q"};
    };
    auto list = [&](const fs::path &contacts) {
        return std::vector<std::string>{host, "contacts", "--contacts", contacts.string()};
    };
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto load = [&](const fs::path &contacts) {
        return std::vector<std::string>{self, "--read", contacts.string()};
    };
    const std::vector<std::string> cat_small = {"/bin/cat", small.string(), locations.string()};
    const std::vector<std::string> cat_large = {"/bin/cat", large.string()};

    // A first dial writes the tone files into the cache; it is not timed.
    if (!run(dial(one, "1"), environment, fifo.string()).ok) {
        std::fprintf(stderr, "bench_host_start: the host did not dial (%s)\n", host.c_str());
        return 1;
    }
    std::vector<double> tone_one, tone_small, cat_small_s, tone_large, cat_large_s, load_small_s,
        load_large_s, list_small_s, list_large_s;
    long peak_dial_kb = 0;
    long peak_load_kb = 0;
    long peak_list_kb = 0;
    for (int i = 0; i < count; ++i) {
        Run o = run(dial(one, "1"), environment, fifo.string());
        Run r = run(dial(small, "10000"), environment, fifo.string());
        Run c = run(cat_small, {}, "");
        Run l = run(dial(large, "100000"), environment, fifo.string());
        Run cl = run(cat_large, {}, "");
        Run ds = run(load(small), {}, "");
        Run dl = run(load(large), {}, "");
        Run ls = run(list(small), {}, "");
        Run ll = run(list(large), {}, "");
        if (!o.ok || !r.ok || !c.ok || !l.ok || !cl.ok || !ds.ok || !dl.ok || !ls.ok || !ll.ok) {
            std::fprintf(stderr, "bench_host_start: a run failed\n");
            return 1;
        }
        tone_one.push_back(o.first_tone_s);
        tone_small.push_back(r.first_tone_s);
        cat_small_s.push_back(c.total_s);
        tone_large.push_back(l.first_tone_s);
        cat_large_s.push_back(cl.total_s);
        load_small_s.push_back(ds.total_s);
        load_large_s.push_back(dl.total_s);
        list_small_s.push_back(ls.total_s);
        list_large_s.push_back(ll.total_s);
        peak_dial_kb = std::max(peak_dial_kb, l.peak_kb);
        peak_load_kb = std::max(peak_load_kb, dl.peak_kb);
        peak_list_kb = std::max(peak_list_kb, ll.peak_kb);
    }
    double small_mb = static_cast<double>(fs::file_size(small)) / 1e6;
    double large_mb = static_cast<double>(fs::file_size(large)) / 1e6;
    double first_one = minimum(tone_one);
    double first = minimum(tone_small);
    double first_large = minimum(tone_large);
    double cat = minimum(cat_small_s);
    // The full reading speed: the large vCard's extra bytes over the extra
    // time that they cost the store's load beyond the 10,000 contacts.
    double extra = minimum(load_large_s) - minimum(load_small_s);
    double speed = extra > 0 ? (large_mb - small_mb) / extra : 0;
    double peak_ratio = static_cast<double>(peak_load_kb) * 1024 / (large_mb * 1e6);
    double ratio_small = first / first_one;
    double ratio_large = first_large / first_one;
    std::printf("%d runs each, interleaved; milliseconds\n", count);
    std::printf("%-58s %8s %8s\n", "", "min", "median");
    auto row = [](const char *what, const std::vector<double> &values) {
        std::printf("%-58s %8.2f %8.2f\n", what, minimum(values) * 1e3, median(values) * 1e3);
    };
    row("process start to the first tone, 1 contact", tone_one);
    row("process start to the first tone, 10,000 contacts (4.5 MB)", tone_small);
    row("cat of that vCard and the location file", cat_small_s);
    row("process start to the first tone, 100,000 contacts", tone_large);
    row("cat of that vCard", cat_large_s);
    row("the store's load of every card, 10,000 contacts", load_small_s);
    row("the store's load of every card, 100,000 contacts", load_large_s);
    row("trovanel contacts, 10,000 contacts", list_small_s);
    row("trovanel contacts, 100,000 contacts", list_large_s);
    std::printf("vCard of 100,000 contacts: %.1f MB; peak memory: the dial %.1f MB, the load "
                "%.1f MB, trovanel contacts %.1f MB\n",
                large_mb, static_cast<double>(peak_dial_kb) / 1024,
                static_cast<double>(peak_load_kb) / 1024, static_cast<double>(peak_list_kb) / 1024);
    std::printf("goal: first tone, 10,000 contacts, within 2x of 1 contact: %.2fx: %s\n",
                ratio_small, met(ratio_small <= 2));
    std::printf("goal: first tone, 100,000 contacts, within 3x of 1 contact: %.2fx: %s\n",
                ratio_large, met(ratio_large <= 3));
    std::printf("goal: first tone under 100 ms: %.1f ms: %s\n", first * 1e3, met(first < 0.1));
    std::printf("goal: first tone within 3x of cat: %.2fx: %s\n", first / cat,
                met(first <= 3 * cat));
    std::printf("goal: every card read at least 200 MB/s: %.0f MB/s: %s\n", speed,
                met(speed >= 200));
    std::printf("goal: peak memory of reading every card at most 3x the vCard: %.2fx: %s\n",
                peak_ratio, met(peak_ratio <= 3));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!answers.empty()) {
        FILE *md = std::fopen(answers.c_str(), "w");
        if (md == nullptr) {
            std::perror(answers.c_str());
            return 1;
        }
        std::fprintf(md,
                     "| How soon does a dial play its first tone? | %.1f ms from the start of "
                     "`trovanel dial` with 10,000 contacts, %.1f ms with one, %.1f ms with "
                     "100,000 |\n",
                     first * 1e3, first_one * 1e3, first_large * 1e3);
        std::fprintf(md,
                     "| And reading every card (as `trovanel contacts` does)? | %.0f MB/s, "
                     "at most %.1f× the vCard's size in memory |\n",
                     speed, peak_ratio);
        if (std::fclose(md) != 0) {
            std::perror(answers.c_str());
            return 1;
        }
    }
    return 0;
}
