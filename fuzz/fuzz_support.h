// Shared pieces of the fuzz targets: a check that stops the run with a
// message (so a broken property is a finding like a crash), and scratch
// files for the code that reads and writes files by name.
#ifndef TROVANEL_FUZZ_SUPPORT_H
#define TROVANEL_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Stops the run with the failed condition and where it is.
[[noreturn]] void fuzz_fail(const char *condition, const char *file, int line,
                            const std::string &detail);

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fuzz_fail(#condition, __FILE__, __LINE__, (detail));                                   \
        }                                                                                          \
    } while (0)

// A folder of this process's own for scratch files, made on first use (in
// /dev/shm where there is one, so that writing a file per input costs
// little) and removed with everything in it when the process ends.
const std::string &fuzz_scratch_folder();

// Writes the bytes to the scratch file of that name and returns its path.
std::string fuzz_write_file(const std::string &name, const void *data, std::size_t size);

// The whole content of a file; empty when it cannot be read.
std::string fuzz_read_file(const std::string &path);

// The names of the entries of a folder, "." and ".." left out, sorted.
std::string fuzz_folder_listing(const std::string &folder);

// Reads the input front to back: small choices first, the rest as text.
struct FuzzInput {
    const std::uint8_t *data;
    std::size_t size;

    // The next byte, or 0 once the input is used up.
    std::uint8_t byte() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    // A choice among count values (count > 0).
    unsigned choose(unsigned count) { return byte() % count; }
    // The same, counted from the digit '0', so that a seed written as text
    // makes its choices with digits.
    unsigned pick(unsigned count) {
        return static_cast<std::uint8_t>(byte() - static_cast<std::uint8_t>('0')) % count;
    }
    // The next bytes up to (not including) the next stop byte or the end;
    // the stop byte is consumed.
    std::string text_until(std::uint8_t stop);
    // Everything left.
    std::string rest();
};

#endif
