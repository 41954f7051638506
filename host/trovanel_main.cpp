// trovanel: plays the contacts application on Linux. It lists the contacts
// of a vCard file, and loads the tone-dialer module and calls its command
// for a contact, as the contacts application would, with the stand-in
// platform (registry file, contacts file, device folder, audio device and
// the dialog in the terminal) set up around it.
#include "module_loader.h"

#include "contact_store.h"
#include "sound_control.h"
#include "stand_in_registry.h"
#include "tone_generator.h"
#include "ui_control.h"

#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Exit codes: what a script or a person can rely on.
enum ExitCode {
    exit_ok = 0,     // dialed, cancelled by the user, or listed
    exit_failed = 1, // the command showed a failure in a box
    exit_usage = 2,  // wrong usage
    exit_setup = 3,  // a file, the module or the audio device could not be used
};

// The answers that a run without a terminal gives: the first number, the
// first location, OK, and OK to every box.
const char builtin_script[] = "select 1001 0; select 1002 0; press 1";

#ifndef TROVANEL_DEMO_DEVICE
#define TROVANEL_DEMO_DEVICE "examples/device"
#endif

// The demo device: the one of the source tree, or the one installed beside
// the program.
std::string default_device() {
    struct stat info;
    if (stat(TROVANEL_DEMO_DEVICE, &info) == 0) {
        return TROVANEL_DEMO_DEVICE;
    }
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        std::string folder(path);
        folder = folder.substr(0, folder.rfind('/'));
        return folder + "/../share/trovanel/device";
    }
    return TROVANEL_DEMO_DEVICE;
}

struct PlatformOptions {
    std::string contacts;
    std::string registry;
    std::string device = default_device();
    std::string audio_device;
    std::string record;
    std::string script;
    bool script_given = false;
    std::string module;
    bool quiet = false;
};

void fail(const std::string &message) {
    std::fprintf(stderr, "trovanel: %s\n", message.c_str());
}

bool is_folder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string contacts_file(const PlatformOptions &options) {
    return options.contacts.empty() ? options.device + "/contacts.vcf" : options.contacts;
}

bool load_contacts(const PlatformOptions &options) {
    char error[512];
    std::string path = contacts_file(options);
    if (stand_in_contacts_load_file(path.c_str(), error, sizeof error) != 0) {
        fail(std::string("cannot read the contacts: ") + error);
        return false;
    }
    for (size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
        std::fprintf(stderr, "trovanel: warning: %s\n", stand_in_contacts_warning(i));
    }
    return true;
}

// The device's sound folder as the command will find it: from installdir
// of the registry, else the built-in one.
std::string sound_folder_device_path() {
    HKEY key = nullptr;
    std::string folder = "\\Program Files\\Trovanel";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        WCHAR text[261] = {};
        DWORD size = 260 * sizeof(WCHAR);
        if (RegQueryValueExW(key, L"installdir", nullptr, nullptr, reinterpret_cast<LPBYTE>(text),
                             &size) == ERROR_SUCCESS) {
            char narrow[1024];
            size_t n = wcstombs(narrow, text, sizeof narrow - 1);
            if (n != static_cast<size_t>(-1)) {
                narrow[n] = '\0';
                folder = narrow;
            }
        }
        RegCloseKey(key);
    }
    return folder + "\\wav\\";
}

// Writes the tone files into the device's sound folder when they are not
// there yet, so that a fresh device dials.
bool ensure_tone_files(const PlatformOptions &options) {
    std::string folder;
    if (!map_device_path(sound_folder_device_path(), folder)) {
        return true; // the command will report the tones that cannot play
    }
    if (is_file(folder + "/hash.wav")) {
        return true;
    }
    std::string parent;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0755);
    }
    mkdir(folder.c_str(), 0755);
    std::string error;
    if (!write_dtmf_tone_files(folder, ToneOptions{}, error)) {
        fail("cannot write the tone files: " + error);
        return false;
    }
    if (!options.quiet) {
        std::fprintf(stderr, "trovanel: wrote the tone files into %s\n", folder.c_str());
    }
    return true;
}

char symbol_of(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if (name == L"star.wav") {
        return '*';
    }
    if (name == L"hash.wav") {
        return '#';
    }
    return name.size() == 5 && name[0] >= L'0' && name[0] <= L'9' ? static_cast<char>(name[0])
                                                                  : '?';
}

// The tone delay the command will read: tonedelay of the registry, 100
// when the settings key lacks it, and the built-in 0 without the key.
DWORD expected_tone_delay() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD delay = 0;
    DWORD size = sizeof delay;
    if (RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, reinterpret_cast<LPBYTE>(&delay),
                         &size) != ERROR_SUCCESS) {
        delay = 100;
    }
    RegCloseKey(key);
    return delay;
}

// Shows the dial as it goes: each tone's symbol, and ',' for each pause.
bool show_dial = true;
bool dial_started = false;
DWORD tone_delay = 0;
SoundCall::Kind last_kind = SoundCall::sleep;

