// Contacts found by the words of their names and companies, for dial NAME
// and contacts WORDS, and a contact's name as the host shows it. The
// contacts are those of the contact store, read whole (every card) before.
#ifndef TROVANEL_HOST_CONTACT_SEARCH_H
#define TROVANEL_HOST_CONTACT_SEARCH_H

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The words of UTF-8 text: its runs of bytes other than the ASCII blanks,
// controls and punctuation, which separate them ("O'Brien-Smith" is "O",
// "Brien" and "Smith"). Characters beyond ASCII belong to words.
std::vector<std::string> words_of(const std::string &utf8);

// Whether the contact matches every search word: each begins a word of
// its first name, last name or company, with letter case and accents
// ignored as the user's locale ignores them (backend_begins_alike). No
// search words match every contact.
bool contact_matches(uint32_t id, const std::vector<std::string> &search_words);

// The identifiers of the store's contacts that match, in order.
std::vector<uint32_t> matching_contacts(const std::vector<std::string> &search_words);

// The contact's name as the listing shows it, "Okafor, Adaeze  [Northwind
// Traders]": last and first name, "(no name)" without either, and the
// company in brackets when it has one; control characters shown as \xNN.
std::string contact_title(uint32_t id);

} // namespace host

#endif
