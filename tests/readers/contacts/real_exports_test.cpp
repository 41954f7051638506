// Address books as other programs write them: the faults their files
// showed, each in a small card of its own; every file of the shared corpus
// of real exports, read whole and card by card; and a folder of card
// files as a sync tool keeps it.

#include "contact_store.h"
#include "contacts_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The contact store is reached through free functions that take no handle, so every test in the
// process works on the same one. Clearing it on both sides keeps the contacts and warnings of one
// test out of the next, also when an ASSERT has ended a test early.
class RealExports : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_contacts_clear(); }
    void TearDown() override { stand_in_contacts_clear(); }
};

// Every identifier's contact (none for a skipped card) and the warnings.
struct Store {
    // 0 when the text was read, -1 when it was refused.
    int result = 0;
    std::string error;
    // Index i holds the card with identifier i + 1, so a skipped card keeps its place and later
    // ones do not move up.
    std::vector<std::optional<Fields>> contacts;
    std::vector<std::string> warnings;
};

// Copies everything out of the store, because the next read replaces what is in it. The error text
// is copied whatever the result is, so a read has to leave a terminated string there on success
// too.
Store store_after(int result, const char *error) {
    Store s;
    s.result = result;
    s.error = error;
    // Identifiers start at 1 and the last one counts, hence <=. A gap becomes nullopt instead of
    // being passed over: with card 1 skipped and card 2 kept, contacts is {nullopt, card 2}.
    for (uint32_t id = 1; id <= stand_in_contacts_last_id(); ++id) {
        s.contacts.push_back(stand_in_contacts_exists(id) ? std::optional<Fields>(fields_of(id))
                                                          : std::nullopt);
    }
    for (size_t i = 0; i < stand_in_contacts_warning_count(); ++i) {
        s.warnings.emplace_back(stand_in_contacts_warning(i));
    }
    return s;
}

// The store read whole and read card by card, which must agree field by
// field; the whole read is given.
Store read_both(const std::string &text) {
    char error[512];
    // The error buffer goes in as a pointer and is read only in the body of store_after, after the
    // read has filled it, so the order in which the two arguments are evaluated does not matter.
    Store loaded = store_after(
        stand_in_contacts_load_text("test.vcf", text.data(), text.size(), error, sizeof error),
        error);
    // Nothing is cleared in between: this read has to start the store anew, or the contacts of the
    // first read would still be counted below. The first result is a copy and stays as it was.
    Store opened = store_after(
        stand_in_contacts_open_text("test.vcf", text.data(), text.size(), error, sizeof error),
        error);
    // Warnings are not compared here; a caller that checks them sees those of the whole read.
    EXPECT_EQ(opened.result, loaded.result);
    EXPECT_EQ(opened.error, loaded.error);
    EXPECT_EQ(opened.contacts.size(), loaded.contacts.size());
    // The smaller size bounds the loop, since EXPECT_EQ only notes a difference in size and lets
    // the function go on.
    for (size_t i = 0; i < std::min(opened.contacts.size(), loaded.contacts.size()); ++i) {
        SCOPED_TRACE("card " + std::to_string(i + 1) + " read by itself");
        EXPECT_EQ(opened.contacts[i].has_value(), loaded.contacts[i].has_value());
        if (loaded.contacts[i] && opened.contacts[i]) {
            expect_fields(*opened.contacts[i], *loaded.contacts[i]);
        }
    }
    return loaded;
}

// Both file readers have this signature, so the one to call is a parameter and a path can be put
// through either with the same code.
Store read_path(int (*read)(const char *, char *, size_t), const std::string &path) {
    char error[512];
    return store_after(read(path.c_str(), error, sizeof error), error);
}

// A field that is not in the list stays as a default Fields has it, so a table row names only what
// its card must give.
Fields contact(std::initializer_list<std::pair<ContactField, const char *>> fields) {
    Fields out;
    for (const auto &field : fields) {
        out[field.first] = field.second;
    }
    return out;
}

