// A small mutation fuzzer for the readers' tests: damages a seed with one to
// eight random edits (a byte replaced, a byte of the format's own inserted,
// a few bytes removed, the rest cut off), from a seeded generator, so every
// run tries the same inputs. Header only.
#ifndef TROVANEL_TESTS_SUPPORT_MUTATION_H
#define TROVANEL_TESTS_SUPPORT_MUTATION_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace mutation {

// One damaged copy of a seed. `specials` are the format's own bytes (its
// punctuation, line ends, a NUL) of which one may be inserted; up to
// `longest_erase` bytes are removed at once.
inline std::string damaged(std::mt19937 &random, const std::vector<std::string> &seeds,
                           const std::string &specials, std::size_t longest_erase) {
    std::string bytes = seeds[random() % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
        std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 4) {
        case 0:
            if (!bytes.empty()) {
                bytes[at] = static_cast<char>(random() & 0xFF);
            }
            break;
        case 1:
            bytes.insert(at, 1, specials[random() % specials.size()]);
            break;
        case 2:
            if (!bytes.empty()) {
                bytes.erase(at, 1 + random() % longest_erase);
            }
            break;
        default:
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

} // namespace mutation

#endif
