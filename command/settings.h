// The command's settings rules: where its settings key is, how installdir
// gives the location file and the sound folder, and what a missing
// tonedelay means. The command reads its settings with them at every call;
// a host asks the same rules what the command will find.
#ifndef TROVANEL_COMMAND_SETTINGS_RULES_H
#define TROVANEL_COMMAND_SETTINGS_RULES_H

#include "command_settings.h"

// HKEY_LOCAL_MACHINE's key of the settings.
#define COMMAND_SETTINGS_KEY L"Software\\Apps\\Trovanel"

// The tone delay when the key lacks tonedelay.
#define COMMAND_SETTINGS_MISSING_TONE_DELAY 100u

// Reads the settings key into settings. Without the key nothing changes. An
// installdir sets both paths ("%s\location.ini", "%s\wav\"), unless either
// would not fit, when both keep their values; a tonedelay of 4 bytes sets
// the tone delay, and without one it becomes 100.
void read_command_settings(CommandSettings *settings);

// The settings at load: the built-in paths and a tone delay of 0.
CommandSettings command_settings_at_load(void);

#endif
