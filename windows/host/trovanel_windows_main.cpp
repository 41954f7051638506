// trovanel.exe: plays the contacts application on Windows. It lists the
// contacts of a vCard file, writes the tone files, and loads the tone-dialer
// module trovanel.dll with LoadLibraryW and calls its CePimCommand for a
// contact, as the contacts application does: on its own thread, with COM
// initialised there, owning the dialog and the boxes with its window. The
// contacts come through the contact object model server
// (trovanel_contacts.dll, registered with regsvr32); the settings from the
// registry; the sound from the system's PlaySoundW.
#include "host_windows.h"

#include "contact_store.h"
#include "tone_generator.h"

#include <CLI/CLI.hpp>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Exit codes, as on Linux, and one more for a run that did not end in time.
enum ExitCode {
    exit_ok = 0,     // dialed, cancelled by the user, or listed
    exit_failed = 1, // the command showed a failure in a box
    exit_usage = 2,  // wrong usage, or a script that did not fit
    exit_setup = 3,  // a file, the module or COM could not be used
};

// Must agree with what the module exports as CePimCommand: the address is cast to this type, so a
// mismatch would go unnoticed until the call.
typedef int (*CommandFunction)(HWND window, int item_type, int item_count, const DWORD *item_ids);

// The default value of this key is the path of the server's DLL, which registered_server reads.
const wchar_t server_key[] = L"CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}\\InprocServer32";

// Filled by the command line parser and then only read. script_given is kept apart from script so
// that an empty script still means a scripted run, in which no person is expected to answer.
struct Options {
    std::string contacts;
    std::string module;
    std::string script;
    bool script_given = false;
    std::string log;
    std::string screenshot;
    double timeout_s = 120;
    bool quiet = false;
};

// Goes to standard error, so messages do not mix with a contact list that is sent to a file or a
// pipe.
void fail(const std::string &message) {
    fprintf(stderr, "trovanel: %s\n", message.c_str());
}

// Text of the system code page (the program's arguments) as wide text.
std::wstring wide_of_ansi(const std::string &text) {
    if (text.empty()) {
        return L"";
    }
    // With a length of -1 the count includes the closing zero: "abc" needs 4 units and the resize
    // below brings the text back to 3. When the conversion fails the count is 0; the buffer still
    // gets one zero unit, so the result is an empty text.
    int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], units);
    out.resize(wcslen(out.c_str()));
    return out;
}

// The reverse of wide_of_ansi, with the same handling of the closing zero. Characters that the
// code page lacks are replaced, so the result may not name the same file as the wide text.
std::string ansi_of(const std::wstring &text) {
    if (text.empty()) {
        return "";
    }
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

// The separator itself is dropped: "C:\a\b.dll" gives "C:\a". A bare file name gives ".", so
// callers can append a separator and a name either way.
std::wstring folder_of(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring this_program() {
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with a length of MAX_PATH. The bare name is
    // returned then, which folder_of turns into the current folder.
    return length > 0 && length < MAX_PATH ? path : L"trovanel.exe";
}

// The registered contact object model server's DLL; empty when none is.
std::wstring registered_server() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, server_key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return L"";
    }
    // One unit more than the size offered to the registry below: a stored value need not end in a
    // zero, and the spare unit, zeroed here, ends it.
    wchar_t path[MAX_PATH + 1] = L"";
    DWORD size = MAX_PATH * sizeof(wchar_t);
    DWORD type = 0;
    LONG status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(path), &size);
    RegCloseKey(key);
    // A value of another type, or one too long for the buffer, counts as no server.
    return status == ERROR_SUCCESS && type == REG_SZ ? path : L"";
}