// Each fault that real files showed: the cards as they must be read.
TEST_F(RealExports, EveryCardAndPropertyThatCanBeReadIsKept) {
    using F = ContactField;
    // One entry in contacts for each BEGIN:VCARD line, in the order of those lines, with nullopt
    // where the card must be skipped.
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::optional<Fields>> contacts;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"a soft line break before an empty line ends the value",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Corp;Al\r\n"
         "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=91=C3=91=\r\n=C3=91=\r\n\r\n"
         "TEL;CELL:555\r\nEND:VCARD\r\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Corp"},
                   {F::CONTACT_FIELD_FIRST_NAME, "Al"},
                   {F::CONTACT_FIELD_COMPANY, "\xC3\x91\xC3\x91\xC3\x91"},
                   {F::CONTACT_FIELD_MOBILE, "555"}})},
         {}},
        {"a name with a character that no name has",
         "BEGIN:VCARD\nVERSION:3.0\nN:Gadu;Ga\nX-messaging/gadu-All:123\nTEL;TYPE=HOME:1\n"
         "END:VCARD\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Gadu"},
                   {F::CONTACT_FIELD_FIRST_NAME, "Ga"},
                   {F::CONTACT_FIELD_HOME, "1"}})},
         {"test.vcf:4: line skipped: not a property line (bad character in the name)"}},
        {"FN without its colon",
         "BEGIN:VCARD\nFN\nN:\nORG:Ximian, Inc.\nTEL;WORK;VOICE:2\nEND:VCARD\n",
         {contact({{F::CONTACT_FIELD_COMPANY, "Ximian, Inc."}, {F::CONTACT_FIELD_WORK, "2"}})},
         {"test.vcf:2: line skipped: not a property line (no ':')"}},
        {"comment lines, one inside a soft line break",
         "BEGIN:vCard\r\nVERSION:2.1\r\nN:;Call\r\n# ignored\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:sharp ->=\r\n#<- sharp\r\nTEL;HOME:3\r\n"
         "# ignored too\r\nEND:vCard\r\n",
         {contact({{F::CONTACT_FIELD_FIRST_NAME, "Call"}, {F::CONTACT_FIELD_HOME, "3"}})},
         {"test.vcf:4: line skipped: not a property line (no ':')",
          "test.vcf:8: line skipped: not a property line (no ':')"}},
        {"a carriage return inside a value",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Two;Contact\r\nX-CUSTOM3;VALUE=TEXT:custom\r3\r\n"
         "ORG:Acme\rWest\r\nTEL;TYPE=home:4\r\nEND:VCARD\r\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Two"},
                   {F::CONTACT_FIELD_FIRST_NAME, "Contact"},
                   {F::CONTACT_FIELD_COMPANY, "Acme\rWest"},
                   {F::CONTACT_FIELD_HOME, "4"}})},
         {}},
        {"a carriage return before a property ends a line among line feeds",
         "BEGIN:VCARD\r\nVERSION:3.0\rN:Doe;John\nTEL;TYPE=WORK:5\r\nEND:VCARD\r\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Doe"},
                   {F::CONTACT_FIELD_FIRST_NAME, "John"},
                   {F::CONTACT_FIELD_WORK, "5"}})},
         {}},
        {"groups on BEGIN and END",
         "item1.BEGIN:VCARD\r\nitem1.VERSION:3.0\r\nitem1.N:Doe;Jo\r\nitem1.END:VCARD\r\n"
         "TEST.begin:vcard\r\nERROR.N:Roe;Ri\r\nTEST.END:VCARD\r\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Doe"}, {F::CONTACT_FIELD_FIRST_NAME, "Jo"}}),
          contact({{F::CONTACT_FIELD_LAST_NAME, "Roe"}, {F::CONTACT_FIELD_FIRST_NAME, "Ri"}})},
         {}},
        {"a card inside a card",
         "BEGIN:VCARD\nVERSION:2.1\nN:Boss;Big\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\n"
         "N:Helper;Little\nTEL;WORK:7\nEND:VCARD\nTEL;HOME:6\nEND:VCARD\n"
         "BEGIN:VCARD\nN:After\nEND:VCARD\n",
         {contact({{F::CONTACT_FIELD_LAST_NAME, "Boss"},
                   {F::CONTACT_FIELD_FIRST_NAME, "Big"},
                   {F::CONTACT_FIELD_HOME, "6"}}),
          contact({{F::CONTACT_FIELD_LAST_NAME, "Helper"},
                   {F::CONTACT_FIELD_FIRST_NAME, "Little"},
                   {F::CONTACT_FIELD_WORK, "7"}}),
          contact({{F::CONTACT_FIELD_LAST_NAME, "After"}})},
         {}},
        {"a card the file ends in, with a closed one inside",
         "BEGIN:VCARD\nN:Open\nBEGIN:VCARD\nN:Inner\nEND:VCARD\n",
         {std::nullopt, contact({{F::CONTACT_FIELD_LAST_NAME, "Inner"}})},
         {"test.vcf:5: card 1 (from line 1) skipped: the file ends before END:VCARD"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Store read = read_both(c.text);
        ASSERT_EQ(read.result, 0) << read.error;
        // Has to be an ASSERT: the loop below indexes both lists up to the size of one.
        ASSERT_EQ(read.contacts.size(), c.contacts.size());
        for (size_t i = 0; i < c.contacts.size(); ++i) {
            SCOPED_TRACE("card " + std::to_string(i + 1));
            ASSERT_EQ(read.contacts[i].has_value(), c.contacts[i].has_value());
            if (c.contacts[i]) {
                expect_fields(*read.contacts[i], *c.contacts[i]);
            }
        }
        // The whole list is compared, so an extra warning, a changed line number or another order
        // fails; an empty list means that the card must be read without any.
        EXPECT_EQ(read.warnings, c.warnings);
    }
}

