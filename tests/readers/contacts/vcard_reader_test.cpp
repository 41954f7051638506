// The vCard reader: real exports of 2.1, 3.0 and 4.0, every parameter
// syntax, the mapping of TEL types onto the six numbers, character sets,
// damaged files and long texts.

#include "../../support/mutation.h"
#include "contact_store.h"
#include "contacts_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// All loads go into one store that the process shares, so it is emptied before and after each
// test. Within a test, several loads may follow each other without a clear, and each is expected
// to replace the contacts and warnings of the one before.
class VcardReader : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_contacts_clear(); }
    void TearDown() override { stand_in_contacts_clear(); }
};

// Short enough to keep the tables of nine fields readable; it marks a field that must be absent,
// which is not the same as an empty text.
const std::nullopt_t none = std::nullopt;

struct ExpectedContact {
    uint32_t id;
    Fields fields; // first, last, company, Home, Home2, Work, Work2, Mobile, Radio
};

// The list has to name every contact of the file in order, since expect_contacts compares its size
// with the last identifier.
struct FixtureCase {
    const char *file;
    std::vector<ExpectedContact> contacts;
};

// Shared by three tests: the files as they are, the same files with other line ends and encodings,
// and the seeds for random damage. The fields of a row are given by position, so a new field in
// the middle would shift all of them.
std::vector<FixtureCase> fixture_cases() {
    return {
        {"outlook_2.1_quoted_printable.vcf",
         {
             // Windows-1252 in quoted-printable, soft line breaks in ADR,
             // LABEL and NOTE, a car phone with no slot left, fax and pager
             // left out, the radio number from X-MS-TEL.
             {1,
              {"J\u00fcrgen", "M\u00fcller", "M\u00fcller & S\u00f6hne GmbH", "+49 30 7654321",
               "+49 30 7654322", "+49 30 1234567", "+49 30 1234568", "+49 171 1234567",
               "+49 160 9999999"}},
             // An empty N: the formatted name stands as the last name.
             {2,
              {none, "Pizzeria Napoli", "Pizzeria Napoli", none, none, "030 555 0101", none, none,
               none}},
             // UTF-8 in quoted-printable with a soft break inside the name;
             // VOICE-only and untyped numbers fill Home and Home2; a photo
             // whose base64 lines are not indented.
             {3,
              {"\u00c5sa-Katarina Linn\u00e9a", "\u00c5str\u00f6m", none, "+46 8 123 456",
               "+46 8 654 321", none, none, "+46 70 123 4567", none}},
         }},
        {"phone_3.0_groups_labels.vcf",
         {
             // Apple: a custom label Radio on a group, a fax by type and a
             // fax by label both left out, an escaped comma in ORG.
             {1,
              {"John", "Appleseed", "Example, Inc.", "+1 555 010 0003", none, "+1 555 010 0004",
               none, "+1 555 010 0002", "+1 (555) 010-0001"}},
             // Google: TYPE=HOME,VOICE, a third WORK number with no slot
             // left, a pager left out, a radio label.
             {2,
              {"Zofia", "Wi\u015bniewska", "Biuro Podr\u00f3\u017cy \"S\u0142o\u0144ce\"",
               "+48 22 100 2000", none, "+48 22 300 4000", "+48 22 300 4001", "+48 600 100 200",
               "+48 22 555 0000"}},
             // Names folded inside a word, once with a tab.
             {3,
              {"Alexandrina-Cornelia-Margaretha", "Vandenberghe-Oosterhuizen-Van-Der-Wal", none,
               "020 555 0199", none, none, none, none, none}},
         }},
        {"addressbook_4.0_tel_uri.vcf",
         {
             // tel: URIs with quoted TYPE lists; the extension is no part of
             // the number to dial.
             {1,
              {"Simon", "Perreault", "Viagenie", "+1-418-555-1234", none, "+1-418-262-6501", none,
               "+1-418-555-9876", none}},
             // A percent escape in a tel: URI, a radio label, caret escapes
             // in a parameter.
             {2,
              {"\u00c9lodie", "Marchand", "Radio T\u00e9l\u00e9 Qu\u00e9bec", "+1-514-555-0143",
               none, "+1-514-555-0142", none, none, "+1-514-555-0144"}},
         }},
    };
}

void expect_contacts(const FixtureCase &c) {
    // Catches cards beyond the list, which the loop would not look at. A skipped card counts too,
    // because it keeps its identifier.
    EXPECT_EQ(stand_in_contacts_last_id(), c.contacts.size());
    for (const ExpectedContact &contact : c.contacts) {
        SCOPED_TRACE("contact " + std::to_string(contact.id));
        // An ASSERT in a helper ends only the helper; the calling test goes on with its next file.
        ASSERT_TRUE(stand_in_contacts_exists(contact.id));
        expect_fields(fields_of(contact.id), contact.fields);
    }
}

