// The stand-in contact store and its C interface. One store per process;
// the platform serves one thread, so nothing is locked.

#include "contact_store.h"
#include "card_folder.h"
#include "contacts_internal.h"
#include "file_bytes.h"
#include "utf8_text.h"
#include "whole_file.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using contacts_internal::Book;
using contacts_internal::CardScan;
using contacts_internal::Contact;
using contacts_internal::FileBytes;

// The cards of an opened file, each read the first time it is looked up.
struct OpenedCards {
    std::string source;
    std::unique_ptr<FileBytes> file; // null when the text is held in `converted`
    std::string converted;           // the text when it is not the file's bytes: given, or UTF-16
    std::string_view text;           // what read_vcards reads: past a byte order mark
    size_t text_at = 0;              // where text starts in the file's bytes
    contacts_internal::CrBreaks cr_breaks = contacts_internal::CrBreaks::next_to_lf; // of text
    std::vector<size_t> starts;                      // card i + 1 begins at text[starts[i]]
    std::map<uint32_t, std::optional<Contact>> read; // the cards read so far
    std::string card;                                // a card copied out of the file
};

struct Store {
    Book book;                           // read whole, or set by a test
    std::unique_ptr<OpenedCards> opened; // instead of book, when opened
};

Store &store() {
    static Store instance;
    return instance;
}

// The text from start to end in cards.card, or in place; false when the
// file changed since it was opened.
bool opened_text(OpenedCards &cards, size_t start, size_t end, std::string_view &text) {
    if (cards.file == nullptr) {
        text = cards.text.substr(start, end - start);
        return true;
    }
    if (!cards.file->copy(cards.text_at + start, end - start, cards.card)) {
        return false;
    }
    text = cards.card;
    return true;
}

// Reads the opened card object_id into cards.read, as the load reads it.
void read_opened(OpenedCards &cards, uint32_t object_id) {
    const size_t start = cards.starts[object_id - 1];
    const size_t end =
        object_id < cards.starts.size() ? cards.starts[object_id] : cards.text.size();
    std::string_view text;
    bool closed = true;
    std::optional<Contact> contact;
    if (opened_text(cards, start, end, text)) {
        contact = contacts_internal::read_card(cards.source, text, cards.cr_breaks, closed);
    }
    if (closed || end == cards.text.size()) {
        cards.read.emplace(object_id, std::move(contact));
        return;
    }
    // Cards nested in it come before its END:VCARD: the text is read to
    // its end, and every card in it is kept, so that each is read once.
    std::vector<std::optional<Contact>> read;
    if (opened_text(cards, start, cards.text.size(), text)) {
        contacts_internal::read_cards_from(cards.source, text, cards.cr_breaks, read);
    }
    for (size_t i = 1; i < read.size() && object_id - 1 + i < cards.starts.size(); ++i) {
        cards.read[static_cast<uint32_t>(object_id + i)] = std::move(read[i]);
    }
    // Last, so that a read cut short by memory leaves it to be read again.
    cards.read[object_id] = read.empty() ? std::nullopt : std::move(read[0]);
}

// The contact of an opened card, read on first use; null when it names
// none, also when there is no memory to read it (it is tried again next
// time).
const Contact *opened_card(OpenedCards &cards, uint32_t object_id) try {
    if (object_id == 0 || object_id > cards.starts.size()) {
        return nullptr;
    }
    auto found = cards.read.find(object_id);
    if (found == cards.read.end()) {
        read_opened(cards, object_id);
        found = cards.read.find(object_id);
    }
    return found->second ? &*found->second : nullptr;
} catch (...) {
    return nullptr;
}

const Contact *find(uint32_t object_id) {
    Store &s = store();
    if (s.opened) {
        return opened_card(*s.opened, object_id);
    }
    if (object_id == 0 || object_id > s.book.positions.size()) {
        return nullptr;
    }
    const std::optional<Contact> &entry = s.book.positions[object_id - 1];
    return entry ? &*entry : nullptr;
}

void copy_message(const std::string &message, char *error, size_t error_size) {
    utf8_text::copy_cut(message, error, error_size);
}

int load(const std::string &source, const unsigned char *data, size_t size, char *error,
         size_t error_size) {
    Book book;
    std::string message;
    if (!contacts_internal::read_vcards(source, data, size, book, message)) {
        copy_message(message, error, error_size);
        return -1;
    }
    Store &s = store();
    s.book = std::move(book);
    s.opened.reset();
    copy_message("", error, error_size);
    return 0;
}

