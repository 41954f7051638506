// The scan for the cards of a vCard text without reading them, see
// find_card_starts in contacts_internal.h.
//
// A card starts at a logical line that vcard_reader.cpp's reader takes for
// BEGIN:VCARD: its text unfolded the 3.0 way (each continuation loses its
// first blank) and trimmed of blanks is BEGIN:VCARD in any case, with
// blanks around the value, blanks before the ':', parameters after a ';'
// (BEGIN;X=1:VCARD), or a group before it (item1.BEGIN:VCARD). Such a line
// starts a physical line with 'B' or 'b', with a blank after an empty line
// (or at the start of the text), where a blank starts no continuation, or
// with a group: letters, digits, '-' or '_' and then ".B" or ".b". So the
// scan looks only at line breaks followed by one of the first bytes and at
// ".B" or ".b", 32 or 16 bytes at a time where the processor has AVX2 or
// SSE2, and reads the logical line only there. Line breaks are those of
// vcard_lines.h (CrBreaks).

#include "contacts_internal.h"
#include "vcard_lines.h"

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace contacts_internal {

namespace {

bool is_break(char c) {
    return c == '\r' || c == '\n';
}

// The bytes that may start a BEGIN:VCARD line: 'B', 'b', a blank.
bool may_begin(char c) {
    return (c | 0x20) == 'b' || is_blank(c);
}

// The text of the logical line that starts at `at`, unfolded, one byte at
// a time; -1 at its end.
class UnfoldedLine {
  public:
    UnfoldedLine(std::string_view text, std::size_t at, CrBreaks cr_breaks)
        : text_(text), at_(at), cr_breaks_(cr_breaks) {}

    int next() {
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (!is_break(c) || at_ < bytes_until_ || !ends_here(c)) {
                ++at_;
                return static_cast<unsigned char>(c);
            }
            const std::size_t after = break_end(text_, at_);
            // A physical line that starts with a blank goes on with this
            // one; the blank is dropped.
            if (after >= text_.size() || !is_blank(text_[after])) {
                break;
            }
            at_ = after + 1;
            ++folds_;
        }
        at_ = text_.size();
        return -1;
    }

  private:
    // Whether the break byte c at at_ ends the line; a run of carriage
    // returns that does not is remembered as bytes of the line.
    bool ends_here(char c) {
        if (c == '\n' || ends_line(text_, at_, cr_breaks_)) {
            return true;
        }
        bytes_until_ = at_ + 1;
        while (bytes_until_ < text_.size() && text_[bytes_until_] == '\r') {
            ++bytes_until_;
        }
        return false;
    }

    std::string_view text_;
    std::size_t at_;
    CrBreaks cr_breaks_;
    std::size_t bytes_until_ = 0; // carriage returns before this are bytes of the line
    std::size_t folds_ = 0;

  public:
    // The continuations gone over so far.
    std::size_t folds() const { return folds_; }
};

int upper_byte(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The first byte after the blanks.
int skip_blanks(UnfoldedLine &line, int c) {
    while (c == ' ' || c == '\t') {
        c = line.next();
    }
    return c;
}

// Whether the bytes that follow c are word (upper case) in any case; the
// byte after them in c.
bool take_word(UnfoldedLine &line, int &c, const char *word) {
    for (; *word != '\0'; ++word) {
        if (upper_byte(c) != *word) {
            return false;
        }
        c = line.next();
    }
    return true;
}

// Whether the logical line that starts at `at` is BEGIN:VCARD as the
// reader takes it: blanks, a group and '.' or not, BEGIN, then blanks or
// ';' and anything up to the first ':', then blanks, VCARD and blanks to
// its end.
bool begins_card_here(std::string_view text, std::size_t at, CrBreaks cr_breaks) {
    // Most are written so, and end there.
    const std::size_t end = at + 11;
    if (text.compare(at, 11, "BEGIN:VCARD") == 0 &&
        (end == text.size() || (is_break(text[end]) && ends_line(text, end, cr_breaks)))) {
        const std::size_t after = end < text.size() ? break_end(text, end) : end;
        if (after >= text.size() || !is_blank(text[after])) {
            return true;
        }
    }
    UnfoldedLine line(text, at, cr_breaks);
    int c = skip_blanks(line, line.next());
    // A name, or a group when a '.' follows it.
    static const char begin[] = "BEGIN";
    std::size_t length = 0;
    bool begin_so_far = true;
    while (c >= 0 && is_name_char(static_cast<char>(c))) {
        begin_so_far = begin_so_far && length < 5 && upper_byte(c) == begin[length];
        ++length;
        c = line.next();
    }
    if (c == '.' && length > 0) {
        // The group, its '.' and the B in the line's first physical line.
        c = line.next();
        if (line.folds() != 0 || !take_word(line, c, begin)) {
            return false;
        }
    } else if (!begin_so_far || length != 5) {
        return false;
    }
    if (c == ';') {
        while (c != ':' && c != -1) {
            c = line.next();
        }
    } else {
        c = skip_blanks(line, c);
    }
    if (c != ':') {
        return false;
    }
    c = skip_blanks(line, line.next());
    return take_word(line, c, "VCARD") && skip_blanks(line, c) == -1;
}

// Whether the physical line before the one that starts at `at` (after a
// break) is empty: then a blank at `at` starts a logical line.
bool after_empty_line(std::string_view text, std::size_t at) {
    std::size_t end = at - 1; // the break's last byte, then its first
    if (text[end] == '\n') {
        while (end > 0 && text[end - 1] == '\r') {
            --end;
        }
    }
    return end == 0 || is_break(text[end - 1]);
}

// The scan of one text (or part of it).
struct Scan {
    std::string_view text;
    CrBreaks cr_breaks;
    std::vector<std::size_t> &starts;
};

// The checks of one line start that may begin a card; false when the scan
// must stop (more cards than a file may have).
bool check_start(const Scan &scan, std::size_t at) {
    std::string_view text = scan.text;
    if (at > 0 && !ends_line(text, at - 1, scan.cr_breaks)) {
        return true; // a carriage return inside a line
    }
    if (is_blank(text[at]) && at > 0 && !after_empty_line(text, at)) {
        return true; // a continuation
    }
    if (begins_card_here(text, at, scan.cr_breaks)) {
        if (scan.starts.size() == vcard_max_cards) {
            return false;
        }
        scan.starts.push_back(at);
    }
    return true;
}

// The checks of a ".B" or ".b" at `dot`: when a group that starts a line
// (with a byte that check_start does not look at) ends there, the checks of
// that line's start.
bool check_group(const Scan &scan, std::size_t dot) {
    std::size_t start = dot;
    while (start > 0 && is_name_char(scan.text[start - 1])) {
        --start;
    }
    if (start == dot || may_begin(scan.text[start]) ||
        (start > 0 && !is_break(scan.text[start - 1]))) {
        return true;
    }
    return check_start(scan, start);
}

// Calls check_start for each break hit in the mask of the 16 or 32 bytes
// from `at` (bit i for the byte at + i + 1, which follows a break and may
// begin a card), and check_group for each dot hit (bit i for a dot at
// at + i), in order. False when a call was.
bool check_hits(const Scan &scan, std::size_t at, unsigned breaks, unsigned dots) {
    unsigned hits = breaks | dots;
    while (hits != 0) {
        const auto bit = static_cast<unsigned>(__builtin_ctz(hits));
        hits &= hits - 1;
        if ((breaks >> bit & 1u) != 0 && !check_start(scan, at + bit + 1)) {
            return false;
        }
        if ((dots >> bit & 1u) != 0 && !check_group(scan, at + bit)) {
            return false;
        }
    }
    return true;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Thirty-two bytes before `to` and the bytes after them at once, where the
// processor has AVX2; `at` ends where fewer than 32 are left.
__attribute__((target("avx2"))) bool scan_avx2(const Scan &scan, std::size_t &at, std::size_t to) {
    const char *bytes = scan.text.data();
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i dot = _mm256_set1_epi8('.');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i lower_b = _mm256_set1_epi8('b');
    const __m256i case_bit = _mm256_set1_epi8(0x20);
    for (; at + 32 <= to; at += 32) {
        __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at));
        __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at + 1));
        __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(here, cr), _mm256_cmpeq_epi8(here, lf));
        __m256i next_b = _mm256_cmpeq_epi8(_mm256_or_si256(next, case_bit), lower_b);
        __m256i starts_like = _mm256_or_si256(
            next_b, _mm256_or_si256(_mm256_cmpeq_epi8(next, space), _mm256_cmpeq_epi8(next, tab)));
        auto break_hits =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(breaks, starts_like)));
        auto dot_hits = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, dot), next_b)));
        if ((break_hits | dot_hits) != 0 && !check_hits(scan, at, break_hits, dot_hits)) {
            return false;
        }
    }
    return true;
}
#endif

