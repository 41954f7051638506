// The host's back-end on Linux: the stand-in platform around the module.
// The device folder stands for the handheld's file system, a registry file
// for its registry, a vCard file for its contacts, ALSA for its speaker
// and the terminal (or a script) for its screen; the module is loaded with
// dlopen, and the stand-in's observers show what the command does.
#include "host.h"
#include "host_backend.h"
#include "module_loader_posix.h"
#include "run_report.h"

#include "device_path.h"
#include "number_dialog_contract.h"
#include "settings.h"
#include "stand_in_registry.h"
#include "stand_in_sound.h"
#include "stand_in_ui.h"
#include "tone_generator.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#ifndef TROVANEL_DATADIR_FROM_BINDIR
#define TROVANEL_DATADIR_FROM_BINDIR "../share"
#endif
#ifndef TROVANEL_LIBDIR_FROM_BINDIR
#define TROVANEL_LIBDIR_FROM_BINDIR "../lib"
#endif

namespace host {

namespace {

// The answer of a run without a script and without a terminal: OK on the
// dialog as it opens (its first number and first location), and every box
// closed with its default button.
const std::string builtin_script = "press " + std::to_string(NUMBER_DIALOG_OK);

// The demo device installed with the program (and laid out the same way in
// the build tree).
std::string default_device() {
    return program_folder() + "/" TROVANEL_DATADIR_FROM_BINDIR "/trovanel/device";
}

struct Options {
    std::string device = default_device();
    std::string registry;
    std::string audio_device;
    std::string record;
};

Options &options() {
    static Options o;
    return o;
}

bool is_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The device folder, checked; false with why.
bool check_device(std::string &why) {
    const std::string &device = options().device;
    struct stat info;
    if (stat(device.c_str(), &info) != 0) {
        why = "the device folder " + device + " does not exist";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = "the device " + device + " is not a folder";
        return false;
    }
    return true;
}

bool make_folders(const std::string &folder, std::string &why) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0755);
    }
    struct stat info;
    if (mkdir(folder.c_str(), 0755) != 0 &&
        !(errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        why = "cannot create the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The user's cache folder for what the program makes: $XDG_CACHE_HOME
// (absolute) or ~/.cache, then "trovanel"; "" when there is neither.
std::string cache_folder() {
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/trovanel";
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/trovanel";
    }
    return "";
}

// A device whose sound folder has no tone files gets them from the user's
// cache, made there once; neither the device nor the program's own files
// are written.
bool provide_tone_files(const CommandSettings &settings) {
    std::string on_device;
    if (!map_device_path(settings.sound_folder, on_device) || is_file(on_device + "/hash.wav")) {
        return true; // there, or a path the command will report itself
    }
    std::string cache = cache_folder();
    if (cache.empty()) {
        error("the device has no tone files in " + on_device +
              ", and there is no cache folder to make them in (set HOME or XDG_CACHE_HOME)");
        return false;
    }
    std::string folder = cache + "/tones";
    if (!is_file(folder + "/hash.wav")) {
        // Made beside and moved into place whole, so that two runs at once
        // never see half a folder.
        std::string why;
        std::string made = folder + ".new." + std::to_string(getpid());
        if (!make_folders(made, why) || !write_dtmf_tone_files(made, ToneOptions{}, why)) {
            error("cannot make the tone files in " + cache + ": " + why);
            return false;
        }
        if (rename(made.c_str(), folder.c_str()) != 0) {
            int why_not = errno;
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
            errno = why_not;
            // Another run may have put its own in place first.
            if (!is_file(folder + "/hash.wav")) {
                error("cannot make the tone files in " + folder + ": " + std::strerror(errno));
                return false;
            }
        } else {
            note("made the tone files in " + folder);
        }
    }
    set_device_overlay(settings.sound_folder, folder);
    return true;
}

// --- what the command does, as the stand-in's observers see it ------------

// The tones that failed to play, for the report at the end of the run.
std::vector<SoundCall> &failed_tones() {
    static std::vector<SoundCall> failed;
    return failed;
}

void observe_sound(const SoundCall &call) {
    if (call.kind == SoundCall::sleep) {
        report_sleep(call.ms);
    } else if (!call.ended) {
        report_tone(call.path);
    } else if (!call.result) {
        failed_tones().push_back(call);
    }
}

void observe_box(const wchar_t *text, const wchar_t *caption, unsigned, int answer) {
    report_box(caption, text, answer);
}

void observe_dialog(const wchar_t *, int created, int shown, long end_code) {
    report_dialog(created != 0, shown != 0, end_code);
}

// --- an interrupted dial ---------------------------------------------------

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The recording keeps what was played so far; the signal then ends the
// process as it would have (SIGQUIT with its core dump, where the limits
// allow one). The terminal front end, while it shows a dialog, puts the
// terminal back before it passes the signal on to here.
extern "C" void on_ending_signal(int sig) {
    stand_in_sound_keep_recording_on_signal();
    static const char line[] = "\ntrovanel: interrupted\n";
    ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
    (void)ignored;
    signal(sig, SIG_DFL);
    raise(sig);
}

void watch_signals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    for (int sig : ending_signals) {
        sigaddset(&action.sa_mask, sig); // one ending at a time
    }
    action.sa_handler = on_ending_signal;
    for (int sig : ending_signals) {
        sigaction(sig, &action, nullptr);
    }
    // Output that nobody reads, or a file size limit, must not end a dial:
    // the writes fail and say so instead.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

// Whether the process has a terminal for the dialog, whatever its
// standard streams are.
bool has_terminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool terminal = isatty(fd) != 0;
    close(fd);
    return terminal;
}