// The contacts file that the server reads: the one given, else the one
// named by TROVANEL_CONTACTS, else contacts.vcf beside the server. The
// server is in this process, so a file given here is handed to it through
// the process's environment.
std::string contacts_file(const Options &options) {
    if (!options.contacts.empty()) {
        SetEnvironmentVariableW(L"TROVANEL_CONTACTS", wide_of_ansi(options.contacts).c_str());
        return options.contacts;
    }
    wchar_t named[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(L"TROVANEL_CONTACTS", named, MAX_PATH);
    // For a value that does not fit, the call returns the size it needs, which is at least
    // MAX_PATH; such a value is passed over like an unset one.
    if (length > 0 && length < MAX_PATH) {
        return ansi_of(named);
    }
    std::wstring server = registered_server();
    return server.empty() ? "" : ansi_of(folder_of(server) + L"\\contacts.vcf");
}

// Prints UTF-8 text: as it is to a file or a pipe, as wide text to a
// console, which shows it whatever its code page.
void print(const std::string &utf8) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which makes it the test for a redirected output.
    if (GetConsoleMode(out, &mode)) {
        std::wstring wide = wide_of(utf8);
        DWORD written = 0;
        WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        fputs(utf8.c_str(), stdout);
    }
}

// Reads the file through the contact store directly, without COM or the module, so listing works
// with no server registered as long as a file is named. Warnings about the file go to standard
// error and do not stop the listing.
int list_contacts(const Options &options) {
    std::string path = contacts_file(options);
    if (path.empty()) {
        fail("no contacts file: give --contacts FILE, set TROVANEL_CONTACTS, or register "
             "trovanel_contacts.dll with contacts.vcf beside it");
        return exit_setup;
    }
    char error[512];
    if (stand_in_contacts_load_file(path.c_str(), error, sizeof error) != 0) {
        fail(std::string("cannot read the contacts: ") + error);
        return exit_setup;
    }
    for (size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
        fprintf(stderr, "trovanel: warning: %s\n", stand_in_contacts_warning(i));
    }
    static const char *const kinds[] = {"Home", "Home2", "Work", "Work2", "Mobile", "Radio"};
    // print may write to the console past the buffer of stdout, so text already waiting there has
    // to go out first to keep its order.
    fflush(stdout);
    // Identifiers start at 1 and may have gaps. The number printed is the one that the dial
    // subcommand takes.
    for (uint32_t id = 1; id <= stand_in_contacts_last_id(); ++id) {
        if (!stand_in_contacts_exists(id)) {
            continue;
        }
        auto field = [id](ContactField f) {
            // A field without a text may come back as null; it is turned into an empty string so
            // that the tests below need only empty().
            const char *text = stand_in_contacts_field(id, f);
            return text != nullptr ? std::string(text) : std::string();
        };
        // The last name comes first, as in "Smith, Ann"; the comma is left out when there is only
        // one of the two.
        std::string name = field(CONTACT_FIELD_LAST_NAME);
        if (!field(CONTACT_FIELD_FIRST_NAME).empty()) {
            name += (name.empty() ? "" : ", ") + field(CONTACT_FIELD_FIRST_NAME);
        }
        char number[16];
        snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(id));
        std::string line = number + (name.empty() ? std::string("(no name)") : name);
        if (!field(CONTACT_FIELD_COMPANY).empty()) {
            line += "  [" + field(CONTACT_FIELD_COMPANY) + "]";
        }
        line += "\n";
        bool any = false;
        for (int k = 0; k < 6; ++k) {
            // Relies on the six number fields following CONTACT_FIELD_HOME one after another in
            // the order of kinds; a change in that order would put wrong labels on the numbers.
            std::string phone = field(static_cast<ContactField>(CONTACT_FIELD_HOME + k));
            if (!phone.empty()) {
                char label[16];
                snprintf(label, sizeof label, "       %-6s ", kinds[k]);
                line += label + phone + "\n";
                any = true;
            }
        }
        if (!any) {
            line += "       (no numbers)\n";
        }
        print(line);
    }
    return exit_ok;
}

// Creates the folder and the folders it is in, where they are missing.
bool create_folders(const std::wstring &folder) {
    // The search starts at 1 so that a leading separator does not give an empty parent. For
    // "C:\a\b" the parents are "C:", which is skipped as a drive, and "C:\a"; the folder itself is
    // made after the loop.
    for (size_t at = folder.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1)) {
        std::wstring parent = folder.substr(0, at);
        if (!parent.empty() && parent.back() != L':') {
            // The result is ignored because a parent often exists already. If one really cannot be
            // made, the last call below fails and reports it.
            CreateDirectoryW(parent.c_str(), nullptr);
        }
    }
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The options are checked before anything is created, so a bad tone length leaves no folder
// behind. That is wrong usage; trouble with the folder or the files is a setup failure.
int write_tones(const std::string &folder, uint32_t ms) {
    ToneOptions tones;
    tones.ms = ms;
    std::string error;
    if (!check_tone_options(tones, error)) {
        fail(error);
        return exit_usage;
    }
    if (!create_folders(wide_of_ansi(folder))) {
        fail("cannot create the folder " + folder);
        return exit_setup;
    }
    if (!write_dtmf_tone_files(folder, tones, error)) {
        fail(error);
        return exit_setup;
    }
    printf("wrote the twelve tone files into %s\n", folder.c_str());
    return exit_ok;
}

