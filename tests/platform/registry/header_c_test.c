/* The registry's public headers compile as C: a C host can use them. */
#include "stand_in_registry.h"
#include "win32.h"

int registry_headers_compile_as_c(void);

int registry_headers_compile_as_c(void) {
    LSTATUS(WINAPI * open)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) = RegOpenKeyExW;
    LSTATUS(WINAPI * query)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) = RegQueryValueExW;
    LSTATUS(WINAPI * close)(HKEY) = RegCloseKey;
    char error[80];
    (void)open;
    (void)query;
    (void)close;
    return stand_in_registry_load_text("c.reg", "REGEDIT4\n", 9, error, sizeof error);
}
