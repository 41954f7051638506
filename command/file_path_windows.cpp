// On Windows a device path is a path of the system itself: the mapping is
// the identity, bounded by the caller's buffer.
#include "command.h"

#include <string.h>

bool map_file_path(const char *device_path, char *out, size_t size) {
    size_t length = strlen(device_path);
    if (length + 1 > size) {
        return false;
    }
    memcpy(out, device_path, length + 1);
    return true;
}