// The command's settings as it will read them: the registry file given,
// or the device's trovanel.reg when there is one; false with why.
bool read_settings(CommandSettings &settings, std::string &why) {
    std::string registry =
        options().registry.empty() ? options().device + "/trovanel.reg" : options().registry;
    if (!options().registry.empty() || is_file(registry)) {
        char message[512];
        if (stand_in_registry_load_file(registry.c_str(), message, sizeof message) != 0) {
            why = std::string("cannot read the registry: ") + visible(message);
            return false;
        }
    }
    settings = command_settings_at_load();
    read_command_settings(&settings);
    return true;
}

// Sets up the stand-in platform for a run: 0, or the exit code after
// saying why not.
int set_up(const RunRequest &request, bool &recording_asked) {
    std::string why;
    if (!check_device(why)) {
        error(why);
        return exit_setup;
    }
    set_device_root(options().device);
    std::string contacts;
    if (!load_contacts(request.contacts, contacts)) {
        return exit_setup;
    }
    CommandSettings settings;
    if (!read_settings(settings, why)) {
        error(why);
        return exit_setup;
    }
    if (!provide_tone_files(settings)) {
        return exit_setup;
    }

    // The audio device: the one named (option or environment) must play;
    // without a name and without a sound card the dial goes to the null
    // device and is recorded.
    const char *from_environment = std::getenv("TROVANEL_AUDIO_DEVICE");
    std::string named = !options().audio_device.empty() ? options().audio_device
                        : from_environment != nullptr   ? from_environment
                                                        : "";
    std::string record = options().record;
    recording_asked = !record.empty();
    stand_in_sound_set_audio_device(named.empty() ? "default" : named);
    if (!stand_in_sound_audio_device_opens(why)) {
        if (!named.empty()) {
            error("the audio device " + named + " cannot be used: " + why);
            return exit_setup;
        }
        stand_in_sound_set_audio_device("null");
        if (record.empty()) {
            record = "trovanel-dial.wav";
        }
        note("no audio device (" + why + "); the dial plays to the null device" +
             (options().record.empty() ? " and is recorded to " + record : ""));
    }
    if (!record.empty() && !stand_in_sound_start_recording(record, why)) {
        if (recording_asked) {
            error("cannot record to " + record + ": " + why);
            return exit_setup;
        }
        note("the dial is not recorded to " + record + ": " + why);
    }

    char message[512];
    if (request.scripted) {
        int (*use)(const char *, char *, size_t) =
            request.strict ? stand_in_ui_use_strict_script : stand_in_ui_use_script;
        if (use(request.script.c_str(), message, sizeof message) != 0) {
            error(std::string("bad script: ") + message);
            return exit_usage;
        }
    } else if (has_terminal()) {
        stand_in_ui_use_terminal();
    } else {
        stand_in_ui_use_script(builtin_script.c_str(), message, sizeof message);
        note("no terminal: the dialog is answered with OK (its first number and first "
             "location), every box with its default button");
    }
    report_start(settings.tone_delay);
    stand_in_sound_set_observer(observe_sound);
    stand_in_ui_set_box_observer(observe_box);
    stand_in_ui_set_dialog_observer(observe_dialog);
    return exit_ok;
}

// How the recording's target was left, for a message: "; FILE was left as
// it was", or "" when there is no such file.
std::string left_as_it_was(const std::string &target) {
    struct stat info;
    return lstat(target.c_str(), &info) == 0 ? "; " + target + " was left as it was" : "";
}

// Completes the recording, or abandons it when the dial failed, and says
// where it went; an exit code when the recording that was asked for
// failed.
int finish_recording(bool asked, bool dial_failed) {
    RecordingEnd end =
        dial_failed ? stand_in_sound_abandon_recording() : stand_in_sound_finish_recording();
    if (end.leftovers_removed > 0) {
        note("removed " + std::to_string(end.leftovers_removed) +
             " leftover recording file(s) of killed dials beside " + end.target);
    }
    switch (end.outcome) {
    case RecordingEnd::kept:
        note("recorded to " + end.target);
        if (end.pauses_cut > 0) {
            note("the recording holds at most 60 s of each pause and 10 minutes of pauses in "
                 "all; " +
                 std::to_string(end.pauses_cut) + " pauses were cut");
        }
        return exit_ok;
    case RecordingEnd::empty:
        note("no tone was played, so nothing was recorded" + left_as_it_was(end.target));
        return exit_ok;
    case RecordingEnd::abandoned:
        note("the dial failed, so its recording was removed" + left_as_it_was(end.target));
        return exit_ok;
    case RecordingEnd::failed:
        error(end.failure + left_as_it_was(end.target));
        return asked ? exit_setup : exit_ok;
    case RecordingEnd::not_open:
        break;
    }
    return exit_ok;
}

} // namespace

