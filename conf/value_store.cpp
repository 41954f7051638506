// Converting one text value to a parameter's type and storing it.
#include "conf_internal.h"

#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

int conf_internal::conf_valid_type(ParamType type) {
    return type >= PARAM_BOOL && type <= PARAM_DOUBLE;
}

int conf_internal::conf_valid_layout(ConfLayout layout) {
    return layout == CONF_PLAIN || layout == CONF_SECTIONED;
}

size_t conf_internal::conf_element_size(ParamType type) {
    switch (type) {
    case PARAM_STRING:
        return sizeof(char *);
    case PARAM_STRING_LIST:
        return sizeof(StringListNode *);
    case PARAM_DOUBLE:
        return sizeof(double);
    case PARAM_FLOAT:
        return sizeof(float);
    default:
        return sizeof(int32_t);
    }
}

namespace {

ConfError convert_bool(const char *text, int32_t *out) {
    static const char *const truths[] = {"TRUE", "YES", "T", "Y", "1"};
    static const char *const falsehoods[] = {"FALSE", "NO", "F", "N", "0"};
    for (const char *word : truths) {
        if (compare_names(text, word) == 0) {
            *out = 1;
            return CONF_OK;
        }
    }
    for (const char *word : falsehoods) {
        if (compare_names(text, word) == 0) {
            *out = 0;
            return CONF_OK;
        }
    }
    return CONF_BAD_BOOL;
}

// Signed conversion with the base taken from the prefix (0x, 0, decimal).
ConfError convert_signed(const char *text, int32_t *out) {
    char *end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 0);
    if (*end != '\0') {
        return CONF_INVALID_NUMBER;
    }
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return CONF_OUT_OF_RANGE;
    }
    *out = static_cast<int32_t>(value);
    return CONF_OK;
}

// Unsigned conversion; a leading minus negates modulo 2^32, so -1 gives
// 4294967295. The magnitude must fit 32 bits.
ConfError convert_unsigned(const char *text, uint32_t *out) {
    char *end = nullptr;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 0);
    if (*end != '\0') {
        return CONF_INVALID_NUMBER;
    }
    if (errno == ERANGE) {
        return CONF_OUT_OF_RANGE;
    }
    const char *p = text;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = *p == '-';
    unsigned long long magnitude = negative ? 0ULL - value : value;
    if (magnitude > UINT32_MAX) {
        return CONF_OUT_OF_RANGE;
    }
    *out = static_cast<uint32_t>(negative ? 0ULL - magnitude : magnitude);
    return CONF_OK;
}

ConfError convert_double(const char *text, double *out) {
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (*end != '\0') {
        return CONF_INVALID_NUMBER;
    }
    if (errno == ERANGE) {
        return CONF_OUT_OF_RANGE;
    }
    *out = value;
    return CONF_OK;
}

