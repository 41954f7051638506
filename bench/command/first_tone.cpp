// bench_first_tone: how long the contacts command takes from its call to
// the first tone, with a location file of 100 locations and an address
// book of 1,000 contacts: the settings, the location file, the contact,
// the dialog (answered by the scripted front end), the dial string and the
// first PlaySoundW. The time is taken through the sound's observer, which
// PlaySoundW calls before it plays. The tones play on ALSA's null device
// and the clock is virtual, so nothing after the first tone waits.
#include "command.h"
#include "command_settings.h"
#include "number_dialog.h"

#include "conf.h"
#include "contact_store.h"
#include "object_model_test_control.h"
#include "registry_test_control.h"
#include "sound_test_control.h"
#include "stand_in_module.h"
#include "tone_generator.h"
#include "ui_test_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// Builds a throwaway device folder with tone files, locations and contacts, sets up sound,
// registry and settings once, then dials the same contact in each round and prints the minimum,
// median and 95th percentile. A round yields three times: from the call to the first play, from
// the call to its return, and a separate conf_load of the same location file. The observer and the
// loop share two globals, so the flag must be cleared before each command and checked after it.
extern "C" const StandInModule stand_in_module;
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Holds a time of the current round only while played is true; the loop clears the flag, not the
// time.
Clock::time_point first_play;
bool played = false;

// Later plays of the same dial find played set and leave the time alone, so the first tone's time
// survives until the loop clears the flag.
void note_first_play(const SoundCall &call) {
    if (call.kind == SoundCall::play && !played) {
        first_play = Clock::now();
        played = true;
    }
}

// Odd and even sections alternate between two sets of codes, and every third one has a prefix,
// starting with the first. With i = 99 the section is "Location 100", country 44, area 299, prefix
// "9,".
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

// The remainders keep each number's tail at four digits, which also bounds the text in the buffer.
// Contact i = 999 gets 0999, 6993 and 2987 (12987 % 10000).
void write_contacts(const fs::path &path, int count) {
    std::ofstream out(path);
    for (int i = 0; i < count; ++i) {
        char numbers[160];
        std::snprintf(numbers, sizeof numbers,
                      "TEL;TYPE=HOME:(510) 555-%04d\r\nTEL;TYPE=WORK:+44 20 7946 %04d\r\n"
                      "TEL;TYPE=CELL:+1 408 555 %04d\r\n",
                      i % 10000, (i * 7) % 10000, (i * 13) % 10000);
        out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Family" << i << ";Given" << i << ";;;\r\nFN:Given"
            << i << " Family" << i << "\r\nORG:Company " << i % 50 << "\r\n"
            << numbers << "END:VCARD\r\n";
    }
}

struct Stats {
    double min_ms, median_ms, p95_ms;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. With 200
// times the median is element 100, the upper of the middle two, and p95 is element 190.
Stats stats(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times[times.size() * 95 / 100]};
}

