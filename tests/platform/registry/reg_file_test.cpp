// The .reg file reader: regedit's formats and encodings, and malformed files.

#include "../../support/mutation.h"
#include "registry_test_control.h"
#include "registry_test_support.h"
#include "stand_in_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string data_path(const std::string &name) {
    return std::string(TROVANEL_TEST_DATA) + "/registry/" + name;
}

// Reads in binary, so that the CRLF line ends and the byte order marks arrive as stored. A missing
// file is noted as a failure and yields an empty text.
std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Load {
    int result;
    std::string error;
};

// The size goes along with the bytes, so a NUL within them reaches the reader. The error text is
// taken up to its terminator, so the loader has to write one on success too, where the text is
// expected to be empty.
Load load_text(const std::string &source, const std::string &bytes) {
    char error[512];
    int result = stand_in_registry_load_text(source.c_str(), bytes.data(), bytes.size(), error,
                                             sizeof error);
    return {result, error};
}

// UTF-8 text as UTF-16LE bytes with regedit's byte order mark.
std::string utf16le_with_bom(const std::string &utf8) {
    std::string out = "\xFF\xFE";
    // Appends one 16-bit unit, low byte first.
    auto put = [&out](uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        uint32_t c;
        // The lead byte tells how many bytes the character has. Nothing is checked here: the input
        // must be valid UTF-8, or the loop below could read past its end.
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        c = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);
        // Each further byte adds six bits. For C3 BC the lead leaves 3, and 3 * 64 + 0x3C gives
        // 0xFC, the letter ü.
        for (size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        i += length;
        // Characters past FFFF need a surrogate pair. U+1F3B5 less 0x10000 is F3B5; its upper bits
        // are 3C and its lower ten 3B5, so the units are D83C and DFB5.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// "source:line: reason" with a line number and a reason on one line.
bool names_a_line(const std::string &error, const std::string &source) {
    // Comparing from position 0 is harmless for an error shorter than the source name: it is
    // simply unequal.
    if (error.compare(0, source.size() + 1, source + ":") != 0) {
        return false;
    }
    size_t at = source.size() + 1;
    size_t digits = 0;
    while (at < error.size() && std::isdigit(static_cast<unsigned char>(error[at]))) {
        ++at;
        ++digits;
    }
    // With the source fuzz.reg, "fuzz.reg:3: x" passes, while "fuzz.reg: x" has no digits and
    // "fuzz.reg:3: " has no reason. The position is at most the length of the text, so compare
    // does not throw.
    return digits > 0 && error.compare(at, 2, ": ") == 0 && error.size() > at + 2 &&
           error.find_first_of("\r\n") == std::string::npos;
}

std::string without_cr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The registry is one store for the whole process. It is reset before a test so that nothing left
// over is read, and after it so that nothing stays behind for other tests.
class RegFile : public ::testing::Test {
  protected:
    void SetUp() override { stand_in_registry_reset(); }
    void TearDown() override { stand_in_registry_reset(); }
};

// One value the registry should hold. A null name means the default value of the key, the one a
// .reg file writes as @.
struct Expected {
    HKEY root;
    const wchar_t *subkey;
    const wchar_t *name;
    DWORD type;
    std::vector<BYTE> data;
};

void expect_values(const std::vector<Expected> &expected) {
    for (const Expected &e : expected) {
        SCOPED_TRACE(std::wstring(e.subkey) + L" : " + (e.name ? e.name : L"@"));
        Queried q = query_value(e.root, e.subkey, e.name);
        // The assertion leaves this helper, not the test that called it, so the remaining values
        // are skipped while the test runs on.
        ASSERT_EQ(q.status, ERROR_SUCCESS);
        EXPECT_EQ(q.type, e.type);
        EXPECT_EQ(q.data, e.data);
    }
}

// The capitals differ from the Software written in several of the texts below, so these lookups
// also show that key names are matched without regard to case.
const wchar_t trovanel_key[] = L"SOFTWARE\\Apps\\Trovanel";

TEST_F(RegFile, Version5ExportReadsTheSameInEveryEncodingRegeditWrites) {
    // The file on disk is UTF-8 with CRLF, and the other encodings are made from it, so the
    // contents cannot drift apart.
    const std::string utf8 = read_bytes(data_path("version5_export.reg"));
    struct Encoding {
        const char *name;
        std::string bytes;
    };
    const Encoding encodings[] = {
        {"UTF-16LE with BOM and CRLF, as regedit exports", utf16le_with_bom(utf8)},
        {"UTF-16LE with BOM and LF", utf16le_with_bom(without_cr(utf8))},
        {"UTF-8 with CRLF", utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with LF", without_cr(utf8)},
    };
    // The text of the dialers value is built with its length, 12 units: tone and its NUL, pulse
    // and its NUL, and the NUL that ends the list. Without the length the string would stop after
    // tone.
    const std::vector<Expected> expected = {
        {HKEY_LOCAL_MACHINE, trovanel_key, L"installdir", REG_SZ, sz(L"\\Program Files\\Trovanel")},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"tonedelay", REG_DWORD, dword_bytes(100)},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"greeting", REG_SZ, sz(L"say \"hi\"")},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"city", REG_SZ, sz(L"Z\u00fcrich")},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"tune", REG_SZ, sz(L"tone \U0001F3B5")},
        {HKEY_LOCAL_MACHINE, trovanel_key, nullptr, REG_SZ, sz(L"default text")},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"soundpath", REG_EXPAND_SZ,
         sz(L"%ProgramFiles%\\Trovanel\\wav")},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"dialers", REG_MULTI_SZ,
         unit_bytes(std::wstring(L"tone\0pulse\0\0", 12))},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"blob", REG_BINARY, {0xde, 0xad, 0xbe, 0xef}},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"empty", REG_BINARY, {}},
        {HKEY_LOCAL_MACHINE, trovanel_key, L"counter", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
        {HKEY_CURRENT_USER, L"Software\\Trovanel\\Window", L"left", REG_DWORD, dword_bytes(16)},
    };
    for (const Encoding &encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        // Without this reset the values of the encoding before would satisfy the checks even if
        // the present one loaded nothing.
        stand_in_registry_reset();
        Load load = load_text("version5_export.reg", encoding.bytes);
        ASSERT_EQ(load.result, 0) << load.error;
        EXPECT_EQ(load.error, "");
        expect_values(expected);
        EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, trovanel_key, L"old").status,
                  ERROR_FILE_NOT_FOUND)
            << "\"old\"=- removes the value";
        EXPECT_EQ(
            query_value(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\Trovanel\\Obsolete", L"x").status,
            ERROR_FILE_NOT_FOUND)
            << "[-...] removes the key";
    }
}

