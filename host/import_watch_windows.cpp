// Watching the module's calls of PlaySoundW, Sleep, MessageBoxW and
// DialogBoxIndirectParamW: the entries of its import address table that
// lead to them are pointed at the functions below, which record the call,
// tell the run report, and make it to the system. The module plays, sleeps
// and shows exactly as before; the host only sees it happen. All of them
// run on the command's own thread.
#include "host_windows.h"

#include "run_report.h"

#include <mmsystem.h>
#include <string.h>

namespace {

// These must match the system's signatures and calling convention exactly: the module calls the
// replacements through table entries meant for the system's functions.
typedef BOOL(WINAPI *PlaySoundFunction)(LPCWSTR sound, HMODULE module, DWORD flags);
typedef VOID(WINAPI *SleepFunction)(DWORD ms);
typedef int(WINAPI *MessageBoxFunction)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags);
typedef INT_PTR(WINAPI *DialogBoxFunction)(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                           HWND owner, DLGPROC procedure, LPARAM parameter);

// Filled by watch_module_imports before an entry is redirected; the replacements call through them
// without a null check.
PlaySoundFunction system_play_sound = nullptr;
SleepFunction system_sleep = nullptr;
MessageBoxFunction system_message_box = nullptr;
DialogBoxFunction system_dialog_box = nullptr;

// The procedure of the dialog that runs, and whether it was created.
DLGPROC dialog_procedure = nullptr;
// Cleared before each dialog and set by its WM_INITDIALOG, which tells a dialog that could not be
// created from one that ended, whatever value the call returned.
bool dialog_created = false;

// The flags by name; SND_RESOURCE holds the bit of SND_MEMORY, so it
// comes first.
std::string flags_text(DWORD flags) {
    struct Named {
        DWORD flag;
        const char *name;
    };
    static const Named names[] = {{SND_RESOURCE, "SND_RESOURCE"},
                                  {SND_FILENAME, "SND_FILENAME"},
                                  {SND_ALIAS, "SND_ALIAS"},
                                  {SND_MEMORY, "SND_MEMORY"},
                                  {SND_ASYNC, "SND_ASYNC"},
                                  {SND_NODEFAULT, "SND_NODEFAULT"},
                                  {SND_LOOP, "SND_LOOP"},
                                  {SND_NOSTOP, "SND_NOSTOP"},
                                  {SND_NOWAIT, "SND_NOWAIT"},
                                  {SND_PURGE, "SND_PURGE"},
                                  {SND_APPLICATION, "SND_APPLICATION"}};
    std::string text;
    DWORD rest = flags;
    for (const Named &named : names) {
        // Tests the whole mask, since SND_RESOURCE has more than one bit, then clears the bits it
        // named. 0x40004 is thus "SND_RESOURCE" alone, as the SND_MEMORY bit is gone when its turn
        // comes; 0x20003 gives "SND_FILENAME|SND_ASYNC|SND_NODEFAULT".
        if ((rest & named.flag) == named.flag) {
            text += (text.empty() ? "" : "|") + std::string(named.name);
            rest &= ~named.flag;
        }
    }
    // Bits without a name are kept as hexadecimal, and flags of 0 give "0x0", so the text is not
    // empty.
    if (rest != 0 || text.empty()) {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(rest));
        text += (text.empty() ? "" : "|") + std::string(hex);
    }
    return text;
}

// Reports the tone before the call, which for a synchronous sound returns when the sound has
// ended. A null sound names no tone: it is passed on and recorded, but neither reported nor
// counted.
BOOL WINAPI watched_play_sound(LPCWSTR sound, HMODULE module, DWORD flags) {
    std::wstring name = sound != nullptr ? sound : L"";
    if (sound != nullptr) {
        host::report_tone(name);
    }
    BOOL played = system_play_sound(sound, module, flags);
    record_line("play " + quoted(name) + " " + flags_text(flags) + " -> " +
                (played ? "played" : "failed"));
    // Counted after the call succeeded, so an interrupt in the middle of a synchronous tone does
    // not include that tone in its message.
    if (played && sound != nullptr) {
        tone_played();
    }
    if (!played && sound != nullptr) {
        host::report_tone_failed(utf8_of(name), "PlaySoundW returned FALSE");
    }
    return played;
}

// Recorded and reported before the wait, so that both show the pause while it lasts.
VOID WINAPI watched_sleep(DWORD ms) {
    record_line("sleep " + std::to_string(ms));
    host::report_sleep(ms);
    system_sleep(ms);
}

// Needs the answer first, so the box is reported after it has closed. A null caption is reported
// as "Error", the title the system itself shows then.
int WINAPI watched_message_box(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
    int answer = system_message_box(owner, text, caption, flags);
    // MessageBoxW returns 0 when it could not show the box. The failure is recorded here and still
    // reported below, with that answer.
    if (answer <= 0) {
        record_line("box " + quoted(caption != nullptr ? caption : L"Error") + " " +
                    quoted(text != nullptr ? text : L"") + " not shown: error " +
                    std::to_string(GetLastError()));
    }
    host::report_box(caption != nullptr ? caption : L"Error", text != nullptr ? text : L"", answer);
    return answer;
}

