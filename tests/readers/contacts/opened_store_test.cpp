// The store opened for a dial, which reads a card when it is looked up:
// every answer equals the load's, which reads every card, on every fixture
// file and on texts made to test where cards begin; the checks of the whole
// file; and a file that changes while it is open.

#include "allocation_failure.h"
#include "contact_store.h"
#include "contacts_control.h"
#include "contacts_internal.h"
#include "contacts_test_support.h"
#include "file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class OpenedStore : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_contacts_clear(); }
    void TearDown() override { stand_in_contacts_clear(); }
};

// What the store answers after a load or an open: its result and message,
// and every identifier's contact (fields_of), or none.
struct Answers {
    int result = 0;
    std::string error;
    uint32_t last = 0;
    std::vector<std::optional<Fields>> contacts; // index id - 1
};

Answers answers(int result, const char *error) {
    Answers a;
    a.result = result;
    a.error = error;
    a.last = stand_in_contacts_last_id();
    for (uint32_t id = 1; id <= a.last; ++id) {
        if (stand_in_contacts_exists(id)) {
            a.contacts.emplace_back(fields_of(id));
        } else {
            a.contacts.emplace_back();
        }
    }
    EXPECT_FALSE(stand_in_contacts_exists(0));
    EXPECT_FALSE(stand_in_contacts_exists(a.last + 1));
    return a;
}

void expect_same(const Answers &opened, const Answers &loaded) {
    EXPECT_EQ(opened.result, loaded.result);
    EXPECT_EQ(opened.error, loaded.error);
    ASSERT_EQ(opened.last, loaded.last);
    for (uint32_t id = 1; id <= loaded.last; ++id) {
        SCOPED_TRACE("contact " + std::to_string(id));
        const std::optional<Fields> &o = opened.contacts[id - 1];
        const std::optional<Fields> &l = loaded.contacts[id - 1];
        ASSERT_EQ(o.has_value(), l.has_value());
        if (l) {
            expect_fields(*o, *l);
        }
    }
}

// Loads text, then opens it from memory and from a file, each into a store
// holding one contact of its own (which a refused text keeps), and
// compares the three stores; the load's answers.
Answers compare_with_load(const std::string &text, const std::string &path = "") {
    const char *const kept[CONTACT_FIELD_COUNT] = {"Kept"};
    auto fresh = [&kept] {
        stand_in_contacts_clear();
        stand_in_contacts_add(kept);
    };
    char error[512];
    fresh();
    Answers loaded = answers(
        stand_in_contacts_load_text("test.vcf", text.data(), text.size(), error, sizeof error),
        error);
    fresh();
    {
        SCOPED_TRACE("opened from memory");
        expect_same(answers(stand_in_contacts_open_text("test.vcf", text.data(), text.size(), error,
                                                        sizeof error),
                            error),
                    loaded);
    }
    if (!path.empty()) {
        SCOPED_TRACE("opened from " + path);
        fresh();
        Answers loaded_file =
            answers(stand_in_contacts_load_file(path.c_str(), error, sizeof error), error);
        fresh();
        expect_same(answers(stand_in_contacts_open_file(path.c_str(), error, sizeof error), error),
                    loaded_file);
    }
    return loaded;
}

std::string temp_path(const std::string &name) {
    return (fs::path(::testing::TempDir()) / name).string();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every vCard file of the fixtures, of the fuzz corpus and of the shared
// address books of other programs (where that folder is beside the
// checkout).
std::vector<std::string> fixture_files() {
    const fs::path data(TROVANEL_TEST_DATA);
    const fs::path folders[] = {
        data / "contacts",
        data / ".." / ".." / "fuzz" / "corpus" / "vcard",
        data / ".." / ".." / ".." / "shared" / "real-vcards" / "corpus",
    };
    std::vector<std::string> files;
    for (const fs::path &folder : folders) {
        std::error_code ignored;
        if (!fs::is_directory(folder, ignored)) {
            continue;
        }
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".vcf") {
                files.push_back(entry.path().string());
            }
        }
    }
    return files;
}

