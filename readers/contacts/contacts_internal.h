// Internals of the stand-in contact store shared by the store, the vCard
// reader and the text conversions.
#ifndef TROVANEL_READERS_CONTACTS_CONTACTS_INTERNAL_H
#define TROVANEL_READERS_CONTACTS_CONTACTS_INTERNAL_H

#include "contact_store.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace contacts_internal {

struct Contact {
    std::optional<std::string> fields[CONTACT_FIELD_COUNT];
};

struct Book {
    // Position i holds the card with identifier i + 1; empty for a skipped card.
    std::vector<std::optional<Contact>> positions;
    std::vector<std::string> warnings;
};

// The store of the process; the platform serves one thread.
Book &book();

// Reads a vCard file's bytes into book (which is changed even on failure:
// read into a fresh one). On failure, error holds the message.
bool read_vcards(const std::string &source, const unsigned char *data, std::size_t size, Book &book,
                 std::string &error);

// Text conversions to UTF-8. Bytes that cannot be converted become U+FFFD.
bool valid_utf8(std::string_view text);
std::string repair_utf8(std::string_view text);

// Converts text from named character sets with iconv, keeping each
// converter open for the life of the object.
class CharsetConverter {
  public:
    CharsetConverter() = default;
    CharsetConverter(const CharsetConverter &) = delete;
    CharsetConverter &operator=(const CharsetConverter &) = delete;
    ~CharsetConverter();

    // False when the character set is not known; out is then untouched.
    bool to_utf8(const std::string &charset, const std::string &text, std::string &out);

  private:
    std::map<std::string, void *> open_; // folded name -> iconv_t, or null when unknown
};

} // namespace contacts_internal

#endif
