// The host's back-end on Windows (trovanel.exe): it loads trovanel.dll with
// LoadLibraryW and calls its CePimCommand as the contacts application does,
// on its own thread, with COM initialised there, owning the dialog and the
// boxes with its window. The contacts come through the contact object
// model server (trovanel_contacts.dll, registered with regsvr32); the
// settings from the registry; the sound from the system's PlaySoundW. The
// module's imports are watched to see what it does; a second thread
// answers its windows when a script is given.
#include "host_windows.h"

#include <aclapi.h>

#include "host.h"
#include "host_backend.h"
#include "run_report.h"
#include "settings.h"

#include "dial_string_player_contract.h"
#include "object_model_contract.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef int (*CommandFunction)(HWND window, int item_type, int item_count, const DWORD *item_ids);

struct Options {
    std::string log;
    std::string screenshot;
    double timeout_s = 120;
};

Options &options() {
    static Options o;
    return o;
}

// Text of the system code page (the program's arguments) as wide text.
std::wstring wide_of_ansi(const std::string &text) {
    if (text.empty()) {
        return L"";
    }
    int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], units);
    out.resize(wcslen(out.c_str()));
    return out;
}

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

std::wstring folder_of(const std::wstring &path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::wstring this_program() {
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? path : L"trovanel.exe";
}

// The registered contact object model server's DLL; empty when none is.
std::wstring registered_server() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, object_model_contract::application_server_key, 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t path[MAX_PATH + 1] = L"";
    DWORD size = MAX_PATH * sizeof(wchar_t);
    DWORD type = 0;
    LONG status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(path), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? path : L"";
}

// The window of the contacts application: it owns the dialog and the boxes.
// It is never shown.
HWND make_owner_window() {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TrovanelContacts";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"Contacts", WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 240, 320, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

// A string value of an open registry key; empty when there is none.
std::wstring registry_text(HKEY key, const wchar_t *name) {
    wchar_t text[512] = L"";
    DWORD size = sizeof text - sizeof text[0]; // room for the terminator it may lack
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return L"";
    }
    text[size / sizeof text[0]] = L'\0';
    return text;
}

// Under Wine: why the desktop's display driver shows nothing, or "" when it
// shows windows (or this is not Wine). Wine's desktop process names its
// display device by a GUID in a property of the desktop window, and writes
// under that device's key the driver it loaded (GraphicsDriver, "null" for
// the driver that draws nowhere) or why none could be loaded (DriverError,
// such as an X server that cannot be reached).
std::string wine_display_missing() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) {
        return "";
    }
    auto atom = static_cast<ATOM>(
        reinterpret_cast<ULONG_PTR>(GetPropW(GetDesktopWindow(), L"__wine_display_device_guid")));
    wchar_t guid[64] = L"";
    if (atom == 0 || GlobalGetAtomNameW(atom, guid, 64) == 0) {
        return "";
    }
    const std::wstring path =
        L"System\\CurrentControlSet\\Control\\Video\\{" + std::wstring(guid) + L"}\\0000";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "";
    }
    const std::wstring driver = registry_text(key, L"GraphicsDriver");
    const std::wstring driver_error = registry_text(key, L"DriverError");
    RegCloseKey(key);
    if (_wcsicmp(driver.c_str(), L"null") == 0) {
        return "Wine's graphics driver is null, which draws nowhere";
    }
    if (driver.empty() && !driver_error.empty()) {
        std::string said = host::visible(utf8_of(driver_error));
        while (!said.empty() && (said.back() == '.' || said.back() == ' ')) {
            said.pop_back();
        }
        return "Wine has no display: " + said;
    }
    return "";
}

// Whether a person can see the command's windows; false with why when no
// window can be shown: a window station that is not interactive (a
// service's), a Wine without a display, or a window that cannot be created
// (owner is the host's own window, null when it could not be made for the
// system's error owner_error).
bool windows_can_be_shown(HWND owner, DWORD owner_error, std::string &why) {
    USEROBJECTFLAGS flags = {};
    DWORD size = 0;
    if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  &size) &&
        (flags.dwFlags & WSF_VISIBLE) == 0) {
        why = "the window station is not interactive";
        return false;
    }
    why = wine_display_missing();
    if (!why.empty()) {
        return false;
    }
    if (owner == nullptr) {
        why = "a window cannot be created (error " + std::to_string(owner_error) + ")";
        return false;
    }
    return true;
}

