// The lines of a vCard file as views into its text: physical lines (ended
// by CRLF, LF or CR, see CrBreaks) and logical lines (a physical line with
// the continuation lines that follow it, each starting with a space or a
// tab). Nothing is copied unless a folded line is unfolded.
#ifndef TROVANEL_READERS_CONTACTS_VCARD_LINES_H
#define TROVANEL_READERS_CONTACTS_VCARD_LINES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace contacts_internal {

// The most bytes of one logical line, its physical lines counted whole
// (the blank that marks a continuation included).
const std::size_t vcard_max_line = 16 * 1024 * 1024;

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The characters of a property's name or group: letters, digits, '-', '_'.
inline bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Which carriage returns end lines. In a text without line feeds (old Mac
// exports) every carriage return does. In a text that holds one, a run of
// carriage returns ends lines (each of them; CRLF is one break) when it
// touches a line feed, ends the text, or is followed by a blank (a
// continuation) or by what begins a content line: a name, or a group, '.'
// and a name, then ';' or ':'. Any other carriage return is a byte of its
// line, as in a value that was written with one ("custom\r3"). Carriage
// returns right before a line feed are one break with it (CR CR LF, as a
// CRLF file converted again writes it).
enum class CrBreaks { next_to_lf, every };

CrBreaks cr_breaks_of(std::string_view text);

// Whether the byte at `at` ends a line: a line feed, or a carriage return
// that CrBreaks takes for a break. Time grows with the run of carriage
// returns around it.
bool ends_line(std::string_view text, std::size_t at, CrBreaks cr_breaks);

// Where the line after the break that starts at `at` starts: past CR* LF,
// else past the one byte.
std::size_t break_end(std::string_view text, std::size_t at);

// Finds line breaks in a text with one memchr for CR and one for LF, each
// run again only once the reading has gone past the one it found, so that
// a text with only one kind of break is searched for the other once. A run
// of carriage returns is judged once.
class LineBreaks {
  public:
    LineBreaks(std::string_view text, CrBreaks cr_breaks);

    // The end of the physical line that starts at `at` (not before the
    // `at` of the last call): its first break byte, or the text's size.
    std::size_t line_end(std::size_t at);

    // Where the line after the one ending at `end` starts: past its CRLF,
    // LF or CR; the text's size at the end.
    std::size_t next_start(std::size_t end) const;

  private:
    std::size_t find(char c, std::size_t from) const;

    std::string_view text_;
    CrBreaks cr_breaks_;
    std::size_t next_cr_; // the first CR at or after the last `at`; size when none
    std::size_t next_lf_;
    // The last run of carriage returns judged, and whether it ends lines.
    std::size_t run_start_ = 0;
    std::size_t run_end_ = 0;
    bool run_breaks_ = false;
};

struct VcardLine {
    std::size_t number;   // of its first physical line, counted from 1
    std::string_view raw; // its physical lines with the breaks between them
    bool folded;          // more than one physical line
    CrBreaks cr_breaks;   // of the text it is in
};

// The logical lines of a text, one at a time. A line that starts with a
// blank continues the one before unless that one is empty.
class VcardLineSource {
  public:
    VcardLineSource(std::string_view text, CrBreaks cr_breaks)
        : text_(text), cr_breaks_(cr_breaks), breaks_(text, cr_breaks) {}

    // The next logical line; false at the end of the text. A line that
    // grows past vcard_max_line ends there, and too_long() then says so.
    bool next(VcardLine &line);
    bool too_long() const { return too_long_; }

  private:
    std::string_view text_;
    CrBreaks cr_breaks_;
    LineBreaks breaks_;
    std::size_t at_ = 0;     // where the next physical line starts
    std::size_t number_ = 0; // physical lines read
    bool too_long_ = false;
};

// The text of a logical line. An unfolded line is its raw view; a folded
// one is joined into storage: 3.0 and 4.0 drop the blank that marks a
// continuation, 2.1 keeps it (keep_blank). With soft_breaks
// (quoted-printable), a piece that ends in "=" goes on with the next one,
// the "=" removed and the blank kept.
std::string_view unfold(const VcardLine &line, bool keep_blank, bool soft_breaks,
                        std::string &storage);

} // namespace contacts_internal

#endif
