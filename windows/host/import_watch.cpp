// Watching the module's calls of PlaySoundW and Sleep: the entries of its
// import address table that lead to them are pointed at the functions
// below, which record the call and make it to the system. The module plays
// and sleeps exactly as before; the host only sees it happen.
#include "host_windows.h"

#include <mmsystem.h>
#include <string.h>

namespace {

// The signature and calling convention must match the system's PlaySoundW: system_function casts
// an untyped address to this type, so the compiler cannot check it.
typedef BOOL(WINAPI *PlaySoundFunction)(LPCWSTR sound, HMODULE module, DWORD flags);
typedef VOID(WINAPI *SleepFunction)(DWORD ms);

// Both are set by watch_module_imports before an import is redirected; the watched functions call
// through them without a null test.
PlaySoundFunction system_play_sound = nullptr;
SleepFunction system_sleep = nullptr;

// line_started is never reset, so a process starts one "Dialing: " line at most. last_was_tone
// carries the outcome of a play over to the next sleep.
bool show_symbols = false;
DWORD tone_delay = 0;
bool line_started = false;
bool last_was_tone = false;

// The symbol whose tone a file holds, from its name; '?' for another file.
char symbol_of(const wchar_t *path) {
    // After the loop name points behind the last separator of either kind, or at the whole path
    // when there is none: "\wav\5.wav" leaves "5.wav".
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p != 0; ++p) {
        if (*p == L'\\' || *p == L'/') {
            name = p + 1;
        }
    }
    if (_wcsicmp(name, L"star.wav") == 0) {
        return '*';
    }
    if (_wcsicmp(name, L"hash.wav") == 0) {
        return '#';
    }
    // Exactly one digit may precede the extension: "12.wav" leaves "2.wav" to compare and fails.
    // An empty name stops at the first test, before name + 1 is read.
    if (name[0] >= L'0' && name[0] <= L'9' && _wcsicmp(name + 1, L".wav") == 0) {
        return static_cast<char>(name[0]);
    }
    return '?';
}

void show(char symbol) {
    if (!show_symbols) {
        return;
    }
    // The heading waits for the first symbol, so a run that plays nothing leaves no half line
    // behind.
    if (!line_started) {
        fputs("Dialing: ", stdout);
        line_started = true;
    }
    fputc(symbol, stdout);
    // No line end follows a symbol, so without the flush a buffered output could hold the symbols
    // back until the run is over.
    fflush(stdout);
}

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
        // All bits of a flag must be set, so SND_MEMORY alone does not pass as SND_RESOURCE.
        // Matched bits are then taken out of rest, which keeps SND_RESOURCE from being listed as
        // SND_MEMORY too.
        if ((rest & named.flag) == named.flag) {
            text += (text.empty() ? "" : "|") + std::string(named.name);
            rest &= ~named.flag;
        }
    }
    // Bits without a name are kept in hexadecimal, and flags of 0 give "0x0", so the text is never
    // empty.
    if (rest != 0 || text.empty()) {
        char hex[16];
        snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(rest));
        text += (text.empty() ? "" : "|") + std::string(hex);
    }
    return text;
}

BOOL WINAPI watched_play_sound(LPCWSTR sound, HMODULE module, DWORD flags) {
    // The system is called first because the record line carries its result.
    BOOL played = system_play_sound(sound, module, flags);
    std::wstring name = sound != nullptr ? sound : L"";
    record_line("play " + quoted(name) + " " + flags_text(flags) + " -> " +
                (played ? "played" : "failed"));
    if (played && sound != nullptr) {
        show(symbol_of(sound));
    }
    // A failed play clears the mark, so a sleep of a second after it counts as a pause.
    last_was_tone = played != FALSE;
    return played;
}

VOID WINAPI watched_sleep(DWORD ms) {
    // Recorded before the sleep, so the line is there while the module still waits.
    record_line("sleep " + std::to_string(ms));
    // With a tone delay, the sleep right after a tone is that delay; every
    // other sleep of a second is a pause of the dial string.
    if (ms == 1000 && !(last_was_tone && tone_delay != 0)) {
        show(',');
    }
    // The mark covers one sleep only. With a tone delay of 1000, a tone followed by two sleeps of
    // 1000 shows one comma, for the second sleep.
    last_was_tone = false;
    system_sleep(ms);
}

// Points the module's import of `function` from `dll` at `replacement`;
// returns how many entries were changed.
int redirect_import(HMODULE module, const char *dll, const char *function, void *replacement) {
    // A module's handle is the address it is loaded at; the offsets in its headers are added to
    // this base.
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
        // DLL names are compared without case. The names of the functions are read from
        // OriginalFirstThunk, because the loader has overwritten the FirstThunk table with
        // addresses; a descriptor without it cannot be searched.
        if (_stricmp(reinterpret_cast<const char *>(base + import->Name), dll) != 0 ||
            import->OriginalFirstThunk == 0) {
            continue;
        }
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + import->OriginalFirstThunk);
        auto *addresses = reinterpret_cast<IMAGE_THUNK_DATA *>(base + import->FirstThunk);
        // The two tables run in parallel, so both pointers must advance together: the name at one
        // place belongs to the address at the same place.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            // An import by ordinal holds a number here and not the offset of a name, so it must
            // not be followed.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            auto *by_name =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char *>(by_name->Name), function) != 0) {
                continue;
            }
            DWORD protection = 0;
            // The address table may lie in read-only pages, where the write below would fault. An
            // entry that cannot be unlocked stays as it is and is not counted.
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function,
                                PAGE_READWRITE, &protection)) {
                continue;
            }
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            // VirtualProtect needs somewhere to store the previous protection even when it is not
            // wanted, so the variable is reused.
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                           &protection);
            ++changed;
        }
    }
    return changed;
}

// The library is not freed, so the returned address stays valid for the rest of the run. It comes
// from the DLL itself and not from the module's import table, so calling it does not lead back
// into the watched functions.
template <typename Function> Function system_function(const wchar_t *dll, const char *name) {
    HMODULE library = LoadLibraryW(dll);
    FARPROC found = library != nullptr ? GetProcAddress(library, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(found));
}

} // namespace

// The module must already be loaded, and its command not yet called, or early calls go unrecorded.
// Only this module's import table is changed; calls from the host or from other DLLs are not seen.
bool watch_module_imports(HMODULE module, std::string &error) {
    system_play_sound = system_function<PlaySoundFunction>(L"winmm.dll", "PlaySoundW");
    system_sleep = system_function<SleepFunction>(L"kernel32.dll", "Sleep");
    if (system_play_sound == nullptr || system_sleep == nullptr) {
        error = "the system's PlaySoundW or Sleep cannot be found";
        return false;
    }
    int plays = redirect_import(module, "winmm.dll", "PlaySoundW",
                                reinterpret_cast<void *>(&watched_play_sound));
    int sleeps =
        redirect_import(module, "kernel32.dll", "Sleep", reinterpret_cast<void *>(&watched_sleep));
    // One of the two imports is enough; a missing one merely leaves no lines of its kind in the
    // record.
    if (plays == 0 && sleeps == 0) {
        error = "the module imports neither PlaySoundW nor Sleep";
        return false;
    }
    return true;
}

// Turning the symbols off does not stop the record: the play and sleep lines are still written.
void show_dial_symbols(bool on, DWORD delay_ms) {
    show_symbols = on;
    tone_delay = delay_ms;
}

bool dial_line_started() {
    return line_started;
}
