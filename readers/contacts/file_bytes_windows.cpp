// The contacts file's bytes on Windows, see file_bytes.h: read into memory
// with whole_file::read, so that nothing the file goes through later
// reaches them.

#include "file_bytes.h"
#include "whole_file.h"

#include <cstring>

namespace contacts_internal {

FileBytes::~FileBytes() = default;

std::string FileBytes::open(const char *path, std::size_t limit) {
    std::string why = whole_file::read(path, limit, read_);
    bytes_ = read_;
    return why;
}

bool FileBytes::guarded(std::size_t parts, void (*read)(void *context, std::size_t part),
                        void *context) const {
    for (std::size_t part = 0; part < parts; ++part) {
        read(context, part);
    }
    return true;
}

std::size_t FileBytes::parts() const {
    return 1;
}

bool FileBytes::copy(std::size_t at, std::size_t size, std::string &out) const {
    if (at > bytes_.size() || size > bytes_.size() - at) {
        return false;
    }
    out.assign(bytes_.data() + at, size);
    return true;
}

} // namespace contacts_internal