TEST_F(RegFile, Regedit4FileFromDiskWithAbbreviatedRoot) {
    char error[256];
    ASSERT_EQ(stand_in_registry_load_file(data_path("regedit4_settings.reg").c_str(), error,
                                          sizeof error),
              0)
        << error;
    const wchar_t *key = L"Software\\Apps\\Trovanel";
    expect_values({
        {HKEY_LOCAL_MACHINE, key, L"installdir", REG_SZ, sz(L"\\Storage Card\\Dialer")},
        {HKEY_LOCAL_MACHINE, key, L"tonedelay", REG_DWORD, dword_bytes(250)},
        {HKEY_LOCAL_MACHINE, key, L"currentlocation", REG_SZ, sz(L"office")},
        // REGEDIT4 writes expandable text as 8-bit bytes.
        {HKEY_LOCAL_MACHINE, key, L"wavdir", REG_EXPAND_SZ, sz(L"%TEMP%\\wav")},
        {HKEY_LOCAL_MACHINE, key, L"pattern", REG_BINARY, {1, 2, 3, 4}},
    });
}

TEST_F(RegFile, Regedit4TextIsUtf8OrElseLatin1) {
    struct Case {
        const char *name;
        std::string bytes;
        std::wstring city;
    };
    // The bytes C3 BC are valid UTF-8 and become one letter, not two. A lone FC is not valid
    // UTF-8, so that text is read as Latin-1, where FC is the same ü. The bytes of hex(1) are
    // decoded as text in the same way, with 00 as the terminator.
    const Case cases[] = {
        {"UTF-8", "REGEDIT4\r\n[HKLM\\Software\\X]\r\n\"city\"=\"M\xC3\xBCnchen\"\r\n",
         L"M\u00fcnchen"},
        {"Latin-1", "REGEDIT4\r\n[HKLM\\Software\\X]\r\n\"city\"=\"M\xFCnchen\"\r\n",
         L"M\u00fcnchen"},
        {"UTF-8 bytes in hex(1)", "REGEDIT4\n[HKLM\\Software\\X]\n\"city\"=hex(1):4d,c3,bc,00\n",
         std::wstring(L"M\u00fc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stand_in_registry_reset();
        Load load = load_text("r4.reg", c.bytes);
        ASSERT_EQ(load.result, 0) << load.error;
        EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, L"Software\\X", L"city").data, sz(c.city));
    }
}

