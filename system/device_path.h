// Device paths of the stand-in file system: a path of the handheld such as
// "\Program Files\Trovanel\wav\5.wav" names a host file under the device
// root folder.
#ifndef TROVANEL_SYSTEM_DEVICE_PATH_H
#define TROVANEL_SYSTEM_DEVICE_PATH_H

#include <string>

// The host folder that stands for the device's root: TROVANEL_DEVICE_ROOT
// when it is set, else the current folder, until set_device_root.
std::string device_root();
void set_device_root(const std::string &host_folder);
// Back to the root the environment gives, without overlays.
void reset_device_root();

// Maps a device path to its host path: the device root, then the path's
// components joined with '/'. Both '\' and '/' separate components; empty
// and "." components are skipped and ".." goes up one, but never above the
// root: such a path is refused (false). Wide characters are written to the
// host path as UTF-8.
//
// An overlay serves a device folder's files from a host folder when the
// device has no file of that name: a device path below device_folder that
// names nothing under the root names the same file under host_folder
// (device folders compared without regard to ASCII case). Setting one for
// the same device folder again replaces it.
bool map_device_path(const wchar_t *device_path, std::string &host_path);
bool map_device_path(const std::string &device_path, std::string &host_path);
void set_device_overlay(const std::string &device_folder, const std::string &host_folder);
void clear_device_overlays();

#endif
