// Reader of vCard files (versions 2.1, 3.0 and 4.0) as phones and address
// books export them, into the contact store's nine fields.
//
// The file is UTF-8 or 8-bit text, or UTF-16 with a byte order mark.
// Lines end in CRLF, LF or CR (a carriage return inside a line of a file
// with line feeds is kept, see CrBreaks in vcard_lines.h). A line that
// starts with a space or a tab continues the one before (folding): version
// 3.0 and 4.0 drop that one blank, version 2.1 keeps it, as each standard
// says. A quoted-printable value that ends in "=" goes on over the next
// line (the soft line break of 2.1 exports), unless that line is empty.
// Each content line is [group.]NAME[;param...]:value, with parameters
// written any of the ways exporters do (TEL;HOME;VOICE, TYPE=HOME,VOICE,
// TYPE=home;TYPE=voice, TYPE="voice,home"). Values are decoded from
// quoted-printable and from their CHARSET (without one: UTF-8 when valid,
// else Windows-1252, as older Windows exports are), then unescaped (\\ \,
// \; \: \n). Every field ends up as valid UTF-8. Base64 data (photos,
// sounds) is skipped, also over lines that are not indented.
//
// Fields: N gives the last name (family, first component) and the first
// name (given, second component); FN is taken as the last name when N is
// missing or names nobody (a company or a one-word name then still shows);
// ORG gives the company (its first component). Numbers come from TEL
// (and from X-MS-TEL when it is a radio number), see assign_numbers.
//
// Every card and property that can be read is kept. A line inside a card
// that is not a property (a comment, a name without its ':') is skipped
// with a warning; BEGIN:VCARD and END:VCARD may have a group. A card
// opened inside another (2.1's embedded cards, as AGENT writes them) is a
// card of its own; the card around it goes on after the inner END:VCARD
// and is read at its own. A card that the file ends in is skipped with a
// warning, and text outside cards is ignored with one. The identifier of a
// card is its position among the file's BEGIN:VCARD lines, skipped cards
// included, so that the identifiers of the others do not move.
//
// Limits: at most 100,000 cards (BEGIN:VCARD lines) and content lines of
// at most 16 MiB once unfolded; a file past them is refused with an error
// naming the line. The file is read one logical line at a time and only
// the current card's lines are kept, so time and memory grow in proportion
// to the file.

#include "contacts_internal.h"
#include "vcard_lines.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>

