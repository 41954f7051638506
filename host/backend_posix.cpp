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

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
// the build tree): read-only data. The path has no "bin/.." in it, so that
// messages and the help name the folder itself.
std::string demo_device() {
    const std::filesystem::path beside =
        program_folder() + "/" TROVANEL_DATADIR_FROM_BINDIR "/trovanel/device";
    return beside.lexically_normal().string();
}

// The user's own device: $XDG_DATA_HOME/trovanel/device (an absolute
// path), else ~/.local/share/trovanel/device; "" when there is neither.
std::string own_device() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/trovanel/device";
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/trovanel/device";
    }
    return "";
}

// The device a command takes without --device, for the help.
std::string device_order() {
    return "$TROVANEL_DEVICE, else ~/.local/share/trovanel/device when it exists, else the demo "
           "device " +
           demo_device();
}

struct Options {
    std::string device; // --device; "" when not given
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

bool exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The device the commands use: --device, else $TROVANEL_DEVICE, else the
// user's own device when it exists, else the demo device. named says
// whether the user named it (option or environment).
std::string device_folder(bool *named = nullptr) {
    const char *environment = std::getenv("TROVANEL_DEVICE");
    std::string given = !options().device.empty()                       ? options().device
                        : environment != nullptr && environment[0] != 0 ? environment
                                                                        : "";
    if (named != nullptr) {
        *named = !given.empty();
    }
    if (!given.empty()) {
        return given;
    }
    std::string own = own_device();
    return !own.empty() && exists(own) ? own : demo_device();
}

bool same_folder(const std::string &a, const std::string &b) {
    struct stat first;
    struct stat second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A path as the user reads it: "~/..." when it is under $HOME.
std::string as_user_sees_it(const std::string &path) {
    const char *home = std::getenv("HOME");
    std::string prefix = home != nullptr && home[0] == '/' ? std::string(home) : "";
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    if (prefix.size() > 1 && path.compare(0, prefix.size() + 1, prefix + "/") == 0) {
        return "~" + path.substr(prefix.size());
    }
    return path;
}

// The device folder, checked; false with why.
bool check_device(std::string &why) {
    const std::string device = device_folder();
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

bool make_folders(const std::string &folder, std::string &why, mode_t mode = 0755) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), mode);
    }
    struct stat info;
    if (mkdir(folder.c_str(), mode) != 0 &&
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

// Removes the folders beside own that an interrupted copy left ("device.~"
// and six characters, as mkdtemp names them) and that are more than a
// minute old.
void remove_interrupted_copies(const std::string &own) {
    namespace fs = std::filesystem;
    const fs::path target(own);
    const std::string start = target.filename().string() + ".~";
    std::error_code failed;
    for (const fs::directory_entry &entry : fs::directory_iterator(target.parent_path(), failed)) {
        const std::string name = entry.path().filename().string();
        struct stat info;
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0 ||
            lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_mtime > time(nullptr) - 60) {
            continue;
        }
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

// Makes the user's own device at own as a copy of the demo device: copied
// into a new folder beside it, made writable by the user, and renamed into
// place, so that an interrupted copy leaves no half device. Another run
// that made it first is as good. false with why.
bool copy_demo_device(const std::string &own, std::string &why) {
    namespace fs = std::filesystem;
    const std::string parent = fs::path(own).parent_path().string();
    if (!make_folders(parent, why, 0700)) {
        return false;
    }
    remove_interrupted_copies(own);
    std::string made = own + ".~XXXXXX";
    if (mkdtemp(&made[0]) == nullptr) {
        why = "cannot create a folder beside " + own + ": " + std::strerror(errno);
        return false;
    }
    std::error_code failed;
    fs::copy(demo_device(), made, fs::copy_options::recursive, failed);
    std::error_code walked;
    for (fs::recursive_directory_iterator entry(made, walked), end;
         !failed && !walked && entry != end; entry.increment(walked)) {
        fs::permissions(entry->path(), fs::perms::owner_write, fs::perm_options::add, failed);
    }
    if (!failed && walked) {
        failed = walked;
    }
    if (!failed && rename(made.c_str(), own.c_str()) != 0) {
        failed = std::error_code(errno, std::generic_category());
        if (exists(own)) {
            failed.clear(); // another run put its copy in place first
        }
    }
    std::error_code ignored;
    fs::remove_all(made, ignored);
    if (failed) {
        why = "cannot copy the demo device to " + own + ": " + failed.message();
        return false;
    }
    return true;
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

// What the handler of an ending signal says of the dial, in values it may
// read: the recording's target as the messages show it (once shown_ready
// is set), and the tones that have played to their end.
struct InterruptedDial {
    std::string shown_target;
    volatile sig_atomic_t shown_ready = 0;
    volatile sig_atomic_t tones = 0;
};

InterruptedDial &interrupted_dial() {
    static InterruptedDial d;
    return d;
}

void observe_sound(const SoundCall &call) {
    if (call.kind == SoundCall::sleep) {
        report_sleep(call.ms);
    } else if (!call.ended) {
        report_tone(call.path);
    } else if (!call.result) {
        failed_tones().push_back(call);
    } else {
        interrupted_dial().tones = interrupted_dial().tones + 1;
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

// Async-signal-safe writes of the handler's message to standard error.
void say(const char *text, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

void say(const char *text) {
    say(text, std::strlen(text));
}

// "1 tone", "7 tones".
void say_tones(unsigned count) {
    char digits[16];
    std::size_t at = sizeof digits;
    unsigned left = count;
    do {
        digits[--at] = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left > 0);
    say(digits + at, sizeof digits - at);
    say(count == 1 ? " tone" : " tones");
}

// "; TARGET was left as it was" when the target is there.
void say_left_as_it_was() {
    const InterruptedDial &d = interrupted_dial();
    struct stat info;
    if (d.shown_ready != 0 && lstat(d.shown_target.c_str(), &info) == 0) {
        say("; ");
        say(d.shown_target.c_str());
        say(" was left as it was");
    }
}

// "trovanel: interrupted", and what the dial left: the tones played, and
// where the recording went.
void say_interrupted(const RecordingOnSignal &recording) {
    const InterruptedDial &d = interrupted_dial();
    const unsigned tones = static_cast<unsigned>(d.tones);
    say("\ntrovanel: interrupted");
    switch (recording.outcome) {
    case RecordingEnd::kept:
        say("; the recording ");
        if (d.shown_ready != 0) {
            say(d.shown_target.c_str());
            say(" ");
        }
        say("holds the ");
        say_tones(recording.sounds);
        say(" played");
        break;
    case RecordingEnd::empty:
        say(" before any tone was played, so nothing was recorded");
        say_left_as_it_was();
        break;
    case RecordingEnd::abandoned:
        say(" after a tone had failed to play, so the recording was removed");
        say_left_as_it_was();
        break;
    case RecordingEnd::failed:
        say(" after ");
        say_tones(tones);
        say("; the recording could not be kept");
        say_left_as_it_was();
        break;
    case RecordingEnd::not_open:
        if (tones == 0) {
            say(" before any tone was played");
        } else {
            say(" after ");
            say_tones(tones);
        }
        break;
    }
    say("\n");
}

// The recording keeps what was played so far, and the message says what
// was kept; the signal then ends the process as it would have (SIGQUIT
// with its core dump, where the limits allow one), so its exit status is
// the signal's. The terminal front end, while it shows a dialog, puts the
// terminal back before it passes the signal on to here.
extern "C" void on_ending_signal(int sig) {
    say_interrupted(stand_in_sound_keep_recording_on_signal());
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
        options().registry.empty() ? device_folder() + "/trovanel.reg" : options().registry;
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
    set_device_root(device_folder());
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
            // Named in full where the current folder is known, so that the
            // messages say where the recording is.
            std::error_code unknown;
            const std::filesystem::path here = std::filesystem::current_path(unknown);
            record = unknown ? "trovanel-dial.wav" : (here / "trovanel-dial.wav").string();
        }
        note("no audio device (" + why + "); the dial plays to the null device" +
             (options().record.empty() ? " and is recorded to " + record : ""));
    }
    if (!record.empty()) {
        if (stand_in_sound_start_recording(record, why)) {
            interrupted_dial().shown_target = record;
            interrupted_dial().shown_ready = 1;
        } else if (recording_asked) {
            error("cannot record to " + record + ": " + why);
            return exit_setup;
        } else {
            note("the dial is not recorded to " + record + ": " + why);
        }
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
        ->default_str(device_order());
}

void backend_add_run_options(CLI::App &command) {
    command.add_option("--registry", options().registry, "registry file (.reg) with the settings")
        ->default_str("DEVICE/trovanel.reg");
    command
        .add_option("--device", options().device, "host folder that stands for the device's root")
        ->default_str(device_order());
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
    return "vCard file of the contacts, or a folder of them (default: DEVICE/contacts.vcf)";
}

bool backend_contacts_file(const std::string &given, std::string &path, std::string &why) {
    if (!given.empty()) {
        path = given;
        return true;
    }
    if (!check_device(why)) {
        return false;
    }
    path = device_folder() + "/contacts.vcf";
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
        ->default_str(device_order());
    command.add_option("--registry", options().registry, "registry file (.reg) with the settings")
        ->default_str("DEVICE/trovanel.reg");
}

// The device path the settings give, under the device folder.
bool backend_location_file(std::string &path, std::string &why) {
    if (!check_device(why)) {
        return false;
    }
    set_device_root(device_folder());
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

bool backend_device_for_edit(std::string &why) {
    bool named = false;
    const std::string device = device_folder(&named);
    const std::string demo = demo_device();
    if (!same_folder(device, demo)) {
        return true;
    }
    if (named) {
        why = device + " is the demo device, the program's own data, which it does not change; "
                       "without --device and TROVANEL_DEVICE an edit makes your own device as a "
                       "copy of it";
        return false;
    }
    const std::string own = own_device();
    if (own.empty()) {
        why = "the demo device is the program's own data, which it does not change, and there is "
              "no folder for your own device: set HOME or XDG_DATA_HOME, or give --device";
        return false;
    }
    if (!copy_demo_device(own, why)) {
        return false;
    }
    if (same_folder(own, demo)) {
        why = "your own device " + as_user_sees_it(own) +
              " is the demo device (a link to it), which the program does not change";
        return false;
    }
    options().device = own;
    note("your own device is now " + as_user_sees_it(own) + ", copied from the demo device");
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

LockResult backend_lock_file(const std::string &path, int wait_ms, FileLock &lock,
                             std::string &why) {
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0644);
    int why_not = errno;
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = fd >= 0 ? "its lock file " + path + " is not a regular file"
              : why_not == ELOOP
                  ? "its lock file " + path + " is a link"
                  : "cannot create its lock file " + path + ": " + std::strerror(why_not);
        if (fd >= 0) {
            close(fd);
        }
        return LockResult::failed;
    }
    // Asked again every few milliseconds until the wait is over.
    const long step_ms = 5;
    for (long waited = 0;; waited += step_ms) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.handle = fd;
            return LockResult::taken;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            why = "cannot lock " + path + ": " + std::strerror(errno);
            close(fd);
            return LockResult::failed;
        }
        if (waited >= wait_ms) {
            close(fd);
            return LockResult::busy;
        }
        struct timespec pause = {0, step_ms * 1000000};
        nanosleep(&pause, nullptr);
    }
}

void backend_unlock_file(FileLock &lock) {
    if (lock.handle >= 0) {
        close(static_cast<int>(lock.handle)); // ends the lock
        lock.handle = -1;
    }
}

bool backend_file_writable(const std::string &path, std::string &why) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return true; // made new
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        why = std::string("it is read-only (mode ") + mode + ")";
        return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
        why = std::string("it is not writable for you (mode ") + mode + ", " +
              std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::vector<std::string>
backend_remove_old_files(const std::string &folder,
                         const std::function<bool(const std::string &name)> &is_leftover,
                         int min_age_s) {
    std::vector<std::string> removed;
    DIR *listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return removed;
    }
    const time_t before = time(nullptr) - min_age_s;
    while (const dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (is_leftover(name) &&
            fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime < before &&
            unlinkat(dirfd(listing), entry->d_name, 0) == 0) {
            removed.push_back(name);
        }
    }
    closedir(listing);
    return removed;
}

bool backend_write_new_file(const std::string &path, const std::string &bytes,
                            const std::string &like, std::string &why) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The owner and group of like where this user may give them; a group
    // that cannot be kept gets no rights, so that nobody reads the copy who
    // could not read like.
    struct stat model;
    mode_t mode = 0600;
    if (stat(like.c_str(), &model) == 0) {
        mode = model.st_mode & 0777;
        struct stat made;
        if (fchown(fd, model.st_uid, model.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0 &&
            (fstat(fd, &made) != 0 || made.st_gid != model.st_gid)) {
            mode &= ~static_cast<mode_t>(S_IRWXG);
        }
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
    bool written = done == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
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
    if (!request.play.empty() && module.player == nullptr) {
        error("the module lacks " DIAL_STRING_PLAYER_EXPORT ", which plays a number without a "
              "contact");
        unload_module(module);
        stand_in_sound_finish_recording();
        result.setup_exit = exit_setup;
        return result;
    }
    std::vector<DWORD> items(request.item_ids.begin(), request.item_ids.end());
    if (items.empty()) {
        items.push_back(0);
    }
    result.result = !request.play.empty() ? module.player(nullptr, request.play.c_str())
                                          : module.command(nullptr, request.item_type,
                                                           request.item_count, items.data());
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
