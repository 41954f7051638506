/*
 * Builds the parameter tables that the fuzz targets load into, and judges the values and reports
 * that come back. A target clears the record with conf_start_recording, makes its call, then
 * passes the reports of a failure to check_failure_reports, which runs check_report on each
 * against the output of physical_lines. Values are handled as raw bytes plus a ParamType, so the
 * type passed must be the one the variable was stored with. FuzzTable owns the storage and leaves
 * each value's release to release_value.
 */
#include "conf_fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Paired with types by index: entry 3 is "size", a PARAM_UINT. The names stay in lower case
// because the load target looks for them in a lowered copy of the input.
const char *const names[FuzzTable::entries] = {
    "flag",      "name",     "count",    "size",         "offset", "total",
    "items",     "ratio",    "scale",    "colors",       "x",      "country_code",
    "area_code", "int_code", "nat_code", "custom_prefix"};
const ParamType types[FuzzTable::entries] = {
    PARAM_BOOL,        PARAM_STRING, PARAM_INT,    PARAM_UINT,        PARAM_LONG, PARAM_ULONG,
    PARAM_STRING_LIST, PARAM_FLOAT,  PARAM_DOUBLE, PARAM_STRING_LIST, PARAM_INT,  PARAM_STRING,
    PARAM_STRING,      PARAM_STRING, PARAM_STRING, PARAM_STRING};

// Folds ASCII letters alone, whatever the locale; other bytes pass unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::vector<std::string> list_texts(const StringListNode *node) {
    std::vector<std::string> texts;
    for (; node != nullptr; node = node->next) {
        FUZZ_CHECK(node->text != nullptr, "a list node without its text");
        texts.emplace_back(node->text);
    }
    return texts;
}

