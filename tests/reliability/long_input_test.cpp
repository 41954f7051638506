// The fixed buffers with inputs at, one past and far past their sizes:
// names, companies and numbers in the dialog (260-byte work texts, 260
// characters for what is set into a control), the number being dialed
// (1024 bytes), the installdir registry text (520 bytes) and the two paths
// derived from it (260 bytes each), location names, and message boxes
// (260 characters). Nothing may be overrun (AddressSanitizer watches);
// what does not fit is cut at a character boundary, and a number or a path
// that does not fit is refused rather than cut.
#include "reliability_support.h"

#include "registry_test_control.h"
#include "sound_test_control.h"
#include "ui_test_control.h"

#include <clocale>

namespace {

const size_t shown = 259; // characters that a control or a box shows

std::string repeat(const std::string &unit, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

std::wstring widen(const std::string &ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

const std::wstring &control_text(int id) {
    return stand_in_ui_find_control(stand_in_ui_dialogs().at(0), id)->text;
}

// Multi-byte texts need a UTF-8 system code page, as the host sets it.
class LongInput : public CommandRun {
  protected:
    void SetUp() override {
        CommandRun::SetUp();
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        CommandRun::TearDown();
    }
};

TEST_F(LongInput, NamesCompaniesAndNumbersAreCutInTheDialog) {
    for (size_t length : {size_t{259}, size_t{260}, size_t{5000}}) {
        const std::string first(length, 'f');
        const std::string last(length, 'l');
        const std::string company(length, 'c');
        const std::string number(length, '7');
        const uint32_t id =
            add_contact({first.c_str(), last.c_str(), company.c_str(), number.c_str()});
        const std::string what = std::to_string(length) + " characters";
        EXPECT_EQ(run(id), 0) << what;
        // The last name alone fills the line, and the number's entry is cut
        // to what a control shows; the company is set as it stands.
        EXPECT_EQ(control_text(NAME_LINE_ID), widen(last.substr(0, shown))) << what;
        EXPECT_EQ(control_text(COMPANY_LINE_ID), widen(company)) << what;
        const UiControlRecord *numbers =
            stand_in_ui_find_control(stand_in_ui_dialogs().at(0), NUMBER_LIST_ID);
        ASSERT_EQ(numbers->entries.size(), 1u) << what;
        EXPECT_EQ(numbers->entries[0].text, widen(("Home : " + number).substr(0, shown))) << what;
        // A number that fits the 1024-byte buffer is dialed whole, a longer
        // one not at all.
        if (length < 1024) {
            EXPECT_TRUE(stand_in_ui_boxes().empty()) << what;
            EXPECT_EQ(dialed(), number) << what;
        } else {
            EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}))
                << what;
            EXPECT_EQ(dialed(), "") << what;
        }
    }
}

TEST_F(LongInput, MultiByteTextsAreCutBetweenCharacters) {
    // "é" is two bytes: 259 of them do not fit a 260-byte work text, which
    // then holds 129 whole ones.
    for (size_t length : {size_t{259}, size_t{260}, size_t{5000}}) {
        const std::string text = repeat("\xC3\xA9", length);
        const uint32_t id = add_contact({text.c_str(), nullptr, text.c_str(), "5"});
        const std::string what = std::to_string(length) + " two-byte characters";
        EXPECT_EQ(run(id), 0) << what;
        EXPECT_EQ(control_text(NAME_LINE_ID), L", " + std::wstring(128, L'\u00E9')) << what;
        EXPECT_EQ(control_text(COMPANY_LINE_ID), std::wstring(length, L'\u00E9')) << what;
        EXPECT_EQ(dialed(), "5") << what;
    }
}

struct NumberCase {
    const char *what;
    std::string number;
    bool dialed;
};

TEST_F(LongInput, NumbersOfTheBufferSizeAndOneByteMore) {
    const NumberCase cases[] = {
        {"1023 digits", std::string(1023, '3'), true},
        {"1024 digits", std::string(1024, '3'), false},
        {"1023 bytes with two-byte characters", "5" + repeat("\xC3\xA9", 511), true},
        {"1024 bytes with two-byte characters", "55" + repeat("\xC3\xA9", 511), false},
    };
    for (const NumberCase &c : cases) {
        const uint32_t id = add_contact({"A", "B", nullptr, c.number.c_str()});
        EXPECT_EQ(run(id), 0) << c.what;
        if (c.dialed) {
            EXPECT_TRUE(stand_in_ui_boxes().empty()) << c.what;
            EXPECT_FALSE(dialed().empty()) << c.what;
        } else {
            EXPECT_EQ(box_texts(), (std::vector<std::wstring>{L"Trovanel: DTMF play failed!"}))
                << c.what;
            EXPECT_EQ(dialed(), "") << c.what;
        }
        expect_clean_release(c.what);
    }
}

struct InstallCase {
    const char *what;
    size_t length;   // characters of the folder
    bool terminated; // stored with its terminator
    bool derived;    // the paths are taken from it
};