namespace contacts_internal {

namespace {

// More warnings than this are counted, not kept.
const size_t warning_limit = 100;

enum class Version { V21, V30, V40 };

enum class Encoding { NONE, QUOTED_PRINTABLE, BASE64, OTHER };

// A content line taken apart, as views into its text.
struct Property {
    std::string_view group;  // as written, empty when none
    std::string_view name;   // as written
    std::string_view params; // from the first ';' to the ':' before the value
    std::string_view value;  // raw, still encoded
    Encoding encoding = Encoding::NONE;
};

char upper_char(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        c = upper_char(c);
    }
    return out;
}

// Whether text is word in any case of its ASCII letters; word is upper case.
bool equals_upper(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (upper_char(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view text) {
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

// RFC 6868 escapes of 4.0 parameter values: ^n, ^^ and ^'.
std::string caret_unescape(std::string_view text) {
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

bool is_encoding_word(std::string_view bare) {
    return equals_upper(bare, "QUOTED-PRINTABLE") || equals_upper(bare, "BASE64") ||
           equals_upper(bare, "8BIT") || equals_upper(bare, "7BIT");
}

// Calls each(item) for the items of a parameter's values: split at
// commas, trimmed, empty ones left out.
template <typename Each> void for_each_item(std::string_view values, Each &each) {
    for (size_t start = 0;;) {
        size_t comma = values.find(',', start);
        std::string_view item =
            trim(values.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!item.empty()) {
            each(item);
        }
        if (comma == std::string_view::npos) {
            return;
        }
        start = comma + 1;
    }
}

// Calls each(item) for the items of the parameters named `wanted` (upper
// case), in order: their values with quotes removed (and 4.0's caret
// escapes decoded), split at commas, trimmed, empty ones left out; in the
// case they are written in. A 2.1 bare parameter (TEL;HOME;VOICE) is an
// ENCODING when it names one, else a TYPE. params is a span checked by
// parse_property: each parameter starts with ';' and has its quotes closed.
template <typename Each>
void for_each_param_item(std::string_view params, Version version, std::string_view wanted,
                         Each each) {
    size_t at = 0;
    std::string unquoted;
    std::string decoded;
    while (at < params.size() && params[at] == ';') {
        // One parameter: up to the next ';' outside quotes.
        const size_t start = ++at;
        bool quoted = false;
        bool has_quotes = false;
        for (; at < params.size(); ++at) {
            char c = params[at];
            if (c == '"') {
                quoted = !quoted;
                has_quotes = true;
            } else if (c == ';' && !quoted) {
                break;
            }
        }
        std::string_view param = params.substr(start, at - start);
        // Its name ends at the first '=' outside quotes.
        size_t equals = std::string_view::npos;
        if (has_quotes) {
            // Quotes removed, the text between them taken as it is.
            unquoted.clear();
            quoted = false;
            for (char c : param) {
                if (c == '"') {
                    quoted = !quoted;
                    continue;
                }
                if (c == '=' && !quoted && equals == std::string_view::npos) {
                    equals = unquoted.size();
                }
                unquoted += c;
            }
            param = unquoted;
        } else {
            equals = param.find('=');
        }
        std::string_view values;
        if (equals != std::string_view::npos) {
            std::string_view key = trim(param.substr(0, equals));
            if (key.empty() || !equals_upper(key, wanted)) {
                continue;
            }
            values = param.substr(equals + 1);
        } else {
            values = trim(param);
            if (values.empty() || wanted != (is_encoding_word(values) ? "ENCODING" : "TYPE")) {
                continue;
            }
        }
        if (version == Version::V40 && values.find('^') != std::string_view::npos) {
            decoded = caret_unescape(values);
            values = decoded;
        }
        for_each_item(values, each);
    }
}

// The last item of a parameter, in upper case; empty when none.
std::string last_param_item(const Property &property, Version version, std::string_view name) {
    std::string_view last;
    std::string kept;
    if (!property.params.empty()) {
        for_each_param_item(property.params, version, name, [&](std::string_view item) {
            kept.assign(item);
            last = kept;
        });
    }
    return upper(last);
}

// Parses one content line; false with a reason when it is not a property.
// The property's views point into text.
bool parse_property(std::string_view text, Version version, Property &property,
                    std::string &reason) {
    // A line without any ':' is told apart first, whatever else is wrong.
    auto fail = [&text, &reason](const char *why) {
        reason = text.find(':') == std::string_view::npos ? "not a property line (no ':')" : why;
        return false;
    };
    size_t at = 0;
    while (at < text.size() && is_name_char(text[at])) {
        ++at;
    }
    if (at < text.size() && text[at] == '.' && at > 0) {
        property.group = text.substr(0, at);
        size_t start = ++at;
        while (at < text.size() && is_name_char(text[at])) {
            ++at;
        }
        property.name = text.substr(start, at - start);
    } else {
        property.group = std::string_view();
        property.name = text.substr(0, at);
    }
    if (property.name.empty()) {
        return fail("not a property line (no name before ':')");
    }
    // The parameters: each up to the next ';' or ':' outside quotes.
    const size_t params_start = at;
    while (at < text.size() && text[at] == ';') {
        ++at;
        bool quoted = false;
        for (; at < text.size(); ++at) {
            char c = text[at];
            if (quoted) {
                quoted = c != '"';
            } else if (c == '"') {
                quoted = true;
            } else if (c == ';' || c == ':') {
                break;
            }
        }
        if (quoted) {
            return fail("a parameter value has no closing quote");
        }
    }
    if (at >= text.size() || text[at] != ':') {
        return fail(at >= text.size() ? "not a property line (no ':' after the parameters)"
                                      : "not a property line (bad character in the name)");
    }
    property.params = text.substr(params_start, at - params_start);
    property.value = text.substr(at + 1);
    std::string encoding = last_param_item(property, version, "ENCODING");
    property.encoding = encoding.empty()                          ? Encoding::NONE
                        : encoding == "QUOTED-PRINTABLE"          ? Encoding::QUOTED_PRINTABLE
                        : encoding == "BASE64" || encoding == "B" ? Encoding::BASE64
                                                                  : Encoding::OTHER;
    return true;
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
std::string qp_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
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

// The component `index` of a structured value (N, ORG): the text between
// the ';' not escaped by a backslash; escapes stay for unescape. False
// when the value has fewer components.
bool component(std::string_view text, size_t index, std::string_view &part) {
    size_t start = 0;
    size_t count = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        } else if (i == text.size() || text[i] == ';') {
            if (count == index) {
                part = text.substr(start, i - start);
                return true;
            }
            ++count;
            start = i + 1;
        }
    }
    return false;
}

// \\ \, \; \: and \n (or \N); any other backslash stays as written. NUL
// bytes are left out when drop_nul.
std::string unescape(std::string_view text, bool drop_nul = false) {
    // Most texts have neither: they are taken whole up to the first.
    size_t plain = 0;
    while (plain < text.size() && text[plain] != '\\' && text[plain] != '\0') {
        ++plain;
    }
    std::string out(text.substr(0, plain));
    if (plain == text.size()) {
        return out;
    }
    out.reserve(text.size());
    for (size_t i = plain; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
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
        if (c != '\0' || !drop_nul) {
            out += c;
        }
    }
    return out;
}

// A field's text: surrounding blanks and NUL bytes removed; empty is absent.
std::optional<std::string> field_text(std::string text) {
    if (text.find('\0') != std::string::npos) {
        std::string kept;
        for (char c : text) {
            if (c != '\0') {
                kept += c;
            }
        }
        text.swap(kept);
    }
    std::string_view trimmed = trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (trimmed.size() != text.size()) {
        return std::string(trimmed);
    }
    return std::optional<std::string>(std::move(text));
}

// The field of an escaped text: unescaped, then as field_text.
std::optional<std::string> escaped_field(std::string_view text) {
    return field_text(unescape(text, true));
}

enum Kind { KIND_HOME, KIND_WORK, KIND_CELL, KIND_RADIO, KIND_COUNT };

struct Number {
    std::string text;
    bool kinds[KIND_COUNT] = {};
    bool typed = false;
};

// Words of a label (Apple's X-ABLabel, "_$!<HomeFAX>!$_" or a custom text
// such as "Radio") that name a kind, or that make it no voice number.
void label_kinds(std::string_view text, Number &number, bool &not_voice) {
    std::string label = upper(trim(text));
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
// number with no free slot left. The texts are moved into the contact.
void assign_numbers(std::vector<Number> &numbers, Contact &contact) {
    auto slot = [&contact](int field) -> std::optional<std::string> & {
        return contact.fields[field];
    };
    auto take = [&](int first, int last, std::string &text) {
        for (int field = first; field <= last; ++field) {
            if (!slot(field)) {
                slot(field) = std::move(text);
                return true;
            }
        }
        return false;
    };
    for (Number &number : numbers) {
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
    for (Number &number : numbers) {
        if (!number.typed) {
            take(CONTACT_FIELD_HOME, CONTACT_FIELD_WORK2, number.text);
        }
    }
}

// The field of a TEL value: a tel: URI loses its scheme and its parameters
// (;ext=, ;phone-context=) and has its %XX escapes decoded; other text is
// unescaped.
std::optional<std::string> tel_field(std::string_view value) {
    std::string_view text = trim(value);
    if (text.size() >= 4 && equals_upper(text.substr(0, 4), "TEL:")) {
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
        return field_text(repair_utf8(decoded));
    }
    return escaped_field(text);
}

bool is_base64_text(std::string_view text) {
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

class Reader {
  public:
    Reader(const std::string &source, Book &book, CrBreaks cr_breaks)
        : source_(source), book_(book), cr_breaks_(cr_breaks) {}

    // Reads the cards of text into the book; false with the message when
    // the text is refused. With first_only, stops once the first card is
    // read, and first_open then tells whether it was still open at the end.
    bool read(std::string_view text, std::string &error, bool first_only = false) {
        VcardLineSource lines(text, cr_breaks_);
        VcardLine line{};
        size_t first_text_line = 0;
        bool any_card = false;
        size_t last_line = 1;
        open_.clear();
        while (lines.next(line)) {
            last_line = line.number;
            if (lines.too_long()) {
                error = source_ + ":" + std::to_string(line.number) +
                        ": a content line longer than the " + std::to_string(vcard_max_line) +
                        " bytes a line may have";
                return false;
            }
            std::string_view joined = trim(unfold(line, false, false, scratch_));
            if (joined.empty()) {
                if (!open_.empty()) {
                    open_.back().lines.push_back(line); // it ends a soft line break
                }
                continue;
            }
            if (first_text_line == 0) {
                first_text_line = line.number;
            }
            if (is_marker(line, joined, "BEGIN")) {
                if (book_.positions.size() == vcard_max_cards) {
                    error = source_ + ":" + std::to_string(line.number) + ": more than the " +
                            std::to_string(vcard_max_cards) + " cards a file may have";
                    return false;
                }
                // A card inside the one open (2.1's embedded cards) is a
                // card of its own; the open one goes on after its end.
                any_card = true;
                open_.emplace_back();
                open_.back().position = book_.positions.size();
                open_.back().start_line = line.number;
                book_.positions.emplace_back();
            } else if (is_marker(line, joined, "END")) {
                if (!open_.empty()) {
                    read_card(open_.back());
                    open_.pop_back();
                    if (first_only && open_.empty()) {
                        first_open = false;
                        return true;
                    }
                } else {
                    warn(line.number, "END:VCARD outside a card ignored");
                }
            } else if (!open_.empty()) {
                open_.back().lines.push_back(line);
            } else {
                warn(line.number, "text outside a card ignored");
            }
        }
        first_open = !open_.empty();
        for (const OpenCard &card : open_) {
            skip(card, last_line, "the file ends before END:VCARD");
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

    bool first_open = false;

  private:
    // A card whose END:VCARD is still to come.
    struct OpenCard {
        size_t position = 0;   // in the book
        size_t start_line = 0; // of its BEGIN:VCARD
        std::vector<VcardLine> lines;
    };

    // "BEGIN:VCARD" or "END:VCARD", in any case, with a group or not; a
    // group counts when it, its '.' and the name's first letter lie in the
    // line's first physical line, as the scan for card starts finds them.
    static bool is_marker(const VcardLine &raw, std::string_view line, std::string_view name) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        std::string_view key = trim(line.substr(0, colon));
        key = key.substr(0, key.find(';'));
        size_t dot = key.find('.');
        if (dot != std::string_view::npos && dot > 0) {
            for (size_t i = 0; i < dot; ++i) {
                if (!is_name_char(key[i])) {
                    return false;
                }
            }
            std::string_view first = raw.raw;
            if (raw.folded) {
                first = first.substr(0, LineBreaks(first, raw.cr_breaks).line_end(0));
            }
            first.remove_prefix(std::min(first.size(), first.find_first_not_of(" \t")));
            if (first.substr(0, dot + 2) != line.substr(0, dot + 2)) {
                return false;
            }
            key.remove_prefix(dot + 1);
        }
        return equals_upper(key, name) && equals_upper(trim(line.substr(colon + 1)), "VCARD");
    }

    void warn(size_t line, const std::string &reason) {
        if (book_.warnings.size() < warning_limit) {
            book_.warnings.push_back(source_ + ":" + std::to_string(line) + ": " + reason);
        } else {
            ++dropped_;
        }
    }

    void skip(const OpenCard &card, size_t line, const std::string &reason) {
        book_.positions[card.position].reset();
        warn(line, "card " + std::to_string(card.position + 1) + " (from line " +
                       std::to_string(card.start_line) + ") skipped: " + reason);
    }

    void skip_line(size_t line, const std::string &reason) {
        warn(line, "line skipped: " + reason);
    }

    Version version_of(const std::vector<VcardLine> &card) {
        for (const VcardLine &line : card) {
            std::string_view text = trim(unfold(line, false, false, scratch_));
            size_t colon = text.find(':');
            if (colon != std::string_view::npos &&
                equals_upper(trim(text.substr(0, colon)), "VERSION")) {
                std::string_view value = trim(text.substr(colon + 1));
                if (value == "2.1" || value == "2.0") {
                    return Version::V21;
                }
                if (value.substr(0, 1) == "4") {
                    return Version::V40;
                }
                return Version::V30;
            }
        }
        return Version::V30;
    }

    // The text of a card's line, for properties that are kept to the end
    // of the card: a folded line is unfolded into storage of its own.
    std::string_view card_text(const VcardLine &line, bool keep_blank, bool soft_breaks) {
        if (!line.folded) {
            return line.raw;
        }
        texts_.emplace_back();
        return unfold(line, keep_blank, soft_breaks, texts_.back());
    }

    // The value as UTF-8 text: quoted-printable decoded, then converted
    // from its character set. The text lies in the property's value or in
    // storage.
    std::string_view decode(const Property &property, Version version, size_t line,
                            std::string &storage) {
        std::string_view bytes = property.value;
        if (property.encoding == Encoding::QUOTED_PRINTABLE) {
            storage = qp_decode(bytes);
            bytes = storage;
        }
        std::string charset = last_param_item(property, version, "CHARSET");
        if (charset == "UTF-8" || charset == "UTF8") {
            storage = repair_utf8(bytes);
            return storage;
        }
        std::string out;
        if (!charset.empty() && charset != "US-ASCII" && charset != "ASCII") {
            if (converter_.to_utf8(charset, std::string(bytes), out)) {
                storage.swap(out);
                return storage;
            }
            if (unknown_charsets_.insert(charset).second) {
                warn(line, "unknown character set \"" + repair_utf8(charset) +
                               "\"; read as UTF-8 or Windows-1252");
            }
        }
        if (valid_utf8(bytes)) {
            return bytes;
        }
        if (converter_.to_utf8("WINDOWS-1252", std::string(bytes), out)) {
            storage.swap(out);
            return storage;
        }
        storage = repair_utf8(bytes);
        return storage;
    }

    void read_card(const OpenCard &open) {
        const std::vector<VcardLine> &card = open.lines;
        texts_.clear();
        tels_.clear();
        Version version = version_of(card);
        bool keep_blank = version == Version::V21;
        Contact contact;
        std::optional<std::string> formatted_name;
        bool have_n = false;
        bool have_org = false;
        std::map<std::string, std::string> labels; // upper-case group -> label text
        for (size_t i = 0; i < card.size(); ++i) {
            const VcardLine &line = card[i];
            std::string_view text = card_text(line, keep_blank, false);
            if (trim(text).empty()) {
                continue;
            }
            Property property;
            std::string reason;
            if (!parse_property(text, version, property, reason)) {
                skip_line(line.number, reason);
                continue;
            }
            if (property.encoding == Encoding::QUOTED_PRINTABLE) {
                // Soft line breaks, within the line's pieces and over the
                // lines that follow.
                if (line.folded) {
                    property = Property();
                    if (!parse_property(card_text(line, true, true), version, property, reason)) {
                        skip_line(line.number, reason);
                        continue;
                    }
                }
                // An empty line ends the value.
                auto continues = [&card, &i] {
                    return i + 1 < card.size() && !trim(card[i + 1].raw).empty();
                };
                if (!property.value.empty() && property.value.back() == '=' && continues()) {
                    std::string value(property.value);
                    while (!value.empty() && value.back() == '=' && continues()) {
                        value.pop_back();
                        value += unfold(card[++i], true, true, scratch_);
                    }
                    texts_.push_back(std::move(value));
                    property.value = texts_.back();
                }
            } else if (property.encoding == Encoding::BASE64) {
                // Embedded data (a photo) may go on over lines of base64 text
                // that are not indented.
                while (i + 1 < card.size() &&
                       is_base64_text(unfold(card[i + 1], true, false, scratch_))) {
                    ++i;
                }
                continue;
            }
            const std::string_view name = property.name;
            std::string_view part;
            if (equals_upper(name, "N") && !have_n) {
                have_n = true;
                std::string_view value = decode(property, version, line.number, decoded_);
                component(value, 0, part);
                contact.fields[CONTACT_FIELD_LAST_NAME] = escaped_field(part);
                if (component(value, 1, part)) {
                    contact.fields[CONTACT_FIELD_FIRST_NAME] = escaped_field(part);
                }
            } else if (equals_upper(name, "FN") && !formatted_name) {
                formatted_name = escaped_field(decode(property, version, line.number, decoded_));
            } else if (equals_upper(name, "ORG") && !have_org) {
                have_org = true;
                component(decode(property, version, line.number, decoded_), 0, part);
                contact.fields[CONTACT_FIELD_COMPANY] = escaped_field(part);
            } else if (equals_upper(name, "TEL") || equals_upper(name, "X-MS-TEL")) {
                tels_.push_back(Tel{property, line.number});
            } else if (equals_upper(name, "X-ABLABEL") && !property.group.empty()) {
                labels[upper(property.group)] =
                    unescape(decode(property, version, line.number, decoded_));
            }
        }
        if (!contact.fields[CONTACT_FIELD_LAST_NAME] && !contact.fields[CONTACT_FIELD_FIRST_NAME]) {
            contact.fields[CONTACT_FIELD_LAST_NAME] = std::move(formatted_name);
        }

        numbers_.clear();
        for (const Tel &tel : tels_) {
            Number number;
            bool not_voice = false;
            for_each_param_item(tel.property.params, version, "TYPE", [&](std::string_view type) {
                auto is = [type](std::string_view word) { return equals_upper(type, word); };
                if (is("FAX") || is("PAGER") || is("MODEM") || is("BBS") || is("TEXTPHONE")) {
                    not_voice = true;
                } else if (is("RADIO") || is("X-RADIO")) {
                    number.kinds[KIND_RADIO] = true;
                } else if (is("CELL") || is("MOBILE")) {
                    number.kinds[KIND_CELL] = true;
                } else if (is("HOME")) {
                    number.kinds[KIND_HOME] = true;
                } else if (is("WORK")) {
                    number.kinds[KIND_WORK] = true;
                }
            });
            if (!tel.property.group.empty() && !labels.empty()) {
                auto label = labels.find(upper(tel.property.group));
                if (label != labels.end()) {
                    label_kinds(label->second, number, not_voice);
                }
            }
            // Outlook's other X-MS-TEL numbers (callback, company, TTY...)
            // are none of the six kinds.
            if (not_voice ||
                (equals_upper(tel.property.name, "X-MS-TEL") && !number.kinds[KIND_RADIO])) {
                continue;
            }
            std::optional<std::string> text =
                tel_field(decode(tel.property, version, tel.line, decoded_));
            if (!text) {
                continue;
            }
            number.text = std::move(*text);
            for (bool kind : number.kinds) {
                number.typed = number.typed || kind;
            }
            numbers_.push_back(std::move(number));
        }
        assign_numbers(numbers_, contact);
        book_.positions[open.position] = std::move(contact);
    }

    struct Tel {
        Property property;
        size_t line;
    };

    const std::string &source_;
    Book &book_;
    CrBreaks cr_breaks_;
    CharsetConverter converter_;
    std::set<std::string> unknown_charsets_; // warned about once each
    size_t dropped_ = 0;                     // warnings past the limit
    // The cards open, the innermost last. Kept from card to card for their
    // room: the texts of a card's folded or continued lines (which its
    // properties point into), its numbers, and the texts of one line or
    // value at a time.
    std::vector<OpenCard> open_;
    std::deque<std::string> texts_;
    std::vector<Tel> tels_;
    std::vector<Number> numbers_;
    std::string scratch_;
    std::string decoded_;
};

} // namespace

bool vcard_text(const std::string &source, std::string_view bytes, std::string &converted,
                std::string_view &text, std::string &error) {
    // Read where it lies: only UTF-16 text is converted into a copy.
    text = bytes;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.remove_prefix(3);
    } else if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
        CharsetConverter converter;
        const char *charset = text[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (!converter.to_utf8(charset, std::string(text.substr(2)), converted)) {
            error = source + ": cannot convert the UTF-16 text";
            return false;
        }
        text = converted;
    }
    return true;
}

bool read_vcards(const std::string &source, const unsigned char *data, std::size_t size, Book &book,
                 std::string &error) {
    std::string converted;
    std::string_view text;
    if (!vcard_text(source, std::string_view(reinterpret_cast<const char *>(data), size), converted,
                    text, error)) {
        return false;
    }
    Reader reader(source, book, cr_breaks_of(text));
    return reader.read(text, error);
}

std::optional<Contact> read_card(const std::string &source, std::string_view card,
                                 CrBreaks cr_breaks, bool &closed) {
    closed = true;
    if (!begins_card(card, cr_breaks)) {
        return std::nullopt;
    }
    Book book;
    std::string error;
    Reader reader(source, book, cr_breaks);
    if (!reader.read(card, error, true) || book.positions.empty()) {
        return std::nullopt;
    }
    closed = !reader.first_open;
    return std::move(book.positions[0]);
}

void read_cards_from(const std::string &source, std::string_view text, CrBreaks cr_breaks,
                     std::vector<std::optional<Contact>> &cards) {
    Book book;
    std::string error;
    Reader reader(source, book, cr_breaks);
    if (reader.read(text, error)) {
        cards = std::move(book.positions);
    }
}

} // namespace contacts_internal
