// trovanel locations and compose, and dial --location --number, end to end:
// the location file after each command as the loader reads it back, what
// the program says, and its exit code; a dial string against what a DTMF
// decoder hears of the recorded dial.
#include "location_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace location_fixture;

// One row of the edit table. Equality is demanded of file_after and status, while says is only
// searched for as a substring of the captured output, so a row may give a fragment and stop before
// a part that varies, such as the path.
struct EditCase {
    std::string arguments;
    std::string file_after; // the whole file
    int status;
    std::string says; // a line of standard error
};

// Each command on the fixture: the file after it, what it says, its code.
TEST_F(Locations, EditsTheFileThroughTheWriter) {
    // The quotes belong to the header text itself: a name with a blank is stored as ["Tokyo
    // desk"], while a plain one such as [Cabin] is stored bare. A row that expects the wrong form
    // fails on the comparison of the whole file.
    const std::string tokyo = written("[\"Tokyo desk\"]", "81", "3", "010", "0", "");
    // It stops after "in " because the path of the test's own scratch folder follows there.
    const std::string none = "there is no location \"nowhere\" in ";
    // A refused row expects status 2 and the fixture byte for byte, a successful one status 0 and
    // the new text. Names are matched without regard to letter case but keep their stored
    // spelling, so "set Office" changes [office]. "rename home Home" succeeds because the only
    // name it collides with is its own. An option given as '' writes an empty value, which differs
    // from leaving the option out: "set Office --area 161 --prefix ''" clears the prefix and keeps
    // 44, 00 and 0.
    const EditCase cases[] = {
        {"locations add 'Tokyo desk' --country 81 --area 3 --int 010 --nat 0", fixture + tokyo, 0,
         "trovanel: added the location \"Tokyo desk\" in "},
        {"locations add Cabin --country 1 --area '' --int 011 --nat 1 --prefix '*67,'", fixture, 2,
         "trovanel: --prefix: a custom prefix is digits, and ',' for a pause of a second, not "
         "\"*67,\""},
        {"locations add Cabin --country 1 --area '' --int 011 --nat 1 --prefix 8,,",
         fixture + written("[Cabin]", "1", "", "011", "1", "8,,"), 0,
         "added the location \"Cabin\""},
        {"locations add HOME --country 1 --area 2 --int 3 --nat 4", fixture, 2,
         "trovanel: there is a location \"home\" already (names must differ by more than letter "
         "case)"},
        {"locations add home --country 1 --area 2 --int 3 --nat 4", fixture, 2,
         "trovanel: there is a location \"home\" already"},
        {"locations add Cabin --country 1 --area 2", fixture, 2, "--int is required"},
        {"locations add '' --country 1 --area 2 --int 3 --nat 4", fixture, 2,
         "trovanel: a location needs a name"},
        {"locations add 'a\"b'\"'\"'c' --country 1 --area 2 --int 3 --nat 4", fixture, 2,
         "a location name cannot hold both \" and '"},
        {"locations set Office --area 161 --prefix ''",
         home + written("[office]", "44", "161", "00", "0", ""), 0,
         "trovanel: changed the location \"office\" in "},
        {"locations set home --country +1", fixture, 2,
         "trovanel: --country: a country code is digits, without '+', not \"+1\""},
        {"locations set home --area 5,1", fixture, 2,
         "trovanel: --area: an area code is digits, not \"5,1\""},
        {"locations add Cabin --country '' --area 2 --int 3 --nat 4", fixture, 2,
         "trovanel: --country: a country code is digits, without '+', not \"\""},
        {"locations set home --country ''", fixture, 2,
         "trovanel: --country: a country code is digits, without '+', not \"\""},
        {"locations set home --area '' --int '' --nat '' --prefix ''",
         written("[home]", "1", "", "", "", "") + office, 0, "changed the location \"home\""},
        {"locations set home", fixture, 2, "give at least one of --country"},
        {"locations set nowhere --area 1", fixture, 2, none},
        {"locations remove HOME", office, 0, "trovanel: removed the location \"home\" in "},
        {"locations remove nowhere", fixture, 2, none},
        {"locations rename office 'Main office'",
         home + written("[\"Main office\"]", "44", "20", "00", "0", "9,"), 0,
         "trovanel: renamed the location \"office\" to \"Main office\" in "},
        {"locations rename home Home", written("[Home]", "1", "510", "011", "1", "") + office, 0,
         "renamed"},
        {"locations rename office HOME", fixture, 2, "there is a location \"home\" already"},
    };
    for (const EditCase &c : cases) {
        // Starting each row from the fixture keeps the rows independent, so they can be reordered
        // or added to freely.
        write_text(file, fixture);
        Outcome outcome = trovanel(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        EXPECT_EQ(read_text(file), c.file_after) << c.arguments << "\n" << outcome.output;
        // The output holds standard output, a line "--" and standard error in one string, so a
        // match here does not tell which stream the text came from.
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << "\n"
                                                                  << outcome.output;
        // The fixture is already in the writer's form, so an edit has nothing to lose and makes no
        // backup.
        EXPECT_FALSE(fs::exists(file.string() + ".bak")) << c.arguments;
    }
    // Nothing is left beside the file but the edits' lock file.
    EXPECT_EQ(names_in(file.parent_path()),
              (std::vector<std::string>{"location.ini", "location.ini.lock"}));
}

// The listing has to tell a key that is empty from one that is absent, and a file that does not
// load has to stop the commands that read it, not just the listing. The steps share one file:
// first a good one, then broken ones, then none at all.
TEST_F(Locations, ListsTheLocationsOrSaysWhyTheFileDoesNotLoad) {
    // The cabin section sets one key, to a quoted empty string. So its area is listed as "(empty)"
    // and its other four codes as "(not set: dials as empty)".
    write_text(file, fixture + "[cabin]\narea_code = \"\"\n");
    Outcome listed = trovanel("locations");
    EXPECT_EQ(listed.status, 0) << listed.output;
    // The whole output is compared, and it ends with the "--" line that the fixture puts before
    // standard error. Nothing after that line means the command printed no error or warning.
    EXPECT_EQ(listed.output, "home\n"
                             "  country  1\n"
                             "  area     510\n"
                             "  int      011\n"
                             "  nat      1\n"
                             "  prefix   (empty)\n"
                             "\n"
                             "office\n"
                             "  country  44\n"
                             "  area     20\n"
                             "  int      00\n"
                             "  nat      0\n"
                             "  prefix   9,\n"
                             "\n"
                             "cabin\n"
                             "  country  (not set: dials as empty)\n"
                             "  area     (empty)\n"
                             "  int      (not set: dials as empty)\n"
                             "  nat      (not set: dials as empty)\n"
                             "  prefix   (not set: dials as empty)\n"
                             "--\n");
    const std::string shown = file.string();
    const struct {
        std::string text;
        std::string says;
    } broken[] = {
        {"# desks\n[Tokyo desk]\ncountry_code = 81\n",
         "trovanel: the location file " + shown +
             ", line 2: the line is not a [location], a key = value or a comment: [Tokyo "
             "desk]\ntrovanel: a location name with blanks, '#' or ']' is written in quotes, as "
             "in [\"Tokyo desk\"]"},
        {"[home]\nCountry_Code = 1\ndial_tone = 1\n",
         "trovanel: the location file " + shown +
             ", line 3: unknown key; a location's keys are country_code, area_code, int_code, "
             "nat_code and custom_prefix: dial_tone = 1\n"},
        {"[Home]\n[home]\n",
         ", line 2: a location of this name is above it already (names must differ by more "
         "than letter case): [home]\n"},
    };
    for (const auto &b : broken) {
        write_text(file, b.text);
        // The commands cover listing, editing, composing and dialing, since each of them has to
        // load the file first.
        for (const char *command : {"locations", "locations remove home",
                                    "compose 555 --location home", "dial 2 --location home"}) {
            Outcome outcome = trovanel(command);
            // A file that does not load gives 3, apart from the 2 that a refused edit gives in the
            // table of edits.
            EXPECT_EQ(outcome.status, 3) << command << "\n" << outcome.output;
            EXPECT_NE(outcome.output.find(b.says), std::string::npos) << command << "\n"
                                                                      << outcome.output;
            // The remove among the commands is the one that could have rewritten the file; a text
            // it cannot load must stay as it was for the user to mend.
            EXPECT_EQ(read_text(file), b.text) << command;
        }
    }
    // Only the file goes; its folder stays, so the add further down has a place to create the new
    // one.
    fs::remove(file);
    Outcome missing = trovanel("locations");
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.output.find("cannot read the location file " + shown +
                                  ": No such file or directory"),
              std::string::npos)
        << missing.output;
    // add makes the file when there is none.
    Outcome added = trovanel("locations add home --country 1 --area 510 --int 011 --nat 1");
    EXPECT_EQ(added.status, 0) << added.output;
    // The command gave no --prefix, yet the text equals home, which has a custom_prefix line with
    // nothing after the equals sign. An omitted prefix is therefore written as an empty one.
    EXPECT_EQ(read_text(file), home);
}

