// Composing the dial string of a number from a dialing location.
#include "dialing.h"
#include "dialing_internal.h"

#include <cstdlib>
#include <cstring>

#ifdef TROVANEL_DIALING_TESTING
// C linkage from its declaration in dialing_internal.h.
void *(*dialing_alloc)(size_t size) = std::malloc;
#endif

namespace {

// The rest after code when text begins with it, compared over the length of
// code (an empty code always matches); null when it does not.
const char *after_prefix(const char *text, const char *code) {
    const size_t length = std::strlen(code);
    return std::strncmp(text, code, length) == 0 ? text + length : nullptr;
}

// The rule for a filtered number: which prefix code follows the custom
// prefix (the empty text for none) and what of the number follows it.
struct Composition {
    DialRule rule;
    const char *code;
    const char *rest;
};

Composition compose_filtered(const char *filtered, const DialLocation &location) {
    if (filtered[0] != '+') {
        return {DIAL_RULE_AS_FILTERED, "", filtered};
    }
    const char *rest = filtered + 1;
    const char *after_country = after_prefix(rest, dialing_code_text(location.country_code));
    if (after_country == nullptr) {
        return {DIAL_RULE_INTERNATIONAL, dialing_code_text(location.int_code), rest};
    }
    const char *after_area = after_prefix(after_country, dialing_code_text(location.area_code));
    if (after_area == nullptr) {
        return {DIAL_RULE_NATIONAL, dialing_code_text(location.nat_code), after_country};
    }
    return {DIAL_RULE_LOCAL, "", after_area};
}

// The number filtered with KEEP_PLUS into a new buffer; null when there is
// no memory or nothing dialable.
char *filtered_copy(const char *number) {
    char *filtered = static_cast<char *>(dialing_alloc(std::strlen(number) + 1));
    if (filtered != nullptr && filter_number(number, filtered, KEEP_PLUS) == 0) {
        std::free(filtered);
        return nullptr;
    }
    return filtered;
}

} // namespace

extern "C" int compose_dial_string(const char *number, char *out, DialLocation location) {
    char *filtered = filtered_copy(number);
    if (filtered == nullptr) {
        return -10;
    }
    Composition composition = compose_filtered(filtered, location);
    std::strcpy(out, dialing_code_text(location.custom_prefix));
    std::strcat(out, composition.code);
    std::strcat(out, composition.rest);
    std::free(filtered);
    return 0;
}

extern "C" int dial_rule_of(const char *number, DialLocation location, DialRule *rule) {
    char *filtered = filtered_copy(number);
    if (filtered == nullptr) {
        return -10;
    }
    *rule = compose_filtered(filtered, location).rule;
    std::free(filtered);
    return 0;
}