// Sets the run up to the call: 0, or the exit code after saying why not.
int set_up(const host::RunRequest &request, DriverOptions &driver, FILE *&log) {
    if (request.scripted) {
        std::string why = script_language::parse(request.script, driver.actions);
        if (!why.empty()) {
            host::error("bad script: " + why);
            return host::exit_usage;
        }
        driver.scripted = true;
        driver.strict = request.strict;
    }
    if (!(options().timeout_s > 0 && options().timeout_s <= 3600)) {
        host::error("the timeout must be more than 0 and at most 3600 seconds");
        return host::exit_usage;
    }
    driver.command_timeout_ms = static_cast<DWORD>(options().timeout_s * 1000);
    driver.screenshot = wide_of_ansi(options().screenshot);
    if (!driver.screenshot.empty() && !driver.scripted) {
        host::error("--screenshot needs --script");
        return host::exit_usage;
    }
    if (!options().log.empty()) {
        log = _wfopen(wide_of_ansi(options().log).c_str(), L"wb");
        if (log == nullptr) {
            host::error("cannot write the log " + options().log + ": " + strerror(errno));
            return host::exit_setup;
        }
    }
    // The server is in this process: a contacts file given here reaches it
    // through the process's environment.
    if (!request.contacts.empty()) {
        SetEnvironmentVariableW(L"TROVANEL_CONTACTS", wide_of_ansi(request.contacts).c_str());
    }
    return 0;
}

} // namespace

namespace host {

// No C runtime locale is set: the module converts with the system's code
// page, and it meets this host as it meets a contacts application that
// never sets a locale. An interrupt ends every command with its exit code.
void backend_start() {
    watch_console_interrupts();
}

void backend_add_contacts_options(CLI::App &) {}

void backend_add_run_options(CLI::App &command) {
    command.add_option("--log", options().log,
                       "write what the command showed and played to this file");
    command.add_option("--screenshot", options().screenshot,
                       "with --script: save the dialog as a BMP file before its button is "
                       "pressed");
    command
        .add_option("--timeout", options().timeout_s,
                    "with --script: seconds the command may take before the run is given up "
                    "(exit code 4)")
        ->capture_default_str();
}

std::string backend_module_help() {
    return "the module to load (default: trovanel.dll beside this program)";
}

std::string backend_contacts_help() {
    return "vCard file of the contacts, or a folder of them (default: $TROVANEL_CONTACTS, or "
           "contacts.vcf beside "
           "the registered trovanel_contacts.dll)";
}

bool backend_contacts_file(const std::string &given, std::string &path, std::string &why) {
    if (!given.empty()) {
        path = given;
        return true;
    }
    wchar_t named[MAX_PATH] = L"";
    DWORD length = GetEnvironmentVariableW(L"TROVANEL_CONTACTS", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        path = ansi_of(named);
        return true;
    }
    std::wstring server = registered_server();
    if (server.empty()) {
        why = "no contacts file: give --contacts FILE, set TROVANEL_CONTACTS, or register "
              "trovanel_contacts.dll with contacts.vcf beside it";
        return false;
    }
    path = ansi_of(folder_of(server) + L"\\contacts.vcf");
    return true;
}

bool backend_make_folder(const std::string &folder_text, std::string &why) {
    std::wstring folder = wide_of_ansi(folder_text);
    for (size_t at = folder.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1)) {
        std::wstring parent = folder.substr(0, at);
        if (!parent.empty() && parent.back() != L':') {
            CreateDirectoryW(parent.c_str(), nullptr);
        }
    }
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        return true;
    }
    why = "cannot create the folder " + folder_text;
    return false;
}

