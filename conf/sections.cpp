// Per-section arrays and the module-wide section list.
#include "conf_internal.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace conf_internal;

extern "C" {
int section_count = 0;
}

struct conf_internal::NameBlock {
    NameBlock *next;
    size_t used;
    size_t size;
    char *text() { return reinterpret_cast<char *>(this + 1); }
};

namespace {
// Room for the names of many sections; a longer name gets a block of its
// own.
const size_t name_block_size = 16 * 1024;

// The list owns list_names[0] to list_names[list_length - 1], whose texts
// are in list_arena; section_count never exceeds list_length. A plain load sets
// section_count to 0 and keeps the names, which are released when a later
// list replaces them.
char **list_names = nullptr;
int list_length = 0;
int list_capacity = 0;
NameArena list_arena = {nullptr};
// True while no two names of the list are equal but for case: a list that a
// load installed, which refuses a repeated name. conf_add_section checks
// nothing, so a name it adds clears it.
bool list_distinct = true;

void release_names() {
    free(list_names);
    name_arena_free(&list_arena);
    list_names = nullptr;
    list_length = 0;
    list_capacity = 0;
}

// A section's element as a new section starts it: a boolean unset (-1),
// anything else zero.
void reset_element(ParamType type, char *element) {
    if (type == PARAM_BOOL) {
        const int32_t unset = -1;
        memcpy(element, &unset, sizeof unset);
    } else {
        memset(element, 0, conf_element_size(type));
    }
}

ConfError grow_array(const ConfParam *entry, int n, size_t *entry_capacity) {
    size_t needed = static_cast<size_t>(n) + 1;
    size_t have = entry_capacity != nullptr && n > 0 ? *entry_capacity : 0;
    char *array = nullptr;
    if (n > 0) {
        memcpy(&array, entry->target, sizeof array);
    }
    size_t width = conf_element_size(entry->type);
    if (needed <= have) {
        // A spare element, zero since the array grew: only a boolean is
        // other than zero when its section starts.
        if (entry->type == PARAM_BOOL) {
            reset_element(entry->type, array + static_cast<size_t>(n) * width);
        }
        return CONF_OK;
    }
    size_t wanted = entry_capacity != nullptr ? (have < 8 ? 8 : have * 2) : needed;
    auto *grown = static_cast<char *>(conf_realloc(array, wanted * width));
    if (grown == nullptr) {
        if (n == 0) {
            // The first section always starts a fresh array.
            memset(entry->target, 0, sizeof(char *));
        }
        return CONF_NO_MEMORY;
    }
    // Spare elements are zeroed, so a caller releasing what a failed load
    // left behind never meets garbage.
    if (wanted > needed) {
        memset(grown + needed * width, 0, (wanted - needed) * width);
    }
    array = grown;
    if (entry_capacity != nullptr) {
        *entry_capacity = wanted;
    }
    reset_element(entry->type, array + static_cast<size_t>(n) * width);
    memcpy(entry->target, &array, sizeof array);
    return CONF_OK;
}
} // namespace