void show_sound(const SoundCall &call) {
    if (!show_dial) {
        return;
    }
    if (!dial_started) {
        std::printf("Dialing: ");
        dial_started = true;
    }
    // A sleep right after a tone is the tone delay, unless there is none.
    bool after_tone_delay = last_kind == SoundCall::play && tone_delay != 0;
    if (call.kind == SoundCall::play) {
        std::printf("%c", symbol_of(call.path));
    } else if (call.ms == 1000 && !after_tone_delay) {
        std::printf(",");
    }
    last_kind = after_tone_delay ? SoundCall::sleep : call.kind;
    std::fflush(stdout);
}

// Sets up the stand-in platform for a command.
int set_up_platform(const PlatformOptions &options) {
    if (!is_folder(options.device)) {
        fail("the device folder " + options.device + " does not exist");
        return exit_setup;
    }
    set_device_root(options.device);
    if (!load_contacts(options)) {
        return exit_setup;
    }
    std::string registry =
        options.registry.empty() ? options.device + "/trovanel.reg" : options.registry;
    if (!options.registry.empty() || is_file(registry)) {
        char error[512];
        if (stand_in_registry_load_file(registry.c_str(), error, sizeof error) != 0) {
            fail(std::string("cannot read the registry: ") + error);
            return exit_setup;
        }
    }
    if (!ensure_tone_files(options)) {
        return exit_setup;
    }

    if (!options.audio_device.empty()) {
        sound_set_audio_device(options.audio_device);
    }
    std::string reason;
    std::string record = options.record;
    if (!sound_audio_device_opens(reason)) {
        if (!options.audio_device.empty()) {
            fail(reason);
            return exit_setup;
        }
        // No sound card: play to the null device and keep a recording.
        sound_set_audio_device("null");
        if (record.empty()) {
            record = "trovanel-dial.wav";
        }
        std::fprintf(stderr, "trovanel: no audio device (%s); the dial is recorded to %s\n",
                     reason.c_str(), record.c_str());
    }
    if (!record.empty() && !sound_start_recording(record, reason)) {
        fail("cannot record to " + record + ": " + reason);
        return exit_setup;
    }

    char error[512];
    if (options.script_given) {
        if (stand_in_ui_use_script(options.script.c_str(), error, sizeof error) != 0) {
            fail(std::string("bad script: ") + error);
            return exit_usage;
        }
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        stand_in_ui_use_terminal();
    } else {
        stand_in_ui_use_script(builtin_script, error, sizeof error);
        if (!options.quiet) {
            std::fprintf(stderr, "trovanel: no terminal; answering with: %s\n", builtin_script);
        }
    }
    show_dial = !options.quiet;
    tone_delay = expected_tone_delay();
    sound_set_observer(show_sound);
    return exit_ok;
}

// Boxes that report a failure of the command, seen as they close; the
// fallback to the built-in location only warns: dialing goes on.
int failure_boxes = 0;

void count_failure_box(const wchar_t *text, const wchar_t *, unsigned, int) {
    if (std::wcscmp(text, L"Unable to determine location\n") != 0) {
        ++failure_boxes;
    }
}

int run_command(const PlatformOptions &options, int type, int count,
                const std::vector<uint32_t> &ids) {
    int status = set_up_platform(options);
    if (status != exit_ok) {
        return status;
    }
    LoadedModule module;
    std::string error;
    if (!load_module(options.module, module, error)) {
        fail(error);
        return exit_setup;
    }
    std::vector<DWORD> items(ids.begin(), ids.end());
    if (items.empty()) {
        items.push_back(0);
    }
    stand_in_ui_set_box_observer(count_failure_box);
    int result = module.command(nullptr, type, count, items.data());
    if (dial_started) {
        std::printf("\n");
        std::fflush(stdout);
    }
    unload_module(module);
    sound_stop_recording();

    if (!options.quiet) {
        std::fprintf(stderr, "trovanel: the command returned %d\n", result);
    }
    // Say why a tone did not play; the box only says that dialing failed.
    for (const SoundCall &call : sound_calls()) {
        if (call.kind == SoundCall::play && !call.result) {
            std::fprintf(stderr, "trovanel: a tone did not play (%s): %s\n", call.host_path.c_str(),
                         call.failure.c_str());
        }
    }
    char script_error[512];
    if (stand_in_ui_script_error(script_error, sizeof script_error)) {
        fail(std::string("the script did not fit: ") + script_error);
        return exit_usage;
    }
    return failure_boxes > 0 ? exit_failed : exit_ok;
}

