// Helpers shared by the contact store tests.
#ifndef TROVANEL_TESTS_CONTACTS_TEST_SUPPORT_H
#define TROVANEL_TESTS_CONTACTS_TEST_SUPPORT_H

#include "contact_store.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

// The nine fields of a contact; nullopt for an absent field.
using Fields = std::array<std::optional<std::string>, CONTACT_FIELD_COUNT>;

inline Fields fields_of(uint32_t id) {
    Fields out;
    for (int i = 0; i < CONTACT_FIELD_COUNT; ++i) {
        const char *text = stand_in_contacts_field(id, static_cast<ContactField>(i));
        if (text != nullptr) {
            out[i] = std::string(text);
        }
    }
    return out;
}

inline std::string contacts_data(const std::string &name) {
    return std::string(TROVANEL_TEST_DATA) + "/contacts/" + name;
}

inline std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder (made once) with a card file of one byte past what a contacts
// file may hold; sparse, so that it takes no room.
inline std::string too_large_folder() {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(testing::TempDir()) / ("too_large_cards_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "all.vcf";
    { std::ofstream(file) << "BEGIN:VCARD\r\nN:One\r\nEND:VCARD\r\n"; }
    fs::resize_file(file, STAND_IN_CONTACTS_MAX_FILE_SIZE + 1);
    return folder.string();
}

struct Loaded {
    int result;
    std::string error;
};

inline Loaded load_vcards(const std::string &text, const char *source = "test.vcf") {
    char error[512];
    int result = stand_in_contacts_load_text(source, text.data(), text.size(), error, sizeof error);
    return {result, error};
}

inline std::string field_name(int field) {
    static const char *const names[CONTACT_FIELD_COUNT] = {
        "first name", "last name", "company", "Home", "Home2", "Work", "Work2", "Mobile", "Radio",
    };
    return names[field];
}

// Compares field by field so that a failure names the field.
inline void expect_fields(const Fields &actual, const Fields &expected) {
    for (int i = 0; i < CONTACT_FIELD_COUNT; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << field_name(i);
    }
}

#endif