// The settings as the command will find them at its first call: the sound
// folder from installdir, else the built-in one; the tone delay from
// tonedelay, 100 ms when the key lacks it, 0 without the key.
struct ExpectedSettings {
    std::wstring sound_folder = L"\\Program Files\\Trovanel\\wav\\";
    DWORD tone_delay = 0;
};

ExpectedSettings expected_settings() {
    ExpectedSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        // Without the key the defaults of the struct stand: the built-in folder and no tone delay.
        return settings;
    }
    wchar_t text[261] = L"";
    DWORD size = 260 * sizeof(wchar_t);
    if (RegQueryValueExW(key, L"installdir", nullptr, nullptr, reinterpret_cast<BYTE *>(text),
                         &size) == ERROR_SUCCESS) {
        // installdir is the program's folder, so "C:\T" becomes "C:\T\wav\". The closing separator
        // matters: run_command appends file names directly.
        settings.sound_folder = std::wstring(text) + L"\\wav\\";
    }
    DWORD delay = 0;
    // The query for installdir has overwritten size with the length of its text, so it must be set
    // anew for the number.
    size = sizeof delay;
    settings.tone_delay = RegQueryValueExW(key, L"tonedelay", nullptr, nullptr,
                                           reinterpret_cast<BYTE *>(&delay), &size) == ERROR_SUCCESS
                              ? delay
                              : 100;
    RegCloseKey(key);
    return settings;
}

