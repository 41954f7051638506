// The per-system part of the host: what differs between the stand-in
// platform on Linux and Windows. Each system's back-end implements these;
// CMake chooses the sources.
#ifndef TROVANEL_HOST_HOST_BACKEND_H
#define TROVANEL_HOST_HOST_BACKEND_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One call of the command, as the shared part has checked it.
struct RunRequest {
    int item_type = 0;
    int item_count = 1;
    std::vector<uint32_t> item_ids;
    std::string contacts; // the contacts file given, "" for the default
    std::string module;   // the module given, "" for the default
    bool scripted = false;
    std::string script; // with scripted: the user's actions, already parsed once
};

// How a run went, beyond what run_report saw.
struct RunResult {
    int setup_exit = 0;       // not 0: the run could not be set up (exit code)
    int result = 0;           // what CePimCommand returned
    std::string script_fault; // "" when the script fitted the run
    int recording_exit = 0;   // not 0: the recording asked for failed
};

// Called first of all: what the system needs before anything is read.
void backend_start();

// The back-end's own options of the contacts command, and of dial and
// command.
void backend_add_contacts_options(CLI::App &command);
void backend_add_run_options(CLI::App &command);
// The help line of --module, and of --contacts.
std::string backend_module_help();
std::string backend_contacts_help();

// The contacts file to read: the one given, or the system's default; false
// with why in error when there is none or the device is unusable.
bool backend_contacts_file(const std::string &given, std::string &path, std::string &error);

// Creates the folder and those it is in; false with why in error.
bool backend_make_folder(const std::string &folder, std::string &error);

// Prints UTF-8 text on standard output.
void backend_print(const std::string &utf8);

// Sets up the platform, loads the module, calls its command and watches
// it, telling run_report what it sees.
RunResult backend_run(const RunRequest &request);

} // namespace host

#endif
