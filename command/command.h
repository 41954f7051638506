// The contacts command: the module's export and the state it keeps from
// one call to the next.
#ifndef TROVANEL_COMMAND_COMMAND_H
#define TROVANEL_COMMAND_COMMAND_H

#include "win32.h"

#include <stdlib.h>

#ifdef _WIN32
#define TROVANEL_EXPORT __declspec(dllexport)
/* The system's loader calls the module entry without an export. */
#define TROVANEL_ENTRY
#else
#define TROVANEL_EXPORT __attribute__((visibility("default")))
/* The stand-in's loader finds the module entry by its name. */
#define TROVANEL_ENTRY TROVANEL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one command on the selected items: item_type 0 (contacts) and
 * exactly one identifier. Shows every failure in a message box. Returns the
 * argument check's box result, or the result of the final release of the
 * contact object model's application object (0 when none was created). */
TROVANEL_EXPORT int CePimCommand(HWND window, int item_type, int item_count, const DWORD *item_ids);

/* Plays a dial string with the command's tone player and settings, for a
 * host that dials without a contact: a DialStringPlayer
 * (dial_string_player_contract.h), which states its results. */
TROVANEL_EXPORT int TrovanelPlayDialString(HWND window, const char *dial_string);

#ifdef __cplusplus
}
#endif

// The module's instance handle, recorded by the module entry.
extern HINSTANCE module_instance;
// The window that owns the boxes and the dialog of the running command.
extern HWND owner_window;

// Where the command takes its location record from: malloc, or in the
// command's test build (TROVANEL_COMMAND_TESTING, trovanel_command) a
// pointer to it that a test may replace to see the command without memory.
#ifdef TROVANEL_COMMAND_TESTING
extern void *(*command_alloc)(size_t size);
#else
inline void *command_alloc(size_t size) {
    return malloc(size);
}
#endif

// Shows an 8-bit message in an error box captioned "Trovanel" and returns
// the box's result.
int show_error(const char *text);

// Maps a device path to the path the standard file functions open: the
// identity on the device itself, a file under the device root elsewhere.
// Returns false when the path cannot be mapped or does not fit.
bool map_file_path(const char *device_path, char *out, size_t size);

#endif
