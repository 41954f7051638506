/*
 * Finds the module's library, loads it with dlopen and looks up its exports by name. load_module
 * goes through the candidate paths in order, fills the LoadedModule only once the needed symbols
 * are there, and then calls the module's entry for attach. unload_module calls the same entry for
 * detach before it lets the library go, so the two calls come in pairs.
 */
#include "module_loader_posix.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef TROVANEL_LIBDIR_FROM_BINDIR
#define TROVANEL_LIBDIR_FROM_BINDIR "../lib"
#endif

namespace {

const DWORD process_attach = 1;
const DWORD process_detach = 0;

// A path given by the caller is the only candidate. Otherwise the order is the order of
// preference: the environment's module, the library folder, the program's own folder.
std::vector<std::string> candidates(const std::string &path) {
    if (!path.empty()) {
        return {path};
    }
    std::vector<std::string> found;
    if (const char *named = getenv("TROVANEL_MODULE")) {
        found.emplace_back(named);
    }
    std::string folder = program_folder();
    found.push_back(folder + "/" TROVANEL_LIBDIR_FROM_BINDIR "/libtrovanel.so");
    found.push_back(folder + "/libtrovanel.so");
    return found;
}

} // namespace

std::string program_folder() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed || !program.has_parent_path()) {
        return ".";
    }
    return program.parent_path().string();
}

bool load_module(const std::string &path, LoadedModule &module, std::string &error) {
    // Stays the error only when every candidate is passed over; a later failure replaces it.
    error = "cannot find the module libtrovanel.so";
    for (const std::string &candidate : candidates(path)) {
        // Only searched paths are passed over when unreadable. A path the caller gave goes to
        // dlopen in any case, so that the error can say why it failed.
        if (path.empty() && access(candidate.c_str(), R_OK) != 0) {
            continue;
        }
        // The module keeps module-wide state (its settings, the section
        // list of the last location file) and does nothing when unloaded;
        // it stays mapped so that state stays reachable until the end.
        void *library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // The first readable candidate decides: if it does not load, the search ends here instead
        // of quietly taking another module.
        if (library == nullptr) {
            const char *why = dlerror();
            error = "cannot load the module " + candidate + ": " + (why ? why : "unknown error");
            return false;
        }
        auto command = reinterpret_cast<CommandFunction>(dlsym(library, "CePimCommand"));
        auto entry = reinterpret_cast<ModuleEntry>(dlsym(library, "DllMain"));
        void *instance = dlsym(library, "stand_in_module");
        if (command == nullptr || entry == nullptr || instance == nullptr) {
            dlclose(library);
            error = "the module " + candidate + " lacks CePimCommand, DllMain or its resources";
            return false;
        }
        module.library = library;
        module.command = command;
        module.player =
            reinterpret_cast<DialStringPlayer>(dlsym(library, DIAL_STRING_PLAYER_EXPORT));
        module.entry = entry;
        module.instance = static_cast<HINSTANCE>(instance);
        module.entry(module.instance, process_attach, nullptr);
        return true;
    }
    return false;
}

void unload_module(LoadedModule &module) {
    if (module.library == nullptr) {
        return;
    }
    // The entry is code in the library, so it is called before dlclose. Clearing the struct makes
    // a second unload do nothing.
    module.entry(module.instance, process_detach, nullptr);
    dlclose(module.library);
    module = LoadedModule{};
}