TEST_F(RegFile, LaterFileAddsReplacesAndRemoves) {
    ASSERT_EQ(load_text("a.reg", read_bytes(data_path("version5_export.reg"))).result, 0);
    // The second file removes the key and then opens it again, so the order of its lines matters:
    // installdir from the first file must be gone, and the new tonedelay must be there. The value
    // under the current user is not mentioned and has to survive.
    Load load = load_text("b.reg", "Windows Registry Editor Version 5.00\n"
                                   "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Trovanel]\n"
                                   "[HKLM\\Software\\Apps\\Trovanel]\n"
                                   "\"TONEDELAY\"=dword:00000001\n");
    ASSERT_EQ(load.result, 0) << load.error;
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, trovanel_key, L"installdir").status,
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, trovanel_key, L"tonedelay").data, dword_bytes(1));
    EXPECT_EQ(query_value(HKEY_CURRENT_USER, L"Software\\Trovanel\\Window", L"left").data,
              dword_bytes(16));
    stand_in_registry_clear();
    EXPECT_EQ(query_value(HKEY_CURRENT_USER, L"Software\\Trovanel\\Window", L"left").status,
              ERROR_FILE_NOT_FOUND);
}

// This line and key_line each end in CRLF, so each moves the line number of whatever follows on by
// one.
const char v5[] = "Windows Registry Editor Version 5.00\r\n";
const char key_line[] = "[HKEY_LOCAL_MACHINE\\Software\\Apps\\Trovanel]\r\n";

// The line counts from 1 and is the one the error must name. The reason is just a part of the
// message, so the rest of its wording may change.
struct Malformed {
    const char *what;
    std::string bytes;
    int line;
    const char *reason;
};

// These texts serve twice: each must fail with its own line and reason, and each is also a
// starting point for the random damage further down. A case added here takes part in both.
std::vector<Malformed> malformed_cases() {
    const std::string head = std::string(v5) + key_line; // lines 1 and 2
    return {
        {"empty file", "", 1, "not a registry file"},
        {"unknown header", "REGEDIT5\r\n", 1, "not a registry file"},
        {"header not on the first line", "\r\n" + std::string(v5), 1, "not a registry file"},
        {"UTF-16 big-endian", "\xFE\xFF\0W", 1, "big-endian"},
        {"odd length UTF-16", utf16le_with_bom(v5) + "x", 2, "middle of a UTF-16 character"},
        {"unpaired surrogate", utf16le_with_bom(v5) + std::string("\x00\xD8\x41\x00", 4), 2,
         "surrogate"},
        {"invalid UTF-8", head + "\"a\"=\"\xC3(\"\r\n", 3, "not valid UTF-8"},
        {"NUL in text", head + std::string("\"a\"=\"x\0\"\r\n", 9), 3, "NUL"},
        {"key without ]", std::string(v5) + "[HKEY_LOCAL_MACHINE\\Software\r\n", 2,
         "no closing ']'"},
        {"text after ]", std::string(v5) + "[HKLM\\Software] x\r\n", 2, "after the ']'"},
        {"unknown root", std::string(v5) + "[HKEY_LOCAL\\Software]\r\n", 2, "unknown root key"},
        {"empty path part", std::string(v5) + "[HKLM\\Software\\\\Apps]\r\n", 2, "empty part"},
        {"trailing backslash", std::string(v5) + "[HKLM\\]\r\n", 2, "empty part"},
        {"removing a root", std::string(v5) + "[-HKLM]\r\n", 2, "root key cannot be removed"},
        {"value before any key", std::string(v5) + "\"a\"=\"b\"\r\n", 2, "outside a key"},
        {"value after a removal", std::string(v5) + "[-HKLM\\Software\\X]\r\n\"a\"=\"b\"\r\n", 3,
         "outside a key"},
        {"no =", head + "\"a\" \"b\"\r\n", 3, "expected '='"},
        {"name without closing quote", head + "\"abc=dword:1\r\n", 3,
         "value name has no closing quote"},
        {"text without closing quote", head + "\"a\"=\"abc\r\n", 3, "text has no closing quote"},
        {"backslash ends the text", head + "\"a\"=\"abc\\\r\n", 3, "text has no closing quote"},
        {"single backslash", head + "\"a\"=\"C:\\Temp\"\r\n", 3, "unknown escape \"\\T\""},
        {"text after closing quote", head + "\"a\"=\"x\" y\r\n", 3, "after the closing quote"},
        {"dword too long", head + "\"a\"=dword:123456789\r\n", 3, "1 to 8 hex digits"},
        {"dword not hex", head + "\"a\"=dword:0000000g\r\n", 3, "1 to 8 hex digits"},
        {"dword empty", head + "\"a\"=dword:\r\n", 3, "1 to 8 hex digits"},
        {"unknown type", head + "\"a\"=str:x\r\n", 3, "unknown value type"},
        {"hex byte not hex", head + "\"a\"=hex:0g\r\n", 3, "not a hex byte"},
        {"hex byte too long", head + "\"a\"=hex:123\r\n", 3, "not a hex byte"},
        {"hex empty item", head + "\"a\"=hex:01,,02\r\n", 3, "empty item"},
        {"hex trailing comma", head + "\"a\"=hex:01,02,\r\n", 3, "ends with a comma"},
        {"hex type not hex", head + "\"a\"=hex(zz):00\r\n", 3, "hex(n)"},
        {"hex type unclosed", head + "\"a\"=hex(2:00\r\n", 3, "hex(n)"},
        {"hex without colon", head + "\"a\"=hex(2)00\r\n", 3, "expected ':'"},
        {"bad byte on a continued line", head + "\"a\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n", 5,
         "not a hex byte"},
        {"continuation at the end", head + "\"a\"=hex:01,\\", 3, "ends after a line continuation"},
        {"odd UTF-16 text in hex(2)", head + "\"a\"=hex(2):41,00,\\\r\n  42\r\n", 3,
         "odd number of bytes"},
        {"stray line", head + "installdir=\\Storage Card\r\n", 3, "expected a [key] line"},
    };
}

