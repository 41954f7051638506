/* Backing of the stand-in registry: the host names a registry file in the
 * .reg text format, and RegOpenKeyExW / RegQueryValueExW read what it holds.
 * Usable from C and C++. */
#ifndef TROVANEL_SYSTEM_STAND_IN_REGISTRY_H
#define TROVANEL_SYSTEM_STAND_IN_REGISTRY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STAND_IN_REGISTRY_MAX_FILE_SIZE ((size_t)64 << 20)

/* Imports a registry file into the store, as regedit imports one: keys and
 * values are added or replaced, "[-key]" and "name"=- remove. Accepted:
 * the header "Windows Registry Editor Version 5.00" (file in UTF-16LE with
 * its byte order mark, or UTF-8 with or without one) or "REGEDIT4" (UTF-8,
 * or Latin-1 when the file is not valid UTF-8); the roots HKEY_LOCAL_MACHINE
 * (HKLM), HKEY_CURRENT_USER (HKCU), HKEY_CLASSES_ROOT (HKCR), HKEY_USERS
 * (HKU) and HKEY_CURRENT_CONFIG (HKCC); "text", dword:, hex:, hex(n): and
 * the default value @. Limits, those of the registry: a key at most 512
 * keys deep below its root, key names of at most 255 characters, value
 * names of at most 16,383; a file past them is malformed. The file is a
 * regular file of at most STAND_IN_REGISTRY_MAX_FILE_SIZE bytes (a FIFO, a
 * device or a folder is refused at once). Time and memory grow in
 * proportion to the file.
 *
 * Returns 0 on success. Returns -1 when the file cannot be read or is
 * malformed; the store is then unchanged and, when error is not null and
 * error_size is not 0, error receives a message naming the file and the
 * line ("path:line: reason"), cut to error_size bytes with its
 * terminator. */
int stand_in_registry_load_file(const char *path, char *error, size_t error_size);

/* The same for a file's bytes in memory; source_name names it in
 * messages. */
int stand_in_registry_load_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size);

/* Removes every key and value. Open handles stay open and see no keys. */
void stand_in_registry_clear(void);

#ifdef __cplusplus
}
#endif

#endif
