// The command's module-wide settings at their built-in values.
#include "command_settings.h"

#include <cstring>

extern "C" {

// Static initialization and the reset below draw on the same three macros, so both yield identical
// bytes.
CommandSettings command_settings = {COMMAND_SETTINGS_LOCATION_FILE, COMMAND_SETTINGS_SOUND_FOLDER,
                                    COMMAND_SETTINGS_TONE_DELAY};

void command_settings_reset(void) {
    // Zeroed first because strcpy stops at the terminator and would leave the tail of a longer
    // earlier path.
    std::memset(&command_settings, 0, sizeof command_settings);
    std::strcpy(command_settings.location_file, COMMAND_SETTINGS_LOCATION_FILE);
    std::strcpy(command_settings.sound_folder, COMMAND_SETTINGS_SOUND_FOLDER);
    command_settings.tone_delay = COMMAND_SETTINGS_TONE_DELAY;
}
}