// UTF-8 text: as it is to a file or a pipe, as wide text to a console, which
// shows it whatever its code page.
void backend_print(const std::string &utf8) {
    fflush(stdout);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        std::wstring wide = wide_of(utf8);
        DWORD written = 0;
        WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        fputs(utf8.c_str(), stdout);
        fflush(stdout);
    }
}

void backend_add_location_options(CLI::App &) {}

// The device is the system's own folders: nothing to make first.
bool backend_device_for_edit(std::string &) {
    return true;
}

// The path the settings give, as it is: on Windows the device's paths are
// the system's own.
bool backend_location_file(std::string &path, std::string &) {
    CommandSettings settings = command_settings_at_load();
    read_command_settings(&settings);
    path = settings.location_file;
    return true;
}

std::string backend_utf8_of_system_text(const std::string &text) {
    return utf8_of(wide_of_ansi(text));
}

LockResult backend_lock_file(const std::string &path, int wait_ms, FileLock &lock,
                             std::string &why) {
    HANDLE file =
        CreateFileW(wide_of_ansi(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = "cannot create its lock file " + path + " (error " + std::to_string(GetLastError()) +
              ")";
        return LockResult::failed;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        why = "its lock file " + path + " is not a regular file";
        CloseHandle(file);
        return LockResult::failed;
    }
    // Asked again every few milliseconds until the wait is over.
    const DWORD step_ms = 5;
    for (long waited = 0;; waited += step_ms) {
        OVERLAPPED at = {};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            lock.handle = reinterpret_cast<std::intptr_t>(file);
            return LockResult::taken;
        }
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            why = "cannot lock " + path + " (error " + std::to_string(error) + ")";
            CloseHandle(file);
            return LockResult::failed;
        }
        if (waited >= wait_ms) {
            CloseHandle(file);
            return LockResult::busy;
        }
        Sleep(step_ms);
    }
}

void backend_unlock_file(FileLock &lock) {
    if (lock.handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(lock.handle)); // ends the lock
        lock.handle = -1;
    }
}

