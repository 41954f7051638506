// The script grammar: what is taken, and the message for what is not.
#include "ui_test_support.h"

#include <cstring>

namespace {

// Feeds script texts to the parser and checks how many actions it takes or what message it gives.
// stand_in_ui_test_script gives the message as a string, empty when the script is taken;
// stand_in_ui_use_script returns 0 or -1 and writes the message to the caller's buffer. A script
// that is taken stays behind as the current one, so the tests read the count of actions left after
// the call to see what it did.
class UiScripts : public UiTest {};

TEST_F(UiScripts, SoundScriptsAreTaken) {
    struct Case {
        const char *script;
        std::size_t actions;
    };
    // Semicolons and line ends both part actions, and empty ones between them are not counted, so
    // the second script has none. Words are taken in either case and may be parted by tabs.
    const Case cases[] = {
        {"", 0},
        {" ;; \n\r\n ; ", 0},
        {"select 1001 0; press 1", 2},
        {"SELECT 1002 2\npress 2\r\nBox OK", 3},
        {"\tpress\t-1 ;box -5;box 2147483647", 3},
        {"press 65535; press -32768; select 1 2147483647", 3},
        {"box yes;box no;box abort;box retry;box ignore;box cancel;box ok", 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stand_in_ui_test_script(c.script), "") << c.script;
        EXPECT_EQ(stand_in_ui_script_actions_left(), c.actions) << c.script;
    }
    // The last case left seven actions, so a count of 0 shows that a null script takes the current
    // one away.
    EXPECT_EQ(stand_in_ui_use_script(nullptr, nullptr, 0), 0);
    EXPECT_EQ(stand_in_ui_script_actions_left(), 0u);
}

TEST_F(UiScripts, FaultsAreNamedByActionAndLine) {
    struct Case {
        const char *script;
        const char *message;
    };
    const Case cases[] = {
        {"prss 1", "action 1 (line 1): unknown action \"prss\"; expected select, press or box"},
        {"press", "action 1 (line 1): too few words; expected \"press ID\""},
        {"press 1 2", "action 1 (line 1): too many words; expected \"press ID\""},
        {"select 1001", "action 1 (line 1): too few words; expected \"select ID INDEX\""},
        {"box", "action 1 (line 1): too few words; expected \"box ANSWER\""},
        {"select x 1",
         "action 1 (line 1): \"x\" is not a control id (a number from -32768 to 65535)"},
        {"press 65536",
         "action 1 (line 1): \"65536\" is not a control id (a number from -32768 to 65535)"},
        {"press 1x",
         "action 1 (line 1): \"1x\" is not a control id (a number from -32768 to 65535)"},
        {"select 1 -1", "action 1 (line 1): \"-1\" is not an entry index (a number from 0)"},
        {"select 1 99999999999999999999999",
         "action 1 (line 1): \"99999999999999999999999\" is not an entry index (a number from 0)"},
        {"box maybe", "action 1 (line 1): the box answer \"maybe\" is not ok, cancel, yes, no, "
                      "abort, retry, ignore or a number"},
        {"press 1;\n\nbox ok; box nope",
         "action 3 (line 3): the box answer \"nope\" is not ok, cancel, yes, no, abort, retry, "
         "ignore or a number"},
        {"press \x1b[2J", "action 1 (line 1): \"?[2J\" is not a control id (a number from -32768 "
                          "to 65535)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(stand_in_ui_test_script(c.script), c.message) << c.script;
    }
}

TEST_F(UiScripts, AFaultLeavesTheScriptInPlace) {
    UI_SCRIPT("press 1; press 2");
    EXPECT_NE(stand_in_ui_test_script("press"), "");
    EXPECT_EQ(stand_in_ui_script_actions_left(), 2u);
}

TEST_F(UiScripts, TheCInterfaceCutsMessagesToTheBuffer) {
    char error[16];
    // The fill shows which bytes the call wrote.
    std::memset(error, '#', sizeof error);
    EXPECT_EQ(stand_in_ui_use_script("prss", error, 10), -1);
    // The size counts the ending null: 10 leaves room for nine characters, and error[10] must stay
    // as it was.
    EXPECT_EQ(std::string(error), "action 1 ");
    EXPECT_EQ(error[10], '#');
    std::memset(error, '#', sizeof error);
    // With size 0 there is no room even for the null, so nothing is written.
    EXPECT_EQ(stand_in_ui_use_script("prss", error, 0), -1);
    EXPECT_EQ(error[0], '#');
    EXPECT_EQ(stand_in_ui_use_script("prss", nullptr, 10), -1);
    // A UTF-8 character is not split.
    char cut[33];
    // The text up to the opening quote is 20 bytes, so 21 holds just that and the null. At 22 one
    // byte is free, but the character needs two and is left out whole; at 23 it fits.
    EXPECT_EQ(stand_in_ui_use_script("press \xc3\xa9", cut, 21), -1);
    EXPECT_EQ(std::string(cut), "action 1 (line 1): \"");
    EXPECT_EQ(stand_in_ui_use_script("press \xc3\xa9", cut, 22), -1);
    EXPECT_EQ(std::string(cut), "action 1 (line 1): \"");
    EXPECT_EQ(stand_in_ui_use_script("press \xc3\xa9", cut, 23), -1);
    EXPECT_EQ(std::string(cut), "action 1 (line 1): \"\xc3\xa9");
}

} // namespace