namespace conf_internal {

char *name_arena_copy(NameArena *names_arena, const char *text, size_t text_length) {
    NameBlock *block = names_arena->blocks;
    if (block == nullptr || block->size - block->used < text_length + 1) {
        size_t size = text_length + 1 > name_block_size ? text_length + 1 : name_block_size;
        block = static_cast<NameBlock *>(conf_malloc(sizeof(NameBlock) + size));
        if (block == nullptr) {
            return nullptr;
        }
        block->next = names_arena->blocks;
        block->used = 0;
        block->size = size;
        names_arena->blocks = block;
    }
    char *copy = block->text() + block->used;
    memcpy(copy, text, text_length);
    copy[text_length] = '\0';
    block->used += text_length + 1;
    return copy;
}

void name_arena_free(NameArena *names_arena) {
    while (names_arena->blocks != nullptr) {
        NameBlock *next = names_arena->blocks->next;
        free(names_arena->blocks);
        names_arena->blocks = next;
    }
}

size_t conf_table_length(const ConfParam *table) {
    size_t n = 0;
    if (table != nullptr) {
        while (table[n].type != PARAM_END) {
            ++n;
        }
    }
    return n;
}

ConfError grow_section_arrays(const ConfParam *table, int *counter, size_t *array_capacity) {
    if (table == nullptr) {
        return CONF_INTERNAL_ERROR;
    }
    if (*counter >= INT_MAX - 1) {
        return CONF_NO_MEMORY; // no number left for another section
    }
    int n = ++*counter;
    for (size_t i = 0; table[i].type != PARAM_END; ++i) {
        if (!conf_valid_type(table[i].type) || table[i].target == nullptr) {
            return CONF_INTERNAL_ERROR;
        }
        ConfError error =
            grow_array(&table[i], n, array_capacity != nullptr ? &array_capacity[i] : nullptr);
        if (error != CONF_OK) {
            return error;
        }
    }
    return CONF_OK;
}

void undo_sections(const ConfParam *table, int first, int last) {
    for (size_t i = 0; table[i].type != PARAM_END; ++i) {
        char *array = nullptr;
        memcpy(&array, table[i].target, sizeof array);
        const size_t width = conf_element_size(table[i].type);
        for (int section = first; section <= last; ++section) {
            char *element = array + static_cast<size_t>(section) * width;
            if (table[i].type == PARAM_STRING) {
                char *text = nullptr;
                memcpy(&text, element, sizeof text);
                free(text);
            } else if (table[i].type == PARAM_STRING_LIST) {
                StringListNode *node = nullptr;
                memcpy(&node, element, sizeof node);
                while (node != nullptr) {
                    StringListNode *next = node->next;
                    free(node->text);
                    free(node);
                    node = next;
                }
            }
            memset(element, 0, width);
        }
        reset_element(table[i].type, array + static_cast<size_t>(first) * width);
    }
}

void conf_install_sections(char **new_names, int count, int new_capacity, NameArena *new_arena) {
    release_names();
    list_names = new_names;
    list_length = count;
    list_capacity = new_capacity;
    list_arena = *new_arena;
    section_count = count;
    list_distinct = true;
}

int conf_section_names_distinct(void) {
    return list_distinct ? 1 : 0;
}

const char *const *conf_section_names(void) {
    return list_names;
}

extern "C" CONF_API int conf_add_section(const ConfParam *table, const char *name) {
    if (name == nullptr) {
        conf_report_error(CONF_INTERNAL_ERROR, "unknown", 0, "");
        return -1;
    }
    int counter = section_count - 1;
    ConfError error = grow_section_arrays(table, &counter, nullptr);
    if (error != CONF_OK) {
        conf_report_error(error, "unknown", 0, "");
        return -1;
    }
    int position = section_count;
    if (position >= list_capacity) {
        if (list_capacity > INT_MAX / 2) {
            conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
            return -1;
        }
        int wanted = list_capacity < 8 ? 8 : list_capacity * 2;
        auto *grown = static_cast<char **>(conf_realloc(list_names, sizeof(char *) * wanted));
        if (grown == nullptr) {
            conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
            return -1;
        }
        list_names = grown;
        list_capacity = wanted;
    }
    // A name that this one replaces (after a plain load) stays in the arena
    // until the list is replaced.
    char *copy = name_arena_copy(&list_arena, name, strlen(name));
    if (copy == nullptr) {
        conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
        return -1;
    }
    if (position >= list_length) {
        list_length = position + 1;
    }
    list_names[position] = copy;
    section_count = position + 1;
    list_distinct = false;
    return section_count;
}

extern "C" CONF_API void conf_clear_sections(void) {
    release_names();
    section_count = 0;
    list_distinct = true;
}

extern "C" CONF_API int conf_section_index(const char *name) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < section_count; ++i) {
        if (compare_names(list_names[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

extern "C" CONF_API const char *conf_section_name(int section) {
    if (section < 0 || section >= section_count) {
        return nullptr;
    }
    return list_names[section];
}
} // namespace conf_internal
