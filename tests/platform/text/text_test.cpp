#include "stand_in_win32.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The length passed includes the terminator, so the count does too and one is taken off: "abc"
// gives 4 and a string of 3. Results over 64 units fail the check.
std::wstring convert(UINT code_page, const std::string &text) {
    WCHAR out[64];
    const int count =
        MultiByteToWideChar(code_page, 0, text.c_str(), static_cast<int>(text.size()) + 1, out, 64);
    EXPECT_GT(count, 0);
    return count > 0 ? std::wstring(out, static_cast<size_t>(count - 1)) : std::wstring();
}

TEST(MultiByteToWideChar, Utf8) {
    EXPECT_EQ(convert(CP_UTF8, "\\Program Files\\5.wav"), L"\\Program Files\\5.wav");
    EXPECT_EQ(convert(CP_UTF8, "M\xc3\xbasica \xe2\x99\xab \xf0\x9f\x8e\xb5"),
              L"M\u00fasica \u266b \U0001f3b5");
}

TEST(MultiByteToWideChar, Utf8ReplacesWhatItCannotConvert) {
    // A lone continuation byte, a cut-short sequence, an overlong form and an
    // encoded surrogate.
    EXPECT_EQ(convert(CP_UTF8, "a\x80"
                               "b"),
              L"a?b");
    // Each byte that cannot be used gives its own question mark, here two for the cut-short
    // sequence.
    EXPECT_EQ(convert(CP_UTF8, "a\xe2\x99"), L"a??");
    EXPECT_EQ(convert(CP_UTF8, "\xc0\xaf"), L"??");
    EXPECT_EQ(convert(CP_UTF8, "\xed\xa0\x80"), L"???");
}

TEST(MultiByteToWideChar, SystemCodePageIsTheLocale) {
    // The locale is process-wide, so CP_ACP follows this call until the test sets "C" again.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(convert(CP_ACP, "M\xc3\xbasica"), L"M\u00fasica");
    // The literal is split because "\xffb" would be read as one hex escape.
    EXPECT_EQ(convert(CP_ACP, "a\xff"
                              "b"),
              L"a?b");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(convert(CP_ACP, "abc"), L"abc");
}

TEST(MultiByteToWideChar, SizesAndBounds) {
    // Length -1 counts the terminator, length 3 does not; size 0 only asks for the count.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);
    WCHAR out[4] = {L'x', L'x', L'x', L'x'};
    // Four units do not fit three: 0, and nothing past the third is written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, out, 3), 0);
    EXPECT_EQ(out[3], L'x');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(std::wstring(out), L"abc");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, out, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, out, 4), 0);
    // Code page 1252 is not supported here, so even plain ASCII gives 0.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, out, 4), 0);
}

} // namespace