// The scan for card starts, in parts that may run at once.
struct Scan {
    std::string_view text;
    std::vector<std::vector<size_t>> found; // per part
    std::vector<char> past_limit;           // per part
    contacts_internal::CrBreaks cr_breaks = contacts_internal::CrBreaks::next_to_lf;
};

void scan_part(void *context, size_t part) {
    Scan &scan = *static_cast<Scan *>(context);
    if (part == 0) {
        scan.cr_breaks = contacts_internal::cr_breaks_of(scan.text);
    }
    if (!contacts_internal::find_card_starts_in_part(scan.text, part, scan.found.size(),
                                                     scan.found[part])) {
        scan.past_limit[part] = 1;
    }
}

// Opens the cards of bytes, the file's (cards.file) or the caller's, of
// which cards keeps a copy; or reads them whole when the scan says so.
int open_cards(std::unique_ptr<OpenedCards> cards, std::string_view bytes, char *error,
               size_t error_size) {
    OpenedCards &c = *cards;
    std::string message;
    if (!contacts_internal::vcard_text(c.source, bytes, c.converted, c.text, message)) {
        copy_message(message, error, error_size);
        return -1;
    }
    const bool converted = c.text.data() == c.converted.data(); // from UTF-16
    if (c.file == nullptr && !converted) {
        c.converted.assign(c.text); // the caller's bytes
        c.text = c.converted;
    } else if (!converted) {
        c.text_at = static_cast<size_t>(c.text.data() - bytes.data());
    }
    const bool in_file = c.file != nullptr && !converted;
    const size_t parts = in_file ? c.file->parts() : 1;
    Scan scan{c.text, std::vector<std::vector<size_t>>(parts), std::vector<char>(parts, 0)};
    bool scanned = true;
    if (in_file) {
        scanned = c.file->guarded(parts, scan_part, &scan);
    } else {
        scan_part(&scan, 0);
    }
    if (!scanned) {
        copy_message(c.source + ": cannot read: the file was cut short while it was read", error,
                     error_size);
        return -1;
    }
    bool past_limit = false;
    for (char part : scan.past_limit) {
        past_limit = past_limit || part != 0;
    }
    const CardScan result = past_limit
                                ? CardScan::read_whole
                                : contacts_internal::join_card_starts(c.text, scan.found, c.starts);
    if (result == CardScan::read_whole) {
        std::string copy;
        if (c.file != nullptr) {
            if (!c.file->copy(0, bytes.size(), copy)) {
                copy_message(c.source + ": cannot read: the file changed while it was read", error,
                             error_size);
                return -1;
            }
            bytes = copy;
        }
        return load(c.source, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    error, error_size);
    }
    c.cr_breaks = scan.cr_breaks;
    if (converted) {
        c.file.reset(); // the cards are read from the converted text
    }
    Store &s = store();
    s.book = Book();
    s.opened = std::move(cards);
    copy_message("", error, error_size);
    return 0;
}

// Reads the card files of a folder into the store, in the order of their
// names, the identifiers of each file's cards following those before it. A
// file that is not a regular file, cannot be read or is no vCard file is
// skipped with a warning; the folder's files together are bounded as one
// file is, and so are their cards.
int load_folder(const char *folder, char *error, size_t error_size) {
    std::vector<contacts_internal::CardFile> files;
    std::string why;
    if (!contacts_internal::list_card_files(folder, files, why)) {
        copy_message(why, error, error_size);
        return -1;
    }
    Book book;
    size_t total = 0;
    for (const contacts_internal::CardFile &file : files) {
        if (!file.not_usable.empty()) {
            book.warnings.push_back(file.path + ": skipped: " + file.not_usable);
            continue;
        }
        std::string bytes;
        whole_file::Outcome outcome = whole_file::read_file(
            file.path.c_str(), STAND_IN_CONTACTS_MAX_FILE_SIZE - total, bytes);
        if (outcome.fault == whole_file::Fault::too_large) {
            copy_message(std::string(folder) + ": its card files hold more than the " +
                             std::to_string(STAND_IN_CONTACTS_MAX_FILE_SIZE) +
                             " bytes the contacts may have together",
                         error, error_size);
            return -1;
        }
        if (outcome.fault != whole_file::Fault::none) {
            book.warnings.push_back(
                file.path + ": skipped: " +
                whole_file::reason(outcome, STAND_IN_CONTACTS_MAX_FILE_SIZE - total));
            continue;
        }
        total += bytes.size();
        Book cards;
        std::string message;
        if (!contacts_internal::read_vcards(file.path,
                                            reinterpret_cast<const unsigned char *>(bytes.data()),
                                            bytes.size(), cards, message)) {
            book.warnings.push_back(message + "; the file is skipped");
            continue;
        }
        if (book.positions.size() + cards.positions.size() > contacts_internal::vcard_max_cards) {
            copy_message(file.path + ": more than the " +
                             std::to_string(contacts_internal::vcard_max_cards) +
                             " cards the contacts may have together",
                         error, error_size);
            return -1;
        }
        for (std::optional<Contact> &card : cards.positions) {
            book.positions.push_back(std::move(card));
        }
        for (std::string &warning : cards.warnings) {
            book.warnings.push_back(std::move(warning));
        }
    }
    Store &s = store();
    s.book = std::move(book);
    s.opened.reset();
    copy_message("", error, error_size);
    return 0;
}

