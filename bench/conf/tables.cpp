// The parameter tables of the library's loads, one per kind of data set.
#include "tables.h"

#include "data_sets.h"

#include <cstdlib>

namespace {

// The types of the plain data set's keys, in the order of plain_keys.
const ParamType plain_types[16] = {
    PARAM_INT,   PARAM_INT,         PARAM_INT,         PARAM_INT,        PARAM_UINT,  PARAM_UINT,
    PARAM_BOOL,  PARAM_BOOL,        PARAM_DOUBLE,      PARAM_DOUBLE,     PARAM_FLOAT, PARAM_LONG,
    PARAM_ULONG, PARAM_STRING_LIST, PARAM_STRING_LIST, PARAM_STRING_LIST};

// The variable of plain key k, of the kind its type needs.
void *plain_target(Tables &tables, int k) {
    // Booleans share the integers array. Each key has its own index, so no two keys meet in one
    // slot.
    switch (plain_types[k]) {
    case PARAM_INT:
    case PARAM_LONG:
    case PARAM_BOOL:
        return &tables.integers[k];
    case PARAM_UINT:
    case PARAM_ULONG:
        return &tables.unsigned_integers[k];
    case PARAM_DOUBLE:
        return &tables.reals[k];
    case PARAM_FLOAT:
        return &tables.singles[k];
    default:
        return &tables.lists[k];
    }
}

// With as_text, each key is read as a string list whatever its type, so the load converts no
// numbers.
void add_plain_keys(Tables &tables, bool as_text) {
    for (int k = 0; k < 16; ++k) {
        if (as_text) {
            tables.table.push_back({plain_keys[k], PARAM_STRING_LIST, &tables.lists[k]});
        } else {
            tables.table.push_back({plain_keys[k], plain_types[k], plain_target(tables, k)});
        }
    }
}

// Takes the head by reference and leaves it null, so a released list can be filled or released
// again.
void free_list(StringListNode *&node) {
    while (node != nullptr) {
        StringListNode *next = node->next;
        std::free(node->text);
        std::free(node);
        node = next;
    }
}

} // namespace

// The entries hold addresses of this object's own members, so the table is valid only while the
// object stays in place. A kind that matches none of the tests gets the four block keys.
Tables::Tables(const std::string &data_kind, int data_sections, bool as_text)
    : kind(data_kind), sections(data_sections) {
    const char *const *keys = section_keys(kind);
    if (keys != nullptr) {
        for (int k = 0; k < 5; ++k) {
            table.push_back({keys[k], PARAM_STRING, &codes[k]});
        }
    } else if (kind == "plain") {
        add_plain_keys(*this, as_text);
    } else if (kind == "long_line") {
        table.push_back({"blob", PARAM_STRING, &blob});
    } else {
        for (int k = 0; k < 4; ++k) {
            table.push_back({block_keys[k], PARAM_STRING_LIST, &lists[k]});
        }
    }
    if (keys == nullptr) {
        // Slot 16 lies just past the plain keys' 0 to 15, so the checksum never overwrites one of
        // them.
        table.push_back({"checksum", PARAM_UINT, &unsigned_integers[16]});
    }
    table.push_back({nullptr, PARAM_END, nullptr});
}

// Relies on sections for the length of each codes array, so a loaded array must hold at least that
// many entries. An array that is still null is skipped.
void Tables::release() {
    for (char **&array : codes) {
        for (int i = 0; array != nullptr && i < sections; ++i) {
            std::free(array[i]);
        }
        std::free(array);
        array = nullptr;
    }
    for (StringListNode *&node : lists) {
        free_list(node);
    }
    std::free(blob);
    blob = nullptr;
}

ConfLayout layout_of(const std::string &kind) {
    return section_keys(kind) != nullptr ? CONF_SECTIONED : CONF_PLAIN;
}

// A sectioned load of 1000 sections is expected to return 1000, a plain one 0.
int expected_load_result(const std::string &kind, int sections) {
    return section_keys(kind) != nullptr ? sections : 0;
}
