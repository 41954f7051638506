// Text compared as the user's locale compares it, on Linux: ICU's collator
// of the locale's collation (LC_COLLATE) at primary strength, through its
// string search, which matches a start as the collator sees it.
#include "host_backend.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

namespace {

// The collator of the locale's collation ("de_DE.UTF-8" is ICU's "de_DE";
// C and POSIX are ICU's root), at primary strength; null when ICU has
// none.
UCollator *open_collator() {
    const char *collation = std::setlocale(LC_COLLATE, nullptr);
    std::string name = collation != nullptr ? collation : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") {
        name.clear();
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucol_setStrength(collator, UCOL_PRIMARY);
    return collator;
}

// Opened once, for the process's locale, and kept to the end.
UCollator *collator() {
    static UCollator *const opened = open_collator();
    return opened;
}

// UTF-16 of UTF-8 text, a byte that is not UTF-8 replaced; false when the
// text is too long for ICU's lengths.
bool utf16_of(const std::string &utf8, std::vector<UChar> &out) {
    if (utf8.size() > INT32_MAX / 2) {
        return false;
    }
    const int32_t bytes = static_cast<int32_t>(utf8.size());
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &units, utf8.data(), bytes, 0xFFFD, nullptr, &status);
    out.assign(static_cast<size_t>(units) + 1, 0);
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), units + 1, &units, utf8.data(), bytes, 0xFFFD, nullptr,
                         &status);
    out.resize(static_cast<size_t>(units));
    return U_SUCCESS(status);
}

} // namespace

bool backend_begins_alike(const std::string &text, const std::string &start) {
    if (start.empty()) {
        return true;
    }
    std::vector<UChar> in;
    std::vector<UChar> wanted;
    if (collator() == nullptr || !utf16_of(text, in) || !utf16_of(start, wanted) || in.empty() ||
        wanted.empty()) {
        return collator() == nullptr && text.compare(0, start.size(), start) == 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch *search =
        usearch_openFromCollator(wanted.data(), static_cast<int32_t>(wanted.size()), in.data(),
                                 static_cast<int32_t>(in.size()), collator(), nullptr, &status);
    // The first match is the one furthest to the front: the text begins
    // with start when it is at 0.
    const int32_t at = U_SUCCESS(status) ? usearch_first(search, &status) : USEARCH_DONE;
    usearch_close(search);
    return U_SUCCESS(status) && at == 0;
}

} // namespace host