TEST_F(RegFile, MalformedFileNamesTheLineAndChangesNothing) {
    for (const Malformed &c : malformed_cases()) {
        SCOPED_TRACE(c.what);
        stand_in_registry_reset();
        // A value stored beforehand, in a key the bad files do not name, shows that a failed load
        // leaves earlier contents alone.
        ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, L"Software\\Kept", L"v", 7),
                  ERROR_SUCCESS);
        Load load = load_text("bad.reg", c.bytes);
        EXPECT_EQ(load.result, -1);
        std::string prefix = "bad.reg:" + std::to_string(c.line) + ": ";
        EXPECT_EQ(load.error.compare(0, prefix.size(), prefix), 0) << load.error;
        EXPECT_NE(load.error.find(c.reason), std::string::npos) << load.error;
        // Nothing of the file is applied, not even its lines before the fault.
        EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, L"Software\\Kept", L"v").data, dword_bytes(7));
        HKEY key = nullptr;
        // Many cases have a good key line before the bad one. A reader that applied lines as it
        // went would have created this key by then. The open is expected to fail, so there is no
        // handle to close.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Apps", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(RegFile, HandWrittenPathWithSingleBackslashes) {
    const std::string path = data_path("single_backslash_path.reg");
    char error[256];
    EXPECT_EQ(stand_in_registry_load_file(path.c_str(), error, sizeof error), -1);
    // The whole message is compared here, unlike in the table above, because it tells the user how
    // to write the path. Without the doubling that C++ needs, it names the escape \S and shows the
    // remedy as two backslashes.
    EXPECT_EQ(std::string(error),
              path + ":5: unknown escape \"\\S\" in the text (a backslash is written \\\\)");
}

TEST_F(RegFile, UnreadableFileIsNamed) {
    char error[256];
    EXPECT_EQ(stand_in_registry_load_file("no/such/settings.reg", error, sizeof error), -1);
    // There is no line number, since not one line was read; the system's own reason follows the
    // path instead.
    EXPECT_EQ(std::string(error), "no/such/settings.reg: cannot open: No such file or directory");
    EXPECT_EQ(stand_in_registry_load_file(nullptr, error, sizeof error), -1);
    // On Linux a folder can often be opened like a file and fails only when it is read, so a
    // successful open does not settle the matter.
    EXPECT_EQ(stand_in_registry_load_file(data_path(".").c_str(), error, sizeof error), -1)
        << "a folder";
}