TEST_F(OpenedStore, EveryFixtureFileGivesWhatTheLoadGives) {
    const std::vector<std::string> files = fixture_files();
    ASSERT_GE(files.size(), 6u);
    size_t contacts = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        Answers loaded = compare_with_load(read_bytes(file), file);
        contacts += loaded.contacts.size();
    }
    EXPECT_GT(contacts, files.size()) << "the fixtures hold contacts to compare";
}

std::string lines(const std::vector<std::string> &text, const std::string &end) {
    std::string out;
    for (const std::string &line : text) {
        out += line + end;
    }
    return out;
}

// Texts where what starts a card is easy to get wrong, each in every kind
// of line end, followed and then led by a plain card, so that the scan
// finds a card to begin with (a text without one is read whole); a case
// names how many identifiers the file has. Each again after a first line of
// every length up to 70 bytes, so that every line start meets each way the
// scan reads (32, 16 or one byte at a time, the last at the text's end).
TEST_F(OpenedStore, CardsBeginWhereTheLoadBeginsThem) {
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        uint32_t last;
    };
    const Case cases[] = {
        {"markers in any case",
         {"begin:vcard", "N:A;One", "end:vcard", "Begin:VCard", "N:B;Two", "End:Vcard"},
         2},
        {"blanks around the value and before the colon",
         {"BEGIN :  VCARD  ", "N:A", "END:VCARD", "BEGIN\t:VCARD", "N:B", "END:VCARD"},
         2},
        {"parameters after BEGIN",
         {"BEGIN;X-A=1:VCARD", "N:A", "END:VCARD", "BEGIN;X=\"a;b\":VCARD", "N:B", "END:VCARD"},
         2},
        {"a quoted colon in a parameter ends the name",
         {"BEGIN:VCARD", "N:A", "END:VCARD", "BEGIN;X=\"a:b\":VCARD", "N:B", "END:VCARD"},
         1},
        {"blanks before a parameter are no marker",
         {"BEGIN:VCARD", "N:A", "BEGIN ;X=1:VCARD", "END:VCARD"},
         1},
        {"a folded marker",
         {"BEG", " IN:VCARD", "N:A", "END:VCARD", "BEGIN:V", "\tCARD", "N:B", "END:VCARD"},
         2},
        {"a marker folded over blank pieces", {"BEGIN:VCARD", "  ", "\t", "N:A", "END:VCARD"}, 1},
        {"a marker that goes on over a continuation is none",
         {"BEGIN:VCARD", "N:A", "BEGIN:VCARD", " X-MORE:1", "END:VCARD"},
         1},
        {"a marker as a continuation is none",
         {"BEGIN:VCARD", "NOTE:x", " BEGIN:VCARD", "N:A", "END:VCARD"},
         1},
        {"a marker led by blanks after an empty line",
         {"BEGIN:VCARD", "N:A", "END:VCARD", "", "  BEGIN:VCARD", "N:B", "END:VCARD"},
         2},
        {"a marker led by blanks at the start", {" \tBEGIN:VCARD", "N:A", "END:VCARD"}, 1},
        {"a marker led by a blank after an empty first line",
         {"", " BEGIN:VCARD", "N:A", "END:VCARD"},
         1},
        {"a marker led by a tab after an empty line",
         {"BEGIN:VCARD", "N:A", "END:VCARD", "", "\tBEGIN:VCARD", "N:B", "END:VCARD"},
         2},
        {"a card not closed before the next",
         {"BEGIN:VCARD", "N:A", "BEGIN:VCARD", "N:B", "END:VCARD", "BEGIN:VCARD", "N:C"},
         3},
        {"a marker after a soft line break",
         {"BEGIN:VCARD", "VERSION:2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:a=", "BEGIN:VCARD", "N:B",
          "END:VCARD"},
         2},
        {"text that only looks like a marker",
         {"BEGIN:VCARDS", "BEGIN:VCALENDAR", "BEGINS:VCARD", "B:VCARD", "BDAY:1", "BEGIN:VCARD",
          "N:A", "bEGIN", "END:VCARD", "BEGIN", ":VCARD", "BEGIN:", "VCARD"},
         1},
        {"a marker with a value folded after the colon",
         {"BEGIN:", " VCARD", "N:A", "END:VCARD"},
         1},
        {"text and END lines outside cards",
         {"junk", "END:VCARD", "BEGIN:VCARD", "N:A", "END:VCARD", "more junk", "BEGIN:VCARD", "N:B",
          "END:VCARD", "END:VCARD"},
         2},
        {"damaged cards keep their identifiers",
         {"BEGIN:VCARD", "N:A", "END:VCARD", "BEGIN:VCARD", "no property", "END:VCARD",
          "BEGIN:VCARD", "TEL;TYPE=\"home:1", "END:VCARD", "BEGIN:VCARD", "N:D", "END:VCARD"},
         4},
        {"the last card not closed", {"BEGIN:VCARD", "N:A", "END:VCARD", "BEGIN:VCARD", "N:B"}, 2},
    };
    struct End {
        const char *name;
        const char *bytes;
        bool counted; // LF CR also ends a line with an empty one, which stops folding
    };
    const End ends[] = {
        {"CRLF", "\r\n", true}, {"LF", "\n", true}, {"CR", "\r", true}, {"LF CR", "\n\r", false}};
    const std::vector<std::string> plain = {"BEGIN:VCARD", "N:Plain", "END:VCARD"};
    for (const Case &c : cases) {
        for (const End &end : ends) {
            const std::string texts[] = {lines(c.lines, end.bytes) + lines(plain, end.bytes),
                                         lines(plain, end.bytes) + lines(c.lines, end.bytes)};
            for (size_t first = 0; first <= 141; ++first) {
                SCOPED_TRACE(std::string(c.what) + ", " + end.name + ", first line of " +
                             std::to_string(first % 71) + (first > 70 ? ", led by a card" : ""));
                const std::string &text = texts[first / 71];
                const std::string padded =
                    first % 71 == 0 ? text : std::string(first % 71 - 1, 'x') + end.bytes + text;
                Answers loaded = compare_with_load(padded);
                std::vector<size_t> starts;
                ASSERT_EQ(contacts_internal::find_card_starts(padded, starts),
                          contacts_internal::CardScan::indexed);
                ASSERT_EQ(starts.size(), loaded.last);
                // Cut into parts, wherever the cuts fall, the same starts.
                for (size_t parts = 2; parts <= 5; ++parts) {
                    std::vector<std::vector<size_t>> found(parts);
                    for (size_t part = 0; part < parts; ++part) {
                        ASSERT_TRUE(contacts_internal::find_card_starts_in_part(padded, part, parts,
                                                                                found[part]));
                    }
                    std::vector<size_t> joined;
                    ASSERT_EQ(contacts_internal::join_card_starts(padded, found, joined),
                              contacts_internal::CardScan::indexed);
                    ASSERT_EQ(joined, starts) << parts << " parts";
                }
                if (end.counted && first == 0) {
                    EXPECT_EQ(loaded.result, 0) << loaded.error;
                    EXPECT_EQ(loaded.last, c.last + 1);
                }
            }
        }
    }
}

