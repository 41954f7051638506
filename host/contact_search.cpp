// Contacts found by the words of their names and companies.
#include "contact_search.h"

#include "host.h"
#include "host_backend.h"

#include "contact_store.h"

namespace host {

namespace {

// Bytes from 0x80 up count as part of a word, which keeps multibyte UTF-8 letters whole. ASCII
// punctuation separates, so "O'Brien" gives "O" and "Brien".
bool separates_words(unsigned char byte) {
    return byte < 0x80 && !(byte >= '0' && byte <= '9') && !(byte >= 'A' && byte <= 'Z') &&
           !(byte >= 'a' && byte <= 'z');
}

// A null text becomes an empty one, because a std::string must not be built from a null pointer.
std::string field(uint32_t id, ContactField f) {
    const char *text = stand_in_contacts_field(id, f);
    return text != nullptr ? text : "";
}

// Whether word begins one of the words of the contact's names and company.
bool begins_a_word(uint32_t id, const std::string &word) {
    for (ContactField f :
         {CONTACT_FIELD_FIRST_NAME, CONTACT_FIELD_LAST_NAME, CONTACT_FIELD_COMPANY}) {
        for (const std::string &own : words_of(field(id, f))) {
            if (backend_begins_alike(own, word)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::vector<std::string> words_of(const std::string &utf8) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < utf8.size()) {
        while (at < utf8.size() && separates_words(static_cast<unsigned char>(utf8[at]))) {
            ++at;
        }
        size_t end = at;
        while (end < utf8.size() && !separates_words(static_cast<unsigned char>(utf8[end]))) {
            ++end;
        }
        // Separators at the end of the text leave end equal to at; without this test they would
        // add an empty word.
        if (end > at) {
            words.push_back(utf8.substr(at, end - at));
        }
        at = end;
    }
    return words;
}

// Every search word must begin some word of the contact, in any order, and two of them may match
// the same one. With no search words, each existing contact matches.
bool contact_matches(uint32_t id, const std::vector<std::string> &search_words) {
    if (!stand_in_contacts_exists(id)) {
        return false;
    }
    for (const std::string &word : search_words) {
        if (!begins_a_word(id, word)) {
            return false;
        }
    }
    return true;
}

std::vector<uint32_t> matching_contacts(const std::vector<std::string> &search_words) {
    std::vector<uint32_t> found;
    // If the last id is the largest uint32_t, ++id wraps to 0 and the first test would hold
    // forever; the second one ends the loop.
    for (uint32_t id = 1; id <= stand_in_contacts_last_id() && id != 0; ++id) {
        if (contact_matches(id, search_words)) {
            found.push_back(id);
        }
    }
    return found;
}

// Gives "Doe, Ann  [Acme]", "Ann" with only a first name, or "(no name)  [Acme]" with only a
// company. Emptiness is tested after visible(), so the punctuation depends on what will really be
// shown.
std::string contact_title(uint32_t id) {
    std::string name = visible(field(id, CONTACT_FIELD_LAST_NAME));
    std::string first = visible(field(id, CONTACT_FIELD_FIRST_NAME));
    if (!first.empty()) {
        name += (name.empty() ? "" : ", ") + first;
    }
    std::string title = name.empty() ? std::string("(no name)") : name;
    std::string company = visible(field(id, CONTACT_FIELD_COMPANY));
    if (!company.empty()) {
        title += "  [" + company + "]";
    }
    return title;
}

} // namespace host