// Any name a user can type comes back from the loader as it was typed.
TEST_F(Locations, NamesLoadBackUnchanged) {
    // The names use characters that mean something in the file (quotes, brackets, '#', '=', blanks
    // at either end), a backslash, and letters outside ASCII. None holds both kinds of quote, as
    // such a name is refused.
    const std::vector<std::string> names = {"Tokyo desk",
                                            "  two leading blanks",
                                            "trailing blank ",
                                            "it's",
                                            "say \"hi\"",
                                            "]",
                                            "a]b",
                                            "[x]",
                                            "# not a comment",
                                            "a = b",
                                            "tab\\t? no: ta#b",
                                            "{",
                                            "Zürich Büro",
                                            "Ёлка",
                                            "東京"};
    // These strings have the shape that loaded() returns: the name, then the five codes, each
    // after a bar. An empty code leaves nothing after its bar, so home ends in "|1|", whereas an
    // absent key would show "-".
    std::vector<std::string> expected = {"home|1|510|011|1|", "office|44|20|00|0|9,"};
    for (const std::string &name : names) {
        // word() carries the name through the shell unchanged: it's goes out as 'it'\''s', so a
        // difference found later comes from the program and not from the shell.
        Outcome outcome = trovanel("locations add " + word(name) +
                                   " --country 81 --area 3 --int 010 --nat 0 --prefix 0,");
        // The expected list grows with each name, so after one failed add each later comparison
        // would fail as well. The ASSERT forms end the test at the first bad name.
        ASSERT_EQ(outcome.status, 0) << name << "\n" << outcome.output;
        expected.push_back(name + "|81|3|010|0|0,");
        // The whole file is loaded again after each add, so a name that spoils a section written
        // earlier is caught at once, as is one that is not put at the end.
        ASSERT_EQ(loaded(file), expected) << name << "\n" << read_text(file);
    }
    // Each of them is found again by its name, and shown as it is.
    Outcome listed = trovanel("locations");
    for (const std::string &name : names) {
        // The line breaks on both sides make the name match a full line of the listing, so "]"
        // cannot be satisfied by the end of "a]b". The home section comes first, so each of these
        // names has a line break before it.
        EXPECT_NE(listed.output.find("\n" + name + "\n"), std::string::npos) << name;
        Outcome removed = trovanel("locations remove " + word(name));
        EXPECT_EQ(removed.status, 0) << name << "\n" << removed.output;
    }
    // With the added names removed again the file must equal the fixture byte for byte, so the
    // removals leave no stray blank lines or changed values.
    EXPECT_EQ(read_text(file), fixture);
    // The shell's printf turns \n into a real line break inside the argument. Command substitution
    // drops line breaks at the end only, so the one in the middle reaches the program.
    Outcome control =
        trovanel("locations add \"$(printf 'line\\nbreak')\" --country 1 --area 2 --int 3 --nat 4");
    EXPECT_EQ(control.status, 2);
    EXPECT_NE(control.output.find("a location name cannot hold a line break"), std::string::npos)
        << control.output;
}

