/* The Win32 names the command uses: the real <windows.h> in the Windows
 * build, the project's stand-in declarations everywhere else. */
#ifndef TROVANEL_SYSTEM_WIN32_H
#define TROVANEL_SYSTEM_WIN32_H

#ifdef _WIN32
#include <windows.h>
#else
#include "stand_in_win32.h"
#endif

#endif
