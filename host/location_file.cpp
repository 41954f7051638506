// The device's location file read with conf_load and written with
// conf_save, through the library's public interface only: its section list
// is set from the host's list of locations by loading an empty file (which
// empties it) and adding each location with conf_add_section and
// conf_store.
#include "location_file.h"

#include "host.h"
#include "host_backend.h"

#include "conf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace host {

const char *const code_keys[code_count] = {"country_code", "area_code", "int_code", "nat_code",
                                           "custom_prefix"};

namespace {

// The per-section arrays of the five codes, and the table that binds them.
char **code_arrays[code_count] = {};
const ConfParam location_table[] = {
    {code_keys[code_country], PARAM_STRING, &code_arrays[code_country]},
    {code_keys[code_area], PARAM_STRING, &code_arrays[code_area]},
    {code_keys[code_int], PARAM_STRING, &code_arrays[code_int]},
    {code_keys[code_nat], PARAM_STRING, &code_arrays[code_nat]},
    {code_keys[code_prefix], PARAM_STRING, &code_arrays[code_prefix]},
    {nullptr, PARAM_END, nullptr},
};

// The first report of the library since the last start_capture.
struct Report {
    bool any = false;
    ConfError code = CONF_OK;
    int line = 0;
    std::string text;
    bool has_text = false;
};
Report report;

void capture(ConfError code, const char *, int line, const char *text) {
    if (code == CONF_SILENT || report.any) {
        return;
    }
    report.any = true;
    report.code = code;
    report.line = line;
    report.has_text = text != nullptr;
    report.text = text != nullptr ? text : "";
}

void start_capture() {
    report = Report();
    conf_set_error_handler(capture);
}

void end_capture() {
    conf_set_error_handler(nullptr);
}

// Releases what the library stored for `sections` sections.
void release_codes(int sections) {
    for (char **&array : code_arrays) {
        if (array != nullptr) {
            for (int s = 0; s < sections; ++s) {
                std::free(array[s]);
            }
            std::free(array);
        }
        array = nullptr;
    }
}

bool read_bytes(const std::string &path, std::string &bytes, int &error_number) {
    FILE *stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        error_number = errno;
        return false;
    }
    bytes.clear();
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        bytes.append(chunk, got);
    }
    bool read = std::ferror(stream) == 0;
    error_number = read ? 0 : EIO;
    std::fclose(stream);
    return read;
}

std::string load_reason(ConfError code) {
    switch (code) {
    case CONF_OPEN_FAILED:
        return "it cannot be opened";
    case CONF_SYNTAX_ERROR:
        return "the line is not a [location], a key = value or a comment";
    case CONF_UNKNOWN_PARAMETER:
        return "unknown key; a location's keys are country_code, area_code, int_code, nat_code "
               "and custom_prefix";
    case CONF_SECTION_IN_USE:
        return "a location of this name is above it already (names must differ by more than "
               "letter case)";
    case CONF_NO_CLOSING_BRACE:
        return "the file ends inside a { block";
    case CONF_NO_MEMORY:
        return "there is not enough memory to read it";
    default:
        return "it cannot be read (error " + std::to_string(static_cast<int>(code)) + ")";
    }
}

// Says why the file at path did not load, from the library's report.
void say_load_failure(const std::string &path) {
    std::string where = shown(path);
    if (report.line > 0) {
        where += ", line " + std::to_string(report.line);
    }
    std::string message = "the location file " + where + ": " + load_reason(report.code);
    if (report.has_text) {
        message += ": " + shown(report.text);
    }
    error(message);
    const char *first = report.text.c_str() + std::strspn(report.text.c_str(), " \t");
    if (report.code == CONF_SYNTAX_ERROR && first[0] == '[') {
        error("a location name with blanks, '#' or ']' is written in quotes, as in [\"Tokyo "
              "desk\"]; trovanel locations writes every name so");
    }
}

// A suffix for temporary files beside the location file that no other run
// picks at the same time.
std::string unique_suffix() {
    std::random_device random;
    auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char text[40];
    std::snprintf(text, sizeof text, ".~%08x%04llx", random(), now & 0xFFFFu);
    return text;
}