// Reads every card of the opened file into the book, as a load would.
void read_all_opened() {
    Store &s = store();
    if (!s.opened) {
        return;
    }
    Book book;
    for (uint32_t id = 1; id <= s.opened->starts.size(); ++id) {
        const Contact *contact = opened_card(*s.opened, id);
        book.positions.emplace_back(contact ? std::optional<Contact>(*contact) : std::nullopt);
    }
    s.book = std::move(book);
    s.opened.reset();
}

} // namespace

extern "C" {

int stand_in_contacts_load_file(const char *path, char *error, size_t error_size) {
    try {
        if (contacts_internal::is_folder(path)) {
            return load_folder(path, error, error_size);
        }
        std::string bytes;
        std::string why = whole_file::read(path, STAND_IN_CONTACTS_MAX_FILE_SIZE, bytes);
        if (!why.empty()) {
            copy_message(why, error, error_size);
            return -1;
        }
        const std::string source = path;
        return load(source, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    error, error_size);
    } catch (...) {
        copy_message("out of memory while reading a contacts file", error, error_size);
        return -1;
    }
}

int stand_in_contacts_load_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size) {
    try {
        if (data == nullptr && size != 0) {
            copy_message("no data", error, error_size);
            return -1;
        }
        static const unsigned char nothing = 0;
        return load(source_name ? source_name : "contacts",
                    data ? static_cast<const unsigned char *>(data) : &nothing, size, error,
                    error_size);
    } catch (...) {
        copy_message("out of memory while reading a contacts file", error, error_size);
        return -1;
    }
}

int stand_in_contacts_open_file(const char *path, char *error, size_t error_size) {
    try {
        if (contacts_internal::is_folder(path)) {
            return load_folder(path, error, error_size); // its files are read whole
        }
        auto cards = std::make_unique<OpenedCards>();
        cards->file = std::make_unique<FileBytes>();
        std::string why = cards->file->open(path, STAND_IN_CONTACTS_MAX_FILE_SIZE);
        if (!why.empty()) {
            copy_message(why, error, error_size);
            return -1;
        }
        cards->source = path;
        std::string_view bytes = cards->file->bytes();
        return open_cards(std::move(cards), bytes, error, error_size);
    } catch (...) {
        copy_message("out of memory while reading a contacts file", error, error_size);
        return -1;
    }
}

int stand_in_contacts_open_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size) {
    try {
        if (data == nullptr && size != 0) {
            copy_message("no data", error, error_size);
            return -1;
        }
        auto cards = std::make_unique<OpenedCards>();
        cards->source = source_name ? source_name : "contacts";
        std::string_view bytes(data ? static_cast<const char *>(data) : "", size);
        return open_cards(std::move(cards), bytes, error, error_size);
    } catch (...) {
        copy_message("out of memory while reading a contacts file", error, error_size);
        return -1;
    }
}

void stand_in_contacts_clear(void) {
    Store &s = store();
    s.book = Book();
    s.opened.reset();
}

uint32_t stand_in_contacts_last_id(void) {
    const Store &s = store();
    return static_cast<uint32_t>(s.opened ? s.opened->starts.size() : s.book.positions.size());
}

int stand_in_contacts_exists(uint32_t object_id) {
    return find(object_id) != nullptr;
}

const char *stand_in_contacts_field(uint32_t object_id, ContactField field) {
    const Contact *contact = find(object_id);
    if (contact == nullptr || field < 0 || field >= CONTACT_FIELD_COUNT) {
        return nullptr;
    }
    const std::optional<std::string> &text = contact->fields[field];
    return text ? text->c_str() : nullptr;
}

size_t stand_in_contacts_warning_count(void) {
    return store().book.warnings.size();
}

const char *stand_in_contacts_warning(size_t index) {
    const Book &book = store().book;
    return index < book.warnings.size() ? book.warnings[index].c_str() : nullptr;
}

} // extern "C"

contacts_internal::Book &contacts_internal::book() {
    read_all_opened();
    return store().book;
}
