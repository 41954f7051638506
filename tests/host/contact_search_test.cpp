// dial and contacts find a contact by the words of its name or company:
// every word begins a word of the first name, last name or company, in
// any letter case and with or without accents; an argument of digits
// alone is an identifier.
#include "../support/shell_run.h"
#include "../support/test_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using shell_run::Outcome;
using shell_run::shell_quoted;

// Two Okafors, accents in names and a company, a name that is a number,
// and a damaged card, which only a read of every card warns of.
const char address_book[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Okafor;Adaeze\r\n"
                            "ORG:Northwind Traders\r\nTEL;TYPE=HOME:+44 20 7946 0999\r\n"
                            "END:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xc3\xbcller;J\xc3\xbcrgen\r\n"
                            "ORG:B\xc3\xa4"
                            "ckerei \xc3\x96zdemir\r\nTEL;TYPE=WORK:555 0102\r\n"
                            "END:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Okafor;Chidi\r\n"
                            "TEL;TYPE=CELL:555 0103\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:42;;;;\r\nORG:Answers Ltd.\r\n"
                            "TEL;TYPE=WORK:555 0104\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lef\xc3\xa8vre;Ren\xc3\xa9"
                            "e\r\n"
                            "TEL;TYPE=HOME:555 0105\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Broken\r\nno property\r\n"
                            "END:VCARD\r\n";

class ContactSearch : public ::testing::Test {
  protected:
    fs::path scratch;
    fs::path contacts;

    void SetUp() override {
        scratch = test_device::fresh_folder("trovanel_search_");
        test_device::copy_demo(scratch);
        contacts = scratch / "contacts.vcf";
        test_device::write_text(contacts, address_book);
    }

    // The program in a locale, with the test's device and contacts.
    Outcome trovanel(const std::string &locale, const std::string &arguments) {
        return shell_run::run("LC_ALL=" + locale + " XDG_CACHE_HOME=" +
                              shell_quoted(scratch / "cache") + " " + shell_quoted(TROVANEL_HOST) +
                              " " + arguments + " --device " + shell_quoted(scratch / "device") +
                              " --contacts " + shell_quoted(contacts) + " 2>&1 </dev/null");
    }
};

std::string listing_line(unsigned id) {
    char text[16];
    std::snprintf(text, sizeof text, "%3u  ", id);
    return text;
}

TEST_F(ContactSearch, WordsFindTheContactsTheyBegin) {
    struct Case {
        std::string words;         // as the shell gets them
        std::vector<unsigned> ids; // the contacts that match, in order
        int dial_exit;             // of dial, cancelled in the dialog when one matches
    };
    const Case cases[] = {
        {"okafor", {1, 3}, 2},     {"Okafor Adaeze", {1}, 0},
        {"ADA okafor", {1}, 0},    {"okafor-adaeze", {1}, 0}, // a hyphen separates words here too
        {"traders", {1}, 0},                                  // the company
        {"muller", {2}, 0},                                   // without the accent
        {"'M\xc3\x9cLL'", {2}, 0},                            // with it, in capitals
        {"backerei ozd", {2}, 0},                             // the company's second word
        {"renee lefevre", {5}, 0}, {"'Ren\xc3\xa9' chidi", {}, 2}, // every word must match
        {"kafor", {}, 2},         // the start of a word, not its middle
        {"'42 answers'", {4}, 0}, // a name that is a number, with another word
        {"nobody", {}, 2},
    };
    for (const char *locale : {"C", "C.UTF-8"}) {
        for (const Case &c : cases) {
            const std::string what = c.words + " (" + locale + ")";
            Outcome listed = trovanel(locale, "contacts " + c.words);
            EXPECT_EQ(listed.status, c.ids.empty() ? 2 : 0) << what << "\n" << listed.output;
            for (unsigned id = 1; id <= 6; ++id) {
                bool expected = false;
                for (unsigned match : c.ids) {
                    expected = expected || match == id;
                }
                EXPECT_EQ(listed.output.find(listing_line(id)) != std::string::npos, expected)
                    << what << ": contact " << id << "\n"
                    << listed.output;
            }

            Outcome dialed = trovanel(locale, "dial " + c.words + " --script 'press 2'");
            EXPECT_EQ(dialed.status, c.dial_exit) << what << "\n" << dialed.output;
            if (c.ids.size() == 1) {
                EXPECT_NE(dialed.output.find("dialing contact " + std::to_string(c.ids[0]) + ", "),
                          std::string::npos)
                    << what << "\n"
                    << dialed.output;
                EXPECT_NE(dialed.output.find("cancelled"), std::string::npos) << dialed.output;
            } else if (c.ids.empty()) {
                EXPECT_NE(dialed.output.find("no contact of "), std::string::npos) << what << "\n"
                                                                                   << dialed.output;
            } else {
                EXPECT_NE(dialed.output.find("matches " + std::to_string(c.ids.size()) +
                                             " contacts; give more words or the identifier"),
                          std::string::npos)
                    << what << "\n"
                    << dialed.output;
                EXPECT_NE(dialed.output.find("trovanel:   1  Okafor, Adaeze  [Northwind Traders]"),
                          std::string::npos)
                    << dialed.output;
                EXPECT_NE(dialed.output.find("trovanel:   3  Okafor, Chidi\n"), std::string::npos)
                    << dialed.output;
                EXPECT_EQ(dialed.output.find("Dialing"), std::string::npos) << dialed.output;
            }
        }
    }
}

// A number alone is an identifier, whatever contact's name it also is;
// looked up by it, only its card is read, so the damaged card is not
// warned of, while a search reads every card and warns.
TEST_F(ContactSearch, ANumberIsAnIdentifierAndReadsOneCard) {
    Outcome by_id = trovanel("C", "dial 42 --script 'box ok'");
    EXPECT_EQ(by_id.status, 1) << by_id.output;
    EXPECT_NE(by_id.output.find("Unable to lookup contact"), std::string::npos) << by_id.output;
    EXPECT_EQ(by_id.output.find("warning:"), std::string::npos) << by_id.output;

    Outcome dial_one = trovanel("C", "dial 2 --script 'press 2'");
    EXPECT_EQ(dial_one.status, 0) << dial_one.output;
    EXPECT_EQ(dial_one.output.find("warning:"), std::string::npos) << dial_one.output;

    Outcome by_name = trovanel("C", "dial adaeze --script 'press 2'");
    EXPECT_EQ(by_name.status, 0) << by_name.output;
    EXPECT_NE(by_name.output.find("warning: "), std::string::npos) << by_name.output;

    // With the choice on the command line, the contact found by name is
    // dialed for real.
    Outcome chosen = trovanel("C", "dial okafor adaeze --number Home --location London "
                                   "--audio-device null --record " +
                                       shell_quoted(scratch / "dial.wav"));
    EXPECT_EQ(chosen.status, 0) << chosen.output;
    EXPECT_NE(chosen.output.find("Dialing: 79460999"), std::string::npos) << chosen.output;
}

} // namespace
