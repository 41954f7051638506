// Internals of the stand-in contact store shared by the store, the vCard
// reader and the text conversions.
#ifndef TROVANEL_READERS_CONTACTS_CONTACTS_INTERNAL_H
#define TROVANEL_READERS_CONTACTS_CONTACTS_INTERNAL_H

#include "contact_store.h"
#include "vcard_lines.h"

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

// The most cards a file may have.
const std::size_t vcard_max_cards = 100000;

// The store's cards as read whole (an opened file is read in full first),
// for the test control to add to; the platform serves one thread.
Book &book();

// Reads a vCard file's bytes into book (which is changed even on failure:
// read into a fresh one). On failure, error holds the message.
bool read_vcards(const std::string &source, const unsigned char *data, std::size_t size, Book &book,
                 std::string &error);

// The text that read_vcards reads of a file's bytes: past a UTF-8 byte
// order mark, or UTF-16 converted into `converted`. False with the message
// when UTF-16 cannot be converted.
bool vcard_text(const std::string &source, std::string_view bytes, std::string &converted,
                std::string_view &text, std::string &error);

// The contact of one card: `card` is the text from a card's BEGIN:VCARD
// line to the next one (or the end of the text), as find_card_starts cuts
// it, and cr_breaks is that of the whole text. Empty when read_vcards skips
// that card, or when card does not begin with a card. closed is false when
// the card's END:VCARD is not in `card`, because cards nested in it come
// first: read it with read_cards_from.
std::optional<Contact> read_card(const std::string &source, std::string_view card,
                                 CrBreaks cr_breaks, bool &closed);

// The contacts of the cards of `text`, from a card's start to the end of
// the text, as read_vcards reads them: cards[i] is the card i places after
// the first. Empty when there is no memory to read them.
void read_cards_from(const std::string &source, std::string_view text, CrBreaks cr_breaks,
                     std::vector<std::optional<Contact>> &cards);

enum class CardScan {
    indexed,    // starts holds where every card of the text begins
    read_whole, // the text must be read whole to know what read_vcards makes of it
};

// Finds where the cards of a vCard text begin (the offsets of the logical
// lines that read_vcards takes for BEGIN:VCARD), reading only the lines
// that may be one. read_whole when the text has no card, more than
// vcard_max_cards, or a stretch that may hold a line past vcard_max_line:
// read_vcards then tells what it holds or why it is refused.
CardScan find_card_starts(std::string_view text, std::vector<std::size_t> &starts);

// find_card_starts in parts that can run at once: each part of `parts`
// finds the starts of the cards that begin in its share of the text's bytes
// (false when they are more than vcard_max_cards: the text is then read
// whole); join_card_starts joins them in order (emptying them) and tells
// what find_card_starts tells.
bool find_card_starts_in_part(std::string_view text, std::size_t part, std::size_t parts,
                              std::vector<std::size_t> &starts);
CardScan join_card_starts(std::string_view text, std::vector<std::vector<std::size_t>> &parts,
                          std::vector<std::size_t> &starts);

// Whether the text's first logical line is one that find_card_starts
// takes for the start of a card, in a text whose breaks are cr_breaks.
bool begins_card(std::string_view text, CrBreaks cr_breaks);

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
