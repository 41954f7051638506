// Test control of the stand-in sound: a virtual clock, the record of every
// PlaySoundW and Sleep call, and PlaySoundW's stages apart for timing them.
// C++ only; for tests.
#ifndef TROVANEL_SYSTEM_TESTING_SOUND_TEST_CONTROL_H
#define TROVANEL_SYSTEM_TESTING_SOUND_TEST_CONTROL_H

#include "stand_in_sound.h"

#include <cstdint>
#include <string>
#include <vector>

// With the virtual clock on, Sleep costs no real time; its milliseconds are
// added up. PlaySoundW still takes as long as the device takes to play the
// sound (no time at all on the null and capture devices). Off by default.
void stand_in_sound_set_virtual_clock(bool on);
uint64_t stand_in_sound_virtual_ms();

// The record of calls since the last reset or clear; every play in it has
// ended.
const std::vector<SoundCall> &stand_in_sound_calls();
void stand_in_sound_clear_calls();

// PlaySoundW's two stages apart, so that a benchmark can time each:
// reading the WAV file at host_path (kept for the next play stage), and
// playing the sound read last on the ALSA device to its end. false with
// why in reason.
bool stand_in_sound_read_stage(const std::string &host_path, std::string &reason);
bool stand_in_sound_play_stage(const std::string &device, std::string &reason);

// Back to the start: record cleared, virtual clock off and at 0, recording
// completed, observer removed, device root and audio device as the
// environment gives them.
void stand_in_sound_reset();

#endif
