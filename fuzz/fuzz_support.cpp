/*
 * Gives fuzz targets a scratch folder, whole-file reads and writes, folder listings and a way to
 * split an input into text. The folder is made on the first request for it and registers its own
 * removal at exit, so a target that writes no files makes none. Failing to make the folder or
 * write a file aborts, while a file or folder that cannot be read comes back as empty.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string make_scratch_folder() {
    struct stat info;
    std::string base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : "";
    if (base.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string pattern = base + "/trovanel-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot make a scratch folder under %s\n", base.c_str());
        std::abort();
    }
    return buffer.data();
}

// Sorted because readdir promises no order. The names are gathered before the caller acts on them,
// so removal does not change a folder still being read.
std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void remove_scratch_folder() {
    const std::string &folder = fuzz_scratch_folder();
    for (const std::string &name : entries(folder)) {
        std::remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

} // namespace

void fuzz_fail(const char *condition, const char *file, int line, const std::string &detail) {
    std::fprintf(stderr, "\nfuzz: check failed at %s:%d: %s\n%s\n", file, line, condition,
                 detail.c_str());
    std::abort();
}

const std::string &fuzz_scratch_folder() {
    // Never destroyed, so that it outlives the exit handler that removes it.
    static const std::string *folder = [] {
        auto *made = new std::string(make_scratch_folder());
        // The handler calls fuzz_scratch_folder() again; by then the static is set, so it gets
        // this same folder.
        std::atexit(remove_scratch_folder);
        return made;
    }();
    return *folder;
}

std::string fuzz_write_file(const std::string &name, const void *data, std::size_t size) {
    std::string path = fuzz_scratch_folder() + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    // Output is buffered, so a full disk may show only when fclose flushes; its result counts as
    // well.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

std::string fuzz_read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string fuzz_folder_listing(const std::string &folder) {
    std::string listing;
    for (const std::string &name : entries(folder)) {
        listing += name + "\n";
    }
    return listing;
}

// Tests size, not the byte, for the end, since byte() also gives 0 there and 0 may be real data.
// With stop ',' the input "ab,c" gives "ab" and leaves "c".
std::string FuzzInput::text_until(std::uint8_t stop) {
    std::string text;
    while (size > 0) {
        std::uint8_t c = byte();
        if (c == stop) {
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}

std::string FuzzInput::rest() {
    std::string text(reinterpret_cast<const char *>(data), size);
    data += size;
    size = 0;
    return text;
}