// What is not a BEGIN:VCARD line, with a group or without.
TEST_F(RealExports, OnlyAWholeGroupAndNameBeginACard) {
    // Each breaks the line in one place: an empty group, a blank before the dot, two groups, a
    // longer property name, a longer value.
    const char *const not_begins[] = {".BEGIN:VCARD", "item1 .BEGIN:VCARD", "a.b.BEGIN:VCARD",
                                      "item1.BEGINS:VCARD", "BEGIN:VCARDinvalid"};
    for (const char *line : not_begins) {
        SCOPED_TRACE(line);
        Store read = read_both(std::string(line) + "\r\nN:Doe\r\nEND:VCARD\r\n");
        // The N and END:VCARD lines are there, but no card was opened for them, and a text without
        // a card is refused as a whole.
        EXPECT_EQ(read.result, -1);
    }
}

// The corpus of real exports, where the shared folder has it.
std::string corpus_folder() {
    return std::string(TROVANEL_TEST_DATA) + "/../../../shared/real-vcards/corpus";
}

// The cards of a text as a line-skipping reader counts them: BEGIN:VCARD
// lines (with a group or not, in any case) outside any card.
size_t top_level_cards(const std::string &text) {
    size_t cards = 0;
    // Number of cards open at this point; only a BEGIN met at 0 is counted, so inner cards are
    // left out.
    int depth = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Either character ends a line, so a CRLF leaves an empty line between the two, which
        // matches nothing below.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // For a line of blanks find_first_not_of gives npos and everything is erased; then npos +
        // 1 wraps to 0 in the next step, which is harmless on the empty line.
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
        std::transform(line.begin(), line.end(), line.begin(), ::toupper);
        const size_t dot = line.find('.');
        // A group is cut off only if it is not empty and its dot comes before the colon.
        // ITEM1.BEGIN:VCARD has its dot at 5 and becomes BEGIN:VCARD; in NOTE:A.BEGIN:VCARD the
        // colon at 4 comes first, so the line stays a note.
        if (dot != std::string::npos && dot > 0 && dot < line.find(':')) {
            line.erase(0, dot + 1);
        }
        if (line == "BEGIN:VCARD") {
            cards += depth == 0 ? 1 : 0;
            ++depth;
        } else if (line == "END:VCARD" && depth > 0) {
            // An END without an open card is passed over above; a depth below 0 would keep the
            // next BEGIN from being counted.
            --depth;
        }
    }
    return cards;
}

