// Reader of registry files in the .reg text format, as regedit exports and
// imports them.
//
// A file starts with "Windows Registry Editor Version 5.00" or "REGEDIT4".
// Then, line by line: blank lines, "; comments", key lines "[ROOT\path]"
// (created with the keys above them) and "[-ROOT\path]" (removed with
// everything below), and value lines for the key above:
//   "name"="text"       REG_SZ, with the escapes \\ and \"
//   @=...               the default value
//   "name"=dword:fa     REG_DWORD, 1 to 8 hex digits
//   "name"=hex:01,02    REG_BINARY; hex(n): gives type n, hex(2) is
//                       REG_EXPAND_SZ and hex(7) REG_MULTI_SZ
//   "name"=-            removes the value
// A byte list goes on over the next line when a line ends with a backslash.
// Lines end in CRLF or LF; space around items is ignored.
//
// Limits, those of the registry itself: a key path at most 512 keys deep
// below its root, a key name of at most 255 characters and a value name of
// at most 16,383. A file past them is refused with an error naming the
// line. Within them time and memory grow in proportion to the file (the
// store keeps each key's own name, never its whole path).
//
// String data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are stored as WCHAR
// units. In version 5.00 files their hex bytes are UTF-16LE (a lone
// surrogate is kept as it is); in REGEDIT4 files they are 8-bit text, read
// as UTF-8 when valid, else as Latin-1. Anything else is an error naming
// the line; the reader never reads outside the bytes it was given.

#include "registry_internal.h"
#include "utf8_text.h"

#include <cstdint>
#include <cstring>

