// The configuration library's reports, recorded for the tests and the fuzz
// targets that check them: an error handler that keeps every report, and a
// description of a list of them for failure messages. Header only.
#ifndef TROVANEL_TESTS_SUPPORT_CONF_REPORT_RECORDER_H
#define TROVANEL_TESTS_SUPPORT_CONF_REPORT_RECORDER_H

#include "conf.h"

#include <optional>
#include <string>
#include <vector>

namespace conf_report_recorder {

struct Report {
    ConfError code;
    std::string file; // "" for a null file name
    int line;
    std::optional<std::string> text; // none for a null text
};

inline std::vector<Report> &reports() {
    static std::vector<Report> recorded;
    return recorded;
}

// The handler to install with conf_set_error_handler.
inline void record(ConfError code, const char *file, int line, const char *text) {
    reports().push_back({code, file != nullptr ? file : "", line,
                         text != nullptr ? std::optional<std::string>(text) : std::nullopt});
}

inline std::string describe(const std::vector<Report> &list) {
    std::string described;
    for (const Report &r : list) {
        described += "report " + std::to_string(r.code) + " " + r.file + "(" +
                     std::to_string(r.line) +
                     "): " + (r.text ? "\"" + *r.text + "\"" : "(no text)") + "\n";
    }
    return described;
}

} // namespace conf_report_recorder

#endif
