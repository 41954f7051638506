// Composing the dial string of a number from a dialing location.
#include "dialing.h"
#include "dialing_internal.h"

#include <cstdlib>
#include <cstring>

// C linkage from its declaration in dialing_internal.h.
void *(*dialing_alloc)(size_t size) = std::malloc;

namespace {

// The rest after code when text begins with it, compared over the length of
// code (an empty code always matches); null when it does not.
const char *after_prefix(const char *text, const char *code) {
    const size_t length = std::strlen(code);
    return std::strncmp(text, code, length) == 0 ? text + length : nullptr;
}

} // namespace

extern "C" int compose_dial_string(const char *number, char *out, DialLocation location) {
    char *filtered = static_cast<char *>(dialing_alloc(std::strlen(number) + 1));
    if (filtered == nullptr) {
        return -10;
    }
    if (filter_number(number, filtered, KEEP_PLUS) == 0) {
        std::free(filtered);
        return -10;
    }

    std::strcpy(out, dialing_code_text(location.custom_prefix));
    const char *rest = filtered;
    if (rest[0] == '+') {
        ++rest;
        const char *after_country = after_prefix(rest, dialing_code_text(location.country_code));
        if (after_country == nullptr) {
            std::strcat(out, dialing_code_text(location.int_code));
        } else {
            rest = after_country;
            const char *after_area = after_prefix(rest, dialing_code_text(location.area_code));
            if (after_area == nullptr) {
                std::strcat(out, dialing_code_text(location.nat_code));
            } else {
                rest = after_area;
            }
        }
    }
    std::strcat(out, rest);
    std::free(filtered);
    return 0;
}
