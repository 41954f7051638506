// The stand-in contact store's vCard reader on any bytes. What must hold:
// a file that is refused leaves the store as it was; an accepted one gives
// contacts whose fields are valid UTF-8 and warnings that name the file;
// the error message fits the buffer it is given, terminated (the buffer is
// a heap block of exactly its size, one of several sizes down to none).
// The store opened on the same bytes (which reads a card when it is looked
// up) gives the same result, message, identifiers and contacts, field by
// field, as the load (which reads them all); its scan for card starts, cut
// into parts as a large file's is, finds what the whole scan finds.
#include "contact_store.h"
#include "contacts_control.h"
#include "contacts_internal.h"
#include "fuzz_support.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Fields = std::array<std::optional<std::string>, CONTACT_FIELD_COUNT>;

// What the store answers: each identifier's contact from 0 to one past the
// last, or none.
std::vector<std::optional<Fields>> answers() {
    std::vector<std::optional<Fields>> out;
    for (uint32_t id = 0; id <= stand_in_contacts_last_id() + 1; ++id) {
        if (!stand_in_contacts_exists(id)) {
            out.emplace_back();
            continue;
        }
        Fields fields;
        for (int f = 0; f < CONTACT_FIELD_COUNT; ++f) {
            const char *text = stand_in_contacts_field(id, static_cast<ContactField>(f));
            if (text != nullptr) {
                fields[f] = text;
            }
        }
        out.emplace_back(std::move(fields));
    }
    return out;
}

bool valid_utf8(const char *text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != 0) {
        unsigned c = *p;
        int more = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : -1;
        if (more < 0 || (more == 1 && c < 0xC2) || (c == 0xF4 && p[1] > 0x8F) || c > 0xF4) {
            return false;
        }
        unsigned code = c & (0x3F >> more);
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        p += more + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::size_t error_sizes[] = {0, 1, 2, 9, 64, 512};
    const std::size_t error_size = error_sizes[size % 6];
    char *error = error_size > 0 ? static_cast<char *>(std::malloc(error_size)) : nullptr;
    if (error != nullptr) {
        std::memset(error, 'E', error_size);
    }

    stand_in_contacts_clear();
    const char *const baseline[CONTACT_FIELD_COUNT] = {"Base", "Line", nullptr, "5"};
    stand_in_contacts_add(baseline);

    int result = stand_in_contacts_load_text("fuzz.vcf", data, size, error, error_size);
    FUZZ_CHECK(result == 0 || result == -1, "result");
    if (error != nullptr) {
        FUZZ_CHECK(std::memchr(error, '\0', error_size) != nullptr, "an unterminated message");
        FUZZ_CHECK(valid_utf8(error), "a message cut inside a character");
    }
    if (result == -1) {
        FUZZ_CHECK(stand_in_contacts_last_id() == 1 && stand_in_contacts_exists(1) &&
                       std::strcmp(stand_in_contacts_field(1, CONTACT_FIELD_FIRST_NAME), "Base") ==
                           0,
                   "a refused file changed the store");
    } else {
        const uint32_t last = stand_in_contacts_last_id();
        for (uint32_t id = 0; id <= last + 1; ++id) {
            bool exists = stand_in_contacts_exists(id) != 0;
            FUZZ_CHECK(!exists || (id >= 1 && id <= last), "a contact beyond the last one");
            for (int f = 0; f < CONTACT_FIELD_COUNT; ++f) {
                const char *text = stand_in_contacts_field(id, static_cast<ContactField>(f));
                FUZZ_CHECK(exists || text == nullptr, "a field of no contact");
                FUZZ_CHECK(text == nullptr || valid_utf8(text), "a field that is not UTF-8");
            }
        }
        for (std::size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
            const char *warning = stand_in_contacts_warning(i);
            FUZZ_CHECK(warning != nullptr && std::strncmp(warning, "fuzz.vcf:", 9) == 0,
                       "a warning that does not name the file");
        }
        FUZZ_CHECK(stand_in_contacts_warning(stand_in_contacts_warning_count()) == nullptr,
                   "a warning past the last");
    }
    const std::string loaded_error = error != nullptr ? std::string(error) : std::string();
    const std::vector<std::optional<Fields>> loaded = answers();

    stand_in_contacts_clear();
    stand_in_contacts_add(baseline);
    if (error != nullptr) {
        std::memset(error, 'E', error_size);
    }
    int opened = stand_in_contacts_open_text("fuzz.vcf", data, size, error, error_size);
    FUZZ_CHECK(opened == result, "the open's result is not the load's");
    FUZZ_CHECK(error == nullptr || loaded_error == error, "the open's message is not the load's");
    FUZZ_CHECK(answers() == loaded, "the open's contacts are not the load's");

    using contacts_internal::CardScan;
    std::string converted;
    std::string_view text;
    std::string why;
    if (contacts_internal::vcard_text("fuzz.vcf",
                                      std::string_view(reinterpret_cast<const char *>(data), size),
                                      converted, text, why)) {
        std::vector<std::size_t> whole;
        const CardScan scan = contacts_internal::find_card_starts(text, whole);
        const std::size_t parts = 2 + size % 4;
        std::vector<std::vector<std::size_t>> found(parts);
        bool past_limit = false;
        for (std::size_t part = 0; part < parts; ++part) {
            past_limit =
                !contacts_internal::find_card_starts_in_part(text, part, parts, found[part]) ||
                past_limit;
        }
        std::vector<std::size_t> joined;
        const CardScan in_parts = past_limit
                                      ? CardScan::read_whole
                                      : contacts_internal::join_card_starts(text, found, joined);
        FUZZ_CHECK(in_parts == scan && (scan == CardScan::read_whole || joined == whole),
                   "the scan in parts is not the whole scan");
    }
    std::free(error);
    return 0;
}
