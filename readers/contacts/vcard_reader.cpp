// Reader of vCard files (versions 2.1, 3.0 and 4.0) as phones and address
// books export them, into the contact store's nine fields.
//
// The file is UTF-8 or 8-bit text, or UTF-16 with a byte order mark.
// Lines end in CRLF, LF or CR. A line that starts with a space or a tab
// continues the one before (folding): version 3.0 and 4.0 drop that one
// blank, version 2.1 keeps it, as each standard says. A quoted-printable
// value that ends in "=" goes on over the next line (the soft line break of
// 2.1 exports). Each content line is [group.]NAME[;param...]:value, with
// parameters written any of the ways exporters do (TEL;HOME;VOICE,
// TYPE=HOME,VOICE, TYPE=home;TYPE=voice, TYPE="voice,home"). Values are
// decoded from quoted-printable and from their CHARSET (without one: UTF-8
// when valid, else Windows-1252, as older Windows exports are), then
// unescaped (\\ \, \; \: \n). Every field ends up as valid UTF-8. Base64
// data (photos, sounds) is skipped, also over lines that are not indented.
//
// Fields: N gives the last name (family, first component) and the first
// name (given, second component); FN is taken as the last name when N is
// missing or names nobody (a company or a one-word name then still shows);
// ORG gives the company (its first component). Numbers come from TEL
// (and from X-MS-TEL when it is a radio number), see assign_numbers.
//
// A damaged card is skipped with a warning: a line inside it that is not a
// property, or a card not closed before the next BEGIN:VCARD or the end of
// the file. Text outside cards is ignored with a warning. The identifier of
// a card is its position among the file's BEGIN:VCARD lines, skipped cards
// included, so that the identifiers of the others do not move.
//
// Limits: at most 100,000 cards (BEGIN:VCARD lines) and content lines of
// at most 16 MiB once unfolded; a file past them is refused with an error
// naming the line. The file is read one logical line at a time and only
// the current card's lines are kept, so time and memory grow in proportion
// to the file.

#include "contacts_internal.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace contacts_internal {

