// The stand-in contact store and its C interface. One store per process;
// the platform serves one thread, so nothing is locked.

#include "contact_store.h"
#include "contacts_internal.h"
#include "utf8_text.h"
#include "whole_file.h"

#include <cstdio>
#include <cstring>

contacts_internal::Book &contacts_internal::book() {
    static Book instance;
    return instance;
}

namespace {

using contacts_internal::Book;
using contacts_internal::Contact;

Book &store() {
    return contacts_internal::book();
}

const Contact *find(uint32_t object_id) {
    const Book &book = store();
    if (object_id == 0 || object_id > book.positions.size()) {
        return nullptr;
    }
    const std::optional<Contact> &entry = book.positions[object_id - 1];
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
    store() = std::move(book);
    copy_message("", error, error_size);
    return 0;
}

} // namespace

extern "C" {

int stand_in_contacts_load_file(const char *path, char *error, size_t error_size) {
    try {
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

void stand_in_contacts_clear(void) {
    store() = Book();
}

uint32_t stand_in_contacts_last_id(void) {
    return static_cast<uint32_t>(store().positions.size());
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
    return store().warnings.size();
}

const char *stand_in_contacts_warning(size_t index) {
    const Book &book = store();
    return index < book.warnings.size() ? book.warnings[index].c_str() : nullptr;
}

} // extern "C"