TEST_F(RealExports, EveryFileOfTheCorpusKeepsItsCards) {
    const std::string folder = corpus_folder();
    // GTEST_SKIP leaves the test here, so a missing corpus shows as skipped and never reaches the
    // check on the number of files.
    if (!fs::is_directory(folder)) {
        GTEST_SKIP() << "no corpus of real exports at " << folder;
    }
    // Files whose cards a line-skipping reader cannot keep, and why.
    const std::map<std::string, std::string> exceptions = {
        {"khard/unparsable.vcf", "the file ends inside its card"},
        {"l0b0-vcard/missing_end.vcf", "the file ends inside its card"},
    };
    // Counted so that a folder with few or no matching files cannot pass by checking nothing.
    size_t files = 0;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".vcf") {
            continue;
        }
        // generic_string separates folders with a forward slash on every platform, as the keys of
        // the exceptions do.
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        SCOPED_TRACE(name);
        ++files;
        const std::string path = entry.path().string();
        const std::string bytes = read_bytes(path);
        Store loaded = read_path(stand_in_contacts_load_file, path);
        Store opened = read_path(stand_in_contacts_open_file, path);
        ASSERT_EQ(opened.result, loaded.result);
        ASSERT_EQ(opened.contacts.size(), loaded.contacts.size());
        for (size_t i = 0; i < loaded.contacts.size(); ++i) {
            ASSERT_EQ(opened.contacts[i].has_value(), loaded.contacts[i].has_value()) << i + 1;
            if (loaded.contacts[i]) {
                expect_fields(*opened.contacts[i], *loaded.contacts[i]);
            }
        }
        // UTF-16 files are counted in their text, which the reader converts.
        const bool utf16 =
            bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
        // In UTF-16 each letter takes two bytes, so top_level_cards would find no BEGIN:VCARD in
        // the raw bytes; here one card is enough.
        if (utf16) {
            EXPECT_EQ(loaded.result, 0) << loaded.error;
            EXPECT_GT(loaded.contacts.size(), 0u);
            continue;
        }
        const size_t expected = top_level_cards(bytes);
        if (expected == 0) {
            continue; // no card: refused, or empty
        }
        ASSERT_EQ(loaded.result, 0) << loaded.error;
        // Only cards that were kept count, not the identifiers of skipped ones.
        size_t read = 0;
        for (const auto &card : loaded.contacts) {
            read += card ? 1 : 0;
        }
        // A listed file has to lose a card. Once the reader keeps them all this check fails, which
        // shows that the entry can go. For the others the count is a lower bound, because the
        // reader also keeps inner cards that top_level_cards leaves out.
        if (exceptions.count(name) != 0) {
            EXPECT_LT(read, expected) << exceptions.at(name) << ": no longer an exception";
        } else {
            EXPECT_GE(read, expected) << "cards lost";
        }
    }
    EXPECT_GT(files, 100u);
}

