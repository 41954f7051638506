// Reading a whole file into memory for the readers that parse it in one
// piece (the contact store, the registry file). Header only.
#ifndef TROVANEL_READERS_TEXT_WHOLE_FILE_H
#define TROVANEL_READERS_TEXT_WHOLE_FILE_H

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace whole_file {

// The bytes of the file at path, in `bytes`; "" when it was read, else why
// not: "PATH: cannot open: REASON" or "PATH: cannot read". A string that
// cannot grow throws, as strings do.
inline std::string read(const char *path, std::string &bytes) {
    const std::string source = path != nullptr ? path : "";
    std::FILE *file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return source + ": cannot open: " + std::strerror(path != nullptr ? errno : EINVAL);
    }
    bytes.clear();
    // Room for the whole file at once, so that the text is not copied over
    // again as it grows.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? source + ": cannot read" : "";
}

} // namespace whole_file

#endif
