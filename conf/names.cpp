// Names compared without regard to case, and the check of a growing list
// of names for a repeat, at a cost per name that stays flat however long
// the list grows.
//
// A hash table of every name costs a cache miss per name once it outgrows
// the cache: about a quarter of a load of 100,000 sections, more beyond.
// Here each name's hash picks a word of a filter, four names a word on
// average (2 bytes a name, 2 MB for a million), and sets five of its 64
// bits: a name whose five bits are not all set already is new, and that is
// the answer for all but about one name in five hundred. Only for those
// are the earlier names of the same word compared, found by a chain through
// them from the word's latest name. The chains are made only then, for
// every name added since the last time, in one pass that fetches each
// word's head into the cache well before it is written; so a name costs
// one read of the filter, which the caller may have fetched already. The
// hashes and the chain's links are arrays by name number, written in order.
#include "conf_internal.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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

// Words of the first filter, and names per word before their number
// doubles.
const size_t first_filter_words = 64;
const size_t names_per_filter_word = 4;
// Names of the first arrays by number.
const size_t first_name_count = 64;
// Heads fetched ahead while the chains are made.
const size_t chain_fetch_ahead = 16;

// The five bits of a filter word that stand for a hash: five fields of six
// bits of its low half. The word is picked by its high half.
uint64_t name_filter_bits(uint64_t hash) {
    uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) {
        bits |= uint64_t{1} << ((hash >> (6 * i)) & 63);
    }
    return bits;
}

size_t name_filter_word(const NameCheck *check, uint64_t hash) {
    return static_cast<size_t>(hash >> 32) & (check->filter_words - 1);
}

// Room in the arrays by number for one name more; false when memory runs
// out (the arrays stay as they were).
bool grow_name_arrays(NameCheck *check) {
    size_t capacity = check->capacity < first_name_count ? first_name_count : check->capacity * 2;
    auto *hashes =
        static_cast<uint64_t *>(conf_realloc(check->hashes, capacity * sizeof(uint64_t)));
    if (hashes == nullptr) {
        return false;
    }
    check->hashes = hashes;
    auto *earlier =
        static_cast<uint32_t *>(conf_realloc(check->earlier, capacity * sizeof(uint32_t)));
    if (earlier == nullptr) {
        return false; // the hashes' larger room is kept, unused
    }
    check->earlier = earlier;
    check->capacity = capacity;
    return true;
}

// Twice the filter words, with every name so far entered again, and no
// chains made for them yet; false when memory runs out (nothing changes).
bool grow_name_filter(NameCheck *check) {
    size_t words = check->filter_words != 0 ? check->filter_words * 2 : first_filter_words;
    auto *filter = static_cast<uint64_t *>(conf_malloc(words * sizeof(uint64_t)));
    auto *latest = static_cast<uint32_t *>(conf_malloc(words * sizeof(uint32_t)));
    if (filter == nullptr || latest == nullptr) {
        free(filter);
        free(latest);
        return false;
    }
    memset(filter, 0, words * sizeof(uint64_t));
    free(check->filter);
    free(check->latest);
    check->filter = filter;
    check->latest = latest;
    check->filter_words = words;
    check->chained = 0;
    for (size_t i = 0; i < check->count; ++i) {
        filter[name_filter_word(check, check->hashes[i])] |= name_filter_bits(check->hashes[i]);
    }
    return true;
}

// Makes the chains of every name added so far.
void chain_names(NameCheck *check) {
    if (check->chained == 0) {
        memset(check->latest, 0, check->filter_words * sizeof(uint32_t));
    }
    for (size_t i = check->chained; i < check->count; ++i) {
        if (i + chain_fetch_ahead < check->count) {
            __builtin_prefetch(
                &check->latest[name_filter_word(check, check->hashes[i + chain_fetch_ahead])]);
        }
        uint32_t *latest = &check->latest[name_filter_word(check, check->hashes[i])];
        check->earlier[i] = *latest;
        *latest = static_cast<uint32_t>(i + 1);
    }
    check->chained = check->count;
}

// True when an earlier name of the hash's filter word equals `name`.
bool name_seen_before(NameCheck *check, const char *const *names, const char *name, uint64_t hash) {
    chain_names(check);
    for (uint32_t n = check->latest[name_filter_word(check, hash)]; n != 0;
         n = check->earlier[n - 1]) {
        if (check->hashes[n - 1] == hash && compare_names(names[n - 1], name) == 0) {
            return true;
        }
    }
    return false;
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
    // every bit depends on every byte: the buckets and their filters use
    // different bits.
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        memcpy(&word, name + i, 8);
        hash = (hash ^ fold_case(word)) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
    }
    if (i < length) {
        uint64_t word = 0;
        memcpy(&word, name + i, length - i);
        hash = (hash ^ fold_case(word)) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

void name_check_prefetch(const NameCheck *check, uint64_t hash) {
    if (check->filter_words != 0) {
        __builtin_prefetch(&check->filter[name_filter_word(check, hash)]);
    }
}

ConfError name_check_reserve(NameCheck *check) {
    const size_t number = check->count;
    // A name's number plus one is held in 32 bits.
    if (number >= UINT32_MAX - 1 ||
        (number == check->capacity && (number > SIZE_MAX / 32 || !grow_name_arrays(check))) ||
        (check->filter_words * names_per_filter_word <= number && !grow_name_filter(check))) {
        return CONF_NO_MEMORY;
    }
    return CONF_OK;
}

ConfError name_check_add(NameCheck *check, const char *const *names, uint64_t hash) {
    ConfError reserved = name_check_reserve(check);
    if (reserved != CONF_OK) {
        return reserved;
    }
    const size_t number = check->count;
    uint64_t *word = &check->filter[name_filter_word(check, hash)];
    const uint64_t bits = name_filter_bits(hash);
    if ((*word & bits) == bits && name_seen_before(check, names, names[number], hash)) {
        return CONF_SECTION_IN_USE;
    }
    *word |= bits;
    check->hashes[number] = hash;
    check->count = number + 1;
    return CONF_OK;
}

void name_check_free(NameCheck *check) {
    free(check->hashes);
    free(check->earlier);
    free(check->filter);
    free(check->latest);
    memset(check, 0, sizeof *check);
}
} // namespace conf_internal