TEST_F(OpenedStore, ByteOrderMarksAndTextWithoutCards) {
    const std::string card = "BEGIN:VCARD\r\nN:Mark;Byte\r\nEND:VCARD\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : card) {
        utf16 += c;
        utf16 += '\0';
    }
    const char with_nul[] = "BEGIN:VCARD\r\nN:A\0B\r\nEND:VCARD\r\n";
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + card},
        {"UTF-16LE", utf16},
        {"UTF-16 that cannot be converted", "\xFF\xFE\x00\xD8"},
        {"UTF-16 byte order mark alone", "\xFE\xFF"},
        {"empty", ""},
        {"blank lines", "\r\n  \r\n\n"},
        {"no BEGIN:VCARD", "\nname,number\r\nJohn,555\r\n"},
        {"only an END", "END:VCARD\r\n"},
        {"a NUL byte", std::string(with_nul, sizeof with_nul - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_path("marks.vcf");
        write_file(path, c.text);
        compare_with_load(c.text, path);
    }
}

// The limits are the whole file's: a file past them is refused with the
// load's message, whichever card or line is past them.
TEST_F(OpenedStore, LimitsOfTheWholeFile) {
    const std::string card = "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n";
    const auto cards = [&card](int count) {
        std::string out;
        out.reserve(card.size() * count);
        for (int i = 0; i < count; ++i) {
            out += card;
        }
        return out;
    };
    const std::string long_value(16 * 1024 * 1024, 'x');
    const std::string half = long_value.substr(0, 8 * 1024 * 1024);
    const std::string nine = long_value.substr(0, 9 * 1024 * 1024);
    struct Case {
        const char *what;
        std::function<std::string()> text; // made when it is read, one at a time
        int result;
    };
    const Case cases[] = {
        {"100,000 cards", [&] { return cards(100000); }, 0},
        {"100,001 cards", [&] { return cards(100001); }, -1},
        {"a card begun past the last", [&] { return cards(100000) + "BEGIN:VCARD\r\n"; }, -1},
        {"a long line before the first card", [&] { return "NOTE:" + long_value + "\r\n" + card; },
         -1},
        {"a long line in the last card",
         [&] { return card + card + "NOTE:" + long_value + "\r\n"; }, -1},
        {"a long folded line in a card",
         [&] {
             return card + "BEGIN:VCARD\r\nNOTE:" + half + "\r\n " + half + "\r\nEND:VCARD\r\n";
         },
         -1},
        {"a card longer than a line, each line short enough",
         [&] {
             return card + "BEGIN:VCARD\r\nNOTE:" + nine + "\r\nNOTE:" + nine +
                    "\r\nN:Big\r\nEND:VCARD\r\n" + card;
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Answers loaded = compare_with_load(c.text());
        EXPECT_EQ(loaded.result, c.result) << loaded.error;
    }
    // Scanned in parts of which none is past the limit, the parts together
    // are.
    for (int count : {100000, 100001}) {
        const std::string text = cards(count);
        std::vector<std::vector<size_t>> found(2);
        for (size_t part = 0; part < 2; ++part) {
            ASSERT_TRUE(contacts_internal::find_card_starts_in_part(text, part, 2, found[part]));
        }
        std::vector<size_t> joined;
        EXPECT_EQ(contacts_internal::join_card_starts(text, found, joined),
                  count == 100000 ? contacts_internal::CardScan::indexed
                                  : contacts_internal::CardScan::read_whole)
            << count;
    }
}

// A file large enough to be scanned in parts at once (where the machine
// has more than one processor), its cards of every kind of beginning.
TEST_F(OpenedStore, ALargeFileScannedInPartsGivesWhatTheLoadGives) {
    const std::string kinds = read_bytes(std::string(TROVANEL_TEST_DATA) +
                                         "/../../fuzz/corpus/vcard/card_boundaries.vcf");
    const std::string note = "BEGIN:VCARD\r\nN:Long;Note\r\nNOTE:" + std::string(6000, 'n') +
                             "\r\nTEL;TYPE=HOME:1\r\nEND:VCARD\r\n";
    std::string text;
    while (text.size() < (18u << 20)) {
        text += kinds + note;
    }
    const std::string path = temp_path("large.vcf");
    write_file(path, text);
    contacts_internal::FileBytes file;
    ASSERT_EQ(file.open(path.c_str(), STAND_IN_CONTACTS_MAX_FILE_SIZE), "");
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(file.parts(), 1u);
    }
    Answers loaded = compare_with_load(text, path);
    EXPECT_EQ(loaded.result, 0) << loaded.error;
    EXPECT_GT(loaded.last, 20000u);
}

TEST_F(OpenedStore, NoWarningsAndCardsReadWhenLookedUp) {
    const std::string path = contacts_data("damaged_cards.vcf");
    char error[256];
    ASSERT_EQ(stand_in_contacts_open_file(path.c_str(), error, sizeof error), 0) << error;
    EXPECT_EQ(error, std::string());
    EXPECT_EQ(stand_in_contacts_warning_count(), 0u) << "no card was read";
    EXPECT_EQ(stand_in_contacts_warning(0), nullptr);
    EXPECT_EQ(stand_in_contacts_last_id(), 6u);
    // A field stays where it is while other cards are read.
    const char *first = stand_in_contacts_field(1, CONTACT_FIELD_HOME);
    ASSERT_STREQ(first, "111");
    EXPECT_STREQ(stand_in_contacts_field(5, CONTACT_FIELD_MOBILE), "555");
    EXPECT_FALSE(stand_in_contacts_exists(6));
    EXPECT_EQ(stand_in_contacts_field(1, CONTACT_FIELD_HOME), first);
    EXPECT_STREQ(first, "111");
}

TEST_F(OpenedStore, AFailedOpenKeepsTheStoreAndAContactAddedReadsTheRest) {
    const char *const kept[CONTACT_FIELD_COUNT] = {"Kept"};
    stand_in_contacts_add(kept);
    char error[256];
    EXPECT_EQ(stand_in_contacts_open_file("no/such/contacts.vcf", error, sizeof error), -1);
    EXPECT_EQ(std::string(error), "no/such/contacts.vcf: cannot open: No such file or directory");
    EXPECT_EQ(stand_in_contacts_open_file(nullptr, error, sizeof error), -1);
    const std::string too_large = too_large_folder();
    EXPECT_EQ(stand_in_contacts_open_file(too_large.c_str(), error, sizeof error), -1)
        << "a folder whose card files hold more than a file may";
    EXPECT_EQ(std::string(error), too_large + ": its card files hold more than the " +
                                      std::to_string(STAND_IN_CONTACTS_MAX_FILE_SIZE) +
                                      " bytes the contacts may have together");
    EXPECT_EQ(stand_in_contacts_open_text("t.vcf", nullptr, 3, error, sizeof error), -1);
    // A FIFO is refused at once, without waiting for a writer, and a file
    // past the limit before anything is mapped or read, as the load
    // refuses them.
    const fs::path folder = fs::path(testing::TempDir()) / ("opened_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string fifo = (folder / "fifo.vcf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(stand_in_contacts_open_file(fifo.c_str(), error, sizeof error), -1);
    EXPECT_EQ(std::string(error), fifo + ": it is a FIFO, not a regular file");
    const std::string large = (folder / "large.vcf").string();
    { std::ofstream(large) << "BEGIN:VCARD\r\nN:One\r\nEND:VCARD\r\n"; }
    fs::resize_file(large, STAND_IN_CONTACTS_MAX_FILE_SIZE + 1);
    EXPECT_EQ(stand_in_contacts_open_file(large.c_str(), error, sizeof error), -1);
    EXPECT_EQ(std::string(error), large + ": it is larger than the 256 MiB such a file may have");
    fs::remove_all(folder);
    EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_FIRST_NAME), "Kept");

    const std::string text = "BEGIN:VCARD\r\nN:One\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEND\r\n"
                             "BEGIN:VCARD\r\nN:Three\r\nEND:VCARD\r\n";
    ASSERT_EQ(stand_in_contacts_open_text("t.vcf", text.data(), text.size(), error, sizeof error),
              0);
    EXPECT_EQ(stand_in_contacts_add(kept), 4u);
    EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_LAST_NAME), "One");
    EXPECT_FALSE(stand_in_contacts_exists(2));
    EXPECT_STREQ(stand_in_contacts_field(3, CONTACT_FIELD_LAST_NAME), "Three");
    EXPECT_STREQ(stand_in_contacts_field(4, CONTACT_FIELD_FIRST_NAME), "Kept");
}

