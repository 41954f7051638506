// conf_load on any file, in both layouts and with a layout value of
// neither, with a table of every type. What must hold:
// - a success reports nothing; a failure reports once (and at most once
//   more, silently), naming the path, a line of the file and that line's
//   text; the section list is then as it was;
// - a successful sectioned load gives as many sections as it returns,
//   named, distinct regardless of case, each with an element in every
//   per-section array; a plain one empties the section count;
// - every value that a successful load stored is what conf_fetch reads
//   from the same file, plain and per section, by position and by name;
// - a layout of neither is refused at once, whatever the file holds.
//
// An input that begins with "!!" makes one allocation of the load fail,
// chosen by its next byte; a load that meets it must fail, never return
// success with part of the file.
#include "conf_fuzz_support.h"
#include "conf_internal.h"

#include <cstring>
#include <string>
#include <vector>

using namespace conf_internal;

extern "C" int fuzz_conf_load_layout(const char *data, std::size_t size, const char *name,
                                     const ConfParam *table, int layout);

CONF_FUZZ_VALUES_ARE_THE_CALLERS

namespace {

// The input being read, as a buffer named "load.ini" in the reports: a
// block of exactly its size, so that a read past its end is caught.
std::vector<char> input_bytes;

int load_input(const std::string &name, const ConfParam *table, ConfLayout layout) {
    return conf_load_buffer(input_bytes.data(), input_bytes.size(), name.c_str(), table, layout);
}

struct SectionList {
    int count;
    std::vector<std::string> names;
};

SectionList section_list() {
    SectionList list{section_count, {}};
    for (int i = 0; i < section_count; ++i) {
        const char *name = conf_section_name(i);
        FUZZ_CHECK(name != nullptr, "section " + std::to_string(i) + " has no name");
        list.names.emplace_back(name);
    }
    return list;
}

void check_unchanged(const SectionList &before) {
    SectionList after = section_list();
    FUZZ_CHECK(after.count == before.count && after.names == before.names,
               "a failed load changed the section list");
}

// Fetches one parameter into a variable that starts as `initial` and
// checks that it then holds what the load stored in `expected`.
void check_fetch(const std::string &path, const ConfParam &entry, ConfLayout layout, int position,
                 const char *section, const void *expected, const void *initial) {
    std::uint64_t fetched = 0;
    std::memcpy(&fetched, initial, element_size(entry.type));
    conf_reports().clear();
    int result = conf_fetch_buffer(input_bytes.data(), input_bytes.size(), path.c_str(), entry.name,
                                   &fetched, entry.type, layout, position, section);
    std::string where = std::string(entry.name) + " in section " + std::to_string(position) + " " +
                        (section != nullptr ? section : "");
    FUZZ_CHECK(conf_reports().empty(),
               "fetch reports what load accepted: " + where + "\n" + describe(conf_reports()));
    FUZZ_CHECK(result == 0 || result == -1, where);
    FUZZ_CHECK(same_value(entry.type, &fetched, expected),
               "fetch " + where + " gives " + show_value(entry.type, &fetched) + ", load gave " +
                   show_value(entry.type, expected));
    FUZZ_CHECK(result == 0 || same_value(entry.type, &fetched, initial),
               "fetch -1 changed the target: " + where);
    release_value(entry.type, &fetched);
}

// Whether the name occurs anywhere in the file, in any letter case: a
// parameter that does not is not fetched (that would only read the file
// once more to find nothing).
bool mentions(const std::string &lowered, const char *name) {
    return lowered.find(name) != std::string::npos;
}

void load_plain(const std::string &path, const std::vector<std::string> &lines,
                const std::string &lowered, bool inject, unsigned fail_at) {
    FuzzTable values(CONF_PLAIN);
    values.mark_plain();
    SectionList before = section_list();
    conf_start_recording();
    long allocations = conf_test_allocation_count();
    if (inject) {
        conf_test_fail_allocation(fail_at);
    }
    int result = load_input(path, values.table, CONF_PLAIN);
    conf_test_fail_allocation(-1);
    bool failed_allocation = conf_test_allocation_count() - allocations > fail_at;
    if (inject && failed_allocation) {
        FUZZ_CHECK(result == -1, "a plain load that ran out of memory succeeded");
    }
    if (result == -1) {
        check_failure_reports(conf_reports(), path, lines);
        check_unchanged(before);
        return;
    }
    FUZZ_CHECK(result == 0, "plain load returned " + std::to_string(result));
    FUZZ_CHECK(conf_reports().empty(), describe(conf_reports()));
    FUZZ_CHECK(section_count == 0, "a plain load left the section count");
    if (inject) {
        return;
    }
    for (int i = 0; i < FuzzTable::entries; ++i) {
        if (!mentions(lowered, values.table[i].name)) {
            continue;
        }
        std::uint64_t unstored = 0;
        set_unstored(values.table[i].type, &unstored);
        check_fetch(path, values.table[i], CONF_PLAIN, 0, nullptr, &values.storage[i], &unstored);
    }
}

// Lines that begin with '[' are headers unless they stand inside a braces
// block; a sectioned fetch, which does not read blocks while it seeks,
// takes them all for headers.
int bracket_lines(const std::vector<std::string> &lines) {
    int count = 0;
    for (const std::string &line : lines) {
        size_t first = line.find_first_not_of(" \t");
        count += first != std::string::npos && line[first] == '[' ? 1 : 0;
    }
    return count;
}

void load_sectioned(const std::string &path, const std::vector<std::string> &lines,
                    const std::string &lowered, bool inject, unsigned fail_at) {
    FuzzTable values(CONF_SECTIONED);
    SectionList before = section_list();
    conf_start_recording();
    long allocations = conf_test_allocation_count();
    if (inject) {
        conf_test_fail_allocation(fail_at);
    }
    int result = load_input(path, values.table, CONF_SECTIONED);
    conf_test_fail_allocation(-1);
    bool failed_allocation = conf_test_allocation_count() - allocations > fail_at;
    if (inject && failed_allocation) {
        FUZZ_CHECK(result == -1, "a sectioned load that ran out of memory succeeded");
    }
    if (result == -1) {
        check_failure_reports(conf_reports(), path, lines);
        check_unchanged(before);
        values.release(0); // the values of a failed load are out of reach
        return;
    }
    FUZZ_CHECK(result >= 0, "sectioned load returned " + std::to_string(result));
    FUZZ_CHECK(conf_reports().empty(), describe(conf_reports()));
    FUZZ_CHECK(section_count == result, "section_count is not the result");
    FUZZ_CHECK(conf_section_name(result) == nullptr && conf_section_name(-1) == nullptr,
               "a section name beyond the list");
    std::vector<std::string> names;
    for (int i = 0; i < result; ++i) {
        const char *name = conf_section_name(i);
        FUZZ_CHECK(name != nullptr, "section " + std::to_string(i) + " has no name");
        for (const std::string &earlier : names) {
            FUZZ_CHECK(!same_name(earlier, name), "a repeated section name: " + earlier);
        }
        FUZZ_CHECK(conf_section_index(name) == i, name);
        names.emplace_back(name);
    }
    for (int e = 0; e < FuzzTable::entries; ++e) {
        FUZZ_CHECK((values.array(e) != nullptr) == (result > 0), "per-section array");
    }
    bool fetch_agrees = !inject && bracket_lines(lines) == result;
    for (int s = 0; fetch_agrees && s < result && s < 4; ++s) {
        for (int e = 0; e < FuzzTable::entries; ++e) {
            const ConfParam &entry = values.table[e];
            if (!mentions(lowered, entry.name)) {
                continue;
            }
            const char *element = static_cast<const char *>(values.array(e)) +
                                  static_cast<size_t>(s) * element_size(entry.type);
            std::uint64_t fresh = 0;
            set_fresh_element(entry.type, &fresh);
            check_fetch(path, entry, CONF_SECTIONED, s + 1, nullptr, element, &fresh);
            check_fetch(path, entry, CONF_SECTIONED, 0, names[static_cast<size_t>(s)].c_str(),
                        element, &fresh);
        }
    }
    values.release(result);
}

// A layout of neither is refused before a byte is read, whatever the file
// holds (an empty one included).
void load_other_layout(const std::string &path) {
    FuzzTable values(CONF_PLAIN);
    SectionList before = section_list();
    conf_start_recording();
    int result = fuzz_conf_load_layout(input_bytes.data(), input_bytes.size(), path.c_str(),
                                       values.table, 2);
    FUZZ_CHECK(result == -1, "layout 2 loaded");
    FUZZ_CHECK(conf_reports().size() == 1 && conf_reports()[0].code == CONF_INTERNAL_ERROR &&
                   conf_reports()[0].line == 0 && !conf_reports()[0].text,
               describe(conf_reports()));
    check_unchanged(before);
}

// Ends every input with the same section list, one section, so that each
// input frees as much of the library's own memory as it takes: the fuzzer
// then looks for leaks only where memory was really kept.
void reset_section_list() {
    FuzzTable values(CONF_SECTIONED);
    FUZZ_CHECK(conf_load_buffer("[z]\n", 4, "one_section.ini", values.table, CONF_SECTIONED) == 1,
               "one section");
    values.release(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input{data, size};
    bool inject = size >= 3 && data[0] == '!' && data[1] == '!';
    unsigned fail_at = 0;
    if (inject) {
        input.byte();
        input.byte();
        fail_at = input.byte();
    }
    std::string bytes = input.rest();
    input_bytes.assign(bytes.begin(), bytes.end());
    const std::string path = "load.ini";
    std::vector<std::string> lines = physical_lines(bytes);
    std::string lowered = bytes;
    for (char &c : lowered) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    load_plain(path, lines, lowered, inject, fail_at);
    load_sectioned(path, lines, lowered, inject, fail_at);
    if (!inject) {
        load_other_layout(path);
    }
    reset_section_list();
    return 0;
}