TEST_F(VcardReader, RealExportsGiveNamesCompanyAndSixNumbers) {
    for (const FixtureCase &c : fixture_cases()) {
        SCOPED_TRACE(c.file);
        char error[256];
        ASSERT_EQ(stand_in_contacts_load_file(contacts_data(c.file).c_str(), error, sizeof error),
                  0)
            << error;
        // The warning text is fetched only if the check fails, and then warning 0 exists.
        EXPECT_EQ(stand_in_contacts_warning_count(), 0u) << stand_in_contacts_warning(0);
        expect_contacts(c);
    }
}

// Brings each CRLF or LF to the given end. The CR of a CRLF is dropped first and its LF then
// replaced, so a CRLF text asked for CRLF comes out unchanged and not with doubled CRs. A CR
// without an LF after it is copied as it is.
std::string with_line_ends(const std::string &text, const std::string &end) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n') {
            out += end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// UTF-8 text as UTF-16 bytes with a byte order mark.
std::string utf16_with_bom(const std::string &utf8, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    // Writes one 16-bit unit in the chosen byte order: 0x00E9 becomes E9 00 in little-endian and
    // 00 E9 in big-endian.
    auto put = [&](uint32_t unit) {
        char high = static_cast<char>(unit >> 8);
        char low = static_cast<char>(unit & 0xFF);
        out += little_endian ? low : high;
        out += little_endian ? high : low;
    };
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence and, masked, its upper bits. Continuation
        // bytes are not checked, so the input has to be valid UTF-8. For C3 A9, C3 & 1F is 3, and
        // 3 shifted by 6 with 29 added is E9.
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t c = length == 1   ? b
                     : length == 2 ? (b & 0x1Fu)
                     : length == 3 ? (b & 0x0Fu)
                                   : (b & 0x07u);
        for (size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        i += length;
        // Code points beyond 16 bits take a surrogate pair. For 1F600 the rest after subtracting
        // 10000 is F600; its upper ten bits give D83D and its lower ten DE00.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

TEST_F(VcardReader, LineEndsAndEncodingsOfTheFileDoNotMatter) {
    for (const FixtureCase &c : fixture_cases()) {
        // The bytes have to be valid UTF-8 for the two UTF-16 variants, as utf16_with_bom does not
        // check them.
        const std::string original = read_bytes(contacts_data(c.file));
        struct Variant {
            const char *name;
            std::string bytes;
        };
        const Variant variants[] = {
            {"LF", with_line_ends(original, "\n")},
            {"CRLF", with_line_ends(original, "\r\n")},
            {"CR", with_line_ends(original, "\r")},
            {"UTF-8 with BOM", "\xEF\xBB\xBF" + original},
            {"UTF-16LE with BOM", utf16_with_bom(original, true)},
            {"UTF-16BE with BOM", utf16_with_bom(original, false)},
        };
        // The same expected contacts hold for all variants, so neither the line ends nor a byte
        // order mark may leave a trace in a field.
        for (const Variant &v : variants) {
            SCOPED_TRACE(std::string(c.file) + ", " + v.name);
            Loaded loaded = load_vcards(v.bytes);
            ASSERT_EQ(loaded.result, 0) << loaded.error;
            expect_contacts(c);
        }
    }
}

std::string card(const std::string &version, const std::string &body) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

// One card, one field to check.
struct FieldCase {
    const char *what;
    std::string text;
    int field;
    // nullopt asks for the field to be absent.
    std::optional<std::string> expected;
};

void check_field_cases(const std::vector<FieldCase> &cases) {
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = load_vcards(c.text);
        ASSERT_EQ(loaded.result, 0) << loaded.error;
        // Only contact 1 is looked at. If its card was skipped, the first warning is printed as
        // the likely reason, or nothing if there is none.
        ASSERT_TRUE(stand_in_contacts_exists(1))
            << (stand_in_contacts_warning_count() ? stand_in_contacts_warning(0) : "");
        EXPECT_EQ(fields_of(1)[c.field], c.expected) << field_name(c.field);
    }
}

TEST_F(VcardReader, ParametersInEverySyntax) {
    const int home = CONTACT_FIELD_HOME;
    const int work = CONTACT_FIELD_WORK;
    const int mobile = CONTACT_FIELD_MOBILE;
    const int radio = CONTACT_FIELD_RADIO;
    // The same few kinds are spelled in each way a parameter can be written. A label belongs to
    // the number with the same group name, in any case (item7 and ITEM7) and on either side of it,
    // so the kind of a number is not settled at its own TEL line. A tel: URI loses its scheme, in
    // any case, and all from its first semicolon on: TEL:+1-555-0100;ext=7 gives +1-555-0100.
    check_field_cases({
        {"2.1 bare types", card("2.1", "TEL;HOME;VOICE:1\r\n"), home, "1"},
        {"3.0 comma list", card("3.0", "TEL;TYPE=HOME,VOICE:1\r\n"), home, "1"},
        {"repeated TYPE", card("3.0", "TEL;TYPE=home;TYPE=voice:1\r\n"), home, "1"},
        {"quoted list", card("4.0", "TEL;TYPE=\"voice,home\":1\r\n"), home, "1"},
        {"lower-case names", card("3.0", "tel;type=work:2\r\n"), work, "2"},
        {"blanks in a list", card("3.0", "TEL;TYPE= cell , voice :3\r\n"), mobile, "3"},
        {"quoted colon", card("4.0", "TEL;X-NOTE=\"a:b\";TYPE=cell:3\r\n"), mobile, "3"},
        {"empty parameter", card("2.1", "TEL;;WORK:2\r\n"), work, "2"},
        {"MOBILE for CELL", card("3.0", "TEL;TYPE=MOBILE:3\r\n"), mobile, "3"},
        {"Outlook radio", card("2.1", "X-MS-TEL;TYPE=RADIO:4\r\n"), radio, "4"},
        {"Android custom type", card("3.0", "TEL;TYPE=X-RADIO:4\r\n"), radio, "4"},
        {"Apple radio label",
         card("3.0", "item7.TEL:4\r\nITEM7.X-ABLabel:Radio\r\nitem8.X-ABLabel:Other\r\n"), radio,
         "4"},
        {"label before the number", card("3.0", "a.X-ABLabel:radio\r\na.TEL:4\r\n"), radio, "4"},
        {"tel: URI", card("4.0", "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\n"), mobile,
         "+1-555-0100"},
        {"tel: URI with parameters",
         card("4.0", "TEL;VALUE=uri;TYPE=home:TEL:+1-555-0100;ext=7;phone-context=x\r\n"), home,
         "+1-555-0100"},
        {"escaped text", card("3.0", "TEL;TYPE=home:555\\,0100\r\n"), home, "555,0100"},
    });
}

TEST_F(VcardReader, NamesCompanyAndTheirEscapes) {
    const int first = CONTACT_FIELD_FIRST_NAME;
    const int last = CONTACT_FIELD_LAST_NAME;
    const int company = CONTACT_FIELD_COMPANY;
    // Escapes have to be read from left to right: in the backslash row two backslashes make one
    // and the semicolon after them still separates, while a single backslash before it makes it
    // part of the name. Folding depends on the version: 3.0 drops the blank of the continuation
    // line, 2.1 keeps it, so the same fold gives Acme in one and Acme Hardware in the other. A
    // decoded NUL is dropped; fields are handed out as C strings, which it would cut short.
    check_field_cases({
        {"family and given", card("3.0", "N:Smith;John;;;\r\n"), last, "Smith"},
        {"given", card("3.0", "N:Smith;John;;;\r\n"), first, "John"},
        {"N with one component", card("3.0", "N:Smith\r\n"), last, "Smith"},
        {"escaped semicolon", card("3.0", "N:Smith\\;Jones;John\r\n"), last, "Smith;Jones"},
        {"escaped backslash before a separator", card("3.0", "N:Back\\\\;Slash\r\n"), first,
         "Slash"},
        {"escaped comma", card("3.0", "N:;Anna\\, Maria\r\n"), first, "Anna, Maria"},
        {"newline escape", card("3.0", "ORG:Line\\none\r\n"), company, "Line\none"},
        {"other backslash kept", card("3.0", "ORG:C:\\Temp\r\n"), company, "C:\\Temp"},
        {"ORG first component", card("3.0", "ORG:Acme;Sales;East\r\n"), company, "Acme"},
        {"group on N", card("3.0", "item1.N:Doe;Jane\r\n"), last, "Doe"},
        {"first N wins", card("3.0", "N:One;A\r\nN:Two;B\r\n"), last, "One"},
        {"FN without N", card("4.0", "FN:Acme Hardware\r\n"), last, "Acme Hardware"},
        {"FN not used with N", card("3.0", "FN:Johnny\r\nN:Smith;John\r\n"), last, "Smith"},
        {"FN stays out of the first name", card("4.0", "FN:Acme Hardware\r\n"), first, none},
        {"blank texts are absent", card("3.0", "N: ; \r\nORG:  \r\n"), company, none},
        {"blank N with FN", card("3.0", "N: ; \r\nFN:Cher\r\n"), last, "Cher"},
        {"3.0 folding drops the blank", card("3.0", "ORG:Ac\r\n me\r\n"), company, "Acme"},
        {"2.1 folding keeps the blank", card("2.1", "ORG:Acme\r\n Hardware\r\n"), company,
         "Acme Hardware"},
        {"quoted-printable", card("2.1", "ORG;ENCODING=QUOTED-PRINTABLE:A=3Db=3d\r\n"), company,
         "A=b="},
        {"bare QUOTED-PRINTABLE", card("2.1", "ORG;QUOTED-PRINTABLE:Caf=C3=A9\r\n"), company,
         "Caf\u00e9"},
        {"broken escape kept", card("2.1", "ORG;ENCODING=QUOTED-PRINTABLE:A=XY=4\r\n"), company,
         "A=XY=4"},
        {"soft break in a folded piece",
         card("2.1", "ORG;ENCODING=QUOTED-PRINTABLE:Ab=\r\n cd\r\n"), company, "Ab cd"},
        {"NUL byte from quoted-printable", card("2.1", "ORG;QUOTED-PRINTABLE:A=00B\r\n"), company,
         "AB"},
        {"soft break at the last line", card("2.1", "ORG;QUOTED-PRINTABLE:Acme=\r\n"), company,
         "Acme"},
    });
}

TEST_F(VcardReader, CharacterSets) {
    const int company = CONTACT_FIELD_COMPANY;
    // Some literals are split because a hex escape takes in every hex digit after it: \xDF
    // followed by e in one literal would be a single escape. Without a charset, bytes that are not
    // valid UTF-8 are read as Windows-1252, so E9 and 80 give é and the euro sign. In the last row
    // the text stays A+-B; read as UTF-7, the +- would have become a single plus.
    check_field_cases({
        {"no charset, UTF-8", card("3.0", "ORG:Caf\xC3\xA9\r\n"), company, "Caf\u00e9"},
        {"no charset, Windows-1252 bytes", card("2.1", "ORG:Caf\xE9 \x80\r\n"), company,
         "Caf\u00e9 \u20ac"},
        {"ISO-8859-1",
         card("2.1", "ORG;CHARSET=ISO-8859-1:Stra\xDF"
                     "e\r\n"),
         company, "Stra\u00dfe"},
        {"charset in lower case",
         card("2.1", "ORG;charset=iso-8859-2:\xA3\xF3"
                     "d\xBC\r\n"),
         company, "\u0141\u00f3d\u017a"},
        {"Shift_JIS in quoted-printable",
         card("2.1", "ORG;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=93=FA=96=7B\r\n"), company,
         "\u65e5\u672c"},
        {"UTF-8 declared, bad bytes replaced",
         card("3.0", "ORG;CHARSET=UTF-8:A\xFF"
                     "B\r\n"),
         company,
         "A\uFFFD"
         "B"},
        {"byte undefined in the charset",
         card("2.1", "ORG;CHARSET=WINDOWS-1252:A\x81"
                     "B\r\n"),
         company,
         "A\uFFFD"
         "B"},
        {"unknown charset read as the default", card("2.1", "ORG;CHARSET=X-MARTIAN:Caf\xE9\r\n"),
         company, "Caf\u00e9"},
        {"charset with option suffix refused", card("2.1", "ORG;CHARSET=UTF-7//IGNORE:A+-B\r\n"),
         company, "A+-B"},
    });
    Loaded loaded =
        load_vcards(card("2.1", "ORG;CHARSET=X-MARTIAN:A\r\nFN;CHARSET=X-MARTIAN:B\r\n"));
    ASSERT_EQ(loaded.result, 0);
    ASSERT_EQ(stand_in_contacts_warning_count(), 1u) << "one warning per unknown character set";
    EXPECT_STREQ(stand_in_contacts_warning(0),
                 "test.vcf:3: unknown character set \"X-MARTIAN\"; read as UTF-8 or Windows-1252");
}

// A card's TEL lines and the six numbers they give.
struct NumbersCase {
    const char *what;
    std::string tels;
    std::array<std::optional<std::string>, 6> numbers; // Home, Home2, Work, Work2, Mobile, Radio
};

TEST_F(VcardReader, TelTypesMapOntoTheSixNumbers) {
    // Typed numbers are placed first and untyped ones then fill what is free, in the order Home,
    // Home2, Work, Work2. So u1, u2, h1, w1 give h1, u1, w1, u2, although u1 came first. A home
    // mobile goes to Mobile and falls back to Home only when Mobile is taken. A type that names
    // none of the kinds, such as CAR, counts as untyped, but fax, pager, modem and textphone
    // numbers are dropped.
    const NumbersCase cases[] = {
        {"first and second of a kind",
         "TEL;TYPE=HOME:h1\r\nTEL;TYPE=WORK:w1\r\nTEL;TYPE=HOME:h2\r\nTEL;TYPE=WORK:w2\r\n",
         {"h1", "h2", "w1", "w2", none, none}},
        {"a third of a kind is left out",
         "TEL;TYPE=HOME:h1\r\nTEL;TYPE=HOME:h2\r\nTEL;TYPE=HOME:h3\r\n",
         {"h1", "h2", none, none, none, none}},
        {"a second mobile is left out",
         "TEL;TYPE=CELL:m1\r\nTEL;TYPE=CELL:m2\r\n",
         {none, none, none, none, "m1", none}},
        {"home mobile is the mobile",
         "TEL;TYPE=HOME,CELL:m\r\n",
         {none, none, none, none, "m", none}},
        {"home mobile once the mobile is taken",
         "TEL;TYPE=CELL:m1\r\nTEL;TYPE=HOME,CELL:m2\r\n",
         {"m2", none, none, none, "m1", none}},
        {"radio before anything else",
         "TEL;TYPE=WORK,X-RADIO:r\r\n",
         {none, none, none, none, none, "r"}},
        {"fax and pager are no voice numbers",
         "TEL;TYPE=FAX:f\r\nTEL;TYPE=HOME,FAX:hf\r\nTEL;TYPE=VOICE,FAX:vf\r\nTEL;TYPE=PAGER:p\r\n"
         "TEL;TYPE=WORK;TYPE=PAGER:wp\r\nTEL;TYPE=MODEM:mo\r\nTEL;TYPE=TEXTPHONE:tty\r\n",
         {none, none, none, none, none, none}},
        {"fax by label",
         "g.TEL:f\r\ng.X-ABLabel:_$!<WorkFAX>!$_\r\nh.TEL:p\r\nh.X-ABLabel:pager\r\n",
         {none, none, none, none, none, none}},
        {"untyped numbers fill Home, Home2, Work, Work2",
         "TEL:u1\r\nTEL;TYPE=VOICE:u2\r\nTEL;TYPE=PREF:u3\r\nTEL;TYPE=MAIN:u4\r\nTEL:u5\r\n",
         {"u1", "u2", "u3", "u4", none, none}},
        {"typed numbers keep their places before untyped ones",
         "TEL:u1\r\nTEL:u2\r\nTEL;TYPE=HOME:h1\r\nTEL;TYPE=WORK:w1\r\n",
         {"h1", "u1", "w1", "u2", none, none}},
        {"an untyped number never becomes mobile or radio",
         "TEL:u1\r\nTEL;TYPE=CAR:c\r\n",
         {"u1", "c", none, none, none, none}},
        {"Outlook's other X-MS-TEL numbers are left out",
         "X-MS-TEL;TYPE=COMPANY:co\r\nX-MS-TEL;TYPE=VOICE;TYPE=CALLBACK:cb\r\n",
         {none, none, none, none, none, none}},
        {"empty numbers are left out",
         "TEL;TYPE=HOME:\r\nTEL;TYPE=HOME:  \r\nTEL;TYPE=HOME:h\r\n",
         {"h", none, none, none, none, none}},
        {"labels name kinds",
         "a.TEL:1\r\na.X-ABLabel:Work\r\nb.TEL:2\r\nb.X-ABLabel:_$!<Mobile>!$_\r\n",
         {none, none, "1", none, "2", none}},
    };
    for (const NumbersCase &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded = load_vcards(card("3.0", "N:Test;Case\r\n" + c.tels));
        ASSERT_EQ(loaded.result, 0) << loaded.error;
        Fields fields = fields_of(1);
        for (int k = 0; k < 6; ++k) {
            // Relies on the six number fields standing next to each other in the enum, from
            // CONTACT_FIELD_HOME on, in the order of the table.
            EXPECT_EQ(fields[CONTACT_FIELD_HOME + k], c.numbers[k])
                << field_name(CONTACT_FIELD_HOME + k);
        }
    }
}

// A line that is not a property is skipped and its card kept; a card
// opened inside another is a card of its own and the outer one goes on
// after it; only a card the file ends in is skipped.
TEST_F(VcardReader, DamagedLinesAreSkippedAndOnlyAnUnclosedCardIs) {
    char error[256];
    // Kept in a variable because the warnings begin with the path exactly as it was passed in.
    const std::string path = contacts_data("damaged_cards.vcf");
    ASSERT_EQ(stand_in_contacts_load_file(path.c_str(), error, sizeof error), 0) << error;
    EXPECT_EQ(stand_in_contacts_last_id(), 6u);
    // Card 6 is never closed: it gives no contact, yet its identifier is used up and the last one
    // is still 6.
    const bool exists[] = {true, true, true, true, true, false};
    for (uint32_t id = 1; id <= 6; ++id) {
        EXPECT_EQ(stand_in_contacts_exists(id), exists[id - 1] ? 1 : 0) << "card " << id;
    }
    struct Kept {
        uint32_t id;
        ContactField field;
        const char *text;
    };
    const Kept kept[] = {
        {1, CONTACT_FIELD_HOME, "111"}, {2, CONTACT_FIELD_LAST_NAME, "Second"},
        {2, CONTACT_FIELD_HOME, "222"}, {3, CONTACT_FIELD_LAST_NAME, "Third"},
        {3, CONTACT_FIELD_HOME, "333"}, {4, CONTACT_FIELD_LAST_NAME, "Fourth"},
        {4, CONTACT_FIELD_WORK, "444"}, {5, CONTACT_FIELD_MOBILE, "555"},
    };
    // Cards 2 to 4 are checked in two fields each, so a damaged line must not take the good lines
    // of its card with it.
    for (const Kept &k : kept) {
        EXPECT_STREQ(stand_in_contacts_field(k.id, k.field), k.text)
            << "card " << k.id << ", " << field_name(k.field);
    }
    EXPECT_EQ(stand_in_contacts_field(4, CONTACT_FIELD_HOME), nullptr) << "its unclosed quote";

    const std::vector<std::string> expected = {
        path + ":1: text outside a card ignored",
        path + ":10: line skipped: not a property line (no ':')",
        path + ":20: line skipped: a parameter value has no closing quote",
        path + ":32: card 6 (from line 29) skipped: the file ends before END:VCARD",
    };
    ASSERT_EQ(stand_in_contacts_warning_count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stand_in_contacts_warning(i), expected[i]);
    }
    // One past the last warning gives a null pointer, not an empty text, so a caller can also loop
    // until null.
    EXPECT_EQ(stand_in_contacts_warning(expected.size()), nullptr);
}

