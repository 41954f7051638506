// Playing a sound on an ALSA device to its end.
#ifndef TROVANEL_PLATFORM_SOUND_ALSA_OUTPUT_H
#define TROVANEL_PLATFORM_SOUND_ALSA_OUTPUT_H

#include "wav_file.h"

#include <string>

// Opens the ALSA playback device, plays sound, waits until the device has
// played it all (drain) and closes the device. On failure returns false
// with why in reason; when the device could not be opened and set up,
// nothing was played.
bool play_on_alsa(const std::string &device, const Sound &sound, std::string &reason);

// true when the playback device opens now (it is closed again at once);
// false with why in reason.
bool alsa_device_opens(const std::string &device, std::string &reason);

#endif