namespace {

// More warnings than this are counted, not kept.
const size_t warning_limit = 100;
// The most cards a file may have, and the most bytes of one content line
// once unfolded.
const size_t vcard_max_cards = 100000;
const size_t vcard_max_line = 16 * 1024 * 1024;

enum class Version { V21, V30, V40 };

struct Line {
    size_t number;                   // of the first physical line
    std::vector<std::string> pieces; // the physical lines; continuations with their blank
};

struct Param {
    std::string name;                // upper case; "TYPE" for bare 2.1 types
    std::vector<std::string> values; // as written, quotes removed
};

struct Property {
    std::string group; // upper case, empty when none
    std::string name;  // upper case
    std::vector<Param> params;
    std::string value; // raw, still encoded
};

std::string upper(std::string text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trim(const std::string &text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && is_blank(text[start])) {
        ++start;
    }
    while (end > start && is_blank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Joins a line's pieces: 3.0 and 4.0 drop the blank that marks a
// continuation, 2.1 keeps it. With soft_breaks (quoted-printable), a piece
// that ends in "=" goes on with the next one, the "=" removed.
std::string join(const Line &line, bool keep_blank, bool soft_breaks) {
    std::string text = line.pieces[0];
    for (size_t i = 1; i < line.pieces.size(); ++i) {
        if (soft_breaks && !text.empty() && text.back() == '=') {
            text.pop_back();
            text += line.pieces[i];
        } else {
            text += keep_blank ? line.pieces[i] : line.pieces[i].substr(1);
        }
    }
    return text;
}

// RFC 6868 escapes of 4.0 parameter values: ^n, ^^ and ^'.
std::string caret_unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '^') {
                out += '^';
                ++i;
                continue;
            }
            if (next == '\'') {
                out += '"';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Parses one content line; false with a reason when it is not a property.
bool parse_property(const std::string &text, Version version, Property &property,
                    std::string &reason) {
    if (text.find(':') == std::string::npos) {
        reason = "not a property line (no ':')";
        return false;
    }
    size_t at = 0;
    while (at < text.size() && name_char(text[at])) {
        ++at;
    }
    if (at < text.size() && text[at] == '.' && at > 0) {
        property.group = upper(text.substr(0, at));
        size_t start = ++at;
        while (at < text.size() && name_char(text[at])) {
            ++at;
        }
        property.name = upper(text.substr(start, at - start));
    } else {
        property.name = upper(text.substr(0, at));
    }
    if (property.name.empty()) {
        reason = "not a property line (no name before ':')";
        return false;
    }
    while (at < text.size() && text[at] == ';') {
        ++at;
        // One parameter: up to the next ';' or ':' outside quotes.
        std::string name;
        std::vector<std::string> values;
        std::string current;
        bool has_equals = false;
        bool quoted = false;
        while (at < text.size()) {
            char c = text[at];
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                } else {
                    current += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ';' || c == ':') {
                break;
            } else if (c == '=' && !has_equals) {
                has_equals = true;
                name = upper(trim(current));
                current.clear();
            } else if (c == ',' && has_equals) {
                values.push_back(current);
                current.clear();
            } else {
                current += c;
            }
            ++at;
        }
        if (quoted) {
            reason = "a parameter value has no closing quote";
            return false;
        }
        if (has_equals) {
            values.push_back(current);
        } else {
            // A 2.1 bare parameter: an encoding, or else a type.
            std::string bare = upper(trim(current));
            if (bare.empty()) {
                continue;
            }
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" ||
                bare == "7BIT") {
                name = "ENCODING";
            } else {
                name = "TYPE";
            }
            values.push_back(bare);
        }
        if (name.empty()) {
            continue;
        }
        if (version == Version::V40) {
            for (std::string &value : values) {
                value = caret_unescape(value);
            }
        }
        property.params.push_back(Param{name, values});
    }
    if (at >= text.size() || text[at] != ':') {
        reason = at >= text.size() ? "not a property line (no ':' after the parameters)"
                                   : "not a property line (bad character in the name)";
        return false;
    }
    property.value = text.substr(at + 1);
    return true;
}

// The upper-case values of a parameter, TYPE values split at commas.
std::vector<std::string> param_values(const Property &property, const char *name) {
    std::vector<std::string> out;
    for (const Param &param : property.params) {
        if (param.name != name) {
            continue;
        }
        for (const std::string &value : param.values) {
            size_t start = 0;
            for (;;) {
                size_t comma = value.find(',', start);
                std::string item = upper(
                    trim(value.substr(start, comma == std::string::npos ? comma : comma - start)));
                if (!item.empty()) {
                    out.push_back(item);
                }
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        }
    }
    return out;
}

std::string encoding_of(const Property &property) {
    std::vector<std::string> encodings = param_values(property, "ENCODING");
    return encodings.empty() ? std::string() : encodings.back();
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Quoted-printable: =XX is a byte; an "=" at the end (with blanks only
// after it) is a soft line break; any other "=" is kept as it is.
std::string qp_decode(const std::string &text) {
    std::string out;
    size_t last = text.size(); // the last character that is not a blank
    while (last > 0 && is_blank(text[last - 1])) {
        --last;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 1 == last) {
            break;
        }
        if (text[i] == '=' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>((high << 4) | low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Splits at ';' not escaped by a backslash; escapes stay for unescape.
std::vector<std::string> split_components(const std::string &text) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            parts.back() += text[i];
            parts.back() += text[i + 1];
            ++i;
        } else if (text[i] == ';') {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// \\ \, \; \: and \n (or \N); any other backslash stays as written.
std::string unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == '\\' || next == ',' || next == ';' || next == ':') {
                out += next;
                ++i;
                continue;
            }
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A field's text: surrounding blanks and NUL bytes removed; empty is absent.
std::optional<std::string> field_text(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c != '\0') {
            out += c;
        }
    }
    out = trim(out);
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

enum Kind { KIND_HOME, KIND_WORK, KIND_CELL, KIND_RADIO, KIND_COUNT };

struct Number {
    std::string text;
    bool kinds[KIND_COUNT] = {};
    bool typed = false;
};

// Words of a label (Apple's X-ABLabel, "_$!<HomeFAX>!$_" or a custom text
// such as "Radio") that name a kind, or that make it no voice number.
void label_kinds(std::string label, Number &number, bool &not_voice) {
    label = upper(trim(label));
    if (label.size() >= 8 && label.compare(0, 4, "_$!<") == 0 &&
        label.compare(label.size() - 4, 4, ">!$_") == 0) {
        label = label.substr(4, label.size() - 8);
    }
    if (label.find("FAX") != std::string::npos || label == "PAGER") {
        not_voice = true;
    } else if (label == "RADIO") {
        number.kinds[KIND_RADIO] = true;
    } else if (label == "MOBILE" || label == "CELL" || label == "IPHONE") {
        number.kinds[KIND_CELL] = true;
    } else if (label == "HOME") {
        number.kinds[KIND_HOME] = true;
    } else if (label == "WORK") {
        number.kinds[KIND_WORK] = true;
    }
}

// Places the voice numbers into the six slots (Home, Home2, Work, Work2,
// Mobile, Radio).
//
// First the typed numbers, in file order: each takes the first free slot
// among the kinds its types name, tried in the order radio (RADIO, X-RADIO
// or a label Radio), mobile (CELL or MOBILE), home (Home, then Home2), work
// (Work, then Work2). So TYPE=HOME,CELL is the mobile number, or a home
// number when the mobile slot is taken.
//
// Then the numbers whose types name none of these kinds: untyped TEL,
// VOICE alone, and types such as PREF, MAIN, CAR, ISDN, MSG or OTHER. A
// vCard without a type means a voice number whose place is not known, so
// each takes the first slot still free among Home, Home2, Work and Work2,
// after every typed number had its place; they never become Mobile or
// Radio, which name a kind of telephone.
//
// Numbers with FAX, PAGER, MODEM, BBS or TEXTPHONE among their types (or a
// fax or pager label) are no voice numbers and are left out, and so is a
// number with no free slot left.
void assign_numbers(const std::vector<Number> &numbers, Contact &contact) {
    auto slot = [&contact](int field) -> std::optional<std::string> & {
        return contact.fields[field];
    };
    auto take = [&](int first, int last, const std::string &text) {
        for (int field = first; field <= last; ++field) {
            if (!slot(field)) {
                slot(field) = text;
                return true;
            }
        }
        return false;
    };
    for (const Number &number : numbers) {
        if (!number.typed) {
            continue;
        }
        if (number.kinds[KIND_RADIO] &&
            take(CONTACT_FIELD_RADIO, CONTACT_FIELD_RADIO, number.text)) {
            continue;
        }
        if (number.kinds[KIND_CELL] &&
            take(CONTACT_FIELD_MOBILE, CONTACT_FIELD_MOBILE, number.text)) {
            continue;
        }
        if (number.kinds[KIND_HOME] && take(CONTACT_FIELD_HOME, CONTACT_FIELD_HOME2, number.text)) {
            continue;
        }
        if (number.kinds[KIND_WORK]) {
            take(CONTACT_FIELD_WORK, CONTACT_FIELD_WORK2, number.text);
        }
    }
    for (const Number &number : numbers) {
        if (!number.typed) {
            take(CONTACT_FIELD_HOME, CONTACT_FIELD_WORK2, number.text);
        }
    }
}

// The dialable text of a TEL value: a tel: URI loses its scheme and its
// parameters (;ext=, ;phone-context=) and has its %XX escapes decoded.
std::string tel_text(const std::string &value) {
    std::string text = trim(value);
    if (text.size() >= 4 && upper(text.substr(0, 4)) == "TEL:") {
        text = text.substr(4);
        text = text.substr(0, text.find(';'));
        std::string decoded;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                hex_value(text[i + 2]) >= 0) {
                decoded +=
                    static_cast<char>((hex_value(text[i + 1]) << 4) | hex_value(text[i + 2]));
                i += 2;
            } else {
                decoded += text[i];
            }
        }
        return repair_utf8(decoded);
    }
    return unescape(text);
}

bool is_base64_text(const std::string &text) {
    if (trim(text).empty()) {
        return false;
    }
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=' || is_blank(c);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The logical lines of a file, one at a time: a physical line with the
// continuation lines that follow it. A line that starts with a blank
// continues the one before unless that one is empty.
class LineSource {
  public:
    explicit LineSource(const std::string &text) : text_(text) {}

    // The next logical line; false at the end of the text. A line that
    // grows past vcard_max_line ends there, and too_long() then says so.
    bool next(Line &line) {
        if (!read_physical()) {
            return false;
        }
        line.number = number_;
        line.pieces.assign(1, std::move(next_));
        have_next_ = false;
        size_t length = line.pieces[0].size();
        too_long_ = length > vcard_max_line;
        while (!too_long_ && !line.pieces.back().empty() && read_physical() && !next_.empty() &&
               is_blank(next_[0])) {
            length += next_.size();
            too_long_ = length > vcard_max_line;
            line.pieces.push_back(std::move(next_));
            have_next_ = false;
        }
        return true;
    }
    bool too_long() const { return too_long_; }

  private:
    // The next physical line into next_, unless one is waiting there.
    bool read_physical() {
        if (have_next_) {
            return true;
        }
        if (at_ >= text_.size()) {
            return false;
        }
        size_t end = text_.find_first_of("\r\n", at_);
        next_.assign(text_, at_, end == std::string::npos ? std::string::npos : end - at_);
        ++number_;
        if (end == std::string::npos) {
            at_ = text_.size();
        } else {
            at_ =
                end +
                ((text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1);
        }
        have_next_ = true;
        return true;
    }

    const std::string &text_;
    size_t at_ = 0;
    size_t number_ = 0; // of the line in next_, or of the last line read
    std::string next_;
    bool have_next_ = false;
    bool too_long_ = false;
};

class Reader {
  public:
    Reader(const std::string &source, Book &book) : source_(source), book_(book) {}

    bool read(const std::string &text, std::string &error) {
        LineSource lines(text);
        Line line;
        bool in_card = false;
        std::vector<Line> card;
        size_t card_start = 0;
        size_t first_text_line = 0;
        bool any_card = false;
        size_t last_line = 1;
        while (lines.next(line)) {
            last_line = line.number;
            if (lines.too_long()) {
                error = source_ + ":" + std::to_string(line.number) +
                        ": a content line longer than the " + std::to_string(vcard_max_line) +
                        " bytes a line may have";
                return false;
            }
            std::string joined = trim(join(line, false, false));
            if (joined.empty()) {
                continue;
            }
            if (first_text_line == 0) {
                first_text_line = line.number;
            }
            if (is_marker(joined, "BEGIN")) {
                if (in_card) {
                    skip(card_start, line.number, "the card is not closed by END:VCARD");
                }
                if (book_.positions.size() == vcard_max_cards) {
                    error = source_ + ":" + std::to_string(line.number) + ": more than the " +
                            std::to_string(vcard_max_cards) + " cards a file may have";
                    return false;
                }
                any_card = true;
                in_card = true;
                card.clear();
                card_start = line.number;
                book_.positions.emplace_back();
            } else if (is_marker(joined, "END")) {
                if (in_card) {
                    read_card(card, card_start);
                    in_card = false;
                    card.clear();
                } else {
                    warn(line.number, "END:VCARD outside a card ignored");
                }
            } else if (in_card) {
                card.push_back(std::move(line));
            } else {
                warn(line.number, "text outside a card ignored");
            }
        }
        if (in_card) {
            skip(card_start, last_line, "the file ends before END:VCARD");
        }
        if (dropped_ > 0) {
            book_.warnings.push_back(source_ + ": " + std::to_string(dropped_) +
                                     " more warnings left out");
        }
        if (!any_card && first_text_line != 0) {
            error = source_ + ":" + std::to_string(first_text_line) +
                    ": not a vCard file: no BEGIN:VCARD line";
            return false;
        }
        return true;
    }

  private:
    // "BEGIN:VCARD" or "END:VCARD", in any case.
    static bool is_marker(const std::string &line, const char *name) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            return false;
        }
        std::string key = upper(trim(line.substr(0, colon)));
        key = key.substr(0, key.find(';'));
        return key == name && upper(trim(line.substr(colon + 1))) == "VCARD";
    }

    void warn(size_t line, const std::string &reason) {
        if (book_.warnings.size() < warning_limit) {
            book_.warnings.push_back(source_ + ":" + std::to_string(line) + ": " + reason);
        } else {
            ++dropped_;
        }
    }

    void skip(size_t card_start, size_t line, const std::string &reason) {
        book_.positions.back().reset();
        warn(line, "card " + std::to_string(book_.positions.size()) + " (from line " +
                       std::to_string(card_start) + ") skipped: " + reason);
    }

    static Version version_of(const std::vector<Line> &card) {
        for (const Line &line : card) {
            std::string text = trim(join(line, false, false));
            size_t colon = text.find(':');
            if (colon != std::string::npos && upper(trim(text.substr(0, colon))) == "VERSION") {
                std::string value = trim(text.substr(colon + 1));
                if (value == "2.1" || value == "2.0") {
                    return Version::V21;
                }
                if (value.compare(0, 1, "4") == 0) {
                    return Version::V40;
                }
                return Version::V30;
            }
        }
        return Version::V30;
    }

    // The value as UTF-8 text: quoted-printable decoded, then converted
    // from its character set.
    std::string decode(const Property &property, size_t line) {
        std::string bytes = property.value;
        if (encoding_of(property) == "QUOTED-PRINTABLE") {
            bytes = qp_decode(bytes);
        }
        std::vector<std::string> charsets = param_values(property, "CHARSET");
        std::string charset = charsets.empty() ? std::string() : charsets.back();
        std::string out;
        if (charset == "UTF-8" || charset == "UTF8") {
            return repair_utf8(bytes);
        }
        if (!charset.empty() && charset != "US-ASCII" && charset != "ASCII") {
            if (converter_.to_utf8(charset, bytes, out)) {
                return out;
            }
            if (unknown_charsets_.insert(charset).second) {
                warn(line, "unknown character set \"" + repair_utf8(charset) +
                               "\"; read as UTF-8 or Windows-1252");
            }
        }
        if (valid_utf8(bytes)) {
            return bytes;
        }
        if (converter_.to_utf8("WINDOWS-1252", bytes, out)) {
            return out;
        }
        return repair_utf8(bytes);
    }

    void read_card(const std::vector<Line> &card, size_t card_start) {
        Version version = version_of(card);
        bool keep_blank = version == Version::V21;
        Contact contact;
        std::optional<std::string> formatted_name;
        bool have_n = false;
        bool have_org = false;
        struct Tel {
            Property property;
            size_t line;
        };
        std::vector<Tel> tels;
        std::map<std::string, std::string> labels; // group -> label text
        for (size_t i = 0; i < card.size(); ++i) {
            const Line &line = card[i];
            std::string text = join(line, keep_blank, false);
            if (trim(text).empty()) {
                continue;
            }
            Property property;
            std::string reason;
            if (!parse_property(text, version, property, reason)) {
                skip(card_start, line.number, reason);
                return;
            }
            std::string encoding = encoding_of(property);
            if (encoding == "QUOTED-PRINTABLE") {
                // Soft line breaks, within the line's pieces and over the
                // lines that follow.
                property = Property();
                if (!parse_property(join(line, true, true), version, property, reason)) {
                    skip(card_start, line.number, reason);
                    return;
                }
                while (!property.value.empty() && property.value.back() == '=' &&
                       i + 1 < card.size()) {
                    property.value.pop_back();
                    property.value += join(card[++i], true, true);
                }
            } else if (encoding == "BASE64" || encoding == "B") {
                // Embedded data (a photo) may go on over lines of base64 text
                // that are not indented.
                while (i + 1 < card.size() && is_base64_text(join(card[i + 1], true, false))) {
                    ++i;
                }
                continue;
            }
            const std::string &name = property.name;
            if (name == "N" && !have_n) {
                have_n = true;
                std::vector<std::string> parts = split_components(decode(property, line.number));
                contact.fields[CONTACT_FIELD_LAST_NAME] = field_text(unescape(parts[0]));
                if (parts.size() > 1) {
                    contact.fields[CONTACT_FIELD_FIRST_NAME] = field_text(unescape(parts[1]));
                }
            } else if (name == "FN" && !formatted_name) {
                formatted_name = field_text(unescape(decode(property, line.number)));
            } else if (name == "ORG" && !have_org) {
                have_org = true;
                std::vector<std::string> parts = split_components(decode(property, line.number));
                contact.fields[CONTACT_FIELD_COMPANY] = field_text(unescape(parts[0]));
            } else if (name == "TEL" || name == "X-MS-TEL") {
                tels.push_back(Tel{property, line.number});
            } else if (name == "X-ABLABEL" && !property.group.empty()) {
                labels[property.group] = unescape(decode(property, line.number));
            }
        }
        if (!contact.fields[CONTACT_FIELD_LAST_NAME] && !contact.fields[CONTACT_FIELD_FIRST_NAME]) {
            contact.fields[CONTACT_FIELD_LAST_NAME] = formatted_name;
        }

        std::vector<Number> numbers;
        for (const Tel &tel : tels) {
            Number number;
            bool not_voice = false;
            for (const std::string &type : param_values(tel.property, "TYPE")) {
                if (type == "FAX" || type == "PAGER" || type == "MODEM" || type == "BBS" ||
                    type == "TEXTPHONE") {
                    not_voice = true;
                } else if (type == "RADIO" || type == "X-RADIO") {
                    number.kinds[KIND_RADIO] = true;
                } else if (type == "CELL" || type == "MOBILE") {
                    number.kinds[KIND_CELL] = true;
                } else if (type == "HOME") {
                    number.kinds[KIND_HOME] = true;
                } else if (type == "WORK") {
                    number.kinds[KIND_WORK] = true;
                }
            }
            auto label = labels.find(tel.property.group);
            if (!tel.property.group.empty() && label != labels.end()) {
                label_kinds(label->second, number, not_voice);
            }
            // Outlook's other X-MS-TEL numbers (callback, company, TTY...)
            // are none of the six kinds.
            if (not_voice || (tel.property.name == "X-MS-TEL" && !number.kinds[KIND_RADIO])) {
                continue;
            }
            std::optional<std::string> text = field_text(tel_text(decode(tel.property, tel.line)));
            if (!text) {
                continue;
            }
            number.text = *text;
            for (bool kind : number.kinds) {
                number.typed = number.typed || kind;
            }
            numbers.push_back(number);
        }
        assign_numbers(numbers, contact);
        book_.positions.back() = contact;
    }

    const std::string &source_;
    Book &book_;
    CharsetConverter converter_;
    std::set<std::string> unknown_charsets_; // warned about once each
    size_t dropped_ = 0;                     // warnings past the limit
};

} // namespace

bool read_vcards(const std::string &source, const unsigned char *data, std::size_t size, Book &book,
                 std::string &error) {
    std::string text(reinterpret_cast<const char *>(data), size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    } else if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
        CharsetConverter converter;
        std::string converted;
        const char *charset = text[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (!converter.to_utf8(charset, text.substr(2), converted)) {
            error = source + ": cannot convert the UTF-16 text";
            return false;
        }
        text = converted;
    }
    Reader reader(source, book);
    return reader.read(text, error);
}

} // namespace contacts_internal