// A file with what the writer does not keep is rewritten only with --force,
// and then the old file stays beside it as location.ini.bak.
TEST_F(Locations, WhatTheWriterLosesNeedsForceAndIsKept) {
    const std::string by_hand = "# my desks\n"
                                "[home]\n"
                                "country_code = 1   # USA\n"
                                "area_code    = 510\n"
                                "int_code=011\n"
                                "nat_code = 1\n"
                                "custom_prefix = \"\"\n"
                                "\n"
                                "\n"
                                "[office]\n"
                                "country_code\t= 44\narea_code\t= 20\nint_code\t= 00\n"
                                "nat_code\t= 0\ncustom_prefix\t= 9,\n\n";
    write_text(file, by_hand);
    // The same command is used twice, with --force as the only difference between the refusal and
    // the rewrite.
    const std::string add = "locations add Cabin --country 1 --area 2 --int 3 --nat 4";
    Outcome refused = trovanel(add);
    EXPECT_EQ(refused.status, 2) << refused.output;
    // A refusal must come before anything is written: the old text stands and no backup has
    // appeared.
    EXPECT_EQ(read_text(file), by_hand);
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    const std::string shown = file.string();
    EXPECT_NE(refused.output.find("trovanel: " + shown +
                                  " holds text that rewriting it would lose:\n"
                                  "trovanel:   line 1 (comment): # my desks\n"
                                  "trovanel:   line 3 (comment after the text): country_code = 1 "
                                  "  # USA\n"
                                  "trovanel:   line 8 (blank line)\n"
                                  "trovanel:   and 4 lines that the writer writes in its own form"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("trovanel: nothing was changed; with --force the file is "
                                  "rewritten and the old one kept as " +
                                  shown + ".bak\n"),
              std::string::npos)
        << refused.output;

    Outcome forced = trovanel(add + " --force");
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(read_text(file), fixture + written("[Cabin]", "1", "2", "3", "4", ""));
    EXPECT_EQ(read_text(file.string() + ".bak"), by_hand);
    EXPECT_NE(forced.output.find("trovanel: the old location file is kept as " + shown + ".bak"),
              std::string::npos)
        << forced.output;
    // The file is now in the writer's form: the next edit needs no --force
    // and leaves the backup as it is.
    Outcome next = trovanel("locations remove cabin");
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(read_text(file), fixture);
    // The backup still holds the hand-written text. Had the second edit made a backup too, it
    // would have replaced that text with the already rewritten file.
    EXPECT_EQ(read_text(file.string() + ".bak"), by_hand);
}

// The list of what would be lost names what would be lost, however long
// the file: here one comment among 100,000 locations.
TEST_F(Locations, WhatWouldBeLostIsFoundInALargeFile) {
    std::string text;
    const int sections = 100000;
    const int comment_after = 61234;
    int comment_line = 0;
    for (int i = 0; i < sections; ++i) {
        text += written("[desk" + std::to_string(i) + "]", "44", "20", "00", "0", "");
        if (i == comment_after) {
            comment_line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
            text += "# the desk above moves in May\n";
        }
    }
    write_text(file, text);
    Outcome refused = trovanel("locations add Cabin --country 1 --area 2 --int 3 --nat 4");
    // On a failure only the first 2,000 characters are shown, so a long list of lines does not
    // flood the log.
    EXPECT_EQ(refused.status, 2) << refused.output.substr(0, 2000);
    // Equality shows that the comment is the only line reported. It pushes each later line down by
    // one, and none of those may be listed as lost or as changed in form.
    EXPECT_EQ(refused.output, "--\ntrovanel: " + file.string() +
                                  " holds text that rewriting it would lose:\n"
                                  "trovanel:   line " +
                                  std::to_string(comment_line) +
                                  " (comment): # the desk above moves in May\n"
                                  "trovanel: nothing was changed; with --force the file is "
                                  "rewritten and the old one kept as " +
                                  file.string() + ".bak\n");
    EXPECT_EQ(read_text(file), text);
}

// A save killed at any of its system calls leaves the old file or the new
// one, never a mixture or none, and a backup only beside the new one.
TEST_F(Locations, AKilledSaveLeavesTheOldFileOrTheNew) {
    // The comment on top makes --force necessary and a backup due, so the save under test takes
    // the path with the most steps.
    const std::string by_hand = "# by hand\n" + fixture;
    const std::string after = fixture + written("[Cabin]", "1", "2", "3", "4", "");
    const std::string add = "locations add Cabin --country 1 --area 2 --int 3 --nat 4 --force";
    int killed_old = 0;
    int killed_new = 0;
    for (const char *call : {"openat", "write", "fsync", "rename", "unlink", "close"}) {
        // For each system call, n moves the kill one call further on, until a run ends with status
        // 0 and the loop breaks. The bound of 200 only keeps the loop finite should no run get
        // that far.
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
            // The file and its backup are put back before each run, because the previous run may
            // have replaced one and made the other. The rest of the folder is not cleared, so the
            // next save has to cope with whatever else a killed one left there.
            write_text(file, by_hand);
            fs::remove(file.string() + ".bak");
            // LeakSanitizer cannot run under a tracer: off for the traced run, so
            // that a run that got past its last such call exits 0.
            Outcome outcome = trovanel(add, "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" " +
                                                shell_quoted(TROVANEL_STRACE) +
                                                " -f -o /dev/null -e trace=" + std::string(call) +
                                                " -e inject=" + call +
                                                ":signal=KILL:when=" + std::to_string(n) + " ");
            std::string now = read_text(file);
            bool backup = fs::exists(file.string() + ".bak");
            // The file's content decides which side of the switch the kill fell on. The old text
            // must have no backup beside it; anything else must be the complete new text, so a
            // half-written or empty file fails the comparison.
            if (now == by_hand) {
                EXPECT_FALSE(backup);
                killed_old += outcome.status != 0;
            } else {
                EXPECT_EQ(now, after);
                // A kill can fall after the new file is in place but before its backup is, so a
                // missing backup is allowed here. One that exists must hold the whole old text.
                if (backup) {
                    EXPECT_EQ(read_text(file.string() + ".bak"), by_hand);
                }
                killed_new += outcome.status != 0;
            }
            // A run that was not killed has no such leeway: both the new file and the backup must
            // be there.
            if (outcome.status == 0) {
                EXPECT_EQ(now, after);
                EXPECT_TRUE(backup);
                break; // the run got past its last such call
            }
            EXPECT_NE(outcome.status, 0);
        }
    }
    // Some kills came before the new file was in place, some after.
    EXPECT_GT(killed_old, 0);
    EXPECT_GT(killed_new, 0);
}

