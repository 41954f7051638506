// The number dialog on the stand-in dialog manager: its template, what it
// shows for a contact and the locations, and what it gives back.
#include "contact_reader.h"
#include "number_dialog.h"

#include "conf.h"
#include "dialog_template.h"
#include "ui_test_control.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ExpectedControl {
    WORD class_atom;
    int id;
    const WCHAR *text;
    short x, y, cx, cy;
    // Holds only what is particular to the control; the styles in child are added when comparing.
    DWORD style;
};

const DWORD child = WS_CHILD | WS_VISIBLE;

TEST(NumberDialogTemplate, DescribesTheDialogControlByControl) {
    size_t size = 0;
    const void *data = number_dialog_template(&size);
    ParsedDialog dialog;
    ASSERT_EQ(stand_in_parse_dialog_template(data, size, &dialog), 0) << dialog.error;
    EXPECT_EQ(dialog.size, size);
    EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                               DS_SETFOREGROUND | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.ex_style, 0u);
    EXPECT_EQ(dialog.caption, L"Trovanel");
    EXPECT_EQ(dialog.typeface, L"System");
    EXPECT_EQ(dialog.point_size, 8);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 132);
    EXPECT_EQ(dialog.cy, 114);

    // The order is part of the expectation, since the dialog manager creates controls, and moves
    // the focus with Tab, in template order.
    const ExpectedControl expected[] = {
        {template_button_atom, IDOK, L"OK", 75, 93, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {template_button_atom, IDCANCEL, L"Cancel", 7, 93, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {template_list_box_atom, 1001, L"", 7, 50, 118, 40,
         WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY},
        {template_combo_box_atom, 1002, L"", 7, 9, 118, 20,
         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {template_static_atom, -1, L"Dial From", 7, 1, 72, 12, SS_LEFT | WS_GROUP},
        {template_static_atom, -1, L"Dial To", 7, 25, 26, 12, SS_LEFT | WS_GROUP},
        {template_static_atom, 1004, L"Name", 39, 25, 86, 8, SS_LEFT | WS_GROUP},
        {template_static_atom, 1005, L"Company Name", 39, 35, 86, 8, SS_LEFT | WS_GROUP},
    };
    // Has to stop the test on a mismatch, because the loop uses the same index for both arrays.
    ASSERT_EQ(dialog.items.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const ParsedItem &item = dialog.items[i];
        const ExpectedControl &want = expected[i];
        EXPECT_EQ(item.class_name.kind, TemplateName::ordinal) << i;
        EXPECT_EQ(item.class_name.number, want.class_atom) << i;
        // A template item stores its id in 16 bits, so the -1 of the fixed labels is compared as
        // 65535.
        EXPECT_EQ(item.id, static_cast<WORD>(want.id)) << i;
        EXPECT_EQ(item.title.string, want.text) << i;
        EXPECT_EQ(item.x, want.x) << i;
        EXPECT_EQ(item.y, want.y) << i;
        EXPECT_EQ(item.cx, want.cx) << i;
        EXPECT_EQ(item.cy, want.cy) << i;
        EXPECT_EQ(item.style, child | want.style) << i;
        EXPECT_EQ(item.ex_style, 0u) << i;
        EXPECT_TRUE(item.creation_data.empty()) << i;
    }
}

// Runs the dialog directly for a contact held in plain wide strings.
class NumberDialog : public ::testing::Test {
  protected:
    // Owns the characters that contact_record points to. A short std::wstring keeps its text
    // inside the object itself, so if the vector reallocated, pointers handed out earlier would
    // dangle.
    std::vector<std::wstring> texts;

    // The dialog procedure works on these globals rather than on parameters, so each test has to
    // start from known values.
    void SetUp() override {
        stand_in_ui_reset();
        contact_record = ContactRecord{};
        location_count = 0;
        chosen_location = 0;
    }
    // The texts die with the fixture, so the global record must not keep pointing at them.
    void TearDown() override { contact_record = ContactRecord{}; }

    // Null stays null, so that tests can tell a missing field from an empty one. The result is not
    // a string from SysAllocString and must not reach release_contact, which frees with
    // SysFreeString.
    BSTR keep(const WCHAR *text) {
        if (text == nullptr) {
            return nullptr;
        }
        texts.reserve(16);
        texts.emplace_back(text);
        return texts.back().data();
    }

    // Clearing the vector invalidates the previous contact's pointers, which is why every field is
    // assigned again here. Three names and six numbers make nine texts at most, within the 16
    // reserved.
    void set_contact(const WCHAR *first, const WCHAR *last, const WCHAR *company,
                     std::vector<const WCHAR *> numbers = {}) {
        texts.clear();
        texts.reserve(16);
        contact_record.first_name = keep(first);
        contact_record.last_name = keep(last);
        contact_record.company = keep(company);
        // Kinds left out at the end become null: {L"5"} is a home number and nothing else.
        numbers.resize(NUMBER_KIND_COUNT, nullptr);
        for (int k = 0; k < NUMBER_KIND_COUNT; ++k) {
            contact_record.numbers[k] = keep(numbers[static_cast<size_t>(k)]);
        }
    }

    // The script has to be in place first, because the dialog is modal and the call returns only
    // once it has ended. In scripts, "press 1" is IDOK and "press 2" is IDCANCEL; the result is
    // the value the dialog ended with.
    INT_PTR run(const std::string &script) {
        EXPECT_EQ(stand_in_ui_test_script(script), "");
        size_t size = 0;
        auto dialog_template = static_cast<LPCDLGTEMPLATEW>(number_dialog_template(&size));
        return DialogBoxIndirectParamW(nullptr, dialog_template, nullptr, number_dialog_proc, 0);
    }

    // Looks in the latest dialog and dereferences the result unchecked, so the id must be one the
    // template contains.
    static const UiControlRecord &control(int id) {
        return *stand_in_ui_find_control(stand_in_ui_dialogs().back(), id);
    }

    // Loads a location file with these section names.
    static void load_sections(const std::string &content) {
        std::string path = testing::TempDir() + "number_dialog_locations.ini";
        FILE *file = fopen(path.c_str(), "w");
        fputs(content.c_str(), file);
        fclose(file);
        char **codes = nullptr;
        // In the sectioned layout the target is an array with one element per section, which the
        // load allocates; hence the address of a char ** here.
        const ConfParam table[] = {{"country_code", PARAM_STRING, &codes},
                                   {nullptr, PARAM_END, nullptr}};
        // The load returns the number of sections. The dialog needs that count and the section
        // names, not the values, so the array is freed at once.
        location_count = conf_load(path.c_str(), table, CONF_SECTIONED);
        for (int i = 0; i < location_count; ++i) {
            free(codes[i]);
        }
        free(codes);
        remove(path.c_str());
    }
};

struct NameCase {
    const WCHAR *first;
    const WCHAR *last;
    const WCHAR *company;
    const WCHAR *name_line;
    const WCHAR *company_line;
};

// The comma appears as soon as either name has text, so a last name alone gives "Smith, " and a
// first name alone ", John". Null and empty count the same.
TEST_F(NumberDialog, NameAndCompanyLines) {
    const NameCase cases[] = {
        {L"John", L"Smith", L"Acme", L"Smith, John", L"Acme"},
        {nullptr, nullptr, nullptr, L"", L""},
        {L"", L"", L"", L"", L""},
        {nullptr, L"Smith", nullptr, L"Smith, ", L""},
        {L"John", nullptr, L"", L", John", L""},
    };
    for (const NameCase &c : cases) {
        stand_in_ui_reset();
        // The number is needed although nothing checks it: without one the dialog would end before
        // it shows.
        set_contact(c.first, c.last, c.company, {L"5"});
        run("press 2");
        EXPECT_EQ(control(NAME_LINE_ID).text, c.name_line);
        EXPECT_EQ(control(COMPANY_LINE_ID).text, c.company_line);
    }
}

TEST_F(NumberDialog, NumbersInKindOrderWithTheirKinds) {
    set_contact(L"A", L"B", nullptr,
                {nullptr, nullptr, nullptr, L"+1 408 555 0101", L"555 0199", nullptr});
    // Without any selection in the script, OK takes the first entry, so the dialog selects it
    // itself. The result is the kind kept as the entry's data, not its position: entry 0 is Work2,
    // because the kinds without a number get no entry.
    EXPECT_EQ(run("press 1"), NUMBER_WORK2);
    const UiControlRecord &numbers = control(NUMBER_LIST_ID);
    ASSERT_EQ(numbers.entries.size(), 2u);
    EXPECT_EQ(numbers.entries[0].text, L"Work2 : +1 408 555 0101");
    EXPECT_EQ(numbers.entries[0].data, NUMBER_WORK2);
    EXPECT_EQ(numbers.entries[1].text, L"Mobile : 555 0199");
    EXPECT_EQ(numbers.entries[1].data, NUMBER_MOBILE);
    EXPECT_EQ(numbers.selection, 0);

    stand_in_ui_reset();
    EXPECT_EQ(run("select 1001 1; press 1"), NUMBER_MOBILE);

    // Every kind, with its label.
    stand_in_ui_reset();
    set_contact(nullptr, nullptr, nullptr, {L"0", L"1", L"2", L"3", L"4", L"5"});
    EXPECT_EQ(run("select 1001 5; press 1"), NUMBER_RADIO);
    const wchar_t *labels[] = {L"Home : 0",  L"Home2 : 1",  L"Work : 2",
                               L"Work2 : 3", L"Mobile : 4", L"Radio : 5"};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(control(NUMBER_LIST_ID).entries[k].text, labels[k]);
    }
}

TEST_F(NumberDialog, NoNumberEndsBeforeItShows) {
    // An empty number counts as missing, just like the null ones that fill up the list.
    set_contact(L"A", L"B", L"C", {L"", nullptr});
    EXPECT_EQ(run("press 1"), NUMBER_DIALOG_NO_NUMBERS);
    EXPECT_FALSE(stand_in_ui_dialogs().back().shown);
}

TEST_F(NumberDialog, LocationsAndTheChosenOne) {
    load_sections("[home]\n[office]\n[travel]\n");
    set_contact(L"A", L"B", nullptr, {L"5"});
    EXPECT_EQ(run("press 1"), NUMBER_HOME);
    const UiControlRecord &locations = control(LOCATION_LIST_ID);
    ASSERT_EQ(locations.entries.size(), 3u);
    const wchar_t *names[] = {L"home", L"office", L"travel"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(locations.entries[i].text, names[i]);
        EXPECT_EQ(locations.entries[i].data, static_cast<LPARAM>(i));
    }
    EXPECT_EQ(locations.selection, 0);
    // For a drop-down combo box the height includes the opened list, not just the closed field.
    EXPECT_EQ(locations.rect.bottom - locations.rect.top, 80);
    EXPECT_EQ(chosen_location, 0);

    stand_in_ui_reset();
    run("select 1002 2; press 1");
    EXPECT_EQ(chosen_location, 2);

    // No locations: nothing to choose, and OK says so with -1.
    load_sections("");
    // Resetting the user interface leaves contact_record alone, so the same contact serves all
    // three runs and only the locations differ.
    stand_in_ui_reset();
    EXPECT_EQ(run("press 1"), NUMBER_HOME);
    EXPECT_TRUE(control(LOCATION_LIST_ID).entries.empty());
    EXPECT_EQ(chosen_location, -1);
}

TEST_F(NumberDialog, OkWithoutASelectedNumberKeepsTheDialogOpen) {
    set_contact(L"A", L"B", nullptr, {L"5"});
    // Takes away the selection the dialog makes on its own; sending -1 with LB_SETCURSEL clears a
    // single-selection list.
    stand_in_ui_set_dialog_hook([](HWND dialog) {
        SendMessageW(GetDlgItem(dialog, NUMBER_LIST_ID), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    });
    // A value no location has, so any store by the refused OK would be noticed.
    chosen_location = 42;
    // OK does nothing; when the script runs out the dialog is cancelled.
    EXPECT_EQ(run("press 1"), -1);
    EXPECT_EQ(chosen_location, 42);
    stand_in_ui_set_dialog_hook(nullptr);
}

TEST_F(NumberDialog, CancelEndsWithMinusOne) {
    set_contact(L"A", L"B", nullptr, {L"5"});
    // A selected number makes no difference to Cancel.
    EXPECT_EQ(run("select 1001 0; press 2"), -1);
}

TEST_F(NumberDialog, TextsBeyondTheCodePageBecomeQuestionMarks) {
    // In the "C" locale only ASCII converts; the rest must neither crash
    // nor overrun.
    set_contact(L"Jos\u00e9", L"\u00c5ngstr\u00f6m", nullptr, {L"5"});
    run("press 2");
    // One mark per character that cannot be converted: three in all, although each would take two
    // bytes in UTF-8.
    EXPECT_EQ(control(NAME_LINE_ID).text, L"?ngstr?m, Jos?");

    // If the locale is missing, setlocale returns null and changes nothing, so stopping here still
    // leaves "C" in force for the other tests.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    stand_in_ui_reset();
    run("press 2");
    EXPECT_EQ(control(NAME_LINE_ID).text, L"\u00c5ngstr\u00f6m, Jos\u00e9");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
}

TEST_F(NumberDialog, LongTextsAreCutAtACharacterBoundary) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // Two-byte characters: 259 bytes hold 129 of them.
    std::wstring name(300, L'\u00e9');
    set_contact(name.c_str(), nullptr, name.c_str(), {name.c_str()});
    run("press 2");
    // The comma and space take 2 bytes and 128 characters take 256, which makes 258. A further
    // character would need 260, so the last byte of the 259 stays unused rather than holding half
    // a character.
    EXPECT_EQ(control(NAME_LINE_ID).text, L", " + std::wstring(128, L'\u00e9'));
    // The company is set as it stands, however long.
    EXPECT_EQ(control(COMPANY_LINE_ID).text, name);
    // Here the label takes 7 bytes and 126 characters take 252, which fills the 259 exactly.
    EXPECT_EQ(control(NUMBER_LIST_ID).entries[0].text, L"Home : " + std::wstring(126, L'\u00e9'));
    std::setlocale(LC_ALL, "C");
}

} // namespace
