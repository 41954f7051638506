// Names compared without regard to case, and the check of a list of names
// for a repeat, at a cost per name that stays flat however long the list
// grows.
//
// A hash table of every name costs a cache miss per name once it outgrows
// the cache: about a quarter of a load of 100,000 sections, more beyond.
// So the names are checked all at once, when asked: each name's key (the
// high half of its hash, and its number) is written in order as it comes,
// and the keys are sorted by hash in four passes that each read and write
// them in order (a radix sort), after which names of equal hashes lie side
// by side and only they are compared.
#include "conf_internal.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

using namespace conf_internal;

namespace {
unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The eight bytes of a word with their letters 'A' to 'Z' lower-cased, as
// lower() does each: a byte gains 0x20 where it is below 0x80, at least 'A'
// and at most 'Z'. No sum carries into the next byte.
uint64_t fold_case(uint64_t word) {
    const uint64_t ones = 0x0101010101010101ULL;
    const uint64_t low7 = word & (0x7f * ones);
    const uint64_t from_a = low7 + (0x80 - 'A') * ones;
    const uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;
    const uint64_t capital = from_a & ~past_z & ~word & (0x80 * ones);
    return word | (capital >> 2);
}

uint64_t name_word_at(const char *bytes) {
    uint64_t word = 0;
    memcpy(&word, bytes, sizeof word);
    return word;
}

uint32_t name_half_at(const char *bytes) {
    uint32_t half = 0;
    memcpy(&half, bytes, sizeof half);
    return half;
}

// Bytes `from` to `length` - 1 of name (fewer than eight) as a word, zero
// above them, read in at most two loads of a fixed size: overlapping ones
// where the name allows, so that no byte outside it is read and no load
// waits for bytes stored one by one.
uint64_t name_last_bytes(const char *name, size_t from, size_t length) {
    const size_t count = length - from;
    if (length >= 8) {
        return name_word_at(name + length - 8) >> (8 * (8 - count));
    }
    const char *bytes = name + from;
    if (count >= 4) {
        return name_half_at(bytes) | static_cast<uint64_t>(name_half_at(bytes + count - 4))
                                         << (8 * (count - 4));
    }
    uint64_t word = static_cast<unsigned char>(bytes[0]);
    if (count >= 2) {
        word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[count - 2]))
                << (8 * (count - 2));
        word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[count - 1]))
                << (8 * (count - 1));
    }
    return word;
}

// A key: the hash's high half over the name's number.
const uint64_t key_hash_bits = ~uint64_t{0xffffffff};
const size_t first_key_capacity = 64;
// The radix sort's digits: four of the hash's 32 bits, from the lowest. An
// even number of passes leaves the sorted keys where they were.
const int key_digit_bits = 8;
const int key_digits = 4;
// Runs of equal hashes longer than this are sorted by name rather than
// compared name by name (only crafted names make them).
const size_t longest_compared_run = 8;

size_t key_number(uint64_t key) {
    return static_cast<size_t>(key & 0xffffffff);
}

// Sorts the n keys at `keys` by their hashes, stably, through `spare` (room
// for n keys).
void sort_keys(uint64_t *keys, uint64_t *spare, size_t n) {
    const size_t digit_values = size_t{1} << key_digit_bits;
    size_t counts[size_t{1} << key_digit_bits];
    for (int digit = 0; digit < key_digits; ++digit) {
        const int shift = 32 + digit * key_digit_bits;
        memset(counts, 0, sizeof counts);
        for (size_t i = 0; i < n; ++i) {
            ++counts[(keys[i] >> shift) & (digit_values - 1)];
        }
        size_t start = 0;
        for (size_t d = 0; d < digit_values; ++d) {
            size_t count = counts[d];
            counts[d] = start;
            start += count;
        }
        for (size_t i = 0; i < n; ++i) {
            spare[counts[(keys[i] >> shift) & (digit_values - 1)]++] = keys[i];
        }
        std::swap(keys, spare);
    }
}

