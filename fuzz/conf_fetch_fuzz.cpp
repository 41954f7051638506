// conf_fetch on any file: plain and sectioned, with a section chosen by
// position (including 0 and less) or by name, any of the nine types and
// two values that are none of them, and a layout value of neither. What
// must hold: the result is 0 or -1; a value found reports nothing; a
// parameter or section that is absent reports nothing and leaves the
// target as it was; a failure is reported once, naming the path and a
// line of the file with its text; the variable is written within its
// size (it is a heap block of exactly that size).
#include "conf_fuzz_support.h"

#include <cstdlib>
#include <cstring>

CONF_FUZZ_VALUES_ARE_THE_CALLERS

extern "C" int fuzz_conf_fetch_layout(const char *path, const char *name, void *target, int type,
                                      int layout, int position, const char *section);

namespace {

const char *const wanted_names[] = {"count",  "name",  "items", "flag", "x",
                                    "colors", "ratio", "scale", "",     "COUNT"};
const char *const section_names[] = {"a",     "alpha", "BETA", "home", "office",
                                     "gamma", "last",  "",     "only", "[x]"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first line chooses, one digit each: the type (its number plus
    // one), the layout, the section position plus one, the name and the
    // section name. The rest is the file.
    FuzzInput input{data, size};
    std::string control = input.text_until('\n');
    FuzzInput choices{reinterpret_cast<const std::uint8_t *>(control.data()), control.size()};
    const int type = static_cast<int>(choices.pick(12)) - 1; // -1 and 10 are none of the nine
    const int layout = static_cast<int>(choices.pick(3));
    const int position = static_cast<int>(choices.pick(6)) - 1;
    const char *name = wanted_names[choices.pick(sizeof wanted_names / sizeof *wanted_names)];
    const char *section = section_names[choices.pick(sizeof section_names / sizeof *section_names)];
    std::string bytes = input.rest();
    std::string path = fuzz_write_file("fetch.ini", bytes.data(), bytes.size());
    std::vector<std::string> lines = physical_lines(bytes);

    const bool known_type = type >= PARAM_BOOL && type <= PARAM_DOUBLE;
    const std::size_t width = known_type ? element_size(static_cast<ParamType>(type)) : 4;
    void *target = std::malloc(width);
    std::memset(target, 0xA5, width);
    if (type == PARAM_STRING || type == PARAM_STRING_LIST) {
        std::memset(target, 0, width);
    }
    void *before = std::malloc(width);
    std::memcpy(before, target, width);

    conf_start_recording();
    int result =
        fuzz_conf_fetch_layout(path.c_str(), name, target, type, layout, position, section);
    const std::vector<ConfReport> &reports = conf_reports();
    std::string detail = describe(reports);

    FUZZ_CHECK(result == 0 || result == -1, "fetch returned " + std::to_string(result));
    if (layout == 2) {
        FUZZ_CHECK(result == -1 && reports.size() == 1 && reports[0].code == CONF_INTERNAL_ERROR &&
                       reports[0].line == 0 && !reports[0].text,
                   detail);
    } else if (result == 0) {
        FUZZ_CHECK(reports.empty(), "a value was found, and a failure reported\n" + detail);
    } else if (reports.empty()) {
        FUZZ_CHECK(std::memcmp(target, before, width) == 0,
                   "an absent parameter changed the target");
    } else {
        check_failure_reports(reports, path, lines);
    }
    if (known_type) {
        release_value(static_cast<ParamType>(type), target);
    }
    std::free(target);
    std::free(before);
    return 0;
}