// Makes the library's section list and the code arrays hold locations, in
// their order. An empty file loaded in the sectioned layout empties the
// section list; scratch is written for that and removed again.
bool set_section_list(const std::vector<Location> &locations, const std::string &scratch) {
    FILE *empty = std::fopen(scratch.c_str(), "wb");
    if (empty == nullptr) {
        error("cannot write beside the location file (" + shown(scratch) +
              "): " + std::strerror(errno));
        return false;
    }
    std::fclose(empty);
    start_capture();
    int loaded = conf_load(scratch.c_str(), location_table, CONF_SECTIONED);
    end_capture();
    std::remove(scratch.c_str());
    if (loaded != 0) {
        say_load_failure(scratch);
        return false;
    }
    for (size_t i = 0; i < locations.size(); ++i) {
        const Location &location = locations[i];
        if (conf_add_section(location_table, location.name.c_str()) != static_cast<int>(i) + 1) {
            error("cannot add the location " + shown(location.name) + " (not enough memory)");
            release_codes(static_cast<int>(i));
            return false;
        }
        for (int k = 0; k < code_count; ++k) {
            if (location.codes[k].set &&
                conf_store(location_table, code_keys[k], location.codes[k].text.c_str(),
                           CONF_SECTIONED, static_cast<int>(i)) != 0) {
                error("cannot store the " + std::string(code_keys[k]) + " of " +
                      shown(location.name) + " (not enough memory)");
                release_codes(static_cast<int>(i) + 1);
                return false;
            }
        }
    }
    return true;
}

// Writes locations to path with conf_save; false after saying why.
bool save(const std::vector<Location> &locations, const std::string &path,
          const std::string &scratch) {
    if (!set_section_list(locations, scratch)) {
        return false;
    }
    int count = static_cast<int>(locations.size());
    start_capture();
    int saved = conf_save(path.c_str(), location_table, CONF_SECTIONED, count);
    end_capture();
    release_codes(count);
    if (saved != 0) {
        if (report.code == CONF_INTERNAL_ERROR && report.has_text) {
            error("the writer has no form for " + shown(report.text) +
                  " that loads back unchanged; nothing was written");
        } else {
            error("cannot write the location file " + shown(path) +
                  (report.code == CONF_NO_MEMORY ? " (not enough memory)" : ""));
        }
        return false;
    }
    return true;
}