// One number, the options that say where it is dialed from, and the expected result. An empty
// location leaves the choice to the program, and the text is passed on unquoted so that it can
// hold several options.
struct ComposeCase {
    std::string number;
    std::string location; // --location, or the codes
    std::string dial_string;
    bool dials; // whether the dial plays it to its end
};

// compose prints what the command dials: the recording decodes to it.
TEST_F(Locations, ComposeShowsWhatTheDialPlays) {
    // The location without codes is written straight into the file, since the add command refuses
    // an empty country code.
    write_text(file, fixture + written("[\"no codes\"]", "", "", "", "", ""));
    // From home (country 1, area 510), +1 510 555 1234 drops both codes and gives 5551234, +1 408
    // keeps its area code after the national 1, and +44 gets 011 in front. From office, +44 161
    // 496 0000 becomes "9," then 0 then 1614960000. A number without '+' has no codes compared or
    // removed, so 020 7946 0000 only gains the "9,".
    const ComposeCase cases[] = {
        {"+1 (510) 555-1234", "--location home", "5551234", true},
        {"+1 (408) 555-1234", "--location HOME", "14085551234", true},
        {"+44 20 7946 0000", "--location home", "011442079460000", true},
        {"+44 20 7946 0000", "--location office", "9,79460000", true},
        {"+44 161 496 0000", "--location office", "9,01614960000", true},
        {"020 7946 0000", "--location office", "9,02079460000", true},
        {"555-1234 ext. 22", "", "555123422", true},
        {"*67 555 1234#", "--location home", "*675551234#", true},
        {"+44 20 7946 0000", "--location 'no codes'", "442079460000", true},
        {"+61 2 5550 1234", "--country 61 --area 2 --int 0011 --nat 0 --prefix 1,", "1,55501234",
         true},
        {"1+2", "--location home", "1+2", false},
    };
    for (const ComposeCase &c : cases) {
        SCOPED_TRACE(c.number + " " + c.location);
        Outcome composed = trovanel("compose " + shell_quoted(c.number) + " " + c.location);
        EXPECT_EQ(composed.status, c.dials ? 0 : 1) << composed.output;
        // The dial string is the first line of output even for "1+2", where the status is 1: it is
        // printed although the dial would not reach its end.
        EXPECT_EQ(composed.output.substr(0, composed.output.find('\n')), c.dial_string);
    }
    // The same numbers dialed: a contact of each, dialed from the location
    // by --location and --number, heard by the decoder.
    std::string cards;
    // Each row gets a card, even those not dialed below, so that row i is contact i + 1 and the
    // index can serve as the contact's number.
    for (const ComposeCase &c : cases) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Case;\r\nTEL;TYPE=HOME:" + c.number +
                 "\r\nEND:VCARD\r\n";
    }
    write_text(device / "contacts.vcf", cards);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const ComposeCase &c = cases[i];
        // Only rows that dial to their end and name a location are played; rfind from position 0
        // tests whether the options begin with --location. The row with bare codes and the one
        // with no options are left to compose.
        if (!c.dials || c.location.rfind("--location", 0) != 0) {
            continue;
        }
        SCOPED_TRACE(c.number + " " + c.location);
        // Without this, a dial that recorded nothing could be judged by the previous row's
        // recording and pass or fail for the wrong reason.
        fs::remove(recording);
        Outcome dialed =
            trovanel("dial " + std::to_string(i + 1) + " --number home " + c.location +
                     " --audio-device null --record " + shell_quoted(recording) + " -q");
        EXPECT_EQ(dialed.status, 0) << dialed.output;
        std::string heard =
            shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string()).symbols;
        std::string expected = c.dial_string;
        // A comma is a pause and has no tone to decode, so "9,79460000" must be heard as
        // "979460000".
        expected.erase(std::remove(expected.begin(), expected.end(), ','), expected.end());
        EXPECT_EQ(heard, expected);
    }
}

