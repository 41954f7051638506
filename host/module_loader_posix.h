// Loading the tone-dialer module as the contacts application does: find
// the library, call its module entry with its instance, find the command
// (and the dial string player).
#ifndef TROVANEL_HOST_MODULE_LOADER_POSIX_H
#define TROVANEL_HOST_MODULE_LOADER_POSIX_H

#include "dial_string_player_contract.h"
#include "win32.h"

#include <string>

typedef int (*CommandFunction)(HWND window, int item_type, int item_count, const DWORD *item_ids);
typedef BOOL(WINAPI *ModuleEntry)(HINSTANCE instance, DWORD reason, LPVOID reserved);

struct LoadedModule {
    void *library = nullptr;
    HINSTANCE instance = nullptr;
    ModuleEntry entry = nullptr;
    CommandFunction command = nullptr;
    DialStringPlayer player = nullptr; // null when the module has none
};

// The folder this program is in, from /proc/self/exe; "." when that
// cannot be read. The module and the demo device are found from it.
std::string program_folder();

// Loads the module at path, or, for an empty path, the one named by
// TROVANEL_MODULE, in the library folder beside this program's (../lib or
// as installed), or beside this program. false with why in error.
bool load_module(const std::string &path, LoadedModule &module, std::string &error);

// Tells the module it is being unloaded, and unloads it.
void unload_module(LoadedModule &module);

#endif
