// The dial-string composer with random numbers and locations, against the
// rules written out again here: filter_number keeps what its flags say;
// compose_dial_string writes the custom prefix, at most one of the
// international and national codes and the rest of the filtered number,
// never more than the buffer the rules size (the buffer here is a heap
// block of exactly that size), and the part that comes from the number
// holds only its dialable characters; a number with none, or an
// allocation that fails, gives -10 and leaves the buffer untouched; the
// dial operations pass every symbol, in order, to the handler and stop at
// its first non-zero result.
//
// Input: a first line of digits (filter flags, which allocation fails, the
// check's result, the symbol at which the handler stops), then one line
// each for the number, country_code, area_code, int_code, nat_code and
// custom_prefix; a line that is missing is a code that holds no string.
#include "dialing.h"
#include "dialing_internal.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int allocations_left = -1; // the allocation after this many fails; -1 none
int allocations = 0;

void *failing_alloc(size_t size) {
    ++allocations;
    if (allocations_left == 0) {
        allocations_left = -1;
        return nullptr;
    }
    if (allocations_left > 0) {
        --allocations_left;
    }
    return std::malloc(size);
}

bool dialable(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',';
}

std::string filtered(const std::string &number, unsigned flags) {
    std::string kept;
    for (char c : number) {
        if (dialable(c) || ((flags & KEEP_PARENS) && (c == '(' || c == ')')) ||
            ((flags & KEEP_PLUS) && c == '+') || ((flags & KEEP_SPACES) && c == ' ')) {
            kept += c;
        }
    }
    return kept;
}

std::string code(const char *text) {
    return text != nullptr ? text : "";
}

// The dial string, with where the number's part of it starts; false when
// there is none.
bool composed(const std::string &number, const DialLocation &at, std::string &dial,
              size_t &from_number) {
    std::string rest = filtered(number, KEEP_PLUS);
    if (rest.empty()) {
        return false;
    }
    dial = code(at.custom_prefix);
    if (rest[0] == '+') {
        rest.erase(0, 1);
        std::string country = code(at.country_code);
        std::string area = code(at.area_code);
        if (rest.compare(0, country.size(), country) != 0) {
            dial += code(at.int_code);
        } else {
            rest.erase(0, country.size());
            if (rest.compare(0, area.size(), area) != 0) {
                dial += code(at.nat_code);
            } else {
                rest.erase(0, area.size());
            }
        }
    }
    from_number = dial.size();
    dial += rest;
    return true;
}

std::string played;
int stop_at = -1; // the symbol index at which the handler returns 5
int check_result = 0;
std::string checked;

int record_symbol(int symbol) {
    FUZZ_CHECK(symbol >= -128 && symbol <= 127, "a symbol beyond a signed character");
    played += static_cast<char>(symbol);
    return static_cast<int>(played.size()) - 1 == stop_at ? 5 : 0;
}

int record_check(const char *dial_string) {
    checked = dial_string;
    return check_result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input{data, size};
    std::string control = input.text_until('\n');
    FuzzInput choices{reinterpret_cast<const std::uint8_t *>(control.data()), control.size()};
    const unsigned flags = choices.pick(8);
    const int fail = static_cast<int>(choices.pick(4)) - 1; // -1: none; 0 and 1: that allocation
    check_result = choices.pick(3) == 2 ? 7 : 0;
    stop_at = static_cast<int>(choices.pick(10)) - 1;

    std::string fields[6];
    bool present[6] = {};
    for (int i = 0; i < 6 && input.size > 0; ++i) {
        fields[i] = input.text_until('\n');
        fields[i] = fields[i].substr(0, fields[i].find('\0'));
        present[i] = true;
    }
    const std::string &number = fields[0];
    auto field = [&](int i) { return present[i] ? fields[i].c_str() : nullptr; };
    const DialLocation location = {field(1), field(2), field(3), field(4), field(5)};

    // Filtering.
    char *out = static_cast<char *>(std::malloc(number.size() + 1));
    int kept = filter_number(number.c_str(), out, flags);
    std::string want = filtered(number, flags);
    FUZZ_CHECK(kept == static_cast<int>(want.size()) && want == out, "filter of " + number);
    std::free(out);

    // Composition into a buffer of exactly the size the rules give.
    dialing_alloc = failing_alloc;
    const size_t room = code(location.custom_prefix).size() +
                        std::max(code(location.int_code).size(), code(location.nat_code).size()) +
                        number.size() + 1;
    char *dial = static_cast<char *>(std::malloc(room));
    std::memset(dial, 0xEE, room);
    allocations_left = fail == 0 ? 0 : -1;
    int result = compose_dial_string(number.c_str(), dial, location);
    std::string expected;
    size_t from_number = 0;
    bool any = composed(number, location, expected, from_number);
    if (!any || fail == 0) {
        FUZZ_CHECK(result == -10, "no dial string, but " + std::to_string(result));
        for (size_t i = 0; i < room; ++i) {
            FUZZ_CHECK(static_cast<unsigned char>(dial[i]) == 0xEE, "-10 touched the buffer");
        }
    } else {
        FUZZ_CHECK(result == 0, "compose returned " + std::to_string(result));
        FUZZ_CHECK(std::memchr(dial, '\0', room) != nullptr && expected == dial,
                   "dial string of " + number + ": \"" + expected + "\"");
        for (size_t i = from_number; i < expected.size(); ++i) {
            FUZZ_CHECK(dialable(expected[i]) || expected[i] == '+',
                       "a character of the number that is not dialable");
        }
    }
    std::free(dial);

    // The whole dial: the check, then every symbol up to the handler's stop.
    played.clear();
    checked.clear();
    allocations = 0;
    allocations_left = fail;
    result = dial_number_with_check(number.c_str(), record_symbol, record_check, location);
    bool allocation_failed = fail >= 0 && allocations > fail;
    if (!any || allocation_failed) {
        FUZZ_CHECK(result == -10 && played.empty() && checked.empty(), "a dial without a string");
    } else if (check_result != 0) {
        FUZZ_CHECK(result == check_result && checked == expected && played.empty(), "the check");
    } else if (stop_at >= 0 && stop_at < static_cast<int>(expected.size())) {
        FUZZ_CHECK(result == 5 && played == expected.substr(0, static_cast<size_t>(stop_at) + 1),
                   "the walk stops at the handler's first non-zero result");
    } else {
        FUZZ_CHECK(result == 0 && played == expected, "every symbol is played");
    }
    allocations_left = -1;
    dialing_alloc = std::malloc;
    return 0;
}
