// The peers' own parses of the benchmark's files, through their public
// interfaces as a program using them would call them.
#include "peers.h"

#include "data_sets.h"

#include <glib.h>
#include <ini.h>
#include <iniparser.h>
#include <libconfig.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Parses one file through each of four configuration libraries and leaves what was built in
// namespace-level state until peer_release frees it. For inih, inih_store picks a shape from the
// data set's kind, and the handler then copies or converts each setting into the slot for that
// shape. The other three libraries build their own structures, of which only a handle is kept
// here. Because the state is shared, peer_release has to run between two parses; otherwise the
// second would overwrite the first one's handle or add to its values.
struct ListNode {
    char *text;
    ListNode *next;
};

// Owns its nodes and their texts. Keeping the tail makes an append constant-time, so a long list
// is built in file order without walking it.
struct List {
    ListNode *head = nullptr;
    ListNode *tail = nullptr;
    bool append(const char *text) {
        auto *node = static_cast<ListNode *>(std::malloc(sizeof(ListNode)));
        // If strdup fails, the node is freed and the list stays as it was; free also accepts the
        // null of a failed malloc.
        if (node == nullptr || (node->text = strdup(text)) == nullptr) {
            std::free(node);
            return false;
        }
        node->next = nullptr;
        (tail != nullptr ? tail->next : head) = node;
        tail = node;
        return true;
    }
    void release() {
        while (head != nullptr) {
            ListNode *next = head->next;
            std::free(head->text);
            std::free(head);
            head = next;
        }
        // A tail still pointing at a freed node would be written through by the next append.
        tail = nullptr;
    }
};

// The types of the plain data set's keys, as the library's table has them.
enum Kind { integer, unsigned_integer, boolean, real, single, list };
// Takes an index into plain_keys. Indices 11 and 12 are caught by the earlier tests, so only 13 to
// 15 fall through to list. The mapping has to agree with plain_types in tables.cpp.
Kind plain_kind(int k) {
    if (k <= 3 || k == 11) {
        return integer;
    }
    if (k <= 5 || k == 12) {
        return unsigned_integer;
    }
    if (k <= 7) {
        return boolean;
    }
    if (k <= 9) {
        return real;
    }
    return k == 10 ? single : list;
}

// What an inih handler keeps: the same values the library's loader keeps
// for the same file.
struct InihStore {
    // What the data set's kind holds, taken once before the parse rather
    // than compared at every value.
    enum Shape { sections, long_line, lists_only, typed } shape = typed;
    // sectioned kinds: the five keys and their per-section values
    const char *const *keys = nullptr;
    // The five arrays grow together, so the same index means the same section in each of them.
    std::vector<char *> codes[5];
    std::string section;
    // plain and blocks: one slot per key, the checksum last
    int32_t integers[17] = {};
    uint32_t unsigned_integers[17] = {};
    double reals[17] = {};
    float singles[17] = {};
    List lists[17];
    char *blob = nullptr;
    bool failed = false;

    void release() {
        for (auto &array : codes) {
            for (char *text : array) {
                std::free(text);
            }
            array.clear();
        }
        for (List &l : lists) {
            l.release();
        }
        std::free(blob);
        blob = nullptr;
        section.clear();
    }
};

InihStore inih_store_state;

