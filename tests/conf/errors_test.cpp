// The default handler's messages on standard error.
#include "conf_test_support.h"

namespace {

struct Message {
    // Kept as int because the last row holds CONF_FILE_TOO_LARGE + 1, which C++ does not convert
    // to ConfError without a cast.
    int code;
    const char *text; // null: no line text
    const char *expected;
};

// Each expected text is the whole output. A null text leaves nothing after "f.ini(3): ", while
// some codes drop the line text or the line number even when given them, and CONF_SILENT prints
// nothing.
const Message messages[] = {
    {CONF_OK, "x", "f.ini(3): x\nUnexplained error\n"},
    {CONF_OPEN_FAILED, "x", "Cannot open configuration file `f.ini'.\n"},
    {CONF_CREATE_FAILED, nullptr, "Cannot create configuration file `f.ini'.\n"},
    {CONF_SYNTAX_ERROR, "x", "f.ini(3): x\nSyntax error\n"},
    {CONF_UNKNOWN_PARAMETER, "x", "f.ini(3): x\nUnrecognized parameter\n"},
    {CONF_INTERNAL_ERROR, nullptr, "f.ini(3): \nInternal error\n"},
    {CONF_INVALID_NUMBER, "x", "f.ini(3): x\nInvalid number\n"},
    {CONF_OUT_OF_RANGE, "x", "f.ini(3): x\nOut of range\n"},
    {CONF_NO_MEMORY, "x", "f.ini(3): x\nCannot allocate memory.\n"},
    {CONF_BAD_BOOL, "x", "f.ini(3): x\nIt must be specified TRUE or FALSE.\n"},
    {CONF_SECTION_IN_USE, "x", "f.ini(3): x\nThe section name is already used.\n"},
    {CONF_NO_CLOSING_BRACE, "x", "f.ini(3)\nThere is no closing brace.\n"},
    {CONF_SILENT, "x", ""},
    {CONF_LINE_TOO_LONG, "x", "f.ini(3)\nThe line is longer than 16777216 bytes.\n"},
    {CONF_TOO_MANY_LINES, nullptr, "f.ini(3)\nThe file has more than 2147483647 lines.\n"},
    {CONF_FILE_TOO_LARGE, nullptr, "Configuration file `f.ini' is larger than 268435456 bytes.\n"},
    {CONF_FILE_TOO_LARGE + 1, "x", "f.ini(3): x\nUnexplained error\n"},
};

TEST(DefaultHandler, PrintsTheMessageOfEachCode) {
    for (const Message &m : messages) {
        // GoogleTest allows one stderr capture at a time, so each pass must end its own before the
        // next begins.
        testing::internal::CaptureStderr();
        conf_report_error(static_cast<ConfError>(m.code), "f.ini", 3, m.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), m.expected) << "code " << m.code;
    }
}

TEST(DefaultHandler, IsInstalledAgainWhenTheHandlerIsCleared) {
    // Installing the recorder first gives the null something to undo; without it the test could
    // pass on the initial handler.
    conf_set_error_handler(record_report);
    conf_set_error_handler(nullptr);
    testing::internal::CaptureStderr();
    // Were the recorder still installed, the report would go to it and the capture would stay
    // empty.
    EXPECT_EQ(conf_load("/nonexistent/locations.ini", nullptr, CONF_SECTIONED), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot open configuration file `/nonexistent/locations.ini'.\n");
}

} // namespace
