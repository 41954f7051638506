// Where a line's comment begins: the line read in the loader's forms with
// the tokenizer's rule of where a bare token ends (bare_ends) and of quoted
// tokens, over a line that need not be terminated.
#include "conf_internal.h"

#include <stdint.h>
#include <string.h>

using namespace conf_internal;

namespace {

// A line's text: its bytes before the first line feed or NUL.
struct CommentLine {
    const char *text;
    size_t end;
};

// What a form's reading gives for a line that is not of that form.
const size_t comment_not_of_form = SIZE_MAX;

size_t comment_blanks_end(const CommentLine &line, size_t at) {
    while (at < line.end && (line.text[at] == ' ' || line.text[at] == '\t')) {
        ++at;
    }
    return at;
}

// The position after the token of `kind` at `at` (after its closing quote
// when it is quoted), or comment_not_of_form for a quote never closed.
size_t comment_token_end(const CommentLine &line, size_t at, TokenKind kind) {
    if (at < line.end && (line.text[at] == '"' || line.text[at] == '\'')) {
        const char *close =
            static_cast<const char *>(memchr(line.text + at + 1, line.text[at], line.end - at - 1));
        return close == nullptr ? comment_not_of_form : static_cast<size_t>(close - line.text) + 1;
    }
    const unsigned char mask = bare_end_mask(kind);
    while (at < line.end && (bare_ends.of[static_cast<unsigned char>(line.text[at])] & mask) == 0) {
        ++at;
    }
    return at;
}

// After a line's last token, only blanks and perhaps a comment: where the
// comment begins, line.end for none, comment_not_of_form for other text.
size_t comment_after_last_token(const CommentLine &line, size_t at) {
    at = comment_blanks_end(line, at);
    return at == line.end || line.text[at] == '#' ? at : comment_not_of_form;
}

// A value token and what follows it.
size_t comment_of_value(const CommentLine &line, size_t first) {
    size_t after = comment_token_end(line, first, TOKEN_VALUE);
    return after == comment_not_of_form ? after : comment_after_last_token(line, after);
}

// "[", blanks, a section name, blanks, "]".
size_t comment_of_header(const CommentLine &line, size_t first) {
    size_t close = comment_token_end(line, comment_blanks_end(line, first + 1), TOKEN_SECTION);
    if (close == comment_not_of_form) {
        return close;
    }
    close = comment_blanks_end(line, close);
    return close < line.end && line.text[close] == ']' ? comment_after_last_token(line, close + 1)
                                                       : comment_not_of_form;
}

// A name, blanks, "=", blanks, and a value or a block's bare "{".
size_t comment_of_assignment(const CommentLine &line, size_t first) {
    size_t equals = comment_token_end(line, first, TOKEN_NAME);
    if (equals == comment_not_of_form) {
        return equals;
    }
    equals = comment_blanks_end(line, equals);
    if (equals == line.end || line.text[equals] != '=') {
        return comment_not_of_form;
    }
    size_t value = comment_blanks_end(line, equals + 1);
    if (value < line.end && line.text[value] == '{') {
        return comment_after_last_token(line, value + 1);
    }
    return comment_of_value(line, value);
}

// A block's closing "}", or one of its values.
size_t comment_of_block_line(const CommentLine &line, size_t first) {
    if (line.text[first] == '}') {
        return comment_after_last_token(line, first + 1);
    }
    return comment_of_value(line, first);
}

} // namespace

extern "C" CONF_API size_t conf_comment_start(const char *line, size_t length) {
    if (line == nullptr) {
        return length;
    }
    CommentLine text = {line, 0};
    while (text.end < length && line[text.end] != '\n' && line[text.end] != '\0') {
        ++text.end;
    }
    const size_t first = comment_blanks_end(text, 0);
    if (first == text.end) {
        return length;
    }
    if (line[first] == '#') {
        return first;
    }
    size_t comment = line[first] == '[' ? comment_of_header(text, first) : comment_not_of_form;
    if (comment == comment_not_of_form) {
        comment = comment_of_assignment(text, first);
    }
    if (comment == comment_not_of_form) {
        comment = comment_of_block_line(text, first);
    }
    return comment == comment_not_of_form || comment == text.end ? length : comment;
}