// The explanation names the location or codes used, the prefix and the rule applied, so the rows
// take one number through each rule: local, national, international, and as it stands. After them
// come the built-in location and the inputs that compose refuses.
TEST_F(Locations, ComposeExplainsItsRule) {
    const struct {
        std::string arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"'+44 20 7946 0000' --location office --explain",
         {"9,79460000",
          "from: the location \"office\": country 44, area 20, international 00, "
          "national 0, custom prefix 9,",
          "custom prefix: \"9,\" comes first of all, before every dial string",
          "rule: local: the number is of the location's country (44) and area (20), so it is "
          "dialed without them",
          "pauses: each ',' waits a second"}},
        {"'+1 408 555 1234' --explain",
         {"14085551234",
          "from: the location \"home\", the first of the dialog's list: country 1, area 510, "
          "international 011, national 1, custom prefix (empty)",
          "custom prefix: none",
          "rule: national: the number is of the location's country (1) but does not go on with "
          "its area code 510, so the national prefix 1 comes first, then the number from its "
          "area code on"}},
        {"'+44 20 7946 0000' --explain --country 1 --area 510 --int 011",
         {"011442079460000",
          "from: the codes given (a code not given is empty): country 1, area 510, "
          "international 011, national (empty), custom prefix (empty)",
          "rule: international: after its '+' the number does not begin with the location's "
          "country code 1, so the international prefix 011 comes first, then the number with "
          "its own country code"}},
        {"'(510) 555-1234' --explain",
         {"5105551234", "rule: as it stands: the number has no leading '+', so it is dialed as "
                        "written, with no country or area code compared"}},
    };
    for (const auto &c : cases) {
        Outcome outcome = trovanel("compose " + c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments << "\n" << outcome.output;
        size_t at = 0;
        for (const std::string &line : c.lines) {
            // Each search starts where the previous line was found, which checks the order as well
            // as the presence. The added line break means the text must run to the end of its
            // output line.
            size_t found = outcome.output.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << "\nin\n" << outcome.output;
            // A line that is missing leaves the position alone, so the lines after it are still
            // checked and reported on their own.
            at = found == std::string::npos ? at : found;
        }
    }
    // An empty file is valid and holds no locations, unlike a broken one, which ends compose with
    // 3. The built-in country 1 and area 510 then make +1 408 555 1234 a national call.
    write_text(file, "");
    Outcome builtin = trovanel("compose '+1 408 555 1234' --explain");
    EXPECT_NE(builtin.output.find("14085551234\nfrom: the built-in location, as " + file.string() +
                                  " holds none: country 1, area 510"),
              std::string::npos)
        << builtin.output;
    // Status 1 means that the number itself cannot be dialed, or not to its end; status 2 means
    // that the arguments are wrong. In "1+2" the '+' is the second symbol, and the row of 1,024
    // digits is one past the limit of 1,023.
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } refused[] = {
        {"n/a", 1, "trovanel: nothing of \"n/a\" can be dialed"},
        {"'1+2'", 1, "trovanel: the dial would stop at symbol 2 ('+'), which no tone plays"},
        {"1 --location home --country 1", 2, "--location excludes --country"},
        {"1 --country x1", 2, "trovanel: a country code is digits, without '+', not \"x1\""},
        {"1 --country '' --area 510", 2,
         "trovanel: a country code is digits, without '+', not \"\""},
        {"1 --area 510 --int 011", 2, "trovanel: --country is needed with the other codes"},
        {"1 --location nowhere", 2, "trovanel: there is no location \"nowhere\" in "},
        {std::string(1024, '5'), 2, "trovanel: a number is at most 1023 bytes"},
    };
    // The built-in case emptied the file; these rows run with the two usual locations again.
    write_text(file, fixture);
    for (const auto &r : refused) {
        Outcome outcome = trovanel("compose " + r.arguments);
        EXPECT_EQ(outcome.status, r.status) << r.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(r.says), std::string::npos) << outcome.output;
    }
}

