// The module entry: the platform calls it when it loads or unloads the
// module and when threads start or end; it only records the instance.
#include "command.h"

extern "C" TROVANEL_ENTRY BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    module_instance = instance;
    return TRUE;
}
