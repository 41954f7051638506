// The device's location file read once through the bounded whole-file
// reader and loaded from its bytes with conf_load_buffer, and written with
// conf_save, through the library's public interface only: its section list
// is set from the host's list of locations with conf_clear_sections,
// conf_add_section and conf_store. What the writer makes of the old file
// is written to memory with conf_save_buffer from the file's bytes loaded
// again, and the lines it would lose are told apart by where the loader
// reads their comments (conf_comment_start). An edit creates no file but
// the location file, its lock and, with --force, its backup.
#include "location_file.h"

#include "host.h"
#include "host_backend.h"

#include "conf.h"
#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// Why the reader refused the file, after "PATH: ".
std::string read_fault(const whole_file::Outcome &outcome) {
    if (outcome.fault == whole_file::Fault::cannot_open ||
        outcome.fault == whole_file::Fault::cannot_read) {
        return std::strerror(outcome.error_number);
    }
    return whole_file::reason(outcome, CONF_MAX_FILE_SIZE);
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

// The host's temporary file beside the location file NAME:
//   NAME.bak.~H  the old file, until it becomes NAME.bak (H: twelve hex
//                digits unique to the edit)
// An edit removes the files of that name that are more than a minute old,
// and so those of the names NAME.~H, NAME.~H.written and
// NAME.~H.written.~PID.N, the scratch files that a killed edit of another
// release of the program leaves.
const char scratch_start[] = ".~";
const char scratch_end[] = ".written";
const char backup_start[] = ".bak.~";
const size_t unique_digits = 12;
const int leftover_age_s = 60;

// A temporary file that is removed when the object goes (also when an
// exception passes), unless it was kept.
struct Temporary {
    std::string path;
    explicit Temporary(std::string name) : path(std::move(name)) {}
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    ~Temporary() {
        if (!path.empty()) {
            std::remove(path.c_str());
        }
    }
    void keep() { path.clear(); }
};

// The name of the old file, beside it, until it becomes NAME.bak.
std::string pending_backup_path(const std::string &path) {
    std::random_device random;
    auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char digits[unique_digits + 1];
    std::snprintf(digits, sizeof digits, "%08x%04llx", random(), now & 0xFFFFu);
    return path + backup_start + digits;
}

bool all_of(std::string_view text, bool (*is)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is);
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_decimal(char c) {
    return c >= '0' && c <= '9';
}

// conf_save's temporary of a file: ".~PID.N" after its name.
bool is_writer_temporary_suffix(std::string_view rest) {
    if (rest.substr(0, 2) != ".~") {
        return false;
    }
    rest.remove_prefix(2);
    size_t dot = rest.find('.');
    return dot != std::string_view::npos && all_of(rest.substr(0, dot), is_decimal) &&
           all_of(rest.substr(dot + 1), is_decimal);
}

// Whether text begins with start and then the unique digits; the rest
// after them in rest.
bool starts_unique(std::string_view text, const std::string &start, std::string_view &rest) {
    if (text.substr(0, start.size()) != start) {
        return false;
    }
    rest = text.substr(start.size());
    if (rest.size() < unique_digits || !all_of(rest.substr(0, unique_digits), is_hex)) {
        return false;
    }
    rest.remove_prefix(unique_digits);
    return true;
}

bool is_edit_temporary(const std::string &base, const std::string &name) {
    std::string_view rest;
    if (starts_unique(name, base + backup_start, rest)) {
        return rest.empty();
    }
    if (!starts_unique(name, base + scratch_start, rest)) {
        return false;
    }
    const std::string_view scratch = scratch_end;
    return rest.empty() || rest == scratch ||
           (rest.substr(0, scratch.size()) == scratch &&
            is_writer_temporary_suffix(rest.substr(scratch.size())));
}

// The folder of path and its file name (either separator ends the folder:
// a Windows path may have both).
void split_path(const std::string &path, std::string &folder, std::string &base) {
    size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

void remove_leftovers(const std::string &path) {
    std::string folder;
    std::string base;
    split_path(path, folder, base);
    std::vector<std::string> removed = backend_remove_old_files(
        folder, [&base](const std::string &name) { return is_edit_temporary(base, name); },
        leftover_age_s);
    for (const std::string &name : removed) {
        note("removed " + shown(name) + ", left in " + shown(folder) + " by an interrupted edit");
    }
}

// How long an edit waits for another one to end. The test build lets the
// tests make it shorter.
int edit_lock_wait_ms() {
#ifdef TROVANEL_HOST_TESTING
    if (const char *ms = std::getenv("TROVANEL_TEST_LOCK_WAIT_MS")) {
        return std::atoi(ms);
    }
#endif
    return 10000;
}

// Makes the library's section list and the code arrays hold locations, in
// their order. The code arrays are released (null) before.
bool set_section_list(const std::vector<Location> &locations) {
    conf_clear_sections();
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

// Says why the writer failed, from its report: a location it has no form
// for, or `cannot` (what could not be done) and the reason.
void say_save_failure(const std::string &cannot) {
    if (report.code == CONF_INTERNAL_ERROR && report.has_text) {
        error("the writer has no form for " + shown(report.text) +
              " that loads back unchanged; nothing was written");
    } else {
        error(cannot + (report.code == CONF_NO_MEMORY ? " (not enough memory)" : ""));
    }
}

// Writes the first count sections of the library's section list to path
// with conf_save, and releases the code arrays; false after saying why.
bool save_sections(int count, const std::string &path) {
    start_capture();
    int saved = conf_save(path.c_str(), location_table, CONF_SECTIONED, count);
    end_capture();
    release_codes(count);
    if (saved != 0) {
        say_save_failure("cannot write the location file " + shown(path));
        return false;
    }
    return true;
}

// Writes locations to path with conf_save; false after saying why.
bool save(const std::vector<Location> &locations, const std::string &path) {
    return set_section_list(locations) && save_sections(static_cast<int>(locations.size()), path);
}

// What the writer makes of the file's locations, as text, written to
// memory: the locations loaded again from the file's bytes (in time that
// grows with the file, where adding the sections one by one grows each
// array one element at a time). False after saying why.
bool writer_text(const LocationFile &file, std::string &text) {
    start_capture();
    int count = conf_load_buffer(file.bytes.data(), file.bytes.size(), file.path.c_str(),
                                 location_table, CONF_SECTIONED);
    end_capture();
    if (count < 0) {
        say_load_failure(file.path);
        return false;
    }
    char *data = nullptr;
    size_t size = 0;
    start_capture();
    int saved = conf_save_buffer(&data, &size, location_table, CONF_SECTIONED, count);
    end_capture();
    release_codes(count);
    const std::unique_ptr<char, void (*)(void *)> written(data, std::free);
    if (saved != 0) {
        say_save_failure("cannot compare " + shown(file.path) + " with what rewriting it writes");
        return false;
    }
    text.assign(written.get(), size);
    return true;
}

using Lines = std::vector<std::string_view>;

// The lines of text, without their line ends ("\n" or "\r\n").
Lines lines_of(const std::string &text) {
    Lines lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// --- which old lines the new text keeps ----------------------------------
//
// The old and the new lines are matched in order: first their common
// start and end; then what is left, when it is small, by a longest common
// subsequence; else the lines found exactly once in each (section headers
// are), the longest run of them that is in the same order in both taken as
// fixed points, and the same again between each two of them; a large
// stretch with no such line matches each old line to the next equal line
// of the new text. Time and memory grow with the files' lengths, not
// their product.

struct Stretch {
    size_t old_begin, old_end, new_begin, new_end;
};

// The largest stretch matched by a longest common subsequence.
const size_t largest_table = 1u << 20;

void keep_common_ends(const Lines &old_lines, const Lines &new_lines, Stretch &s,
                      std::vector<bool> &kept) {
    while (s.old_begin < s.old_end && s.new_begin < s.new_end &&
           old_lines[s.old_begin] == new_lines[s.new_begin]) {
        kept[s.old_begin++] = true;
        ++s.new_begin;
    }
    while (s.old_begin < s.old_end && s.new_begin < s.new_end &&
           old_lines[s.old_end - 1] == new_lines[s.new_end - 1]) {
        kept[--s.old_end] = true;
        --s.new_end;
    }
}

// The pairs (old, new) of the lines found once in each side of the
// stretch, the longest run of them in the same order on both sides.
std::vector<std::pair<size_t, size_t>> unique_anchors(const Lines &old_lines,
                                                      const Lines &new_lines, const Stretch &s) {
    struct Seen {
        size_t old_count = 0, new_count = 0, new_at = 0;
    };
    std::unordered_map<std::string_view, Seen> seen;
    for (size_t i = s.old_begin; i < s.old_end; ++i) {
        ++seen[old_lines[i]].old_count;
    }
    for (size_t j = s.new_begin; j < s.new_end; ++j) {
        auto found = seen.find(new_lines[j]);
        if (found != seen.end()) {
            ++found->second.new_count;
            found->second.new_at = j;
        }
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = s.old_begin; i < s.old_end; ++i) {
        const Seen &line = seen[old_lines[i]];
        if (line.old_count == 1 && line.new_count == 1) {
            pairs.emplace_back(i, line.new_at);
        }
    }
    // The longest run increasing in the new position (patience sorting):
    // tails[k] is the pair ending the best run of length k + 1 so far.
    std::vector<size_t> tails;
    std::vector<size_t> before(pairs.size(), SIZE_MAX);
    for (size_t p = 0; p < pairs.size(); ++p) {
        auto at = std::lower_bound(tails.begin(), tails.end(), p, [&pairs](size_t a, size_t b) {
            return pairs[a].second < pairs[b].second;
        });
        if (at != tails.begin()) {
            before[p] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(p);
        } else {
            *at = p;
        }
    }
    std::vector<std::pair<size_t, size_t>> run;
    for (size_t p = tails.empty() ? SIZE_MAX : tails.back(); p != SIZE_MAX; p = before[p]) {
        run.push_back(pairs[p]);
    }
    std::reverse(run.begin(), run.end());
    return run;
}

void keep_by_common_subsequence(const Lines &old_lines, const Lines &new_lines, const Stretch &s,
                                std::vector<bool> &kept) {
    const size_t n = s.old_end - s.old_begin;
    const size_t m = s.new_end - s.new_begin;
    std::vector<unsigned> length((n + 1) * (m + 1), 0);
    auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    auto same = [&](size_t i, size_t j) {
        return old_lines[s.old_begin + i] == new_lines[s.new_begin + j];
    };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            length[at(i, j)] = same(i, j) ? length[at(i + 1, j + 1)] + 1
                                          : std::max(length[at(i + 1, j)], length[at(i, j + 1)]);
        }
    }
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (same(i, j)) {
            kept[s.old_begin + i++] = true;
            ++j;
        } else if (length[at(i + 1, j)] >= length[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
}

void keep_by_next_equal_line(const Lines &old_lines, const Lines &new_lines, const Stretch &s,
                             std::vector<bool> &kept) {
    struct Positions {
        std::vector<size_t> at; // ascending
        size_t next = 0;        // the first not yet passed
    };
    std::unordered_map<std::string_view, Positions> positions;
    for (size_t j = s.new_begin; j < s.new_end; ++j) {
        positions[new_lines[j]].at.push_back(j);
    }
    size_t from = s.new_begin;
    for (size_t i = s.old_begin; i < s.old_end; ++i) {
        auto found = positions.find(old_lines[i]);
        if (found == positions.end()) {
            continue;
        }
        Positions &p = found->second;
        while (p.next < p.at.size() && p.at[p.next] < from) {
            ++p.next;
        }
        if (p.next < p.at.size()) {
            kept[i] = true;
            from = p.at[p.next++] + 1;
        }
    }
}

// Which lines of old have their equal in new, matched in order.
std::vector<bool> lines_kept(const Lines &old_lines, const Lines &new_lines) {
    std::vector<bool> kept(old_lines.size(), false);
    std::vector<Stretch> pending = {{0, old_lines.size(), 0, new_lines.size()}};
    while (!pending.empty()) {
        Stretch s = pending.back();
        pending.pop_back();
        keep_common_ends(old_lines, new_lines, s, kept);
        if (s.old_begin == s.old_end || s.new_begin == s.new_end) {
            continue;
        }
        if ((s.old_end - s.old_begin) <= largest_table / (s.new_end - s.new_begin)) {
            keep_by_common_subsequence(old_lines, new_lines, s, kept);
            continue;
        }
        std::vector<std::pair<size_t, size_t>> anchors = unique_anchors(old_lines, new_lines, s);
        if (anchors.empty()) {
            keep_by_next_equal_line(old_lines, new_lines, s, kept);
            continue;
        }
        size_t old_from = s.old_begin;
        size_t new_from = s.new_begin;
        for (const auto &anchor : anchors) {
            kept[anchor.first] = true;
            pending.push_back({old_from, anchor.first, new_from, anchor.second});
            old_from = anchor.first + 1;
            new_from = anchor.second + 1;
        }
        pending.push_back({old_from, s.old_end, new_from, s.new_end});
    }
    return kept;
}

// Says what rewriting the file would lose.
void say_losses(const LocationFile &file, const std::string &written) {
    Lines old_lines = lines_of(file.bytes);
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
        const std::string_view line = old_lines[i];
        const size_t first = line.find_first_not_of(" \t");
        const size_t comment = conf_comment_start(line.data(), line.size());
        const char *what = first == std::string_view::npos ? "blank line"
                           : comment == first              ? "comment"
                           : comment < line.size()         ? "comment after the text"
                                                           : nullptr;
        if (what == nullptr) {
            ++other_form;
        } else if (listed < listed_at_most) {
            ++listed;
            error("  line " + std::to_string(i + 1) + " (" + what + ")" +
                  (first == std::string_view::npos ? "" : ": " + shown(std::string(line))));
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
    const whole_file::Outcome outcome =
        whole_file::read_file(path.c_str(), CONF_MAX_FILE_SIZE, file.bytes);
    if (outcome.fault != whole_file::Fault::none) {
        if (outcome.fault == whole_file::Fault::cannot_open && outcome.error_number == ENOENT &&
            missing_is_empty) {
            return true;
        }
        error("cannot read the location file " + shown(path) + ": " + read_fault(outcome));
        return false;
    }
    file.exists = true;
    start_capture();
    int count = conf_load_buffer(file.bytes.data(), file.bytes.size(), path.c_str(), location_table,
                                 CONF_SECTIONED);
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

EditLock::~EditLock() {
    backend_unlock_file(held);
}

int lock_for_edit(const std::string &path, EditLock &lock) {
    const std::string lock_path = path + ".lock";
    const int wait_ms = edit_lock_wait_ms();
    std::string why;
    switch (backend_lock_file(lock_path, wait_ms, lock.held, why)) {
    case LockResult::taken:
        break;
    case LockResult::busy:
        error("another edit of " + shown(path) + " holds its lock " + shown(lock_path) +
              "; waited " + std::to_string(wait_ms / 1000) + "." +
              std::to_string(wait_ms % 1000 / 100) + " s for it to end; nothing was changed");
        return exit_setup;
    case LockResult::failed:
        error("cannot edit " + shown(path) + ": " + why + "; nothing was changed");
        return exit_setup;
    }
    remove_leftovers(path);
    return exit_ok;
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
    // The dialing rules take an empty country code as the country of every
    // number: a location needs one. An empty area code or prefix means
    // that there is none to dial.
    bool fits = !(index == code_country && text.empty());
    for (char c : text) {
        fits = fits && (is_digit(c) || (pauses && c == ','));
    }
    if (fits) {
        return "";
    }
    std::string rule = pauses                  ? " is digits, and ',' for a pause of a second"
                       : index == code_country ? " is digits, without '+'"
                                               : " is digits";
    return std::string(names[index]) + rule + ", not \"" + shown(text) + "\"";
}

int write_location_file(const LocationFile &file, const std::vector<Location> &locations,
                        bool force) {
    std::string why;
    if (file.exists && !backend_file_writable(file.path, why)) {
        error("cannot change the location file " + shown(file.path) + ": " + why +
              "; nothing was changed");
        return exit_setup;
    }
    bool lossy = false;
    if (file.exists) {
        std::string written;
        if (!writer_text(file, written)) {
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
    Temporary pending_backup(lossy ? pending_backup_path(file.path) : "");
    if (lossy && !backend_write_new_file(pending_backup.path, file.bytes, file.path, why)) {
        pending_backup.keep(); // nothing of it is there
        error("cannot keep the old location file: " + why + "; nothing was changed");
        return exit_setup;
    }
    if (!save(locations, file.path)) {
        return exit_setup;
    }
    if (lossy) {
        if (!backend_replace_file(pending_backup.path, backup, why)) {
            const std::string pending = pending_backup.path;
            pending_backup.keep();
            error("the location file is written, but the old one could not be named " +
                  shown(backup) + ": " + why + "; it is in " + shown(pending));
            return exit_setup;
        }
        pending_backup.keep();
        note("the old location file is kept as " + shown(backup));
    }
    return exit_ok;
}

} // namespace host
