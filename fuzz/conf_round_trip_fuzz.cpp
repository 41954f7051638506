// conf_save, then conf_load, of random tables: plain, or sectioned with up
// to four sections added by conf_add_section. What loads back must equal
// what was saved, apart from the losses the writer documents (a boolean
// comes back as 0 or 1; a float or double as its "%f" text reads back). A
// table the writer refuses (a text with a line break or with both quote
// marks, two section names equal regardless of case) is refused before the
// file is touched: the earlier content stays and no other file is left.
//
// Input: the layout; for a sectioned table the number of sections and
// their names; then each value in table order (per section). Texts end at
// a line feed; the byte 0x01 in a text stands for a line break.
#include "conf_fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const char previous_content[] = "previous = content\n";

std::string text(FuzzInput &input) {
    std::string t;
    for (char c : input.text_until('\n')) {
        if (c == '\x01') {
            t += '\n';
        } else if (c != '\0') {
            t += c;
        }
    }
    return t;
}

bool unwritable(const std::string &t) {
    return t.find('\n') != std::string::npos ||
           (t.find('"') != std::string::npos && t.find('\'') != std::string::npos);
}

template <typename T> T raw(FuzzInput &input) {
    unsigned char bytes[sizeof(T)];
    for (unsigned char &b : bytes) {
        b = input.byte();
    }
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Fills one variable or element with a value from the input; false when
// the value is one the writer must refuse.
bool fill(FuzzInput &input, ParamType type, void *value) {
    switch (type) {
    case PARAM_BOOL: {
        static const std::int32_t choices[] = {0, 1, -1};
        unsigned pick = input.choose(4);
        std::int32_t v = pick < 3 ? choices[pick] : raw<std::int32_t>(input);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    case PARAM_FLOAT: {
        float v = raw<float>(input);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    case PARAM_DOUBLE: {
        double v = raw<double>(input);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    case PARAM_STRING: {
        char *copy = nullptr;
        bool writable = true;
        if (input.choose(4) != 0) {
            std::string t = text(input);
            writable = !unwritable(t);
            copy = static_cast<char *>(std::malloc(t.size() + 1));
            std::memcpy(copy, t.c_str(), t.size() + 1);
        }
        std::memcpy(value, &copy, sizeof copy);
        return writable;
    }
    case PARAM_STRING_LIST: {
        bool writable = true;
        StringListNode *head = nullptr;
        StringListNode **tail = &head;
        for (unsigned n = input.choose(4); n > 0; --n) {
            std::string t = text(input);
            writable = writable && !unwritable(t);
            auto *node = static_cast<StringListNode *>(std::malloc(sizeof(StringListNode)));
            node->text = static_cast<char *>(std::malloc(t.size() + 1));
            std::memcpy(node->text, t.c_str(), t.size() + 1);
            node->next = nullptr;
            *tail = node;
            tail = &node->next;
        }
        std::memcpy(value, &head, sizeof head);
        return writable;
    }
    default: { // the four integer types
        std::uint32_t v = raw<std::uint32_t>(input);
        std::memcpy(value, &v, sizeof v);
        return true;
    }
    }
}

// What the loader must give back for a saved value. A per-section boolean
// that its section never set (-1) is left out, and so comes back unset.
void expect_loaded(ParamType type, ConfLayout layout, const void *saved, void *expected) {
    std::memcpy(expected, saved, element_size(type));
    char printed[512];
    if (type == PARAM_BOOL) {
        std::int32_t v;
        std::memcpy(&v, saved, sizeof v);
        v = layout == CONF_SECTIONED && v == -1 ? -1 : v != 0 ? 1 : 0;
        std::memcpy(expected, &v, sizeof v);
    } else if (type == PARAM_FLOAT) {
        float v;
        std::memcpy(&v, saved, sizeof v);
        std::snprintf(printed, sizeof printed, "%f", static_cast<double>(v));
        v = static_cast<float>(std::strtod(printed, nullptr));
        std::memcpy(expected, &v, sizeof v);
    } else if (type == PARAM_DOUBLE) {
        double v;
        std::memcpy(&v, saved, sizeof v);
        std::snprintf(printed, sizeof printed, "%f", v);
        v = std::strtod(printed, nullptr);
        std::memcpy(expected, &v, sizeof v);
    }
}

// The empty section list, without releasing anything the last input left.
void empty_section_list() {
    static const std::string path = fuzz_write_file("empty.ini", "", 0);
    FuzzTable none(CONF_SECTIONED);
    FUZZ_CHECK(conf_load(path.c_str(), none.table, CONF_SECTIONED) == 0 && section_count == 0,
               "an empty file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input{data, size};
    const ConfLayout layout = input.choose(2) == 0 ? CONF_PLAIN : CONF_SECTIONED;
    FuzzTable saved(layout);
    bool writable = true;
    std::vector<std::string> names;
    int sections = 0;
    conf_start_recording();
    if (layout == CONF_SECTIONED) {
        empty_section_list();
        sections = static_cast<int>(input.choose(5));
        for (int s = 0; s < sections; ++s) {
            std::string name = text(input);
            for (const std::string &earlier : names) {
                writable = writable && !same_name(earlier, name);
            }
            writable = writable && !unwritable(name);
            names.push_back(name);
            FUZZ_CHECK(conf_add_section(saved.table, name.c_str()) == s + 1, "conf_add_section");
        }
    }
    for (int s = 0; s < (layout == CONF_PLAIN ? 1 : sections); ++s) {
        for (int e = 0; e < FuzzTable::entries; ++e) {
            ParamType type = saved.table[e].type;
            void *value = layout == CONF_PLAIN ? static_cast<void *>(&saved.storage[e])
                                               : static_cast<char *>(saved.array(e)) +
                                                     static_cast<size_t>(s) * element_size(type);
            writable = fill(input, type, value) && writable;
        }
    }

    const std::string path =
        fuzz_write_file("saved.ini", previous_content, sizeof previous_content - 1);
    int result = conf_save(path.c_str(), saved.table, layout, sections);
    FUZZ_CHECK(fuzz_folder_listing(fuzz_scratch_folder()).find("saved.ini.") == std::string::npos,
               "the writer left a file behind:\n" + fuzz_folder_listing(fuzz_scratch_folder()));
    if (!writable) {
        FUZZ_CHECK(result == -1 && conf_reports().size() == 1, describe(conf_reports()));
        FUZZ_CHECK(fuzz_read_file(path) == previous_content, "a refused table touched the file");
        saved.release(sections);
        return 0;
    }
    FUZZ_CHECK(result == 0 && conf_reports().empty(),
               "the writer refused a table it can write\n" + describe(conf_reports()));

    FuzzTable loaded(layout);
    int count = conf_load(path.c_str(), loaded.table, layout);
    FUZZ_CHECK(count == (layout == CONF_PLAIN ? 0 : sections),
               "loading back gave " + std::to_string(count) + "\n" + describe(conf_reports()) +
                   fuzz_read_file(path));
    for (int s = 0; s < sections; ++s) {
        const char *name = conf_section_name(s);
        FUZZ_CHECK(name != nullptr && names[static_cast<size_t>(s)] == name,
                   "section " + std::to_string(s) + " came back as " + (name ? name : "(null)"));
    }
    for (int s = 0; s < (layout == CONF_PLAIN ? 1 : sections); ++s) {
        for (int e = 0; e < FuzzTable::entries; ++e) {
            ParamType type = saved.table[e].type;
            size_t offset = static_cast<size_t>(s) * element_size(type);
            const void *was = layout == CONF_PLAIN
                                  ? static_cast<const void *>(&saved.storage[e])
                                  : static_cast<const char *>(saved.array(e)) + offset;
            const void *is = layout == CONF_PLAIN
                                 ? static_cast<const void *>(&loaded.storage[e])
                                 : static_cast<const char *>(loaded.array(e)) + offset;
            std::uint64_t expected = 0;
            expect_loaded(type, layout, was, &expected);
            FUZZ_CHECK(same_value(type, is, &expected),
                       std::string(saved.table[e].name) + " in section " + std::to_string(s) +
                           " was " + show_value(type, was) + ", came back as " +
                           show_value(type, is) + "\n" + fuzz_read_file(path));
        }
    }
    saved.release(sections);
    loaded.release(sections);
    return 0;
}
