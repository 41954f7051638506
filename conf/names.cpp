// Names compared without regard to case, and a set of them for finding a
// repeated section name in time proportional to the number of sections.
#include "conf_internal.h"

#include <stdint.h>
#include <stdlib.h>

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
    return static_cast<size_t>(hash);
}

// Slot for `name`: the one holding an equal name, or the empty one where it
// would go.
size_t find_slot(const NameSet *set, const char *name) {
    size_t mask = set->capacity - 1;
    size_t i = hash_name(name) & mask;
    while (set->slots[i] != nullptr && compare_names(set->slots[i], name) != 0) {
        i = (i + 1) & mask;
    }
    return i;
}

bool grow(NameSet *set) {
    size_t capacity = set->capacity ? set->capacity * 2 : 16;
    auto *slots = static_cast<const char **>(conf_malloc(capacity * sizeof(const char *)));
    if (slots == nullptr) {
        return false;
    }
    for (size_t i = 0; i < capacity; ++i) {
        slots[i] = nullptr;
    }
    NameSet bigger = {slots, capacity, set->used};
    for (size_t i = 0; i < set->capacity; ++i) {
        if (set->slots[i] != nullptr) {
            bigger.slots[find_slot(&bigger, set->slots[i])] = set->slots[i];
        }
    }
    free(set->slots);
    *set = bigger;
    return true;
}
} // namespace

extern "C" {

int compare_names(const char *first, const char *second) {
    const auto *a = reinterpret_cast<const unsigned char *>(first);
    const auto *b = reinterpret_cast<const unsigned char *>(second);
    while (*a != 0 && lower(*a) == lower(*b)) {
        ++a;
        ++b;
    }
    return lower(*a) - lower(*b);
}

ConfError name_set_add(NameSet *set, const char *name) {
    if ((set->used + 1) * 2 > set->capacity && !grow(set)) {
        return CONF_NO_MEMORY;
    }
    size_t i = find_slot(set, name);
    if (set->slots[i] != nullptr) {
        return CONF_SECTION_IN_USE;
    }
    set->slots[i] = name;
    ++set->used;
    return CONF_OK;
}

void name_set_free(NameSet *set) {
    free(set->slots);
    set->slots = nullptr;
    set->capacity = 0;
    set->used = 0;
}
}