// A heap copy of the first `length` bytes of text, with a terminator.
char *copy_text(const char *text, size_t length) {
    auto *copy = static_cast<char *>(conf_malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Appends at the tail, which is found by walking from the head unless the
// cache remembers it for this parameter and section.
ConfError append_to_list(StringListNode **head, const char *text, size_t length, ListTail *cached,
                         const ListTail &key) {
    auto *node = static_cast<StringListNode *>(conf_malloc(sizeof(StringListNode)));
    if (node == nullptr) {
        return CONF_NO_MEMORY;
    }
    node->text = copy_text(text, length);
    if (node->text == nullptr) {
        free(node);
        return CONF_NO_MEMORY;
    }
    node->next = nullptr;
    StringListNode **link = head;
    if (cached != nullptr && cached->entry == key.entry && cached->layout == key.layout &&
        cached->section == key.section && cached->head == *head && *head != nullptr &&
        cached->tail->next == nullptr) {
        link = &cached->tail->next;
    } else {
        while (*link != nullptr) {
            link = &(*link)->next;
        }
    }
    *link = node;
    if (cached != nullptr) {
        *cached = key;
        cached->head = *head;
        cached->tail = node;
    }
    return CONF_OK;
}

// Converts `text` for `type` and writes the result to `destination`, which
// may be unaligned (an element of a caller's array). Nothing is written on
// failure.
// Texts are taken as the first `length` bytes of text; the numbers and
// booleans need text to end there.
ConfError convert_and_store(ParamType type, const char *text, size_t length, void *destination,
                            ListTail *cached, const ListTail &key) {
    switch (type) {
    case PARAM_BOOL: {
        int32_t value = 0;
        ConfError error = convert_bool(text, &value);
        if (error == CONF_OK) {
            memcpy(destination, &value, sizeof value);
        }
        return error;
    }
    case PARAM_STRING: {
        char *copy = copy_text(text, length);
        if (copy == nullptr) {
            return CONF_NO_MEMORY;
        }
        memcpy(destination, &copy, sizeof copy);
        return CONF_OK;
    }
    case PARAM_INT:
    case PARAM_LONG: {
        int32_t value = 0;
        ConfError error = convert_signed(text, &value);
        if (error == CONF_OK) {
            memcpy(destination, &value, sizeof value);
        }
        return error;
    }
    case PARAM_UINT:
    case PARAM_ULONG: {
        uint32_t value = 0;
        ConfError error = convert_unsigned(text, &value);
        if (error == CONF_OK) {
            memcpy(destination, &value, sizeof value);
        }
        return error;
    }
    case PARAM_FLOAT: {
        double value = 0;
        ConfError error = convert_double(text, &value);
        // A finite value beyond a float's range would become an infinity.
        if (error == CONF_OK && isfinite(value) && fabs(value) > FLT_MAX) {
            error = CONF_OUT_OF_RANGE;
        }
        if (error == CONF_OK) {
            auto narrowed = static_cast<float>(value);
            memcpy(destination, &narrowed, sizeof narrowed);
        }
        return error;
    }
    case PARAM_DOUBLE: {
        double value = 0;
        ConfError error = convert_double(text, &value);
        if (error == CONF_OK) {
            memcpy(destination, &value, sizeof value);
        }
        return error;
    }
    case PARAM_STRING_LIST: {
        StringListNode *head = nullptr;
        memcpy(&head, destination, sizeof head);
        StringListNode *old_head = head;
        ConfError error = append_to_list(&head, text, length, cached, key);
        if (error == CONF_OK && head != old_head) {
            memcpy(destination, &head, sizeof head);
        }
        return error;
    }
    default:
        return CONF_INTERNAL_ERROR;
    }
}

unsigned char folded(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Names that compare equal have the same length and the same letters
// regardless of case, so the same hash.
size_t name_hash(const char *name, size_t length) {
    if (length == 0) {
        return 0;
    }
    return (length * 7 + folded(name[0]) * 3 + folded(name[length - 1])) % CONF_INDEXED_NAMES;
}

void build_index(StoreCache *cache, const ConfParam *table) {
    cache->indexed_table = table;
    cache->indexed = 0;
    size_t n = 0;
    while (n < CONF_INDEXED_NAMES && table[n].type != PARAM_END) {
        ++n;
    }
    if (table[n].type != PARAM_END) {
        return; // too long: searched as it is
    }
    memset(cache->first_of, -1, sizeof cache->first_of);
    memset(cache->next_of, -1, sizeof cache->next_of);
    signed char last_of[CONF_INDEXED_NAMES];
    memset(last_of, -1, sizeof last_of);
    for (size_t i = 0; i < n; ++i) {
        if (table[i].name == nullptr) {
            continue; // never matches
        }
        size_t length = strlen(table[i].name);
        size_t h = name_hash(table[i].name, length);
        cache->name_lengths[i] = length;
        auto entry = static_cast<signed char>(i);
        if (last_of[h] < 0) {
            cache->first_of[h] = entry;
        } else {
            cache->next_of[static_cast<size_t>(last_of[h])] = entry;
        }
        last_of[h] = entry;
    }
    cache->indexed = 1;
}

// True when the `length` bytes at name, which need no terminator, are the
// table's name `entry` (of `entry_length` bytes) without regard to case.
bool names_match(const char *entry, size_t entry_length, const char *name, size_t length) {
    if (entry_length != length) {
        return false;
    }
    // Most names are written as the table spells them: the same bytes are
    // equal names without lower-casing a letter.
    if (memcmp(entry, name, length) == 0) {
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (folded(entry[i]) != folded(name[i])) {
            return false;
        }
    }
    return true;
}

// conf_find_param of the `length` bytes at name, through the cache's index:
// the same entry, the first in table order whose name compares equal, found
// among the entries of the name's hash, which are chained in table order.
const ConfParam *find_indexed(StoreCache *cache, const ConfParam *table, const char *name,
                              size_t length) {
    if (cache->indexed_table != table) {
        build_index(cache, table);
    }
    if (!cache->indexed) {
        for (const ConfParam *entry = table; entry->type != PARAM_END; ++entry) {
            if (entry->name != nullptr &&
                names_match(entry->name, strlen(entry->name), name, length)) {
                return entry;
            }
        }
        return nullptr;
    }
    for (int i = cache->first_of[name_hash(name, length)]; i >= 0;
         i = cache->next_of[static_cast<size_t>(i)]) {
        auto entry = static_cast<size_t>(i);
        if (names_match(table[entry].name, cache->name_lengths[entry], name, length)) {
            return &table[entry];
        }
    }
    return nullptr;
}

} // namespace

namespace conf_internal {

const ConfParam *conf_find_param(const ConfParam *table, const char *name) {
    if (table == nullptr || name == nullptr) {
        return nullptr;
    }
    for (const ConfParam *entry = table; entry->type != PARAM_END; ++entry) {
        if (entry->name != nullptr && compare_names(entry->name, name) == 0) {
            return entry;
        }
    }
    return nullptr;
}

ConfError store_value(const ConfParam *table, const char *name, const char *text, int layout,
                      int section) {
    return store_value_cached(table, name, text, layout, section, nullptr);
}

} // namespace conf_internal

namespace {

// A text stored into `destination` for the entry at `index` of the table,
// releasing the text that this same call stored there before.
ConfError store_text_over(StoreCache *cache, const ConfParam *table, size_t index, const char *text,
                          size_t length, void *destination) {
    if (cache->stored_table != table) {
        size_t entries = conf_table_length(table);
        auto *record = static_cast<StoredText *>(conf_malloc(sizeof(StoredText) * entries));
        if (record == nullptr) {
            return CONF_NO_MEMORY;
        }
        memset(record, 0, sizeof(StoredText) * entries);
        free(cache->stored_texts);
        cache->stored_texts = record;
        cache->stored_table = table;
    }
    char *copy = copy_text(text, length);
    if (copy == nullptr) {
        return CONF_NO_MEMORY;
    }
    StoredText &last = cache->stored_texts[index];
    char *held = nullptr;
    memcpy(&held, destination, sizeof held);
    if (held != nullptr && last.destination == destination && last.text == held) {
        free(held);
    }
    memcpy(destination, &copy, sizeof copy);
    last.destination = destination;
    last.text = copy;
    return CONF_OK;
}

// The store for the parameter once it is found; text holds length bytes.
ConfError store_into(const ConfParam *table, const ConfParam *entry, const char *text,
                     size_t length, int layout, int section, StoreCache *cache) {
    if (!conf_valid_type(entry->type) || entry->target == nullptr) {
        return CONF_INTERNAL_ERROR;
    }
    void *destination = entry->target;
    if (layout == CONF_SECTIONED) {
        char *array = nullptr;
        memcpy(&array, entry->target, sizeof array);
        if (array == nullptr || section < 0) {
            return CONF_INTERNAL_ERROR;
        }
        destination = array + static_cast<size_t>(section) * conf_element_size(entry->type);
    }
    ListTail key = {entry, layout == CONF_SECTIONED ? CONF_SECTIONED : CONF_PLAIN,
                    layout == CONF_SECTIONED ? section : 0, nullptr, nullptr};
    if (cache != nullptr && entry->type == PARAM_STRING) {
        return store_text_over(cache, table, static_cast<size_t>(entry - table), text, length,
                               destination);
    }
    ListTail *cached = nullptr;
    if (cache != nullptr && entry->type == PARAM_STRING_LIST) {
        cached = &cache->tails[static_cast<size_t>(entry - table) % CONF_LIST_TAILS];
    }
    return convert_and_store(entry->type, text, length, destination, cached, key);
}

} // namespace

namespace conf_internal {

ConfError store_value_cached(const ConfParam *table, const char *name, const char *text, int layout,
                             int section, StoreCache *cache) {
    if (table == nullptr || text == nullptr) {
        return CONF_INTERNAL_ERROR;
    }
    const ConfParam *entry = cache != nullptr && name != nullptr
                                 ? find_indexed(cache, table, name, strlen(name))
                                 : conf_find_param(table, name);
    if (entry == nullptr) {
        return CONF_UNKNOWN_PARAMETER;
    }
    return store_into(table, entry, text, strlen(text), layout, section, cache);
}

ConfError store_value_token(const ConfParam *table, const char *name, size_t name_length,
                            const char *start, size_t length, char *room, int layout, int section,
                            StoreCache *cache) {
    if (table == nullptr) {
        return CONF_INTERNAL_ERROR;
    }
    const ConfParam *entry = find_indexed(cache, table, name, name_length);
    if (entry == nullptr) {
        return CONF_UNKNOWN_PARAMETER;
    }
    // A text is copied once, straight from the line; anything else is
    // converted from a terminated copy in the room.
    if (entry->type != PARAM_STRING && entry->type != PARAM_STRING_LIST) {
        memcpy(room, start, length);
        room[length] = '\0';
        start = room;
    }
    return store_into(table, entry, start, length, layout, section, cache);
}

extern "C" CONF_API int conf_store(const ConfParam *table, const char *name, const char *text,
                                   ConfLayout layout, int section) {
    // The per-section arrays have section_count elements: a section beyond
    // them would be written past an array's end.
    bool usable = table != nullptr && name != nullptr && text != nullptr &&
                  conf_valid_layout(layout) &&
                  (layout == CONF_PLAIN || (section >= 0 && section < section_count));
    ConfError error =
        usable ? store_value(table, name, text, layout, section) : CONF_INTERNAL_ERROR;
    if (error != CONF_OK) {
        conf_report_error(error, "unknown", 0, "");
        return -1;
    }
    return 0;
}
} // namespace conf_internal