#if defined(__SSE2__)
// The same sixteen bytes at a time; `at` ends where fewer than 16 are left.
bool scan_sse2(const Scan &scan, std::size_t &at, std::size_t to) {
    const char *bytes = scan.text.data();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lower_b = _mm_set1_epi8('b');
    const __m128i case_bit = _mm_set1_epi8(0x20);
    for (; at + 16 <= to; at += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + 1));
        __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(here, lf));
        __m128i next_b = _mm_cmpeq_epi8(_mm_or_si128(next, case_bit), lower_b);
        __m128i starts_like = _mm_or_si128(
            next_b, _mm_or_si128(_mm_cmpeq_epi8(next, space), _mm_cmpeq_epi8(next, tab)));
        auto break_hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(breaks, starts_like)));
        auto dot_hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, dot), next_b)));
        if ((break_hits | dot_hits) != 0 && !check_hits(scan, at, break_hits, dot_hits)) {
            return false;
        }
    }
    return true;
}
#endif

// Calls check_start for each byte that follows a line break at `from` to
// `to` (before the text's last byte) and may begin a card, and check_group
// for each ".B" or ".b" there, in order; false when a call was.
bool scan_breaks(const Scan &scan, std::size_t from, std::size_t to) {
    std::size_t at = from;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx2") && !scan_avx2(scan, at, to)) {
        return false;
    }
