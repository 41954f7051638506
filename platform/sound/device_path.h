// Device paths of the stand-in file system: a path of the handheld such as
// "\Program Files\Trovanel\wav\5.wav" names a host file under the device
// root folder.
#ifndef TROVANEL_PLATFORM_SOUND_DEVICE_PATH_H
#define TROVANEL_PLATFORM_SOUND_DEVICE_PATH_H

#include <string>

// The host folder that stands for the device's root: TROVANEL_DEVICE_ROOT
// when it is set, else the current folder, until set_device_root.
std::string device_root();
void set_device_root(const std::string &host_folder);
// Back to the root the environment gives.
void reset_device_root();

// Maps a device path to its host path: the device root, then the path's
// components joined with '/'. Both '\' and '/' separate components; empty
// and "." components are skipped and ".." goes up one, but never above the
// root: such a path is refused (false). Wide characters are written to the
// host path as UTF-8.
bool map_device_path(const wchar_t *device_path, std::string &host_path);
bool map_device_path(const std::string &device_path, std::string &host_path);

#endif
