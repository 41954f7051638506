/* Declarations of the stand-in platform: the Win32 types, constants and
 * functions the command uses, with the values and signatures of the real
 * API, so the same sources compile against <windows.h>. Native build only. */
#ifndef TROVANEL_SYSTEM_STAND_IN_WIN32_H
#define TROVANEL_SYSTEM_STAND_IN_WIN32_H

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
typedef uint32_t ULONG;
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

/* --- windows, dialogs and message boxes (platform/ui) -------------------- */
#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKEINTRESOURCEW(i) ((LPWSTR)(uintptr_t)((WORD)(i)))
#define IS_INTRESOURCE(r) ((((uintptr_t)(r)) >> 16) == 0)
#define RT_DIALOG MAKEINTRESOURCEW(5)

#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_CLOSE 0x0010
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111

/* Notification codes of WM_COMMAND (the high word of wParam). */
#define BN_CLICKED 0
#define LBN_SELCHANGE 1
#define CBN_SELCHANGE 1

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x00000000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_SETFOREGROUND 0x200L
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define SS_LEFT 0x00000000L
#define LBS_NOTIFY 0x0001L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define CBS_DROPDOWNLIST 0x0003L

#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_ADDSTRING 0x0143
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

/* The fixed head of an in-memory dialog template; packed on 2-byte
 * boundaries as the binary layout is. */
#pragma pack(push, 2)
typedef struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE;
typedef struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
typedef const DLGTEMPLATE *LPCDLGTEMPLATEW;
typedef RECT *LPRECT;

typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags);
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);

/* --- the component object model (platform/com) ----------------------- */
typedef struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID CLSID;
typedef GUID IID;
#ifdef __cplusplus
#define REFCLSID const CLSID &
#define REFIID const IID &
#else
#define REFCLSID const CLSID *
#define REFIID const IID *
#endif
typedef WCHAR *BSTR;
typedef void *LPUNKNOWN;
#define CLSCTX_INPROC_SERVER 0x1
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

/* Creates an object of the class and hands out the interface asked for;
 * every object is a table of operations (its first member points to it),
 * called with the object as the first argument. */
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID *ppv);

#ifdef __cplusplus
}
#endif

#endif
