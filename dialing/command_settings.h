/*
 * The command's module-wide settings. They hold their built-in values from
 * the moment the module is loaded; the command overwrites them from the
 * registry before it dials, and play_dtmf_symbol reads the sound folder and
 * the tone delay at every call. One thread uses them at a time; nothing is
 * locked. Usable from C and C++.
 */
#ifndef TROVANEL_COMMAND_SETTINGS_H
#define TROVANEL_COMMAND_SETTINGS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The platform's path limit, terminator included. */
#define COMMAND_SETTINGS_PATH_SIZE 260

typedef struct CommandSettings {
    /* Device path of the location file, 8-bit. */
    char location_file[COMMAND_SETTINGS_PATH_SIZE];
    /* Device path of the folder of the tone files, 8-bit, ending with a
     * backslash: a tone's path is this folder followed by its file name. */
    char sound_folder[COMMAND_SETTINGS_PATH_SIZE];
    /* Milliseconds slept after each tone that played; 0 for none. */
    uint32_t tone_delay;
} CommandSettings;

#define COMMAND_SETTINGS_LOCATION_FILE "\\Program Files\\Trovanel\\location.ini"
#define COMMAND_SETTINGS_SOUND_FOLDER "\\Program Files\\Trovanel\\wav\\"
#define COMMAND_SETTINGS_TONE_DELAY 0u

/* The one instance, at its built-in values when the module is loaded. */
extern CommandSettings command_settings;

/* Puts the built-in values back into command_settings. */
void command_settings_reset(void);

#ifdef __cplusplus
}
#endif

#endif