TEST_F(LongInput, InstallFoldersAtTheLimitsOfTheBuffers) {
    // The query offers 520 bytes, 260 characters with the terminator. The
    // location file "\location.ini" after the folder must fit 260 bytes, so
    // the longest folder has 246 characters; its sound folder then has 251,
    // the most with which every tone's path fits.
    const InstallCase cases[] = {
        {"246 characters", 246, true, true},
        {"247 characters: the location file one byte too long", 247, true, false},
        {"259 characters and the terminator: 520 bytes", 259, true, false},
        {"260 characters and the terminator: 522 bytes", 260, true, false},
        {"261 characters and the terminator", 261, true, false},
        {"259 characters without a terminator", 259, false, false},
        {"260 characters without a terminator", 260, false, false},
        {"261 characters without a terminator", 261, false, false},
    };
    const uint32_t id = add_contact({"A", "B", nullptr, "5"});
    install("\\Good", "[good]\ncountry_code = 1\n");
    for (const InstallCase &c : cases) {
        // An earlier command leaves paths that a folder which does not fit
        // must not change.
        command_settings_reset();
        set_installdir(L"\\Good");
        ASSERT_EQ(run(id), 0) << c.what;
        ASSERT_STREQ(command_settings.sound_folder, "\\Good\\wav\\");

        const std::string folder = "\\" + std::string(c.length - 1, 'd');
        const std::wstring wide = widen(folder);
        if (c.terminated) {
            set_installdir(wide);
        } else {
            stand_in_registry_set_value(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Trovanel",
                                        L"installdir", REG_SZ, wide.data(),
                                        wide.size() * sizeof(WCHAR));
        }
        if (c.derived) {
            install(folder, "[derived]\ncountry_code = 1\n");
        }
        EXPECT_EQ(run(id), 0) << c.what;
        EXPECT_TRUE(stand_in_ui_boxes().empty()) << c.what;
        EXPECT_EQ(dialed(), "5") << c.what;
        if (c.derived) {
            EXPECT_EQ(std::string(command_settings.location_file), folder + "\\location.ini")
                << c.what;
            EXPECT_EQ(std::string(command_settings.sound_folder), folder + "\\wav\\") << c.what;
            EXPECT_EQ(stand_in_sound_calls().at(0).path, wide + L"\\wav\\5.wav") << c.what;
            EXPECT_EQ(stand_in_ui_find_control(stand_in_ui_dialogs().at(0), LOCATION_LIST_ID)
                          ->entries.at(0)
                          .text,
                      L"derived")
                << c.what;
        } else {
            EXPECT_STREQ(command_settings.location_file, "\\Good\\location.ini") << c.what;
            EXPECT_STREQ(command_settings.sound_folder, "\\Good\\wav\\") << c.what;
        }
        expect_clean_release(c.what);
    }
}

TEST_F(LongInput, LocationNamesAreCutInTheList) {
    struct NameCase {
        std::string name;
        std::wstring entry;
    };
    const NameCase cases[] = {
        {std::string(259, 'n'), std::wstring(259, L'n')},
        {std::string(260, 'n'), std::wstring(259, L'n')},
        {std::string(5000, 'n'), std::wstring(259, L'n')},
        {repeat("\xC3\xA9", 259), std::wstring(259, L'\u00E9')},
        {repeat("\xC3\xA9", 260), std::wstring(259, L'\u00E9')},
    };
    const uint32_t id = add_contact({"A", "B", nullptr, "+1 408 555 0100"});
    for (const NameCase &c : cases) {
        install("\\Program Files\\Trovanel", "[" + c.name + "]\ncountry_code = 1\n");
        EXPECT_EQ(run(id, "select 1001 0; select 1002 0; press 1"), 0);
        const UiControlRecord *list =
            stand_in_ui_find_control(stand_in_ui_dialogs().at(0), LOCATION_LIST_ID);
        ASSERT_EQ(list->entries.size(), 1u);
        EXPECT_EQ(list->entries[0].text, c.entry) << c.name.size() << " bytes";
        // Dialed from that location (its empty area code matches every
        // area), not from the built-in one.
        EXPECT_EQ(dialed(), "4085550100") << c.name.size() << " bytes";
    }
}

TEST_F(LongInput, MessageTextsAreCutInTheBox) {
    struct BoxCase {
        std::string text;
        std::wstring shown_text;
    };
    const BoxCase cases[] = {
        {std::string(259, 'm'), std::wstring(259, L'm')},
        {std::string(260, 'm'), std::wstring(259, L'm')},
        {std::string(5000, 'm'), std::wstring(259, L'm')},
        {repeat("\xC3\xA9", 300), std::wstring(259, L'\u00E9')},
    };
    for (const BoxCase &c : cases) {
        stand_in_ui_reset();
        show_error(c.text.c_str());
        ASSERT_EQ(stand_in_ui_boxes().size(), 1u);
        EXPECT_EQ(stand_in_ui_boxes()[0].text, c.shown_text) << c.text.size() << " bytes";
        EXPECT_EQ(stand_in_ui_boxes()[0].caption, L"Trovanel");
    }
}

} // namespace