// Copying the bytes reads a pointer or number out of the 64-bit storage without breaking the
// aliasing rules.
template <typename T> T read_as(const void *p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

void conf_start_recording() {
    static bool installed = false;
    if (!installed) {
        conf_set_error_handler(conf_report_recorder::record);
        installed = true;
    }
    conf_reports().clear();
}

std::vector<std::string> physical_lines(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a", because start has then reached
    // the size.
    while (start < bytes.size()) {
        size_t feed = bytes.find('\n', start);
        size_t end = feed == std::string::npos ? bytes.size() : feed;
        std::string line = bytes.substr(start, end - start);
        lines.push_back(line.substr(0, line.find('\0')));
        start = end + 1;
    }
    return lines;
}

bool meaningful(const std::string &line) {
    // Blank means space or tab here, so a line holding a lone carriage return is meaningful.
    size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

void check_report(const ConfReport &report, const std::string &path,
                  const std::vector<std::string> &lines) {
    std::string detail = describe({report});
    FUZZ_CHECK(report.code > CONF_OK && report.code <= CONF_FILE_TOO_LARGE, detail);
    FUZZ_CHECK(report.file == path, detail);
    FUZZ_CHECK(report.line >= 0 && report.line <= static_cast<int>(lines.size()) + 1, detail);
    if (!report.text) {
        return;
    }
    // A text needs a line that exists, as the number less one indexes lines below; 0 and the line
    // after the last pass only without a text.
    FUZZ_CHECK(report.line >= 1 && report.line <= static_cast<int>(lines.size()), detail);
    const std::string &text = *report.text;
    FUZZ_CHECK(meaningful(text), detail);
    auto ends_with_text = [&text](const std::string &line) {
        // The length test comes first because the unsigned subtraction would wrap for a longer
        // text. "x = 1" matches "  x = 1" by comparing from position 2.
        return text.size() <= line.size() &&
               line.compare(line.size() - text.size(), text.size(), text) == 0;
    };
    const std::string &line = lines[static_cast<size_t>(report.line - 1)];
    if (report.code != CONF_SILENT) {
        FUZZ_CHECK(ends_with_text(line), detail + "line: \"" + line + "\"");
        return;
    }
    // The loader's silent report after a block names the line reached and
    // the block's opening line, which stands before it.
    bool found = false;
    for (int i = 0; i < report.line && !found; ++i) {
        found = ends_with_text(lines[static_cast<size_t>(i)]);
    }
    FUZZ_CHECK(found, detail);
}

void check_failure_reports(const std::vector<ConfReport> &reports, const std::string &path,
                           const std::vector<std::string> &lines) {
    std::string detail = describe(reports);
    // The size is settled before reports[0] and reports[1] are read.
    FUZZ_CHECK(!reports.empty() && reports.size() <= 2, "a failure reported once\n" + detail);
    FUZZ_CHECK(reports[0].code != CONF_SILENT, detail);
    FUZZ_CHECK(reports.size() == 1 || reports[1].code == CONF_SILENT, detail);
    for (const ConfReport &report : reports) {
        check_report(report, path, lines);
    }
}

bool same_name(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t element_size(ParamType type) {
    switch (type) {
    case PARAM_STRING:
        return sizeof(char *);
    case PARAM_STRING_LIST:
        return sizeof(StringListNode *);
    case PARAM_DOUBLE:
        return sizeof(double);
    default:
        // PARAM_LONG and PARAM_ULONG take 4 bytes too, whatever the width of the platform's long.
        return 4;
    }
}

void set_unstored(ParamType type, void *variable) {
    // Clears 8 bytes whatever the type, so variable must be a full storage slot, not an array
    // element. The nonzero marks below tell an untouched number from a stored zero.
    std::memset(variable, 0, 8);
    switch (type) {
    case PARAM_BOOL: {
        const std::int32_t mark = 77;
        std::memcpy(variable, &mark, sizeof mark);
        break;
    }
    case PARAM_INT:
    case PARAM_UINT:
    case PARAM_LONG:
    case PARAM_ULONG: {
        const std::uint32_t mark = 0x5A5A5A5A;
        std::memcpy(variable, &mark, sizeof mark);
        break;
    }
    case PARAM_FLOAT: {
        const float mark = 1234.5f;
        std::memcpy(variable, &mark, sizeof mark);
        break;
    }
    case PARAM_DOUBLE: {
        const double mark = -9.25;
        std::memcpy(variable, &mark, sizeof mark);
        break;
    }
    default:
        // Null is required, since release_value would free any other pointer.
        break; // texts and lists: null
    }
}

void set_fresh_element(ParamType type, void *element) {
    std::memset(element, 0, element_size(type));
    if (type == PARAM_BOOL) {
        // -1 keeps a flag that its section never set apart from one stored as 0.
        const std::int32_t unset = -1;
        std::memcpy(element, &unset, sizeof unset);
    }
}

bool same_value(ParamType type, const void *a, const void *b) {
    switch (type) {
    case PARAM_STRING: {
        const char *x = read_as<const char *>(a);
        const char *y = read_as<const char *>(b);
        // Null equals only null, so a missing text differs from an empty one.
        return x == nullptr || y == nullptr ? x == y : std::strcmp(x, y) == 0;
    }
    case PARAM_STRING_LIST:
        return list_texts(read_as<const StringListNode *>(a)) ==
               list_texts(read_as<const StringListNode *>(b));
    default:
        // By bits, a NaN equals an identical NaN, while 0.0 and -0.0 differ.
        return std::memcmp(a, b, element_size(type)) == 0;
    }
}

std::string show_value(ParamType type, const void *value) {
    switch (type) {
    case PARAM_STRING: {
        const char *text = read_as<const char *>(value);
        return text != nullptr ? "\"" + std::string(text) + "\"" : "(null)";
    }
    case PARAM_STRING_LIST: {
        std::string shown = "[";
        for (const std::string &text : list_texts(read_as<const StringListNode *>(value))) {
            shown += "\"" + text + "\" ";
        }
        return shown + "]";
    }
    // to_string prints six decimals, so two values that same_value tells apart can look alike:
    // 1e-7 shows as 0.000000.
    case PARAM_FLOAT:
        return std::to_string(read_as<float>(value));
    case PARAM_DOUBLE:
        return std::to_string(read_as<double>(value));
    case PARAM_UINT:
    case PARAM_ULONG:
        return std::to_string(read_as<std::uint32_t>(value));
    default:
        return std::to_string(read_as<std::int32_t>(value));
    }
}

void release_value(ParamType type, void *value) {
    if (type == PARAM_STRING) {
        std::free(read_as<char *>(value));
    } else if (type == PARAM_STRING_LIST) {
        StringListNode *node = read_as<StringListNode *>(value);
        while (node != nullptr) {
            // Read before the node that holds it is freed.
            StringListNode *next = node->next;
            std::free(node->text);
            std::free(node);
            node = next;
        }
    }
    // Zeroing makes a second release harmless, as when the destructor follows an explicit release.
    std::memset(value, 0, element_size(type));
}

FuzzTable::FuzzTable(ConfLayout layout_) : storage{}, layout(layout_) {
    for (int i = 0; i < entries; ++i) {
        // The targets point into this object's own storage, so a copied table would still write to
        // the original; hence the deleted copy operations.
        table[i] = {names[i], types[i], &storage[i]};
    }
    table[entries] = {nullptr, PARAM_END, nullptr};
}

FuzzTable::~FuzzTable() {
    // In the sectioned layout this frees the arrays but no texts or lists in them, so release must
    // first be called with the section count while those are wanted freed.
    release(0);
}

void FuzzTable::mark_plain() {
    for (int i = 0; i < entries; ++i) {
        set_unstored(types[i], &storage[i]);
    }
}

void *FuzzTable::array(int entry) const {
    // Meaningful in the sectioned layout only; in the plain one the slot holds the value itself.
    return read_as<void *>(&storage[entry]);
}

void FuzzTable::release(int sections) {
    for (int i = 0; i < entries; ++i) {
        if (layout == CONF_PLAIN) {
            release_value(types[i], &storage[i]);
            continue;
        }
        char *elements = static_cast<char *>(array(i));
        // sections must not exceed the elements in the array. Element s starts at s times the
        // element size: for a double, section 2 is at byte 16.
        for (int s = 0; elements != nullptr && s < sections; ++s) {
            release_value(types[i], elements + static_cast<size_t>(s) * element_size(types[i]));
        }
        std::free(elements);
        // Leaves null for the destructor's own release to find.
        storage[i] = 0;
    }
}