// The stand-in's system code page is the process's locale.
void backend_start() {
    std::setlocale(LC_ALL, "");
}

void backend_add_contacts_options(CLI::App &command) {
    command.add_option("--device", options().device, "host folder that stands for the device")
        ->capture_default_str();
}

void backend_add_run_options(CLI::App &command) {
    command.add_option("--registry", options().registry, "registry file (.reg) with the settings")
        ->default_str("DEVICE/trovanel.reg");
    command
        .add_option("--device", options().device, "host folder that stands for the device's root")
        ->capture_default_str();
    command.add_option("--audio-device", options().audio_device,
                       "ALSA playback device (default: $TROVANEL_AUDIO_DEVICE, else \"default\", "
                       "else the null device with a recording)");
    command.add_option("--record", options().record,
                       "also record the whole dial to this WAV file (a regular file or a new "
                       "one, replaced only when a tone was played and the dial did not fail)");
}

std::string backend_module_help() {
    return "the module to load (default: $TROVANEL_MODULE, else libtrovanel.so beside this "
           "program or in " TROVANEL_LIBDIR_FROM_BINDIR ")";
}

std::string backend_contacts_help() {
    return "vCard file of the contacts (default: DEVICE/contacts.vcf)";
}

bool backend_contacts_file(const std::string &given, std::string &path, std::string &why) {
    if (!given.empty()) {
        path = given;
        return true;
    }
    if (!check_device(why)) {
        return false;
    }
    path = options().device + "/contacts.vcf";
    return true;
}

bool backend_make_folder(const std::string &folder, std::string &why) {
    return make_folders(folder, why);
}

void backend_print(const std::string &utf8) {
    std::fputs(utf8.c_str(), stdout);
    std::fflush(stdout);
}

void backend_add_location_options(CLI::App &command) {
    command.add_option("--device", options().device, "host folder that stands for the device")
        ->capture_default_str();
    command.add_option("--registry", options().registry, "registry file (.reg) with the settings")
        ->default_str("DEVICE/trovanel.reg");
}

// The device path the settings give, under the device folder.
bool backend_location_file(std::string &path, std::string &why) {
    if (!check_device(why)) {
        return false;
    }
    set_device_root(options().device);
    CommandSettings settings;
    if (!read_settings(settings, why)) {
        return false;
    }
    if (!map_device_path(settings.location_file, path)) {
        why = std::string("the location file ") + settings.location_file +
              " is not a path inside the device";
        return false;
    }
    return true;
}

// The stand-in's code page is the locale's: UTF-8 as it is, other
// encodings converted character by character (a byte that is no
// character stays as it is, and is shown as \xNN).
std::string backend_utf8_of_system_text(const std::string &text) {
    const char *codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) {
        return text;
    }
    std::string out;
    std::mbstate_t state{};
    size_t i = 0;
    while (i < text.size()) {
        wchar_t c = 0;
        size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        if (length == 0 || length > text.size() - i) {
            out += text[i];
            state = std::mbstate_t{};
            ++i;
            continue;
        }
        out += utf8_of(std::wstring(1, c));
        i += length;
    }
    return out;
}

bool backend_write_new_file(const std::string &path, const std::string &bytes, std::string &why) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    bool written = done == bytes.size() && fsync(fd) == 0;
    int why_not = errno;
    if (close(fd) != 0 || !written) {
        why = "cannot write " + path + ": " + std::strerror(written ? errno : why_not);
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool backend_replace_file(const std::string &from, const std::string &to, std::string &why) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

RunResult backend_run(const RunRequest &request) {
    RunResult result;
    watch_signals();
    bool recording_asked = false;
    result.setup_exit = set_up(request, recording_asked);
    if (result.setup_exit != 0) {
        stand_in_sound_finish_recording();
        return result;
    }
    LoadedModule module;
    std::string why;
    if (!load_module(request.module, module, why)) {
        error(why);
        stand_in_sound_finish_recording();
        result.setup_exit = exit_setup;
        return result;
    }
    std::vector<DWORD> items(request.item_ids.begin(), request.item_ids.end());
    if (items.empty()) {
        items.push_back(0);
    }
    result.result = module.command(nullptr, request.item_type, request.item_count, items.data());
    unload_module(module);
    for (const SoundCall &call : failed_tones()) {
        report_tone_failed(call.host_path.empty() ? utf8_of(call.path) : call.host_path,
                           call.failure);
    }
    report_end(result.result);
    char fault[512];
    if (request.scripted && stand_in_ui_script_finish(fault, sizeof fault)) {
        result.script_fault = fault;
    }
    result.recording_exit = finish_recording(recording_asked, report_showed_failure());
    return result;
}

} // namespace host