#endif
#if defined(__SSE2__)
    if (!scan_sse2(scan, at, to)) {
        return false;
    }
#endif
    std::string_view text = scan.text;
    for (; at < to; ++at) {
        if (is_break(text[at]) && may_begin(text[at + 1]) && !check_start(scan, at + 1)) {
            return false;
        }
        if (text[at] == '.' && (text[at + 1] | 0x20) == 'b' && !check_group(scan, at)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool begins_card(std::string_view text, CrBreaks cr_breaks) {
    return begins_card_here(text, 0, cr_breaks);
}

// Part `part` of `parts` holds the line starts from size * part / parts.
std::size_t part_start(std::size_t size, std::size_t part, std::size_t parts) {
    return static_cast<std::size_t>(static_cast<unsigned long long>(size) * part / parts);
}

bool find_card_starts_in_part(std::string_view text, std::size_t part, std::size_t parts,
                              std::vector<std::size_t> &starts) {
    starts.clear();
    const std::size_t from = part_start(text.size(), part, parts);
    const std::size_t to = part_start(text.size(), part + 1, parts);
    if (from >= to) {
        return true;
    }
    const Scan scan{text, cr_breaks_of(text), starts};
    if (from == 0 && may_begin(text[0]) && !check_start(scan, 0)) {
        return false;
    }
    // The breaks just before the part's line starts, and the dots there.
    return scan_breaks(scan, from == 0 ? 0 : from - 1, to - 1);
}

CardScan join_card_starts(std::string_view text, std::vector<std::vector<std::size_t>> &parts,
                          std::vector<std::size_t> &starts) {
    starts.clear();
    std::size_t count = 0;
    for (const std::vector<std::size_t> &part : parts) {
        count += part.size();
    }
    if (count == 0 || count > vcard_max_cards) {
        return CardScan::read_whole;
    }
    starts.reserve(count);
    for (std::vector<std::size_t> &part : parts) {
        starts.insert(starts.end(), part.begin(), part.end());
        std::vector<std::size_t>().swap(part);
    }
    // A logical line lies inside one stretch between card starts (or
    // before the first, or after the last), so only a stretch longer than
    // a line may be can hold one that is too long.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= starts.size(); ++i) {
        std::size_t to = i < starts.size() ? starts[i] : text.size();
        if (to - from > vcard_max_line) {
            return CardScan::read_whole;
        }
        from = to;
    }
    return CardScan::indexed;
}

CardScan find_card_starts(std::string_view text, std::vector<std::size_t> &starts) {
    std::vector<std::vector<std::size_t>> parts(1);
    if (!find_card_starts_in_part(text, 0, 1, parts[0])) {
        return CardScan::read_whole;
    }
    return join_card_starts(text, parts, starts);
}

} // namespace contacts_internal