void add_platform_options(CLI::App &command, PlatformOptions &options) {
    command.add_option("--contacts", options.contacts, "vCard file of the contacts")
        ->default_str("DEVICE/contacts.vcf");
    command.add_option("--registry", options.registry, "registry file (.reg) with the settings")
        ->default_str("DEVICE/trovanel.reg");
    command.add_option("--device", options.device, "host folder that stands for the device's root")
        ->capture_default_str();
    command.add_option("--audio-device", options.audio_device,
                       "ALSA playback device (default: $TROVANEL_AUDIO_DEVICE or \"default\")");
    command.add_option("--record", options.record, "also record the whole dial to this WAV file");
    command
        .add_option("--script", options.script,
                    "answer the dialog and the boxes with these actions instead of a person, "
                    "e.g. \"select 1001 1; press 1; box ok\"")
        ->each([&options](const std::string &) { options.script_given = true; });
    command.add_option("--module", options.module,
                       "the module to load (default: libtrovanel.so "
                       "beside this program or in ../lib)");
    command.add_flag("-q,--quiet", options.quiet, "say only what fails");
}

int list_contacts(const PlatformOptions &options) {
    if (!load_contacts(options)) {
        return exit_setup;
    }
    static const char *const kinds[] = {"Home", "Home2", "Work", "Work2", "Mobile", "Radio"};
    uint32_t last = stand_in_contacts_last_id();
    for (uint32_t id = 1; id <= last; ++id) {
        if (!stand_in_contacts_exists(id)) {
            continue;
        }
        auto field = [id](ContactField f) {
            const char *text = stand_in_contacts_field(id, f);
            return text != nullptr ? std::string(text) : std::string();
        };
        std::string name = field(CONTACT_FIELD_LAST_NAME);
        if (!field(CONTACT_FIELD_FIRST_NAME).empty()) {
            name += (name.empty() ? "" : ", ") + field(CONTACT_FIELD_FIRST_NAME);
        }
        std::printf("%3u  %s", id, name.empty() ? "(no name)" : name.c_str());
        if (!field(CONTACT_FIELD_COMPANY).empty()) {
            std::printf("  [%s]", field(CONTACT_FIELD_COMPANY).c_str());
        }
        std::printf("\n");
        bool any = false;
        for (int k = 0; k < 6; ++k) {
            std::string number = field(static_cast<ContactField>(CONTACT_FIELD_HOME + k));
            if (!number.empty()) {
                std::printf("       %-6s %s\n", kinds[k], number.c_str());
                any = true;
            }
        }
        if (!any) {
            std::printf("       (no numbers)\n");
        }
    }
    return exit_ok;
}

int write_tones(const std::string &folder, uint32_t ms) {
    ToneOptions tones;
    tones.ms = ms;
    std::string error;
    if (!check_tone_options(tones, error)) {
        fail(error);
        return exit_usage;
    }
    if (!is_folder(folder) && mkdir(folder.c_str(), 0755) != 0) {
        fail("cannot create the folder " + folder);
        return exit_setup;
    }
    if (!write_dtmf_tone_files(folder, tones, error)) {
        fail(error);
        return exit_setup;
    }
    std::printf("wrote the twelve tone files into %s\n", folder.c_str());
    return exit_ok;
}

} // namespace

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"trovanel: the tone dialer, with a stand-in for the handheld around it.\n"
                 "Exit codes: 0 dialed, cancelled or done; 1 the command showed a failure; "
                 "2 wrong usage; 3 a file, the module or the audio device could not be used."};
    app.require_subcommand(1);

    PlatformOptions options;

    CLI::App *contacts = app.add_subcommand("contacts", "list the contacts with their identifiers");
    contacts->add_option("--contacts", options.contacts, "vCard file of the contacts")
        ->default_str("DEVICE/contacts.vcf");
    contacts->add_option("--device", options.device, "host folder that stands for the device")
        ->capture_default_str();

    uint32_t dial_id = 0;
    CLI::App *dial =
        app.add_subcommand("dial", "dial a contact: the number dialog, then the tones");
    dial->add_option("OID", dial_id, "the contact's identifier (see: trovanel contacts)")
        ->required();
    add_platform_options(*dial, options);

    int type = 0;
    int count = 1;
    std::vector<uint32_t> ids;
    CLI::App *command =
        app.add_subcommand("command", "call the command with any item type, count and identifiers");
    command->add_option("--type", type, "item type (0: contacts)")->capture_default_str();
    command->add_option("--count", count, "item count")->capture_default_str();
    command->add_option("OID", ids, "identifiers of the selected items");
    add_platform_options(*command, options);

    std::string folder;
    uint32_t ms = 100;
    CLI::App *tones = app.add_subcommand("tones", "write the twelve DTMF tone files");
    tones->add_option("DIR", folder, "folder for 0.wav to 9.wav, star.wav, hash.wav")->required();
    tones->add_option("--ms", ms, "tone length in milliseconds")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        int code = app.exit(error);
        return code == 0 ? exit_ok : exit_usage;
    }

    if (*contacts) {
        return list_contacts(options);
    }
    if (*dial) {
        return run_command(options, 0, 1, {dial_id});
    }
    if (*command) {
        return run_command(options, type, count, ids);
    }
    return write_tones(folder, ms);
}