TEST_F(VcardReader, FileWithoutCardsIsRefusedUnlessEmpty) {
    const std::string path = contacts_data("spreadsheet_not_vcard.vcf");
    char error[256];
    EXPECT_EQ(stand_in_contacts_load_file(path.c_str(), error, sizeof error), -1);
    EXPECT_EQ(std::string(error), path + ":1: not a vCard file: no BEGIN:VCARD line");

    struct Case {
        const char *what;
        std::string text;
        int result;
    };
    // Only a text with nothing but blanks and line ends passes as an empty address book. Any other
    // content without a BEGIN:VCARD line is refused, even a line that belongs to a card, such as
    // END:VCARD.
    const Case cases[] = {
        {"empty", "", 0},
        {"blank lines", "\r\n  \r\n\n", 0},
        {"a calendar", "\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", -1},
        {"only an END", "END:VCARD\r\n", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load_vcards(c.text).result, c.result);
        // After a refused text nothing is asked about the contents of the store.
        if (c.result == 0) {
            EXPECT_EQ(stand_in_contacts_last_id(), 0u);
        }
    }
}

// Continuation lines after every kind of line end, mixed in one file, and
// the line numbers that warnings give after them.
TEST_F(VcardReader, FoldedLinesAfterEveryLineEndKeepTheirLineNumbers) {
    const std::vector<std::string> lines = {
        "BEGIN:VCARD", "VERSION:3.0", "N:Fam", " ily;Giv", "\ten", "ORG:Ac", " me",
        "TEL;TYPE=", " WORK:555", "END:VCARD",
        // Card 2: line 15 is no property, and is skipped.
        "BEGIN:VCARD", "VERSION:3.0", "N:Two", " ;B", "junk", "END:VCARD",
        // Card 3: 2.1 keeps the blank; a soft break goes on over the next line.
        "BEGIN:VCARD", "VERSION:2.1", "ORG;ENCODING=QUOTED-PRINTABLE:A=", "B", "TEL;HOME:1", " 2",
        "END:VCARD"};
    struct Case {
        const char *what;
        std::vector<std::string> ends; // line i ends with ends[i % size]
        bool last_ended;
    };
    // No line is empty, so a CR end is never followed directly by an LF and cannot merge with the
    // next end into a CRLF. In the first mixed row the ends repeat every three lines: N:Fam, the
    // third line, ends in CR and its folded piece in CRLF.
    const Case cases[] = {
        {"CRLF", {"\r\n"}, true},
        {"LF", {"\n"}, true},
        {"CR", {"\r"}, true},
        {"mixed", {"\r\n", "\n", "\r"}, true},
        {"mixed the other way", {"\r", "\n", "\r\n", "\n"}, true},
        {"no end after the last line", {"\n"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            text += lines[i];
            // The last line gets its end only where the case asks for it; without one, END:VCARD
            // still has to close card 3.
            if (i + 1 < lines.size() || c.last_ended) {
                text += c.ends[i % c.ends.size()];
            }
        }
        Loaded loaded = load_vcards(text);
        ASSERT_EQ(loaded.result, 0) << loaded.error;
        ASSERT_EQ(stand_in_contacts_last_id(), 3u);
        Fields first = fields_of(1);
        EXPECT_EQ(first[CONTACT_FIELD_LAST_NAME], "Family");
        EXPECT_EQ(first[CONTACT_FIELD_FIRST_NAME], "Given");
        EXPECT_EQ(first[CONTACT_FIELD_COMPANY], "Acme");
        EXPECT_EQ(first[CONTACT_FIELD_WORK], "555");
        Fields second = fields_of(2);
        EXPECT_EQ(second[CONTACT_FIELD_LAST_NAME], "Two");
        EXPECT_EQ(second[CONTACT_FIELD_FIRST_NAME], "B");
        // A single warning, and the same line number for all kinds of ends: a CRLF counts as one
        // line and folded pieces count as lines of their own.
        ASSERT_EQ(stand_in_contacts_warning_count(), 1u);
        EXPECT_STREQ(stand_in_contacts_warning(0),
                     "test.vcf:15: line skipped: not a property line (no ':')");
        Fields third = fields_of(3);
        // The soft break joins A and B with nothing between them, while the 2.1 fold in the number
        // keeps its blank.
        EXPECT_EQ(third[CONTACT_FIELD_COMPANY], "AB");
        EXPECT_EQ(third[CONTACT_FIELD_HOME], "1 2");
    }
}

TEST_F(VcardReader, WarningsBeyondAHundredAreCounted) {
    std::string text = card("3.0", "N:Kept;Card\r\n");
    // These lines come after END:VCARD, so each of them lies outside any card.
    for (int i = 0; i < 150; ++i) {
        text += "junk\r\n";
    }
    ASSERT_EQ(load_vcards(text).result, 0);
    // The first 100 warnings are kept and the rest only counted in one closing entry at index 100:
    // 150 - 100 = 50 left out, 101 entries in all.
    ASSERT_EQ(stand_in_contacts_warning_count(), 101u);
    EXPECT_STREQ(stand_in_contacts_warning(100), "test.vcf: 50 more warnings left out");
    EXPECT_TRUE(stand_in_contacts_exists(1));
}

// Fold a 3.0 content line at 75 octets, as writers do.
std::string folded(const std::string &line) {
    std::string out;
    // Steps of 74 because a continuation line starts with a blank, which makes 75 with it; the
    // first piece has 74. The cut goes by bytes and may fall inside a UTF-8 character, so the
    // pieces have to be joined before they are decoded.
    for (size_t at = 0; at < line.size(); at += 74) {
        out += (at == 0 ? "" : "\r\n ") + line.substr(at, 74);
    }
    return out + "\r\n";
}

// Quoted-printable with a soft line break every 70 characters, as 2.1 writers do.
std::string soft_broken(const std::string &encoded) {
    std::string out;
    for (size_t at = 0; at < encoded.size(); at += 70) {
        out += encoded.substr(at, 70);
        // An equals sign at the end of a line is the soft break. The last piece gets a plain line
        // end, also when the length is an exact multiple of 70; otherwise the next property would
        // be drawn into the value.
        out += at + 70 < encoded.size() ? "=\r\n" : "\r\n";
    }
    return out;
}

TEST_F(VcardReader, LongNamesAndNumbersAreReadWhole) {
    const std::string family(5000, 'F');
    // The 2500 letters make 5000 bytes. They start at byte 5003 of the N line, an odd distance
    // from the cut at 5032 (68 times 74), so that fold splits a letter in two.
    std::string given;
    for (int i = 0; i < 2500; ++i) {
        given += "\u00e9"; // 2 bytes each
    }
    const std::string number(5000, '7');
    // Each =41 decodes to A, so 15000 encoded characters give 5000. The ORG line has 30 characters
    // before its value, so the first cut at 70 falls after 13 whole escapes and the equals sign of
    // the next; that escape has to be put together across the soft break.
    std::string company_qp;
    for (int i = 0; i < 5000; ++i) {
        company_qp += "=41";
    }
    const std::string text =
        card("3.0", folded("N:" + family + ";" + given + ";;;") +
                        folded("TEL;TYPE=WORK:" + number) + folded("TEL;TYPE=CELL:" + number)) +
        card("2.1", soft_broken("ORG;ENCODING=QUOTED-PRINTABLE:" + company_qp) +
                        soft_broken("TEL;HOME;ENCODING=QUOTED-PRINTABLE:" + company_qp));
    Loaded loaded = load_vcards(text);
    ASSERT_EQ(loaded.result, 0) << loaded.error;
    // A text that was cut or a broken piece could also show as a skipped line, so no warning may
    // be given.
    EXPECT_EQ(stand_in_contacts_warning_count(), 0u);
    Fields first = fields_of(1);
    EXPECT_EQ(first[CONTACT_FIELD_LAST_NAME], family);
    EXPECT_EQ(first[CONTACT_FIELD_FIRST_NAME], given);
    EXPECT_EQ(first[CONTACT_FIELD_WORK], number);
    EXPECT_EQ(first[CONTACT_FIELD_MOBILE], number);
    Fields second = fields_of(2);
    EXPECT_EQ(second[CONTACT_FIELD_COMPANY], std::string(5000, 'A'));
    EXPECT_EQ(second[CONTACT_FIELD_HOME], std::string(5000, 'A'));
}

bool valid_utf8(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // 0 marks a byte that cannot start a character: a continuation byte (80 to BF), C0 or C1,
        // or F5 and above.
        size_t length = b < 0x80                  ? 1
                        : (b >= 0xC2 && b < 0xE0) ? 2
                        : (b >= 0xE0 && b < 0xF0) ? 3
                        : (b >= 0xF0 && b < 0xF5) ? 4
                                                  : 0;
        // A sequence that runs past the end of the text is refused before its bytes are read.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Random damage to real files: every load either succeeds, with every
// field valid UTF-8, or names the file; none crashes or reads outside its
// bytes (run under AddressSanitizer).
TEST_F(VcardReader, DamagedBytesNeverCrash) {
    std::vector<std::string> seeds;
    for (const FixtureCase &c : fixture_cases()) {
        seeds.push_back(read_bytes(contacts_data(c.file)));
    }
    seeds.push_back(read_bytes(contacts_data("damaged_cards.vcf")));
    // One seed in UTF-16, so that the damage also reaches the conversion of such files.
    seeds.push_back(utf16_with_bom(seeds[1], true));
    // A fixed seed gives the same random sequence in every run, so a failing round can be
    // repeated.
    std::mt19937 random(20240602u);
    for (int round = 0; round < 3000; ++round) {
        // The characters handed over are those with a meaning in a card, such as separators,
        // quotes, escapes, line ends and blanks, with NUL and FF added. The explicit length is
        // needed because the literal contains a NUL, at which the string would otherwise end.
        std::string bytes =
            mutation::damaged(random, seeds, std::string(";:=,.\"\\^\r\n \t\0\xFF", 15), 6);
        // A std::string keeps a terminating NUL behind its bytes, which would hide a read one past
        // the end. The vector holds only the bytes themselves, so AddressSanitizer can report such
        // a read.
        std::vector<char> exact(bytes.begin(), bytes.end());
        char error[256];
        int result = stand_in_contacts_load_text("fuzz.vcf", exact.data(), exact.size(), error,
                                                 sizeof error);
        // A damaged text may be refused, but only with -1 and an error that starts with the name
        // passed in; the 9 characters compared are fuzz.vcf and its colon.
        if (result != 0) {
            ASSERT_EQ(result, -1);
            ASSERT_EQ(std::string(error).compare(0, 9, "fuzz.vcf:"), 0) << error;
            continue;
        }
        // Skipped identifiers are not left out here; a field that comes back null is passed over.
        for (uint32_t id = 1; id <= stand_in_contacts_last_id(); ++id) {
            for (int f = 0; f < CONTACT_FIELD_COUNT; ++f) {
                const char *text = stand_in_contacts_field(id, static_cast<ContactField>(f));
                if (text != nullptr) {
                    ASSERT_TRUE(valid_utf8(text)) << "contact " << id << ", " << field_name(f);
                    // Absent is told by a null pointer alone, so a field that is there must have
                    // at least one character.
                    ASSERT_NE(*text, '\0') << "an empty field is absent";
                }
            }
        }
    }
}

} // namespace