// Stands in for the module's procedure and hands it each message unchanged. Messages such as
// WM_SETFONT can arrive before WM_INITDIALOG, so the arrival of a message alone does not mark the
// dialog as created.
INT_PTR CALLBACK watched_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        dialog_created = true;
    }
    return dialog_procedure != nullptr ? dialog_procedure(dialog, message, wparam, lparam) : FALSE;
}

// Keeps the module's procedure in a file-level variable because the dialog's parameter belongs to
// the module and must reach its WM_INITDIALOG as given. The variable has to be set before the
// system call, which sends messages before it returns.
INT_PTR WINAPI watched_dialog_box(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner,
                                  DLGPROC procedure, LPARAM parameter) {
    dialog_procedure = procedure;
    dialog_created = false;
    INT_PTR end =
        system_dialog_box(instance, dialog_template, owner, watched_dialog_procedure, parameter);
    if (!dialog_created) {
        record_line("dialog not shown: error " + std::to_string(GetLastError()));
    }
    host::report_dialog(dialog_created, dialog_created, static_cast<long>(end));
    dialog_procedure = nullptr;
    return end;
}

// Points the module's import of `function` from `dll` at `replacement`;
// returns how many entries were changed.
int redirect_import(HMODULE module, const char *dll, const char *function, void *replacement) {
    // A loaded module's handle is its base address, so the offsets in its headers are added to it
    // directly. A missing signature or an empty import directory ends the search with 0 changes.
    auto *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return 0;
    }
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) {
        return 0;
    }
    const IMAGE_DATA_DIRECTORY &directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return 0;
    }
    int changed = 0;
    for (auto *import =
             reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        // DLL names are compared without letter case, function names below with it. The original
        // thunks are needed for the names, since the loader has overwritten the other table with
        // addresses.
        if (_stricmp(reinterpret_cast<const char *>(base + import->Name), dll) != 0 ||
            import->OriginalFirstThunk == 0) {
            continue;
        }
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + import->OriginalFirstThunk);
        auto *addresses = reinterpret_cast<IMAGE_THUNK_DATA *>(base + import->FirstThunk);
        // The two tables run in parallel: when names[2] is "Sleep", addresses[2] is the entry to
        // change. Both pointers advance in the loop's header so that a continue cannot put them
        // out of step.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal carries no name to compare; reading it as an offset would lead
            // to a wrong address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            auto *by_name =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char *>(by_name->Name), function) != 0) {
                continue;
            }
            DWORD protection = 0;
            // The table may be read-only once the module is loaded, so its entry is opened for the
            // write and its former protection put back. An entry that cannot be opened is not
            // counted.
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function,
                                PAGE_READWRITE, &protection)) {
                continue;
            }
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                           &protection);
            ++changed;
        }
    }
    return changed;
}

// Looks the function up in the DLL's exports, not in the module's table, so a replacement that
// calls the result does not call itself. The library is not released, which keeps the address
// valid. Null when the DLL or the name is not found.
template <typename Function> Function system_function(const wchar_t *dll, const char *name) {
    HMODULE library = LoadLibraryW(dll);
    FARPROC found = library != nullptr ? GetProcAddress(library, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(found));
}

} // namespace

bool watch_module_imports(HMODULE module, std::string &error) {
    system_play_sound = system_function<PlaySoundFunction>(L"winmm.dll", "PlaySoundW");
    system_sleep = system_function<SleepFunction>(L"kernel32.dll", "Sleep");
    system_message_box = system_function<MessageBoxFunction>(L"user32.dll", "MessageBoxW");
    system_dialog_box =
        system_function<DialogBoxFunction>(L"user32.dll", "DialogBoxIndirectParamW");
    // All four are required before the first redirection, so that no replacement can run with a
    // null system function.
    if (system_play_sound == nullptr || system_sleep == nullptr || system_message_box == nullptr ||
        system_dialog_box == nullptr) {
        error = "the system's PlaySoundW, Sleep, MessageBoxW or DialogBoxIndirectParamW cannot "
                "be found";
        return false;
    }
    int plays = redirect_import(module, "winmm.dll", "PlaySoundW",
                                reinterpret_cast<void *>(&watched_play_sound));
    int sleeps =
        redirect_import(module, "kernel32.dll", "Sleep", reinterpret_cast<void *>(&watched_sleep));
    // One of the two is enough. On this failure no entry has been changed.
    if (plays == 0 && sleeps == 0) {
        error = "the module imports neither PlaySoundW nor Sleep";
        return false;
    }
    // The counts of these two are ignored: a module that imports no message box or dialog is still
    // accepted.
    redirect_import(module, "user32.dll", "MessageBoxW",
                    reinterpret_cast<void *>(&watched_message_box));
    redirect_import(module, "user32.dll", "DialogBoxIndirectParamW",
                    reinterpret_cast<void *>(&watched_dialog_box));
    return true;
}
