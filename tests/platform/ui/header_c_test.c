/* The user interface's public headers compile as C: a C host can use them. */
#include "stand_in_module.h"
#include "stand_in_ui.h"
#include "win32.h"

/* Builds the user interface headers with a C compiler and uses their types, macros and functions,
   so that a declaration valid only in C++ stops the build. */
int ui_headers_compile_as_c(void);

int ui_headers_compile_as_c(void) {
    static const char data[] = "x";
    /* The size 2 counts the character and its terminator. */
    static const StandInResource table[1] = {{RT_DIALOG, MAKEINTRESOURCEW(101), data, 2}};
    StandInModule module;
    /* Assigning to typed pointers checks parameter lists and calling conventions without opening a
       window. */
    int(WINAPI * box)(HWND, LPCWSTR, LPCWSTR, UINT) = MessageBoxW;
    INT_PTR(WINAPI * dialog)
    (HINSTANCE, LPCDLGTEMPLATEW, HWND, DLGPROC, LPARAM) = DialogBoxIndirectParamW;
    char error[80];
    module.resources = table;
    module.count = 1;
    (void)box;
    (void)dialog;
    (void)module;
    stand_in_ui_use_terminal();
    return stand_in_ui_use_script("press 1", error, sizeof error) +
           (int)stand_in_ui_script_actions_left() + stand_in_ui_script_error(error, sizeof error);
}
