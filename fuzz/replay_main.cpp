// The main of a fuzz target built without libFuzzer: it runs the target
// once on the empty input and once on every file named on the command line
// or found in a folder named there, in sorted order, so that a target's
// corpus runs as an ordinary test with any compiler. A finding stops the
// run as it would stop the fuzzer: the target aborts. Built with
// AddressSanitizer it also looks for leaks after every input, so that a
// leak is named by the input that made it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TROVANEL_REPLAY_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TROVANEL_REPLAY_LEAK_CHECK 1
#endif
#ifdef TROVANEL_REPLAY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

bool is_folder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> files_in(const std::string &folder) {
    std::vector<std::string> files;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != ".." && !is_folder(folder + "/" + name)) {
                files.push_back(folder + "/" + name);
            }
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool run_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
#ifdef TROVANEL_REPLAY_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0) {
        std::fprintf(stderr, "replay: the input %s leaked memory\n", path.c_str());
        return false;
    }
#endif
    return true;
}

} // namespace

int main(int argc, char **argv) {
    LLVMFuzzerTestOneInput(nullptr, 0);
    size_t inputs = 1;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::string> files =
            is_folder(argv[i]) ? files_in(argv[i]) : std::vector<std::string>{argv[i]};
        if (files.empty()) {
            std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
            return 1;
        }
        for (const std::string &file : files) {
            if (!run_file(file)) {
                return 1;
            }
            ++inputs;
        }
    }
    std::printf("replay: %zu inputs, no findings\n", inputs);
    return 0;
}
