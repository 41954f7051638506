// Physical and logical lines of a vCard file, see vcard_lines.h.

#include "vcard_lines.h"

#include <algorithm>
#include <cstring>

namespace contacts_internal {

// Cuts a text into physical lines and joins folded ones into logical lines. Without any line feed
// in the text each carriage return ends a line; otherwise a run of returns does so only beside a
// line feed, before a blank or a property, or at the end of the text. LineBreaks walks forward by
// that rule, VcardLineSource::next gathers a line and its continuations as one raw slice, and
// unfold walks the slice again to drop the breaks. They must share one CrBreaks value, or they
// would cut at different places.
CrBreaks cr_breaks_of(std::string_view text) {
    return std::memchr(text.data(), '\n', text.size()) != nullptr ? CrBreaks::next_to_lf
                                                                  : CrBreaks::every;
}

namespace {

// Whether a content line's name (with its group or not) and then ';' or ':'
// begin at `at`.
bool begins_property(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i < text.size() && is_name_char(text[i])) {
        ++i;
    }
    // A group counts only with a name on both sides of the dot: A.TEL: passes, .TEL: and A.: do
    // not.
    if (i > at && i < text.size() && text[i] == '.') {
        const std::size_t name = ++i;
        while (i < text.size() && is_name_char(text[i])) {
            ++i;
        }
        if (i == name) {
            return false;
        }
    }
    return i > at && i < text.size() && (text[i] == ';' || text[i] == ':');
}

// Whether the run of carriage returns from `start` to `end` ends lines.
bool run_breaks(std::string_view text, std::size_t start, std::size_t end, CrBreaks cr_breaks) {
    if (cr_breaks == CrBreaks::every || (start > 0 && text[start - 1] == '\n') ||
        end >= text.size()) {
        return true;
    }
    const char next = text[end];
    // With line feeds elsewhere in the text, the return in NOTE:a\rb stays in the value, while the
    // one in NOTE:a\rTEL:1 ends the line.
    return next == '\n' || is_blank(next) || begins_property(text, end);
}

} // namespace

bool ends_line(std::string_view text, std::size_t at, CrBreaks cr_breaks) {
    if (text[at] == '\n') {
        return true;
    }
    if (text[at] != '\r') {
        return false;
    }
    std::size_t start = at;
    std::size_t end = at + 1;
    // The run is judged as a whole, so the first return of \r\r\n ends the line although it does
    // not touch the line feed itself.
    if (cr_breaks == CrBreaks::next_to_lf) {
        while (start > 0 && text[start - 1] == '\r') {
            --start;
        }
        while (end < text.size() && text[end] == '\r') {
            ++end;
        }
    }
    return run_breaks(text, start, end, cr_breaks);
}

// Returns closed by a line feed are one break; without it only one return is consumed, so \r\r
// leaves an empty line between.
std::size_t break_end(std::string_view text, std::size_t at) {
    if (text[at] == '\r') {
        std::size_t after = at + 1;
        while (after < text.size() && text[after] == '\r') {
            ++after;
        }
        if (after < text.size() && text[after] == '\n') {
            return after + 1;
        }
    }
    return at + 1;
}

LineBreaks::LineBreaks(std::string_view text, CrBreaks cr_breaks)
    : text_(text), cr_breaks_(cr_breaks), next_cr_(find('\r', 0)), next_lf_(find('\n', 0)) {}

std::size_t LineBreaks::find(char c, std::size_t from) const {
    if (from >= text_.size()) {
        return text_.size();
    }
    const void *found = std::memchr(text_.data() + from, c, text_.size() - from);
    return found == nullptr ? text_.size() : static_cast<const char *>(found) - text_.data();
}

// The next return and line feed are remembered, which spares a search to the end of the text for
// each line. They only move forward, so calls must not go back to a smaller offset.
std::size_t LineBreaks::line_end(std::size_t at) {
    if (next_lf_ < at) {
        next_lf_ = find('\n', at);
    }
    for (;;) {
        if (next_cr_ < at) {
            next_cr_ = find('\r', at);
        }
        if (next_cr_ >= next_lf_ || cr_breaks_ == CrBreaks::every) {
            return std::min(next_cr_, next_lf_);
        }
        // A carriage return before the line feed: its run is judged once.
        if (next_cr_ < run_start_ || next_cr_ >= run_end_) {
            run_start_ = next_cr_;
            while (run_start_ > 0 && text_[run_start_ - 1] == '\r') {
                --run_start_;
            }
            run_end_ = next_cr_ + 1;
            while (run_end_ < text_.size() && text_[run_end_] == '\r') {
                ++run_end_;
            }
            run_breaks_ = run_breaks(text_, run_start_, run_end_, cr_breaks_);
        }
        if (run_breaks_) {
            return next_cr_;
        }
        at = run_end_;
    }
}

std::size_t LineBreaks::next_start(std::size_t end) const {
    return end >= text_.size() ? text_.size() : break_end(text_, end);
}

// A line past vcard_max_line still gives true, with too_long_ set and its remaining continuations
// not gathered.
bool VcardLineSource::next(VcardLine &line) {
    if (at_ >= text_.size()) {
        return false;
    }
    const std::size_t start = at_;
    std::size_t end = breaks_.line_end(start);
    std::size_t length = end - start;
    line.number = ++number_;
    line.folded = false;
    line.cr_breaks = cr_breaks_;
    at_ = breaks_.next_start(end);
    too_long_ = length > vcard_max_line;
    // A continuation is a physical line that starts with a blank, after a
    // line that is not empty.
    while (!too_long_ && end > start && at_ < text_.size() && is_blank(text_[at_])) {
        const std::size_t piece = at_;
        end = breaks_.line_end(piece);
        // Breaks are not counted but the leading blank is: TEL:1\r\n 23 counts 5 + 3 = 8, while
        // raw spans 10.
        length += end - piece;
        too_long_ = length > vcard_max_line;
        ++number_;
        line.folded = true;
        at_ = breaks_.next_start(end);
    }
    line.raw = text_.substr(start, end - start);
    return true;
}

// The result views either line.raw or storage, so it lasts only while both stay unchanged.
std::string_view unfold(const VcardLine &line, bool keep_blank, bool soft_breaks,
                        std::string &storage) {
    if (!line.folded) {
        return line.raw;
    }
    storage.clear();
    storage.reserve(line.raw.size());
    LineBreaks breaks(line.raw, line.cr_breaks);
    for (std::size_t at = 0; at < line.raw.size();) {
        std::size_t end = breaks.line_end(at);
        std::string_view piece = line.raw.substr(at, end - at);
        if (at == 0) {
            storage.append(piece);
        } else if (soft_breaks && !storage.empty() && storage.back() == '=') {
            // The '=' goes and the blank stays: "a=" and " b" give "a b", against "a=b" with both
            // flags off.
            storage.pop_back();
            storage.append(piece);
        } else {
            storage.append(keep_blank ? piece : piece.substr(1));
        }
        at = breaks.next_start(end);
    }
    return storage;
}

} // namespace contacts_internal
