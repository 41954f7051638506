// Text compared as the user's locale compares it, on Windows: the system's
// linguistic search from the start, letter case and diacritics ignored.
#include "host_windows.h"

#include "host_backend.h"

#include <climits>
#include <string>

namespace host {

bool backend_begins_alike(const std::string &text, const std::string &start) {
    if (start.empty()) {
        return true;
    }
    const std::wstring in = wide_of(text);
    const std::wstring wanted = wide_of(start);
    if (in.empty() || wanted.empty() || in.size() > INT_MAX || wanted.size() > INT_MAX) {
        return false;
    }
    return FindNLSStringEx(LOCALE_NAME_USER_DEFAULT,
                           FIND_STARTSWITH | LINGUISTIC_IGNORECASE | LINGUISTIC_IGNOREDIACRITIC,
                           in.c_str(), static_cast<int>(in.size()), wanted.c_str(),
                           static_cast<int>(wanted.size()), nullptr, nullptr, nullptr, 0) == 0;
}

} // namespace host
