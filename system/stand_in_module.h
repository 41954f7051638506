/* A module's resources on the stand-in platform. A module's HINSTANCE (or
 * HMODULE) is a pointer to the StandInModule record the module exports;
 * FindResourceW, LoadResource and LockResource look resources up in its
 * table. Usable from C and C++. */
#ifndef TROVANEL_SYSTEM_STAND_IN_MODULE_H
#define TROVANEL_SYSTEM_STAND_IN_MODULE_H

#include "win32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One resource: its type and name, each an integer resource made with
 * MAKEINTRESOURCEW or a string, and its bytes. */
typedef struct StandInResource {
    LPCWSTR type;
    LPCWSTR name;
    const void *data;
    DWORD size;
} StandInResource;

/* The table of a module's resources; the module's instance handle points
 * to this record. */
typedef struct StandInModule {
    const StandInResource *resources;
    DWORD count;
} StandInModule;

#ifdef __cplusplus
}
#endif

#endif