// A folder of card files as a sync tool writes it (one card each, named by
// UID, some with more, one that is no vCard, one broken card, one hidden,
// one FIFO and one subfolder) gives the contacts of the same cards in one
// file, in the order of the file names.
TEST_F(RealExports, AFolderOfCardFilesReadsAsTheirCardsInOneFile) {
    // The process number keeps test runs at the same time out of each other's folder; a folder
    // left by a run that stopped at an ASSERT is removed first.
    const fs::path folder = fs::path(testing::TempDir()) / ("cards_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::map<std::string, std::string> files; // name -> bytes, in byte order
    for (int i = 0; i < 36; ++i) {
        // The product modulo the prime 997 differs for all 36 values of i and scatters them: i = 1
        // gives 1940 and i = 2 gives 1883. The files are thus made in another order than their
        // names sort in.
        const std::string uid = std::to_string(1000 + i * 7919 % 997) + "-a1b2c3d4";
        std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:Person" +
                           std::to_string(i) + ";Given\r\nTEL;TYPE=CELL:555" + std::to_string(i) +
                           "\r\nEND:VCARD\r\n";
        if (i % 9 == 0) {
            text += "BEGIN:VCARD\nVERSION:4.0\nFN:Second of " + uid + "\nEND:VCARD\n";
        }
        // In the joined text this card stays open while the cards of the later files follow inside
        // it, and is skipped at the very end; in the folder it is skipped at the end of its own
        // file. Its identifier must be the same gap in both.
        if (i == 5) {
            text += "BEGIN:VCARD\r\nN:Broken\r\nbroken line\r\nTEL;TYPE=HO\r\n"; // ends inside
        }
        files[uid + (i % 4 == 0 ? ".VCF" : ".vcf")] = text;
    }
    files["Zz-upper.Vcf"] = "BEGIN:VCARD\r\nN:Upper\r\nEND:VCARD\r\n";
    std::string concatenated;
    // The map hands out its names in byte order, which makes the joined text follow the order that
    // the folder must be read in.
    for (const auto &file : files) {
        std::ofstream(folder / file.first, std::ios::binary) << file.second;
        concatenated += file.second;
    }
    std::ofstream(folder / "notes.vcf") << "name,number\r\nAnn,555\r\n";
    // This card, the one in readme.txt and the one in the subfolder are whole, so reading any of
    // them would add a contact and show in the size compared below.
    std::ofstream(folder / ".hidden.vcf") << "BEGIN:VCARD\r\nN:Hidden\r\nEND:VCARD\r\n";
    std::ofstream(folder / "readme.txt") << "BEGIN:VCARD\r\nN:Text\r\nEND:VCARD\r\n";
    fs::create_directories(folder / "sub.vcf");
    std::ofstream(folder / "sub.vcf" / "deeper.vcf") << "BEGIN:VCARD\r\nN:Deep\r\nEND:VCARD\r\n";
    // Where no FIFO can be made, no warning about it is expected. A plain open for reading would
    // block here, as nothing ever writes to the pipe.
    const bool fifo = mkfifo((folder / "pipe.vcf").c_str(), 0600) == 0;

    Store one_file = read_both(concatenated);
    ASSERT_EQ(one_file.result, 0) << one_file.error;
    for (auto read : {stand_in_contacts_load_file, stand_in_contacts_open_file}) {
        Store from_folder = read_path(read, folder.string());
        ASSERT_EQ(from_folder.result, 0) << from_folder.error;
        ASSERT_EQ(from_folder.contacts.size(), one_file.contacts.size());
        for (size_t i = 0; i < one_file.contacts.size(); ++i) {
            SCOPED_TRACE("card " + std::to_string(i + 1));
            ASSERT_EQ(from_folder.contacts[i].has_value(), one_file.contacts[i].has_value());
            if (one_file.contacts[i]) {
                expect_fields(*from_folder.contacts[i], *one_file.contacts[i]);
            }
        }
        std::set<std::string> skipped;
        for (const std::string &warning : from_folder.warnings) {
            for (const char *name : {"notes.vcf", "sub.vcf", "pipe.vcf"}) {
                // Only a warning that starts with the full path and a colon counts for a name;
                // others, such as the one for the broken card, are passed over.
                if (warning.find((folder / name).string() + ":") == 0) {
                    skipped.insert(name);
                }
            }
            EXPECT_EQ(warning.find(".hidden"), std::string::npos) << warning;
            EXPECT_EQ(warning.find("readme"), std::string::npos) << warning;
        }
        std::set<std::string> expected = {"notes.vcf", "sub.vcf"};
        if (fifo) {
            expected.insert("pipe.vcf");
        }
        EXPECT_EQ(skipped, expected);
    }
    fs::remove_all(folder);
}

} // namespace
