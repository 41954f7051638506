// Names compared without regard to case, and a set of them for finding a
// repeated section name in time proportional to the number of sections.
#include "conf_internal.h"

#include <stdint.h>
#include <stdlib.h>

using namespace conf_internal;

namespace {
unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// FNV-1a over the lower-cased bytes, so equal names hash alike.
size_t hash_name(const char *name) {
    uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        hash = (hash ^ lower(*p)) * 1099511628211ULL;
    }
    // The set uses the low bits: fold the high ones in.
    return static_cast<size_t>(hash ^ (hash >> 32));
}

// Slot for `name`: the one holding an equal name, or the empty one where it
// would go. Names are compared only where the hashes agree, so a probe
// rarely reads another name's text.
size_t find_slot(const NameSet *set, const char *name, size_t hash) {
    size_t mask = set->capacity - 1;
    size_t i = hash & mask;
    while (set->slots[i].name != nullptr &&
           (set->slots[i].hash != hash || compare_names(set->slots[i].name, name) != 0)) {
        i = (i + 1) & mask;
    }
    return i;
}

bool grow(NameSet *set) {
    size_t capacity = set->capacity ? set->capacity * 2 : 16;
    auto *slots = static_cast<NameSlot *>(conf_malloc(capacity * sizeof(NameSlot)));
    if (slots == nullptr) {
        return false;
    }
    for (size_t i = 0; i < capacity; ++i) {
        slots[i] = {nullptr, 0};
    }
    NameSet bigger = {slots, capacity, set->used};
    for (size_t i = 0; i < set->capacity; ++i) {
        if (set->slots[i].name != nullptr) {
            bigger.slots[find_slot(&bigger, set->slots[i].name, set->slots[i].hash)] =
                set->slots[i];
        }
    }
    free(set->slots);
    *set = bigger;
    return true;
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

ConfError name_set_add(NameSet *set, const char *name) {
    return name_set_add_hashed(set, name, hash_name(name));
}

size_t name_set_hash(const char *name) {
    return hash_name(name);
}

void name_set_prefetch(const NameSet *set, size_t hash) {
    if (set->capacity != 0) {
        __builtin_prefetch(&set->slots[hash & (set->capacity - 1)]);
    }
}

ConfError name_set_add_hashed(NameSet *set, const char *name, size_t hash) {
    if ((set->used + 1) * 2 > set->capacity && !grow(set)) {
        return CONF_NO_MEMORY;
    }
    size_t i = find_slot(set, name, hash);
    if (set->slots[i].name != nullptr) {
        return CONF_SECTION_IN_USE;
    }
    set->slots[i] = {name, hash};
    ++set->used;
    return CONF_OK;
}

void name_set_free(NameSet *set) {
    free(set->slots);
    set->slots = nullptr;
    set->capacity = 0;
    set->used = 0;
}
} // namespace conf_internal