// Text in memory: null data of size 0 reads as the empty text (which is not
// a registry file), null data with a size is refused; neither changes the
// store.
TEST_F(RegFile, NullTextIsTheEmptyTextOrRefused) {
    ASSERT_EQ(stand_in_registry_set_dword(HKEY_LOCAL_MACHINE, L"Software\\Kept", L"v", 7),
              ERROR_SUCCESS);
    char error[256];
    EXPECT_EQ(stand_in_registry_load_text("settings.reg", nullptr, 0, error, sizeof error), -1);
    // The expected text comes from a load of an empty string, so the two ways to pass no bytes are
    // held to the same message.
    EXPECT_EQ(std::string(error), load_text("settings.reg", "").error);
    EXPECT_EQ(stand_in_registry_load_text("settings.reg", nullptr, 4, error, sizeof error), -1);
    EXPECT_EQ(std::string(error), "no data");
    EXPECT_EQ(query_value(HKEY_LOCAL_MACHINE, L"Software\\Kept", L"v").data, dword_bytes(7));
}

TEST_F(RegFile, ErrorTextIsCutToTheBufferGiven) {
    const std::string bad = std::string(v5) + "[HKEY_NOWHERE]\r\n";
    // Exactly the sizes given, so that AddressSanitizer sees any write past them.
    for (size_t size : {size_t{1}, size_t{12}, size_t{13}}) {
        SCOPED_TRACE(size);
        // Filling the buffer with x makes a missing terminator show, as no zero byte is there by
        // chance.
        std::vector<char> error(size, 'x');
        EXPECT_EQ(stand_in_registry_load_text("settings.reg", bad.data(), bad.size(), error.data(),
                                              error.size()),
                  -1);
        // One byte of each size goes to the terminator: size 1 leaves an empty text, 12 leaves
        // "settings.re" and 13 leaves "settings.reg".
        EXPECT_EQ(std::string(error.data()), std::string("settings.reg:2").substr(0, size - 1));
    }
    // With no buffer there is nowhere to put a message, but the result must still tell of the
    // failure.
    EXPECT_EQ(stand_in_registry_load_text("settings.reg", bad.data(), bad.size(), nullptr, 0), -1);
    // A cut never leaves half a UTF-8 character: "é" is two bytes.
    std::vector<char> error(3, 'x');
    // The source name begins with two letters of two bytes each. Three bytes have room for the
    // first letter and the terminator.
    EXPECT_EQ(stand_in_registry_load_text("\xC3\xA9\xC3\xA9.reg", bad.data(), bad.size(),
                                          error.data(), error.size()),
              -1);
    EXPECT_EQ(std::string(error.data()), "\xC3\xA9");
}

// Random damage to real files: every input either loads or gives an error
// that starts with the source name and a line number; none crashes or reads
// outside its bytes (run under AddressSanitizer).
TEST_F(RegFile, DamagedBytesNeverCrash) {
    // Starting from real files and from nearly correct ones gets the damage past the header check
    // and into the parsing of keys and values, which random bytes would hardly reach.
    std::vector<std::string> seeds = {
        read_bytes(data_path("version5_export.reg")),
        utf16le_with_bom(read_bytes(data_path("version5_export.reg"))),
        read_bytes(data_path("regedit4_settings.reg")),
    };
    for (const Malformed &c : malformed_cases()) {
        seeds.push_back(c.bytes);
    }
    // The seed is fixed and the generator is defined by the C++ standard, so a failing round comes
    // back on the next run.
    std::mt19937 random(20240601u);
    for (int round = 0; round < 4000; ++round) {
        // The characters offered for the damage are those with a meaning in the format, such as
        // quotes, brackets and line ends. Their length is given because a NUL is among them.
        std::string bytes =
            mutation::damaged(random, seeds, std::string("\\\",[]-=@:;\r\n\0(", 15), 4);
        // A buffer of the file's exact size, so reads past its end are seen.
        std::vector<char> exact(bytes.begin(), bytes.end());
        char error[256];
        int result = stand_in_registry_load_text("fuzz.reg", exact.data(), exact.size(), error,
                                                 sizeof error);
        // Some damaged texts are still valid files, so success is accepted. The registry is not
        // reset between rounds, so later rounds load into whatever earlier ones stored.
        if (result != 0) {
            ASSERT_EQ(result, -1);
            ASSERT_TRUE(names_a_line(error, "fuzz.reg")) << error;
        }
    }
}

} // namespace
