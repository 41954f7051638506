// The lines of a vCard file as views into its text: physical lines (ended
// by CRLF, LF or CR) and logical lines (a physical line with the
// continuation lines that follow it, each starting with a space or a tab).
// Nothing is copied unless a folded line is unfolded.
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

// Finds line breaks in a text with one memchr for CR and one for LF, each
// run again only once the reading has gone past the one it found, so that
// a text with only one kind of break is searched for the other once.
class LineBreaks {
  public:
    explicit LineBreaks(std::string_view text);

    // The end of the physical line that starts at `at` (not before the
    // `at` of the last call): its first break byte, or the text's size.
    std::size_t line_end(std::size_t at);

    // Where the line after the one ending at `end` starts: past its CRLF,
    // LF or CR; the text's size at the end.
    std::size_t next_start(std::size_t end) const;

  private:
    std::size_t find(char c, std::size_t from) const;

    std::string_view text_;
    std::size_t next_cr_; // the first CR at or after the last `at`; size when none
    std::size_t next_lf_;
};

struct VcardLine {
    std::size_t number;   // of its first physical line, counted from 1
    std::string_view raw; // its physical lines with the breaks between them
    bool folded;          // more than one physical line
};

// The logical lines of a text, one at a time. A line that starts with a
// blank continues the one before unless that one is empty.
class VcardLineSource {
  public:
    explicit VcardLineSource(std::string_view text) : text_(text), breaks_(text) {}

    // The next logical line; false at the end of the text. A line that
    // grows past vcard_max_line ends there, and too_long() then says so.
    bool next(VcardLine &line);
    bool too_long() const { return too_long_; }

  private:
    std::string_view text_;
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
