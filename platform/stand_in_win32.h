/* Declarations of the stand-in platform: the Win32 types, constants and
 * functions the command uses, with the values and signatures of the real
 * API, so the same sources compile against <windows.h>. Native build only. */
#ifndef TROVANEL_PLATFORM_STAND_IN_WIN32_H
#define TROVANEL_PLATFORM_STAND_IN_WIN32_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE

/* Base types. DWORD and LONG are 32 bits as on Windows. */
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef int INT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef LONG HRESULT;
typedef wchar_t WCHAR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef void *LPVOID;
typedef void *HANDLE;
typedef DWORD REGSAM;

/* Distinct handle types, as a strict <windows.h> declares them. */
#define TROVANEL_DECLARE_HANDLE(name)                                                              \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    typedef struct name##__ *name
TROVANEL_DECLARE_HANDLE(HWND);
TROVANEL_DECLARE_HANDLE(HINSTANCE);
TROVANEL_DECLARE_HANDLE(HKEY);
TROVANEL_DECLARE_HANDLE(HRSRC);
TROVANEL_DECLARE_HANDLE(HGLOBAL_);
typedef HINSTANCE HMODULE;
typedef void *HGLOBAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

/* Error codes. */
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

/* --- sound and sleep ---------------------------------------------------- */
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000

/* Plays a WAV file synchronously (platform/sound). Supported: a file name
 * with SND_FILENAME, synchronous; the stand-in has no default sound, so
 * SND_NODEFAULT or not, a sound that cannot be played plays nothing.
 * Returns TRUE when the sound has played to its end, FALSE when nothing
 * was played. A null pszSound stops nothing and returns TRUE. */
BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);
/* Suspends the calling thread (platform/sound; the test control can put it
 * on a virtual clock). */
void WINAPI Sleep(DWORD dwMilliseconds);

/* Text conversion (platform/text). CP_ACP, the "system code page", is the
 * process's locale (call setlocale(LC_ALL, "") for the user's); CP_UTF8 is
 * UTF-8. A character that cannot be converted becomes '?'. With
 * cchWideChar 0 returns the size needed in units; else the count of
 * units written, or 0 when they do not fit (nothing past cchWideChar is
 * written). cbMultiByte -1 means up to and with the terminator. */
#define CP_ACP 0
#define CP_UTF8 65001
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

/* --- registry ------------------------------------------------------------ */
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003)
#define HKEY_CURRENT_CONFIG ((HKEY)(uintptr_t)0x80000005)
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019
#define REG_QWORD 11
#define ERROR_KEY_DELETED 1018L
typedef LONG LSTATUS;
typedef HKEY *PHKEY;

/* Registry, read only (platform/registry), backed by a .reg file that the
 * host loads or by values a test sets. Key and value names compare without
 * regard to case. Sizes are in bytes: string data is stored as WCHAR units
 * (4 bytes each here, 2 on Windows), so a text of n characters with its
 * terminator takes (n + 1) * sizeof(WCHAR) bytes; pass sizeof(buffer).
 *
 * RegOpenKeyExW: hKey is a root key or an open key, lpSubKey a path below
 * it ("A\B"; null or empty opens hKey again). ERROR_SUCCESS with a handle
 * in *phkResult, else *phkResult is null and the result is
 * ERROR_FILE_NOT_FOUND (no such key), ERROR_INVALID_HANDLE (hKey is not a
 * key), ERROR_KEY_DELETED (hKey was removed) or ERROR_INVALID_PARAMETER
 * (phkResult is null). ulOptions and samDesired are not examined.
 *
 * RegQueryValueExW: a null or empty lpValueName names the default value;
 * lpReserved must be null. The type goes to *lpType when lpType is not
 * null. With lpData null and lpcbData not null, *lpcbData receives the
 * size and the result is ERROR_SUCCESS. Otherwise *lpcbData is the size the
 * buffer offers: when the data fit they are copied and *lpcbData receives
 * their size; when they do not, the buffer is left alone, *lpcbData
 * receives the size needed and the result is ERROR_MORE_DATA. A missing
 * value is ERROR_FILE_NOT_FOUND. REG_SZ data come back exactly as stored;
 * values from "name"="text" lines and set by tests include the terminator.
 *
 * RegCloseKey: ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle that is
 * not open. Closing a root key does nothing and succeeds. */
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult);
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegCloseKey(HKEY hKey);

#ifdef __cplusplus
}
#endif

#endif