// The window of the contacts application: it owns the dialog and the boxes.
// It is never shown.
HWND make_owner_window() {
    // The default window procedure is enough, as the window only serves as an owner. It is made on
    // the thread that calls the command, which is also the thread whose windows the driver
    // watches.
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TrovanelContacts";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"Contacts", WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 240, 320, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

// A box that reports a failure of the command (the fallback to the
// built-in location only warns: dialing goes on).
bool reports_failure(const BoxSeen &box) {
    // Compares the whole text, line end included, so it must stay equal to what the module shows.
    // Every other box makes the run end with exit_failed.
    return box.text != L"Unable to determine location\n";
}

// Checks all options before it opens the log or loads anything, so wrong usage has no side
// effects. Then it sets up the record, COM, the module, the import watch and the driver, calls the
// command, and takes them down again. The exit code is settled last, from the script's fault and
// the boxes seen.
int run_command(const Options &options, int type, int count, const std::vector<uint32_t> &ids) {
    DriverOptions driver;
    if (options.script_given) {
        std::string error;
        if (!parse_script(options.script, driver.actions, error)) {
            fail("bad script: " + error);
            return exit_usage;
        }
        driver.scripted = true;
    }
    // Written as a negated range so that a NaN, for which every comparison is false, is refused as
    // well.
    if (!(options.timeout_s > 0 && options.timeout_s <= 3600)) {
        fail("the timeout must be more than 0 and at most 3600 seconds");
        return exit_usage;
    }
    // Seconds become milliseconds, 0.5 giving 500; the upper limit of 3600 gives 3600000, which
    // fits a DWORD.
    driver.command_timeout_ms = static_cast<DWORD>(options.timeout_s * 1000);
    driver.screenshot = wide_of_ansi(options.screenshot);
    // The capture is taken between the selections and the press of a script, so without a script
    // there is no moment for it.
    if (!driver.screenshot.empty() && !driver.scripted) {
        fail("--screenshot needs --script");
        return exit_usage;
    }
    FILE *log = nullptr;
    if (!options.log.empty()) {
        log = _wfopen(wide_of_ansi(options.log).c_str(), L"wb");
        if (log == nullptr) {
            fail("cannot write the log " + options.log);
            return exit_setup;
        }
    }
    // log is null when no log was asked for. From here on each return must pass record_close.
    record_open(log);
    // Called for its side effect: it puts the given file into the environment, which must happen
    // before the command brings up the contact server. The returned path is not needed.
    contacts_file(options);

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // FAILED lets through S_FALSE, the answer when COM was already initialised on this thread;
    // that too has to be matched by CoUninitialize.
    if (FAILED(com)) {
        fail("COM cannot be initialised on this thread");
        record_close();
        return exit_setup;
    }
    // The default is a path beside this program, so the module found does not depend on the DLL
    // search order.
    std::wstring module_path = options.module.empty()
                                   ? folder_of(this_program()) + L"\\trovanel.dll"
                                   : wide_of_ansi(options.module);
    HMODULE module = LoadLibraryW(module_path.c_str());
    auto command = module != nullptr ? reinterpret_cast<CommandFunction>(reinterpret_cast<void *>(
                                           GetProcAddress(module, "CePimCommand")))
                                     : nullptr;
    std::string error;
    // The imports are watched only when the command was found. The message below tests the causes
    // in the same order, module, command, imports, so that the first one to fail is named.
    if (command == nullptr || !watch_module_imports(module, error)) {
        fail(module == nullptr    ? "cannot load the module " + utf8_of(module_path)
             : command == nullptr ? "the module " + utf8_of(module_path) + " has no CePimCommand"
                                  : error);
        if (module != nullptr) {
            FreeLibrary(module);
        }
        CoUninitialize();
        record_close();
        return exit_setup;
    }
    ExpectedSettings settings = expected_settings();
    const std::wstring &tones = settings.sound_folder;
    // Only hash.wav is looked for, as a sign of the whole set. Its absence gives a hint and does
    // not end the run.
    if (!options.quiet &&
        GetFileAttributesW((tones + L"hash.wav").c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The hint drops the closing backslash of the folder: in front of the quote it would
        // escape it when the line is pasted as a command.
        fprintf(stderr, "trovanel: no tone files in %s; write them with: trovanel tones \"%s\"\n",
                utf8_of(tones).c_str(), utf8_of(tones.substr(0, tones.size() - 1)).c_str());
    }
    // Must come before the command runs, because watched_sleep needs the tone delay to tell the
    // sleeps apart from the first tone on.
    show_dial_symbols(!options.quiet, settings.tone_delay);

    HWND owner = make_owner_window();
    // Copied because uint32_t and DWORD are different types on Windows, although of the same size.
    std::vector<DWORD> items(ids.begin(), ids.end());
    if (items.empty()) {
        // With no identifiers data() could be null; one zero entry gives the command an address it
        // can read. The count that is passed stays the one asked for.
        items.push_back(0);
    }
    // The driver has to run before the command is called: the command keeps this thread busy until
    // its dialog and boxes are closed, so they must be answered from another thread.
    if (!start_window_driver(GetCurrentThreadId(), driver)) {
        fail("cannot start the thread that watches the windows");
        FreeLibrary(module);
        CoUninitialize();
        record_close();
        return exit_setup;
    }
    int result = command(owner, type, count, items.data());
    // Waits for the driver's thread to end, so the fault, the actions left and the boxes read
    // below are final.
    stop_window_driver();
    // Ends the line of symbols, so the messages that follow start on a line of their own.
    if (dial_line_started()) {
        printf("\n");
    }
    if (owner != nullptr) {
        DestroyWindow(owner);
    }
    // The module is unloaded while COM is still initialised, so anything it releases on unloading
    // can still reach COM.
    FreeLibrary(module);
    CoUninitialize();

    record_line("result " + std::to_string(result));
    std::string fault = driver_script_fault();
    // Leftover actions are noted only when there was no fault, since a fault explains them by
    // itself. They do not change the exit code.
    if (driver.scripted && driver_actions_left() > 0 && fault.empty()) {
        record_line("script: " + std::to_string(driver_actions_left()) + " actions left");
    }
    record_close();
    if (!options.quiet) {
        fprintf(stderr, "trovanel: the command returned %d\n", result);
    }
    // A fault of the script outranks the boxes: a run that went off its script returns exit_usage
    // even if the command also showed a failure.
    if (!fault.empty()) {
        fail("the script did not fit: " + fault);
        return exit_usage;
    }
    for (const BoxSeen &box : boxes_seen()) {
        if (reports_failure(box)) {
            return exit_failed;
        }
    }
    return exit_ok;
}

// Shared by dial and command, which write into the same Options; only one subcommand is accepted
// per run, so they cannot overwrite each other. The options must outlive the parse, as the parser
// keeps references to them.
void add_command_options(CLI::App &command, Options &options) {
    command.add_option("--contacts", options.contacts,
                       "vCard file of the contacts (default: $TROVANEL_CONTACTS, or "
                       "contacts.vcf beside the registered trovanel_contacts.dll)");
    command.add_option("--module", options.module,
                       "the module to load (default: trovanel.dll beside this program)");
    // The callback runs when the option is given, which records its presence apart from its text.
    command
        .add_option("--script", options.script,
                    "answer the dialog and the boxes with these actions instead of a person, "
                    "e.g. \"select 1001 1; press 1; box ok\"")
        ->each([&options](const std::string &) { options.script_given = true; });
    command.add_option("--log", options.log,
                       "write what the command showed and played to this file");
    command.add_option("--screenshot", options.screenshot,
                       "with --script: save the dialog as a BMP file before its button is "
                       "pressed");
    command
        .add_option("--timeout", options.timeout_s,
                    "with --script: seconds the command may take before the run is given up")
        ->capture_default_str();
    command.add_flag("-q,--quiet", options.quiet, "say only what fails");
}

} // namespace

int main(int argc, char **argv) {
    setlocale(LC_ALL, "");
    CLI::App app{"trovanel: the tone dialer's host on Windows: it loads trovanel.dll and calls "
                 "its command as the contacts application does.\n"
                 "Exit codes: 0 dialed, cancelled or done; 1 the command showed a failure; "
                 "2 wrong usage or a script that did not fit; 3 a file, the module or COM could "
                 "not be used; 4 a window or the command did not end in time.",
                 "trovanel"};
    app.require_subcommand(1);
    Options options;

    CLI::App *contacts = app.add_subcommand("contacts", "list the contacts with their identifiers");
    contacts->add_option("--contacts", options.contacts,
                         "vCard file of the contacts (default: as the object model server "
                         "finds it)");

    // The parser writes into this and the other locals by reference during app.parse, so they have
    // to live in main until then; their initial values are the defaults.
    uint32_t dial_id = 0;
    CLI::App *dial =
        app.add_subcommand("dial", "dial a contact: the number dialog, then the tones");
    dial->add_option("OID", dial_id, "the contact's identifier (see: trovanel contacts)")
        ->required();
    add_command_options(*dial, options);

    int type = 0;
    int count = 1;
    std::vector<uint32_t> ids;
    CLI::App *command =
        app.add_subcommand("command", "call the command with any item type, count and identifiers");
    command->add_option("--type", type, "item type (0: contacts)")->capture_default_str();
    command->add_option("--count", count, "item count")->capture_default_str();
    command->add_option("OID", ids, "identifiers of the selected items");
    add_command_options(*command, options);

    std::string folder;
    uint32_t ms = 100;
    CLI::App *tones = app.add_subcommand("tones", "write the twelve DTMF tone files");
    tones->add_option("DIR", folder, "folder for 0.wav to 9.wav, star.wav, hash.wav")->required();
    tones->add_option("--ms", ms, "tone length in milliseconds")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // exit prints the help or the error. It returns 0 for a request for help; the library's
        // other codes are folded into exit_usage, so they cannot be mistaken for this program's
        // own.
        int code = app.exit(error);
        return code == 0 ? exit_ok : exit_usage;
    }
    if (*contacts) {
        return list_contacts(options);
    }
    if (*dial) {
        // A dial is the command with item type 0, the contacts, and exactly one identifier.
        return run_command(options, 0, 1, {dial_id});
    }
    if (*command) {
        return run_command(options, type, count, ids);
    }
    // A subcommand is required and the other three have been ruled out, so this is tones.
    return write_tones(folder, ms);
}