double ms_since(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char **argv) {
    int count = 200;
    int locations = 100;
    int contacts = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            // Text that is no number gives 0 from atoi and is raised to 1, so the statistics have
            // at least one time.
            count = std::max(1, std::atoi(argv[++i]));
        } else {
            std::printf("usage: bench_first_tone [--count N]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }

    // The process id keeps two benchmarks running at once out of each other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("trovanel_first_tone." + std::to_string(getpid()));
    const fs::path folder = root / "Program Files" / "Trovanel";
    fs::create_directories(folder / "wav");
    std::string error;
    if (!write_dtmf_tone_files((folder / "wav").string(), ToneOptions{}, error)) {
        std::fprintf(stderr, "bench_first_tone: %s\n", error.c_str());
        return 1;
    }
    write_locations(folder / "location.ini", locations);
    write_contacts(root / "contacts.vcf", contacts);

    char message[512];
    const auto load_start = Clock::now();
    // The last id must equal the number of contacts, because the rounds dial the contact whose id
    // is that number.
    if (stand_in_contacts_load_file((root / "contacts.vcf").c_str(), message, sizeof message) !=
            0 ||
        stand_in_contacts_last_id() != static_cast<uint32_t>(contacts)) {
        std::fprintf(stderr, "bench_first_tone: %s\n", message);
        return 1;
    }
    const double vcard_ms = ms_since(load_start, Clock::now());

    stand_in_sound_reset();
    set_device_root(root.string());
    stand_in_sound_set_audio_device("null");
    stand_in_sound_set_virtual_clock(true);
    stand_in_sound_set_observer(note_first_play);
    stand_in_registry_reset();
    stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel", L"tonedelay", 0);
    command_settings_reset();
    // The module's entry point is called by hand, with reason 1 (DLL_PROCESS_ATTACH) and the
    // module's address as its instance.
    DllMain(reinterpret_cast<HINSTANCE>(const_cast<StandInModule *>(&stand_in_module)), 1, nullptr);

    // The last contact, its Work number, and the last location.
    const DWORD contact = static_cast<DWORD>(contacts);
    // List positions count from 0, so the last of 100 locations is 99.
    const std::string script =
        "select 1001 1; select 1002 " + std::to_string(locations - 1) + "; press 1";
    std::vector<double> to_first, whole, load;
    for (int run = 0; run < count; ++run) {
        stand_in_ui_reset();
        stand_in_object_model_reset();
        if (!stand_in_ui_test_script(script).empty()) {
            std::fprintf(stderr, "bench_first_tone: the dialog script was refused\n");
            return 1;
        }
        // Clearing the calls and the flag stays outside the timed span.
        stand_in_sound_clear_calls();
        played = false;
        const auto start = Clock::now();
        CePimCommand(reinterpret_cast<HWND>(0x1234), 0, 1, &contact);
        const auto end = Clock::now();
        // Without the check of played, a round with no tone would count the time left by an
        // earlier round.
        if (!played || !stand_in_ui_boxes().empty()) {
            std::fprintf(stderr, "bench_first_tone: the command did not dial (%zu boxes)\n",
                         stand_in_ui_boxes().size());
            return 1;
        }
        to_first.push_back(ms_since(start, first_play));
        whole.push_back(ms_since(start, end));

        // The location file alone, as the command loads it.
        char **codes[5] = {};
        const char *keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                               "custom_prefix"};
        // Five keys and the end entry; each key's array is returned through its pointer in codes.
        ConfParam table[6];
        for (int k = 0; k < 5; ++k) {
            table[k] = {keys[k], PARAM_STRING, &codes[k]};
        }
        table[5] = {nullptr, PARAM_END, nullptr};
        const auto load_begin = Clock::now();
        int sections = conf_load((folder / "location.ini").c_str(), table, CONF_SECTIONED);
        load.push_back(ms_since(load_begin, Clock::now()));
        // The caller owns the arrays and their strings, one per section. The load time is already
        // taken, so freeing does not count in it.
        for (char **array : codes) {
            for (int i = 0; i < sections; ++i) {
                std::free(array[i]);
            }
            std::free(array);
        }
    }
    stand_in_sound_set_observer(nullptr);
    stand_in_sound_reset();

    const Stats first = stats(to_first);
    const Stats all = stats(whole);
    const Stats loading = stats(load);
    std::printf("%d locations, %d contacts, %d runs; milliseconds\n", locations, contacts, count);
    std::printf("%-52s %8s %8s %8s\n", "", "min", "median", "p95");
    std::printf("%-52s %8.3f %8.3f %8.3f\n", "CePimCommand to the first PlaySoundW", first.min_ms,
                first.median_ms, first.p95_ms);
    std::printf("%-52s %8.3f %8.3f %8.3f\n", "conf_load of the location file alone", loading.min_ms,
                loading.median_ms, loading.p95_ms);
    std::printf("%-52s %8.3f %8.3f %8.3f\n", "the whole command, every tone on the null device",
                all.min_ms, all.median_ms, all.p95_ms);
    std::printf("reading the vCard of %d contacts into the store (once, before): %.3f ms\n",
                contacts, vcard_ms);
    // The goal is judged on the median, and a miss changes only this line, not the exit status.
    std::printf("first tone within 10 ms: %s\n", first.median_ms < 10 ? "met" : "NOT met");
    fs::remove_all(root);
    return 0;
}