// A card that cannot be read for want of memory names no contact, and is
// read when it is looked up again.
TEST_F(OpenedStore, ALookupWithoutMemoryFindsNothingAndTheNextOneReads) {
    const std::string text = "BEGIN:VCARD\r\nN:Only;One\r\nTEL;TYPE=HOME:111\r\nEND:VCARD\r\n";
    char error[256];
    for (long failing = 1;; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing));
        ASSERT_EQ(
            stand_in_contacts_open_text("t.vcf", text.data(), text.size(), error, sizeof error), 0);
        fail_allocation = failing;
        const int exists = stand_in_contacts_exists(1);
        const bool failed = fail_allocation == 0;
        fail_allocation = 0;
        if (!failed) {
            EXPECT_EQ(exists, 1);
            break;
        }
        EXPECT_EQ(exists, 0);
        EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_HOME), "111");
        ASSERT_LT(failing, 1000);
    }
}

// A file rewritten or cut after it was opened: its cards not yet read name
// no contact (none is read from bytes other than a card's), and nothing
// faults.
TEST_F(OpenedStore, AFileChangedAfterTheOpenGivesNoOtherCards) {
    std::string text;
    for (int i = 1; i <= 400; ++i) {
        text += "BEGIN:VCARD\r\nN:Card" + std::to_string(i) + "\r\nNOTE:" + std::string(100, 'n') +
                "\r\nEND:VCARD\r\n";
    }
    // The same size, every card moved by five bytes.
    std::string moved = text;
    moved.erase(moved.find("NOTE:") + 5, 5);
    moved += "     ";
    struct Case {
        const char *what;
        std::string then; // the file's bytes after the open
    };
    const Case cases[] = {
        {"cut", text.substr(0, 100)},
        {"emptied", ""},
        {"longer", text + text},
        {"its cards moved", moved},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_path("changing.vcf");
        write_file(path, text);
        char error[256];
        ASSERT_EQ(stand_in_contacts_open_file(path.c_str(), error, sizeof error), 0) << error;
        EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_LAST_NAME), "Card1");
        write_file(path, c.then);
        EXPECT_EQ(stand_in_contacts_last_id(), 400u);
        EXPECT_STREQ(stand_in_contacts_field(1, CONTACT_FIELD_LAST_NAME), "Card1") << "read before";
        for (uint32_t id : {2u, 200u, 400u}) {
            EXPECT_EQ(stand_in_contacts_field(id, CONTACT_FIELD_LAST_NAME), nullptr) << id;
        }
        stand_in_contacts_clear();
    }
}