namespace registry_internal {

namespace {

// These spellings go into the error message. Reader::read() compares the folded first line with
// its own upper-case literals, so a change here needs the same change there.
const char header_5[] = "Windows Registry Editor Version 5.00";
const char header_4[] = "REGEDIT4";

std::string to_utf8(const std::wstring &text) {
    return utf8_text::of_wide(text);
}

// A short quotation of file text for a message, on one line.
std::string quote(const std::wstring &text) {
    // A text of 41 characters or more is cut to 40 and marked with "...". Control characters
    // become '?', so that text from the file cannot break the message over several lines.
    const size_t limit = 40;
    std::wstring shown = text.substr(0, limit);
    for (wchar_t &c : shown) {
        if (c < 0x20 || c == 0x7F) {
            c = L'?';
        }
    }
    return "\"" + to_utf8(shown) + (text.size() > limit ? "...\"" : "\"");
}

// Returns the number of bytes used and puts the character in c; the callers take 0 to mean that
// the bytes are not valid UTF-8.
size_t utf8_char(const unsigned char *p, size_t n, uint32_t &c) {
    return utf8_text::decode(p, n, c);
}

bool valid_utf8(const unsigned char *p, size_t n) {
    size_t i = 0;
    uint32_t c;
    while (i < n) {
        size_t used = utf8_char(p + i, n - i, c);
        if (used == 0) {
            return false;
        }
        i += used;
    }
    return true;
}

// 8-bit text as WCHAR units: UTF-8 when valid, else Latin-1.
std::wstring from_8bit(const unsigned char *p, size_t n) {
    std::wstring out;
    // The whole buffer is judged before any of it is converted, so one invalid byte turns all of
    // it into Latin-1. The bytes C3 A9 give the single unit U+00E9; E9 alone is invalid UTF-8 and
    // gives the same unit by way of Latin-1.
    if (valid_utf8(p, n)) {
        size_t i = 0;
        uint32_t c = 0;
        while (i < n) {
            i += utf8_char(p + i, n - i, c);
            out += static_cast<wchar_t>(c);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            out += static_cast<wchar_t>(p[i]);
        }
    }
    return out;
}

// Both decoders start with one empty line, so text.back() exists from the first character on and
// the Reader finds a first line even in an empty file.
struct Lines {
    std::vector<std::wstring> text;
    size_t bad_line = 0; // set when decoding failed
    std::string reason;
};

// Adds one character of the file to the lines; LF ends a line.
bool add_char(Lines &lines, uint32_t c) {
    if (c == L'\n') {
        lines.text.emplace_back();
        return true;
    }
    if (c == 0) {
        // The last line in the list is the one being filled, so the size of the list is its number
        // counted from 1.
        lines.bad_line = lines.text.size();
        lines.reason = "NUL character in the text";
        return false;
    }
    lines.text.back() += static_cast<wchar_t>(c);
    return true;
}

// Expects the bytes after the byte order mark; the caller has already skipped it.
bool decode_utf16le(const unsigned char *p, size_t n, Lines &lines) {
    lines.text.assign(1, std::wstring());
    size_t i = 0;
    while (i + 1 < n) {
        uint32_t c = p[i] | (static_cast<uint32_t>(p[i + 1]) << 8);
        i += 2;
        // A surrogate pair becomes one element of the line: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. When the second half does not fit, i stays put and the check below
        // refuses the first half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            uint32_t low = p[i] | (static_cast<uint32_t>(p[i + 1]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Only unpaired halves are left in this range. They are refused in the file's own text,
        // while hex_value() keeps them in data.
        if (c >= 0xD800 && c <= 0xDFFF) {
            lines.bad_line = lines.text.size();
            lines.reason = "unpaired UTF-16 surrogate in the text";
            return false;
        }
        if (!add_char(lines, c)) {
            return false;
        }
    }
    if (i < n) {
        lines.bad_line = lines.text.size();
        lines.reason = "the file ends in the middle of a UTF-16 character";
        return false;
    }
    return true;
}

// With latin1 set, each byte is its own character, so only a NUL can make the decoding fail.
// Otherwise the first invalid sequence ends it with that line's number.
bool decode_8bit(const unsigned char *p, size_t n, bool latin1, Lines &lines) {
    lines.text.assign(1, std::wstring());
    size_t i = 0;
    while (i < n) {
        uint32_t c = p[i];
        size_t used = 1;
        if (!latin1) {
            used = utf8_char(p + i, n - i, c);
            if (used == 0) {
                lines.bad_line = lines.text.size();
                lines.reason = "the text is not valid UTF-8";
                return false;
            }
        }
        i += used;
        if (!add_char(lines, c)) {
            return false;
        }
    }
    return true;
}

// Counting the carriage return as space lets trim() remove what a CRLF ending leaves at the end of
// a line.
bool is_space(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r';
}

std::wstring trim(const std::wstring &text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && is_space(text[start])) {
        ++start;
    }
    while (end > start && is_space(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// The prefix must be given in upper case, since that is what fold() yields for the text. at must
// not exceed the text's size, or the unsigned subtraction wraps round.
bool starts_with_folded(const std::wstring &text, size_t at, const wchar_t *prefix) {
    size_t length = std::wcslen(prefix);
    return text.size() - at >= length && fold(text.substr(at, length)) == prefix;
}

int hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits, the whole text.
bool parse_hex32(const std::wstring &text, uint32_t &value) {
    // Eight digits fill 32 bits exactly, so the length limit also rules out overflow. "fa" gives
    // 15, then (15 << 4) | 10 = 250.
    if (text.empty() || text.size() > 8) {
        return false;
    }
    value = 0;
    for (wchar_t c : text) {
        int d = hex_digit(c);
        if (d < 0) {
            return false;
        }
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

// Applies the decoded lines to the store in a single pass. Changes are made as the lines are read,
// so those from lines before a failing one stay in the store. Only references to the source name,
// the store and the error text are kept, so these must outlive the reader.
class Reader {
  public:
    Reader(const std::string &source, Store &store, std::string &error)
        : source_(source), store_(store), error_(error) {}

    bool read(const std::vector<std::wstring> &lines) {
        lines_ = &lines;
        std::wstring first = trim(lines[0]);
        if (fold(first) == L"WINDOWS REGISTRY EDITOR VERSION 5.00") {
            version5_ = true;
        } else if (fold(first) == L"REGEDIT4") {
            version5_ = false;
        } else {
            return fail(1, std::string("not a registry file: the first line must be \"") +
                               header_5 + "\" or \"" + header_4 + "\"");
        }
        // byte_list() moves line_ forward as well when a value runs over several lines, so the
        // loop goes on after the last line that was used up.
        for (line_ = 1; line_ < lines.size(); ++line_) {
            std::wstring text = trim(lines[line_]);
            bool ok = true;
            if (text.empty() || text[0] == L';') {
                continue;
            } else if (text[0] == L'[') {
                ok = key_line(text);
            } else if (text[0] == L'"' || text[0] == L'@') {
                ok = value_line(text);
            } else {
                ok = fail("expected a [key] line, a value line or a ; comment");
            }
            if (!ok) {
                return false;
            }
        }
        return true;
    }

  private:
    // Takes a line number counted from 1, whereas line_ counts from 0. It returns false so that a
    // caller can report and leave in one statement.
    bool fail(size_t index, const std::string &reason) {
        error_ = source_ + ":" + std::to_string(index) + ": " + reason;
        return false;
    }
    bool fail(const std::string &reason) { return fail(line_ + 1, reason); }

    bool key_line(const std::wstring &text) {
        // The last ']' closes the line, so a key name may itself contain one: "[ROOT\a]b]" names
        // the key "a]b".
        size_t close = text.rfind(L']');
        if (close == std::wstring::npos) {
            return fail("the key line has no closing ']'");
        }
        if (close + 1 != text.size()) {
            return fail("text after the ']' of the key line");
        }
        std::wstring inner = text.substr(1, close - 1);
        bool removal = !inner.empty() && inner[0] == L'-';
        if (removal) {
            inner.erase(0, 1);
        }
        size_t slash = inner.find(L'\\');
        // Without a backslash slash is npos, substr() takes the whole text and the line names the
        // root itself, with no parts.
        std::wstring root_text = inner.substr(0, slash);
        const wchar_t *root = root_from_text(root_text);
        if (root == nullptr) {
            return fail("unknown root key " + quote(root_text));
        }
        std::vector<std::wstring> parts;
        // A trailing backslash, as in "[ROOT\]", is refused here before split_path() is asked
        // about the rest.
        if (slash != std::wstring::npos &&
            (slash + 1 == inner.size() || !split_path(inner.substr(slash + 1), parts))) {
            return fail("empty part in the key path " + quote(inner));
        }
        if (parts.size() > reg_max_key_depth) {
            return fail("the key path " + quote(inner) + " is " + std::to_string(parts.size()) +
                        " keys deep, more than the " + std::to_string(reg_max_key_depth) +
                        " a registry key may be below its root");
        }
        for (const std::wstring &part : parts) {
            if (part.size() > reg_max_key_name) {
                return fail("the key name " + quote(part) + " is " + std::to_string(part.size()) +
                            " characters long, more than the " + std::to_string(reg_max_key_name) +
                            " a key name may have");
            }
        }
        // Cleared before delete_key() runs, so no pointer to a removed key remains, and value
        // lines after a removal are refused in value_line().
        current_ = nullptr;
        if (removal) {
            if (parts.empty()) {
                return fail("a root key cannot be removed");
            }
            // delete_key() is given one folded path with its root, while create_key() below gets
            // the parts as written in the file.
            std::wstring path = fold(root);
            for (const std::wstring &part : parts) {
                path += L'\\';
                path += fold(part);
            }
            delete_key(store_, path);
        } else {
            // The value lines that follow go to this key until the next key line.
            current_ = &create_key(store_, root, parts);
        }
        return true;
    }

    // Quoted text at text[at] == '"', with the escapes \\ and \".
    bool quoted(const std::wstring &text, size_t &at, std::wstring &out, const char *what) {
        ++at;
        while (at < text.size()) {
            wchar_t c = text[at];
            if (c == L'"') {
                ++at;
                return true;
            }
            if (c == L'\\') {
                // A backslash as the last character has nothing to escape, and the text is
                // reported as lacking its closing quote.
                if (at + 1 >= text.size()) {
                    break;
                }
                wchar_t next = text[at + 1];
                if (next != L'\\' && next != L'"') {
                    return fail("unknown escape " + quote(std::wstring(1, L'\\') + next) +
                                " in the " + what + " (a backslash is written \\\\)");
                }
                out += next;
                at += 2;
                continue;
            }
            out += c;
            ++at;
        }
        return fail(std::string("the ") + what + " has no closing quote");
    }

    bool value_line(const std::wstring &text) {
        size_t at = 0;
        std::wstring name;
        if (text[0] == L'@') {
            // The name stays empty, and the default value is stored under that empty name.
            at = 1;
        } else if (!quoted(text, at, name, "value name")) {
            return false;
        }
        if (name.size() > reg_max_value_name) {
            return fail("the value name " + quote(name) + " is " + std::to_string(name.size()) +
                        " characters long, more than the " + std::to_string(reg_max_value_name) +
                        " a value name may have");
        }
        while (at < text.size() && is_space(text[at])) {
            ++at;
        }
        if (at >= text.size() || text[at] != L'=') {
            return fail("expected '=' after the value name");
        }
        ++at;
        while (at < text.size() && is_space(text[at])) {
            ++at;
        }
        // This comes after the checks of the name and the '=', so a malformed line is reported as
        // such even when it stands outside a key.
        if (current_ == nullptr) {
            return fail("a value line outside a key: no [key] line above it, or the key above "
                        "is a removal");
        }
        Value value;
        value.name = name;
        if (at < text.size() && text[at] == L'"') {
            std::wstring data;
            if (!quoted(text, at, data, "text")) {
                return false;
            }
            if (at != text.size()) {
                return fail("text after the closing quote");
            }
            value.type = REG_SZ;
            // The terminating zero is part of the stored data: "ab" is kept as three units. Text
            // given as hex bytes gets no such addition and is stored as listed.
            data += L'\0';
            // Only a lone '-' removes the value, and a name the key does not hold is no error.
            set_units(value, data);
        } else if (text.substr(at) == L"-") {
            current_->values.erase(fold(name));
            return true;
        } else if (starts_with_folded(text, at, L"DWORD:")) {
            uint32_t number = 0;
            if (!parse_hex32(trim(text.substr(at + 6)), number)) {
                return fail("dword: needs 1 to 8 hex digits");
            }
            value.type = REG_DWORD;
            // The number is stored as four bytes in the byte order of the machine.
            value.data.resize(sizeof number);
            std::memcpy(value.data.data(), &number, sizeof number);
        } else if (starts_with_folded(text, at, L"HEX")) {
            if (!hex_value(text, at + 3, value)) {
                return false;
            }
        } else {
            return fail("unknown value type: expected \"text\", dword:, hex: or hex(n):");
        }
        // Names that differ only in case share one entry, and a later line replaces the earlier
        // one; the spelling of the last line is kept in value.name.
        current_->values[fold(name)] = std::move(value);
        return true;
    }

    static void set_units(Value &value, const std::wstring &units) {
        value.data.resize(units.size() * sizeof(WCHAR));
        // An empty vector may have no storage to copy into, so zero units just leave the data
        // empty.
        if (!units.empty()) {
            std::memcpy(value.data.data(), units.data(), value.data.size());
        }
    }

    // hex: or hex(n): at text[at], then the byte list (over continued lines).
    bool hex_value(const std::wstring &text, size_t at, Value &value) {
        // Plain "hex:" keeps this type. The number in brackets is itself hexadecimal, so hex(b)
        // gives type 11.
        value.type = REG_BINARY;
        if (at < text.size() && text[at] == L'(') {
            size_t close = text.find(L')', at);
            uint32_t type = 0;
            if (close == std::wstring::npos ||
                !parse_hex32(text.substr(at + 1, close - at - 1), type)) {
                return fail("hex(n): needs a type of 1 to 8 hex digits");
            }
            value.type = type;
            at = close + 1;
        }
        if (at >= text.size() || text[at] != L':') {
            return fail("expected ':' after hex or hex(n)");
        }
        // byte_list() may move line_ on, so the line is remembered here for the odd-length error,
        // which concerns the value as a whole.
        size_t first_line = line_;
        std::vector<BYTE> bytes;
        if (!byte_list(text.substr(at + 1), bytes)) {
            return false;
        }
        // These three types are converted to WCHAR units, whose size may differ from the two bytes
        // per unit in the file. With version 5.00, the bytes 61,00,00,00 become two units, 'a' and
        // zero.
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
            std::wstring units;
            if (version5_) {
                if (bytes.size() % 2 != 0) {
                    return fail(first_line + 1, "UTF-16 text data with an odd number of bytes");
                }
                for (size_t i = 0; i < bytes.size(); i += 2) {
                    uint32_t c = bytes[i] | (static_cast<uint32_t>(bytes[i + 1]) << 8);
                    // The second half is looked at only when both its bytes are there. A half
                    // without a partner is added as it is.
                    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
                        uint32_t low = bytes[i + 2] | (static_cast<uint32_t>(bytes[i + 3]) << 8);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                            // Together with the step of the loop this passes over all four bytes
                            // of the pair.
                            i += 2;
                        }
                    }
                    units += static_cast<wchar_t>(c);
                }
            } else {
                units = from_8bit(bytes.data(), bytes.size());
            }
            set_units(value, units);
        } else {
            // Data of other types stay as the listed bytes, even for hex(4), whose length is not
            // checked against a DWORD.
            value.data = std::move(bytes);
        }
        return true;
    }

    // Bytes "0a,ff,..."; a trailing backslash continues on the next line.
    bool byte_list(std::wstring segment, std::vector<BYTE> &bytes) {
        for (;;) {
            segment = trim(segment);
            // The trim comes first because a carriage return or spaces may follow the backslash.
            // The second trim removes the space that stood before it.
            bool more = !segment.empty() && segment.back() == L'\\';
            if (more) {
                segment.pop_back();
                segment = trim(segment);
            }
            // A segment without items adds nothing, so "hex:" alone gives empty data and a blank
            // line after a continuation ends the list.
            if (!segment.empty()) {
                size_t start = 0;
                for (;;) {
                    size_t comma = segment.find(L',', start);
                    std::wstring item = trim(
                        segment.substr(start, comma == std::wstring::npos ? comma : comma - start));
                    bool last = comma == std::wstring::npos;
                    if (item.empty()) {
                        // "00,\" is how a list is continued; anything else is a stray comma.
                        if (last && !more && start > 0) {
                            return fail("the byte list ends with a comma");
                        }
                        if (!(last && more && start > 0)) {
                            return fail("empty item in the byte list");
                        }
                    } else {
                        int high = hex_digit(item[0]);
                        // A single digit is a whole byte: "a" gives 10, "1f" gives (1 << 4) | 15 =
                        // 31. The 0 for the absent second digit only satisfies the check below.
                        int low = item.size() == 2 ? hex_digit(item[1]) : 0;
                        if (item.size() > 2 || high < 0 || low < 0) {
                            return fail("not a hex byte in the byte list: " + quote(item));
                        }
                        bytes.push_back(
                            static_cast<BYTE>(item.size() == 2 ? (high << 4) | low : high));
                    }
                    if (last) {
                        break;
                    }
                    start = comma + 1;
                }
            }
            if (!more) {
                return true;
            }
            if (line_ + 1 >= lines_->size()) {
                return fail("the file ends after a line continuation");
            }
            // Moving line_ makes an error in a continued line name that line. The line is read as
            // bytes whatever it holds, so a comment or a key line here is an error.
            ++line_;
            segment = (*lines_)[line_];
        }
    }

    const std::string &source_;
    Store &store_;
    std::string &error_;
    const std::vector<std::wstring> *lines_ = nullptr;
    size_t line_ = 0;
    bool version5_ = true;
    // Points into the store; null before the first key line and after a removal.
    Key *current_ = nullptr;
};

// Whether the first line of 8-bit text is the REGEDIT4 header.
bool regedit4_header(const unsigned char *p, size_t n) {
    // Only the start of the text is compared, without regard to case. This just helps to choose
    // the decoding; Reader::read() checks the complete first line.
    size_t length = std::strlen(header_4);
    if (n < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(p[i]);
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != header_4[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool read_reg_file(const std::string &source, const unsigned char *data, std::size_t size,
                   Store &store, std::string &error) {
    Lines lines;
    bool decoded;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        decoded = decode_utf16le(data + 2, size - 2, lines);
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        error = source + ":1: UTF-16 big-endian files are not supported (save as UTF-16LE or "
                         "UTF-8)";
        return false;
    } else {
        // Left in place, the mark would become the first character of the header line, which would
        // then not match.
        if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            data += 3;
            size -= 3;
        }
        // Latin-1 needs both conditions, judged over the whole file. Invalid UTF-8 under any other
        // first line stays an error, and decode_8bit() reports its line.
        bool latin1 = regedit4_header(data, size) && !valid_utf8(data, size);
        decoded = decode_8bit(data, size, latin1, lines);
    }
    // Decoding is finished before the reader starts, so a file that cannot be decoded leaves the
    // store unchanged.
    if (!decoded) {
        error = source + ":" + std::to_string(lines.bad_line) + ": " + lines.reason;
        return false;
    }
    Reader reader(source, store, error);
    return reader.read(lines.text);
}

} // namespace registry_internal
