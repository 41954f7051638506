// Reading the command's settings from the registry.
#include "settings.h"

#include "text.h"
#include "win32.h"

#include <stdio.h>
#include <string.h>

void read_command_settings(CommandSettings *settings) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, COMMAND_SETTINGS_KEY, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    const size_t work_size = COMMAND_SETTINGS_PATH_SIZE;
    // One unit more than offered, so a text that fills the buffer without
    // a terminator still ends.
    WCHAR folder[work_size + 1] = {};
    // The size is in bytes, not units, and leaves out the spare last unit. A longer value makes
    // the query fail, and both paths stay as they were.
    DWORD size = work_size * sizeof(WCHAR);
    if (RegQueryValueExW(key, L"installdir", nullptr, nullptr, reinterpret_cast<LPBYTE>(folder),
                         &size) == ERROR_SUCCESS) {
        // Both paths are built in scratch buffers first, so the settings can't end up with one new
        // path and one old. snprintf returns the length without the terminator, so a result equal
        // to the buffer size already means a cut text.
        char narrow[work_size];
        char location_file[work_size];
        char sound_folder[work_size];
        // Paths that would not fit keep the earlier ones rather than being cut.
        if (to_narrow(folder, narrow, sizeof narrow) &&
            snprintf(location_file, sizeof location_file, "%s\\location.ini", narrow) <
                static_cast<int>(sizeof location_file) &&
            snprintf(sound_folder, sizeof sound_folder, "%s\\wav\\", narrow) <
                static_cast<int>(sizeof sound_folder)) {
            memcpy(settings->location_file, location_file, sizeof location_file);
            memcpy(settings->sound_folder, sound_folder, sizeof sound_folder);
        }
    }
    DWORD delay = 0;
    // The installdir query has overwritten size, so it is set again to the four bytes that delay
    // can take.
    size = sizeof delay;
    if (RegQueryValueExW(key, L"tonedelay", nullptr, nullptr, reinterpret_cast<LPBYTE>(&delay),
                         &size) == ERROR_SUCCESS) {
        settings->tone_delay = delay;
    } else {
        // Unlike the paths, an earlier delay does not survive a failed query: the 0 set at load
        // becomes 100.
        settings->tone_delay = COMMAND_SETTINGS_MISSING_TONE_DELAY;
    }
    // A return added between the open and this call would leak the key.
    RegCloseKey(key);
}

CommandSettings command_settings_at_load(void) {
    CommandSettings settings;
    memset(&settings, 0, sizeof settings);
    snprintf(settings.location_file, sizeof settings.location_file, "%s",
             COMMAND_SETTINGS_LOCATION_FILE);
    snprintf(settings.sound_folder, sizeof settings.sound_folder, "%s",
             COMMAND_SETTINGS_SOUND_FOLDER);
    settings.tone_delay = COMMAND_SETTINGS_TONE_DELAY;
    return settings;
}
