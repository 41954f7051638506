// Walking a dial string through a symbol handler, and the two dial
// operations built on composition and the walk.
#include "dialing.h"
#include "dialing_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int for_each_symbol(const char *text, SymbolHandler handler) {
    for (const char *p = text; *p != '\0'; ++p) {
        // The character as a signed 8-bit value, whatever the signedness of char.
        const int result = handler(static_cast<signed char>(*p));
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

namespace {

// Room for the longest dial string that composition can make of number.
size_t dial_buffer_size(const char *number, const DialLocation &location) {
    return std::strlen(dialing_code_text(location.custom_prefix)) +
           std::max(std::strlen(dialing_code_text(location.int_code)),
                    std::strlen(dialing_code_text(location.nat_code))) +
           std::strlen(number) + 1;
}

} // namespace

extern "C" int dial_number_with_check(const char *number, SymbolHandler handler, DialCheck check,
                                      DialLocation location) {
    char *dial_string = static_cast<char *>(dialing_alloc(dial_buffer_size(number, location)));
    if (dial_string == nullptr) {
        return -10;
    }
    int result = compose_dial_string(number, dial_string, location);
    if (result == 0 && check != nullptr) {
        result = check(dial_string);
    }
    if (result == 0 && handler != nullptr) {
        result = for_each_symbol(dial_string, handler);
    }
    std::free(dial_string);
    return result;
}

extern "C" int dial_number(const char *number, SymbolHandler handler, DialLocation location) {
    return dial_number_with_check(number, handler, nullptr, location);
}