// Parses in 64 bits and then checks the 32-bit range: 2147483648 fits a long long but is refused
// here. Base 0 also accepts hexadecimal and octal prefixes.
bool to_signed(const char *text, int32_t &out) {
    char *end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 0);
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// strtoull accepts a minus sign and wraps, so -1 becomes 2^64 - 1 and fails the UINT32_MAX test.
bool to_unsigned(const char *text, uint32_t &out) {
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (*end != '\0' || errno == ERANGE || value > UINT32_MAX) {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool to_real(const char *text, double &out) {
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return *end == '\0' && errno != ERANGE;
}

bool to_bool(const char *text, int32_t &out) {
    for (const char *word : {"TRUE", "YES", "T", "Y", "1"}) {
        if (strcasecmp(text, word) == 0) {
            out = 1;
            return true;
        }
    }
    for (const char *word : {"FALSE", "NO", "F", "N", "0"}) {
        if (strcasecmp(text, word) == 0) {
            out = 0;
            return true;
        }
    }
    return false;
}

bool store_plain(InihStore &store, int k, Kind kind, const char *value) {
    switch (kind) {
    case integer:
        return to_signed(value, store.integers[k]);
    case unsigned_integer:
        return to_unsigned(value, store.unsigned_integers[k]);
    case boolean:
        return to_bool(value, store.integers[k]);
    case real:
        return to_real(value, store.reals[k]);
    case single: {
        double d = 0;
        if (!to_real(value, d)) {
            return false;
        }
        store.singles[k] = static_cast<float>(d);
        return true;
    }
    case list:
        return store.lists[k].append(value);
    }
    return false;
}

// Called by inih for each setting. Returning 0 marks the line as an error, so an unknown key or a
// value that does not convert makes inih_store return false.
int inih_store_handler(void *user, const char *section, const char *name, const char *value) {
    auto &store = *static_cast<InihStore *>(user);
    if (store.shape == InihStore::sections) {
        // A change of name opens a new entry: settings from a, a, b give two. The empty test
        // covers the first setting, whose section may equal the initial empty name.
        if (store.codes[0].empty() || store.section != section) {
            store.section = section;
            // Null marks a key that the section does not set.
            for (auto &array : store.codes) {
                array.push_back(nullptr);
            }
        }
        for (int k = 0; k < 5; ++k) {
            if (strcasecmp(name, store.keys[k]) == 0) {
                char *&slot = store.codes[k].back();
                // A key repeated within a section keeps its last value, so the earlier copy is
                // freed first.
                std::free(slot);
                slot = strdup(value);
                return slot != nullptr;
            }
        }
        return 0;
    }
    if (strcasecmp(name, "checksum") == 0) {
        return to_unsigned(value, store.unsigned_integers[16]);
    }
    if (store.shape == InihStore::long_line) {
        if (strcasecmp(name, "blob") != 0) {
            return 0;
        }
        std::free(store.blob);
        store.blob = strdup(value);
        return store.blob != nullptr;
    }
    if (store.shape == InihStore::lists_only) {
        for (int k = 0; k < 4; ++k) {
            if (strcasecmp(name, block_keys[k]) == 0) {
                return store.lists[k].append(value);
            }
        }
        return 0;
    }
    for (int k = 0; k < 16; ++k) {
        if (strcasecmp(name, plain_keys[k]) == 0) {
            return store_plain(store, k, plain_kind(k), value);
        }
    }
    return 0;
}

int inih_empty_handler(void *, const char *, const char *, const char *) {
    return 1;
}

dictionary *iniparser_result = nullptr;
GKeyFile *keyfile_result = nullptr;
config_t libconfig_result;
// config_t is a struct, not a pointer, so a flag has to tell whether it needs destroying.
bool libconfig_held = false;

} // namespace

bool inih_store(const std::string &path, const std::string &kind) {
    InihStore &store = inih_store_state;
    store.keys = section_keys(kind);
    // A null from section_keys means a kind without sections; only then is the name compared.
    store.shape = store.keys != nullptr                   ? InihStore::sections
                  : kind == "long_line"                   ? InihStore::long_line
                  : kind == "blocks" || kind == "strings" ? InihStore::lists_only
                                                          : InihStore::typed;
    return ini_parse(path.c_str(), inih_store_handler, &store) == 0;
}

bool inih_parse(const std::string &path) {
    return ini_parse(path.c_str(), inih_empty_handler, nullptr) == 0;
}

bool iniparser_parse(const std::string &path) {
    iniparser_result = iniparser_load(path.c_str());
    return iniparser_result != nullptr;
}

bool keyfile_parse(const std::string &path) {
    // Held before the load, so peer_release frees it even when the file is refused.
    keyfile_result = g_key_file_new();
    GError *error = nullptr;
    bool loaded =
        g_key_file_load_from_file(keyfile_result, path.c_str(), G_KEY_FILE_NONE, &error) != FALSE;
    if (error != nullptr) {
        g_error_free(error);
    }
    return loaded;
}

bool libconfig_parse(const std::string &path) {
    config_init(&libconfig_result);
    // Set before the read, since an initialised config needs config_destroy even if reading fails.
    libconfig_held = true;
    return config_read_file(&libconfig_result, path.c_str()) == CONFIG_TRUE;
}

// Frees whatever the last parse left, after success or failure. Each handle is reset, so a second
// call does nothing.
void peer_release() {
    inih_store_state.release();
    if (iniparser_result != nullptr) {
        iniparser_freedict(iniparser_result);
        iniparser_result = nullptr;
    }
    if (keyfile_result != nullptr) {
        g_key_file_free(keyfile_result);
        keyfile_result = nullptr;
    }
    if (libconfig_held) {
        config_destroy(&libconfig_result);
        libconfig_held = false;
    }
}