// What the writer makes of locations, as text.
bool writer_text(const std::vector<Location> &locations, const std::string &scratch,
                 std::string &text) {
    const std::string written = scratch + ".written";
    if (!save(locations, written, scratch)) {
        return false;
    }
    int error_number = 0;
    bool read = read_bytes(written, text, error_number);
    std::remove(written.c_str());
    if (!read) {
        error("cannot read back " + shown(written) + ": " + std::strerror(error_number));
    }
    return read;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Which lines of old have no equal in new, in order (a longest common
// subsequence of lines); every line when the files are too large to match.
std::vector<bool> lines_kept(const std::vector<std::string> &old_lines,
                             const std::vector<std::string> &new_lines) {
    const size_t n = old_lines.size();
    const size_t m = new_lines.size();
    std::vector<bool> kept(n, false);
    if (n == 0 || m == 0 || n * m > 16u * 1024 * 1024) {
        return kept;
    }
    std::vector<unsigned> length((n + 1) * (m + 1), 0);
    auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            length[at(i, j)] = old_lines[i] == new_lines[j]
                                   ? length[at(i + 1, j + 1)] + 1
                                   : std::max(length[at(i + 1, j)], length[at(i, j + 1)]);
        }
    }
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (old_lines[i] == new_lines[j]) {
            kept[i++] = true;
            ++j;
        } else if (length[at(i + 1, j)] >= length[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

// Whether a line that loaded holds a comment after its text: a '#' outside
// a quoted token (a token is quoted when it begins with a quote mark, at
// the start of the line or after '[' or '=').
bool has_trailing_comment(const std::string &line) {
    bool token_start = true;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (token_start && (c == '"' || c == '\'')) {
            size_t close = line.find(c, i + 1);
            if (close == std::string::npos) {
                return false;
            }
            i = close;
            token_start = false;
            continue;
        }
        if (c == '#') {
            return true;
        }
        token_start = c == '[' || c == '=';
    }
    return false;
}

// Says what rewriting the file would lose.
void say_losses(const LocationFile &file, const std::string &written) {
    std::vector<std::string> old_lines = lines_of(file.bytes);
    std::vector<bool> kept = lines_kept(old_lines, lines_of(written));
    error(shown(file.path) + " holds text that rewriting it would lose:");
    const size_t listed_at_most = 10;
    size_t listed = 0;
    size_t unlisted = 0;
    size_t other_form = 0;
    for (size_t i = 0; i < old_lines.size(); ++i) {
        if (kept[i]) {
            continue;
        }
        const std::string &line = old_lines[i];
        size_t first = line.find_first_not_of(" \t");
        const char *what = first == std::string::npos   ? "blank line"
                           : line[first] == '#'         ? "comment"
                           : has_trailing_comment(line) ? "comment after the text"
                                                        : nullptr;
        if (what == nullptr) {
            ++other_form;
        } else if (listed < listed_at_most) {
            ++listed;
            error("  line " + std::to_string(i + 1) + " (" + what + ")" +
                  (first == std::string::npos ? "" : ": " + shown(line)));
        } else {
            ++unlisted;
        }
    }
    if (unlisted > 0) {
        error("  and " + std::to_string(unlisted) + " more comments or blank lines");
    }
    if (other_form > 0) {
        error("  and " + std::to_string(other_form) +
              " lines that the writer writes in its own form (spacing, quotes, letter case) "
              "or leaves out (a key given twice)");
    }
    error("nothing was changed; with --force the file is rewritten and the old one kept as " +
          shown(file.path + ".bak"));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool read_location_file(const std::string &path, bool missing_is_empty, LocationFile &file) {
    file = LocationFile();
    file.path = path;
    int error_number = 0;
    if (!read_bytes(path, file.bytes, error_number)) {
        if (error_number == ENOENT && missing_is_empty) {
            return true;
        }
        error("cannot read the location file " + shown(path) + ": " + std::strerror(error_number));
        return false;
    }
    file.exists = true;
    start_capture();
    int count = conf_load(path.c_str(), location_table, CONF_SECTIONED);
    end_capture();
    if (count < 0) {
        say_load_failure(path);
        return false;
    }
    for (int s = 0; s < count; ++s) {
        Location location;
        location.name = conf_section_name(s);
        for (int k = 0; k < code_count; ++k) {
            const char *text = code_arrays[k][s];
            location.codes[k].set = text != nullptr;
            location.codes[k].text = text != nullptr ? text : "";
        }
        file.locations.push_back(location);
    }
    release_codes(count);
    return true;
}

std::string shown(const std::string &system_text) {
    return visible(backend_utf8_of_system_text(system_text));
}

std::string no_location_message(const LocationFile &file, const std::string &name) {
    std::string names;
    for (const Location &location : file.locations) {
        names += (names.empty() ? "" : ", ") + ("\"" + shown(location.name) + "\"");
    }
    return "there is no location \"" + shown(name) + "\" in " + shown(file.path) +
           (names.empty() ? " (it holds none)" : "; its locations: " + names);
}

int find_location(const LocationFile &file, const std::string &name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (size_t i = 0; i < file.locations.size(); ++i) {
        const std::string &other = file.locations[i].name;
        if (other.size() != name.size()) {
            continue;
        }
        size_t k = 0;
        while (k < name.size() && lower(name[k]) == lower(other[k])) {
            ++k;
        }
        if (k == name.size()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string location_name_fault(const std::string &name) {
    if (name.empty()) {
        return "a location needs a name";
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return "a location name cannot hold a line break, a tab or another control "
                   "character";
        }
    }
    if (name.find('"') != std::string::npos && name.find('\'') != std::string::npos) {
        return "a location name cannot hold both \" and ': the file has no way to write it";
    }
    return "";
}

std::string code_fault(int index, const std::string &text) {
    static const char *const names[code_count] = {"a country code", "an area code",
                                                  "an international prefix", "a national prefix",
                                                  "a custom prefix"};
    const bool pauses = index == code_int || index == code_nat || index == code_prefix;
    for (char c : text) {
        if (!is_digit(c) && !(pauses && c == ',')) {
            std::string rule = pauses ? " is digits, and ',' for a pause of a second"
                               : index == code_country ? " is digits, without '+'"
                                                       : " is digits";
            return std::string(names[index]) + rule + ", not \"" + shown(text) + "\"";
        }
    }
    return "";
}

int write_location_file(const LocationFile &file, const std::vector<Location> &locations,
                        bool force) {
    const std::string scratch = file.path + unique_suffix();
    bool lossy = false;
    if (file.exists) {
        std::string written;
        if (!writer_text(file.locations, scratch, written)) {
            return exit_setup;
        }
        lossy = written != file.bytes;
        if (lossy && !force) {
            say_losses(file, written);
            return exit_usage;
        }
    }
    // The old file goes beside the new one under a temporary name first,
    // and becomes PATH.bak only once the new file has replaced it.
    const std::string backup = file.path + ".bak";
    const std::string pending_backup = backup + unique_suffix();
    std::string why;
    if (lossy && !backend_write_new_file(pending_backup, file.bytes, why)) {
        error("cannot keep the old location file: " + why + "; nothing was changed");
        return exit_setup;
    }
    if (!save(locations, file.path, scratch)) {
        if (lossy) {
            std::remove(pending_backup.c_str());
        }
        return exit_setup;
    }
    if (lossy) {
        if (!backend_replace_file(pending_backup, backup, why)) {
            error("the location file is written, but the old one could not be named " +
                  shown(backup) + ": " + why + "; it is in " + shown(pending_backup));
            return exit_setup;
        }
        note("the old location file is kept as " + shown(backup));
    }
    return exit_ok;
}

} // namespace host