// The mapping's own guard: a read past the end of a file cut under it
// faults, and the guard gives false instead of the fault, in whichever of
// the parts that run at once it faults.
TEST(FileBytes, AReadPastACutEndIsCaught) {
    const std::string path = temp_path("cut.vcf");
    const std::string bytes(3 * 65536, 'x');
    write_file(path, bytes);
    contacts_internal::FileBytes file;
    ASSERT_EQ(file.open(path.c_str(), STAND_IN_CONTACTS_MAX_FILE_SIZE), "");
    ASSERT_EQ(file.bytes().size(), bytes.size());
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    struct Read {
        const contacts_internal::FileBytes *file;
        char seen[3];
    } read{&file, {0, 0, 0}};
    // Part p reads the first byte of the p-th 64 KiB: past the end but for
    // the first.
    auto read_part = [](void *context, size_t part) {
        Read &r = *static_cast<Read *>(context);
        r.seen[part] = r.file->bytes()[part * 65536];
    };
    EXPECT_FALSE(file.guarded(3, read_part, &read));
    EXPECT_EQ(read.seen[0], 'x');
    EXPECT_EQ(read.seen[1], 0) << "the read stopped at the fault";
    EXPECT_EQ(read.seen[2], 0) << "the read stopped at the fault";
    read.seen[0] = 0;
    EXPECT_TRUE(file.guarded(1, read_part, &read)) << "the guard is ready again";
    EXPECT_EQ(read.seen[0], 'x');
    std::string out;
    EXPECT_FALSE(file.copy(0, 5, out)) << "the file changed since it was opened";
}

} // namespace
