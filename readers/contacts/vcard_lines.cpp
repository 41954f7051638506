// Physical and logical lines of a vCard file, see vcard_lines.h.

#include "vcard_lines.h"

#include <algorithm>
#include <cstring>

namespace contacts_internal {

LineBreaks::LineBreaks(std::string_view text)
    : text_(text), next_cr_(find('\r', 0)), next_lf_(find('\n', 0)) {}

std::size_t LineBreaks::find(char c, std::size_t from) const {
    if (from >= text_.size()) {
        return text_.size();
    }
    const void *found = std::memchr(text_.data() + from, c, text_.size() - from);
    return found == nullptr ? text_.size() : static_cast<const char *>(found) - text_.data();
}

std::size_t LineBreaks::line_end(std::size_t at) {
    if (next_cr_ < at) {
        next_cr_ = find('\r', at);
    }
    if (next_lf_ < at) {
        next_lf_ = find('\n', at);
    }
    return std::min(next_cr_, next_lf_);
}

std::size_t LineBreaks::next_start(std::size_t end) const {
    if (end >= text_.size()) {
        return text_.size();
    }
    bool crlf = text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n';
    return end + (crlf ? 2 : 1);
}

bool VcardLineSource::next(VcardLine &line) {
    if (at_ >= text_.size()) {
        return false;
    }
    const std::size_t start = at_;
    std::size_t end = breaks_.line_end(start);
    std::size_t length = end - start;
    line.number = ++number_;
    line.folded = false;
    at_ = breaks_.next_start(end);
    too_long_ = length > vcard_max_line;
    // A continuation is a physical line that starts with a blank, after a
    // line that is not empty.
    while (!too_long_ && end > start && at_ < text_.size() && is_blank(text_[at_])) {
        const std::size_t piece = at_;
        end = breaks_.line_end(piece);
        length += end - piece;
        too_long_ = length > vcard_max_line;
        ++number_;
        line.folded = true;
        at_ = breaks_.next_start(end);
    }
    line.raw = text_.substr(start, end - start);
    return true;
}

std::string_view unfold(const VcardLine &line, bool keep_blank, bool soft_breaks,
                        std::string &storage) {
    if (!line.folded) {
        return line.raw;
    }
    storage.clear();
    storage.reserve(line.raw.size());
    LineBreaks breaks(line.raw);
    for (std::size_t at = 0; at < line.raw.size();) {
        std::size_t end = breaks.line_end(at);
        std::string_view piece = line.raw.substr(at, end - at);
        if (at == 0) {
            storage.append(piece);
        } else if (soft_breaks && !storage.empty() && storage.back() == '=') {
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