bool backend_file_writable(const std::string &path, std::string &why) {
    DWORD attributes = GetFileAttributesW(wide_of_ansi(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        why = "it is read-only (its read-only attribute is set)";
        return false;
    }
    return true;
}

std::vector<std::string>
backend_remove_old_files(const std::string &folder,
                         const std::function<bool(const std::string &name)> &is_leftover,
                         int min_age_s) {
    std::vector<std::string> removed;
    const std::wstring wide_folder = wide_of_ansi(folder);
    WIN32_FIND_DATAW found;
    HANDLE listing = FindFirstFileW((wide_folder + L"\\*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return removed;
    }
    FILETIME now_time;
    GetSystemTimeAsFileTime(&now_time);
    auto ticks = [](const FILETIME &t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const unsigned long long before =
        ticks(now_time) - static_cast<unsigned long long>(min_age_s) * 10000000ull;
    do {
        const std::string name = ansi_of(found.cFileName);
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            ticks(found.ftLastWriteTime) < before && is_leftover(name) &&
            DeleteFileW((wide_folder + L"\\" + found.cFileName).c_str())) {
            removed.push_back(name);
        }
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    return removed;
}

bool backend_write_new_file(const std::string &path, const std::string &bytes,
                            const std::string &like, std::string &why) {
    // The file is made with the access list of like, so that nobody reads
    // it who could not read like.
    PSECURITY_DESCRIPTOR model = nullptr;
    SECURITY_ATTRIBUTES security = {};
    security.nLength = sizeof security;
    if (GetNamedSecurityInfoW(wide_of_ansi(like).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &model) == ERROR_SUCCESS) {
        security.lpSecurityDescriptor = model;
    }
    HANDLE file = CreateFileW(wide_of_ansi(path).c_str(), GENERIC_WRITE, 0,
                              model != nullptr ? &security : nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (model != nullptr) {
        LocalFree(model);
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = "cannot create " + path + " (error " + std::to_string(error) + ")";
        return false;
    }
    DWORD written = 0;
    bool done =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    error = GetLastError();
    CloseHandle(file);
    if (!done) {
        why = "cannot write " + path + " (error " + std::to_string(error) + ")";
        DeleteFileW(wide_of_ansi(path).c_str());
        return false;
    }
    return true;
}

bool backend_replace_file(const std::string &from, const std::string &to, std::string &why) {
    if (!MoveFileExW(wide_of_ansi(from).c_str(), wide_of_ansi(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = "error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

RunResult backend_run(const RunRequest &request) {
    RunResult result;
    DriverOptions driver;
    FILE *log = nullptr;
    result.setup_exit = set_up(request, driver, log);
    if (result.setup_exit != 0) {
        return result;
    }
    record_open(log);

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        error("COM cannot be initialised on this thread");
        record_close();
        result.setup_exit = exit_setup;
        return result;
    }
    std::wstring module_path = request.module.empty()
                                   ? folder_of(this_program()) + L"\\trovanel.dll"
                                   : wide_of_ansi(request.module);
    HMODULE module = LoadLibraryW(module_path.c_str());
    const bool playing = !request.play.empty();
    const char *export_name = playing ? DIAL_STRING_PLAYER_EXPORT : "CePimCommand";
    FARPROC entry = module != nullptr ? GetProcAddress(module, export_name) : nullptr;
    auto command = reinterpret_cast<CommandFunction>(reinterpret_cast<void *>(entry));
    auto player = reinterpret_cast<DialStringPlayer>(reinterpret_cast<void *>(entry));
    std::string why;
    if (entry == nullptr || !watch_module_imports(module, why)) {
        error(module == nullptr  ? "cannot load the module " + utf8_of(module_path)
              : entry == nullptr ? "the module " + utf8_of(module_path) + " has no " + export_name
                                 : why);
        if (module != nullptr) {
            FreeLibrary(module);
        }
        CoUninitialize();
        record_close();
        result.setup_exit = exit_setup;
        return result;
    }
    CommandSettings settings = command_settings_at_load();
    read_command_settings(&settings);
    std::wstring tones = wide_of_ansi(settings.sound_folder);
    if (GetFileAttributesW((tones + L"hash.wav").c_str()) == INVALID_FILE_ATTRIBUTES) {
        note("no tone files in " + utf8_of(tones) + "; write them with: trovanel tones \"" +
             utf8_of(tones.substr(0, tones.size() - 1)) + "\"");
    }
    report_start(settings.tone_delay);
    count_played_tones();

    HWND owner = make_owner_window();
    const DWORD owner_error = owner == nullptr ? GetLastError() : 0;
    // Without a script only a person can answer the dialog and the boxes:
    // where nobody can see them the run would wait for ever.
    std::string hidden_why;
    if (!request.scripted && !windows_can_be_shown(owner, owner_error, hidden_why)) {
        error("no window can be shown here (" + hidden_why +
              "): answer the dialog and the boxes with --script, e.g. "
              "--script \"select 1001 0; select 1002 0; press 1; box ok\", or dial with "
              "--number KIND and --location NAME, which need no dialog");
        if (owner != nullptr) {
            DestroyWindow(owner);
        }
        FreeLibrary(module);
        CoUninitialize();
        record_line("no window can be shown: " + hidden_why);
        record_close();
        result.setup_exit = exit_setup;
        return result;
    }
    std::vector<DWORD> items(request.item_ids.begin(), request.item_ids.end());
    if (items.empty()) {
        items.push_back(0);
    }
    if (!start_window_driver(GetCurrentThreadId(), driver)) {
        error("cannot start the thread that watches the windows");
        FreeLibrary(module);
        CoUninitialize();
        record_close();
        result.setup_exit = exit_setup;
        return result;
    }
    result.result = playing ? player(owner, request.play.c_str())
                            : command(owner, request.item_type, request.item_count, items.data());
    stop_window_driver();
    report_end(result.result);
    if (owner != nullptr) {
        DestroyWindow(owner);
    }
    FreeLibrary(module);
    CoUninitialize();

    record_line("result " + std::to_string(result.result));
    result.script_fault = driver_script_fault();
    if (!result.script_fault.empty()) {
        record_line("script: " + result.script_fault);
    }
    record_close();
    return result;
}

} // namespace host