// The first name (the lowest number) of a run of keys of one hash, in order
// of number, that equals an earlier name of the run; `none` when none does.
size_t first_repeat_in_run(uint64_t *run, size_t length, const char *const *names, size_t none) {
    size_t first = none;
    if (length <= longest_compared_run) {
        for (size_t later = 1; later < length && first == none; ++later) {
            for (size_t earlier = 0; earlier < later; ++earlier) {
                if (compare_names(names[key_number(run[earlier])], names[key_number(run[later])]) ==
                    0) {
                    first = key_number(run[later]);
                    break;
                }
            }
        }
        return first;
    }
    // Equal names side by side, each group in order of number: the second
    // of a group is its first repeat.
    std::sort(run, run + length, [names](uint64_t a, uint64_t b) {
        int order = compare_names(names[key_number(a)], names[key_number(b)]);
        return order != 0 ? order < 0 : key_number(a) < key_number(b);
    });
    for (size_t i = 1; i < length; ++i) {
        if (compare_names(names[key_number(run[i - 1])], names[key_number(run[i])]) == 0 &&
            key_number(run[i]) < first) {
            first = key_number(run[i]);
        }
    }
    return first;
}
} // namespace

namespace conf_internal {
int compare_names(const char *first, const char *second) {
    const auto *a = reinterpret_cast<const unsigned char *>(first);
    const auto *b = reinterpret_cast<const unsigned char *>(second);
    // Equal bytes are equal letters: only differing ones need lower-casing.
    while (*a != 0 && (*a == *b || lower(*a) == lower(*b))) {
        ++a;
        ++b;
    }
    return lower(*a) - lower(*b);
}

uint64_t name_check_hash(const char *name, size_t length) {
    // Eight bytes at a time, lower-cased, each word mixed in by a multiply,
    // and the whole mixed at the end (the finalizer of MurmurHash3) so that
    // every bit depends on every byte.
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        hash = (hash ^ fold_case(name_word_at(name + i))) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
    }
    if (i < length) {
        hash = (hash ^ fold_case(name_last_bytes(name, i, length))) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

ConfError name_check_add(NameCheck *check, uint64_t hash) {
    const size_t number = check->count;
    if (number == check->capacity) {
        // A number is held in 32 bits; the keys and their room to be
        // sorted take 16 bytes a name.
        if (number >= UINT32_MAX || number > SIZE_MAX / 32) {
            return CONF_NO_MEMORY;
        }
        size_t capacity = number < first_key_capacity ? first_key_capacity : number * 2;
        auto *keys = static_cast<uint64_t *>(conf_malloc(2 * capacity * sizeof(uint64_t)));
        if (keys == nullptr) {
            return CONF_NO_MEMORY;
        }
        if (number > 0) {
            memcpy(keys, check->keys, number * sizeof(uint64_t));
        }
        free(check->keys);
        check->keys = keys;
        check->capacity = capacity;
    }
    check->keys[number] = (hash & key_hash_bits) | number;
    check->count = number + 1;
    return CONF_OK;
}

size_t name_check_first_repeat(NameCheck *check, const char *const *names) {
    const size_t n = check->count;
    if (n < 2) {
        return n;
    }
    // Sorted, the keys stay in order of number within each hash, also with
    // names added after this.
    sort_keys(check->keys, check->keys + check->capacity, n);
    const uint64_t *sorted = check->keys;
    size_t first = n;
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        while (end < n && (sorted[end] & key_hash_bits) == (sorted[start] & key_hash_bits)) {
            ++end;
        }
        if (end - start > 1) {
            size_t repeat = first_repeat_in_run(check->keys + start, end - start, names, n);
            first = repeat < first ? repeat : first;
        }
        start = end;
    }
    return first;
}

void name_check_free(NameCheck *check) {
    free(check->keys);
    memset(check, 0, sizeof *check);
}
} // namespace conf_internal
