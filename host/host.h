// The host program that plays the contacts application, shared by both
// systems: its exit codes, its messages, and what the per-system back-end
// (host_backend.h) tells it as the command runs.
#ifndef TROVANEL_HOST_HOST_H
#define TROVANEL_HOST_HOST_H

#include <cstdint>
#include <string>

namespace host {

// Exit codes: what a script or a person can rely on.
enum ExitCode {
    exit_ok = 0,     // dialed, cancelled by the user, or done
    exit_failed = 1, // the command showed a failure in a box
    exit_usage = 2,  // wrong usage, or a script that did not fit the run
    exit_setup = 3,  // a file, the module or a device could not be used
};

extern const char program_name[]; // "trovanel"

// How much the program says: quiet says only what fails, verbose also the
// command's result.
void set_verbosity(bool quiet, bool verbose);
bool quiet();
bool verbose();

// "trovanel: message" on standard error; error() always, note() unless
// quiet.
void error(const std::string &message);
void note(const std::string &message);

// UTF-8 text from files the user did not write, made safe to print on a
// terminal: control characters (C0, DEL, C1) are written as \xNN, so that
// no text can move the cursor, change the title or ring the bell. Bytes
// that are not UTF-8 are written as \xNN too.
std::string visible(const std::string &utf8);
std::string utf8_of(const std::wstring &text);

// Reads the contacts file (the one given, or the back-end's default) into
// the contact store, with its warnings on standard error; false after
// saying why it cannot be used (also when it holds no card). A dial looks
// up one contact: when_looked_up reads a card the first time it is, after
// the checks of the whole file (stand_in_contacts_open_file), and so makes
// no warnings of the cards it does not read; every_card reads them all.
enum class ContactsReading { every_card, when_looked_up };
bool read_contacts(const std::string &given, std::string &path, ContactsReading reading);

// read_contacts for a dial: when_looked_up.
bool load_contacts(const std::string &given, std::string &path);

} // namespace host

#endif
