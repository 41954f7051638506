// Device paths lead to files under the stand-in's device root.
#include "command.h"

#include "device_path.h"

#include <string.h>

#include <string>

bool map_file_path(const char *device_path, char *out, size_t size) {
    try {
        std::string host;
        if (!map_device_path(std::string(device_path), host) || host.size() + 1 > size) {
            return false;
        }
        memcpy(out, host.c_str(), host.size() + 1);
        return true;
    } catch (...) {
        return false; // no memory for the host path
    }
}