// dial --location --number chooses without the dialog, and refuses what
// the contact or the file does not have.
TEST_F(Locations, DialChoosesByLocationAndNumber) {
    // Adaeze Okafor: Home +44 20 7946 0999, Work +44 20 7946 0321, Work2
    // +44 161 496 0800.
    Outcome dialed = trovanel("dial 2 --location OFFICE --number Work2 --audio-device null "
                              "--record " +
                              shell_quoted(recording));
    EXPECT_EQ(dialed.status, 0) << dialed.output;
    // The printed string keeps the pause, 9,01614960800, while the decoder's result below has no
    // comma. The leading 0 is office's national prefix, as area 161 is not its own 20.
    EXPECT_NE(dialed.output.find("Dialing: 9,01614960800"), std::string::npos) << dialed.output;
    EXPECT_EQ(shell_run::decode_dtmf(TROVANEL_SOX, TROVANEL_MULTIMON, recording.string()).symbols,
              "901614960800");
    // These rows rely on the order of the demo device's contacts, which SetUp copies: contact 2
    // has Home, Work and Work2, contact 5 has no numbers, and there are fewer than 99 in all. A
    // change to that file can break them.
    const struct {
        std::string arguments;
        std::string says;
    } refused[] = {
        {"dial 2 --location home --number Mobile",
         "trovanel: contact 2 has no Mobile number; its numbers: Home, Work, Work2"},
        {"dial 5 --number home",
         "trovanel: contact 5 has no Home number; it has no numbers at all"},
        {"dial 2 --number Fax",
         "trovanel: --number: a kind is one of Home, Home2, Work, Work2, Mobile, Radio, not "
         "\"Fax\""},
        {"dial 2 --location nowhere", "trovanel: --location: there is no location \"nowhere\" in "},
        {"dial 99 --number home", "trovanel: there is no contact 99 in "},
        {"dial 2 --number home --script 'press 1'",
         "trovanel: --location and --number make the dialog's choice; give them or --script, "
         "not both"},
    };
    for (const auto &r : refused) {
        Outcome outcome = trovanel(r.arguments + " --audio-device null");
        EXPECT_EQ(outcome.status, 2) << r.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(r.says), std::string::npos) << outcome.output;
    }
}

// The program is run directly rather than through trovanel(), which would add --device and split
// off standard error. Help must therefore work with no device named.
TEST_F(Locations, HelpShowsAWorkedExample) {
    for (const char *command :
         {"--help", "locations --help", "locations add --help", "compose --help", "dial --help"}) {
        Outcome help = shell_run::run(shell_quoted(TROVANEL_HOST) + " " + command + " 2>&1");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.output.find("location"), std::string::npos) << command << help.output;
    }
    Outcome help = shell_run::run(shell_quoted(TROVANEL_HOST) + " locations --help 2>&1");
    // The example is the same command that the first row of the edit table runs, so what the help
    // tells users to type is also tested for its effect.
    EXPECT_NE(help.output.find("trovanel locations add \"Tokyo desk\" --country 81 --area 3 "
                               "--int 010 --nat 0"),
              std::string::npos)
        << help.output;
}

} // namespace
