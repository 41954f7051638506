// The line reader and the tokenizer against the rules they follow, written
// out again here in the plainest way:
// - read_line and next_line give back the lines of the input (cut at a NUL
//   byte, the line feed removed, a last line without one kept), next_line
//   skipping blank and comment lines and counting every physical line;
// - get_token cuts a bare or quoted name, value or section name and checks
//   what follows it; its token and its result equal those of the rules, and
//   a malformed token leaves nothing in the slot.
#include "conf_fuzz_support.h"
#include "conf_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace conf_internal;

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

size_t skip(const std::string &text, size_t at) {
    while (at < text.size() && blank(text[at])) {
        ++at;
    }
    return at;
}

bool ends_bare(char c, int kind) {
    return c == ' ' || c == '\t' || c == '#' || (kind == TOKEN_NAME && c == '=') ||
           (kind == TOKEN_SECTION && c == ']');
}

struct Expected {
    bool ok = false;
    std::string token;
    size_t result = 0; // offset of the result in the text
};

Expected expected_token(const std::string &text, int kind) {
    Expected e;
    if (kind < TOKEN_NAME || kind > TOKEN_SECTION) {
        return e;
    }
    size_t after = 0;
    if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
        size_t close = text.find(text[0], 1);
        if (close == std::string::npos) {
            return e;
        }
        e.token = text.substr(1, close - 1);
        after = close + 1;
    } else {
        size_t end = 0;
        while (end < text.size() && !ends_bare(text[end], kind)) {
            ++end;
        }
        e.token = text.substr(0, end);
        after = end;
    }
    after = skip(text, after);
    char follower = after < text.size() ? text[after] : '\0';
    switch (kind) {
    case TOKEN_NAME:
        e.ok = follower == '=';
        e.result = skip(text, after + 1);
        break;
    case TOKEN_VALUE:
        e.ok = follower == '\0' || follower == '#';
        e.result = after;
        break;
    default:
        e.ok = follower == ']';
        e.result = after;
        break;
    }
    return e;
}

void check_tokens(const std::string &text) {
    for (int kind = -1; kind <= 3; ++kind) {
        Expected e = expected_token(text, kind);
        char *slot = reinterpret_cast<char *>(&slot); // anything but null
        const char *result = get_token(text.c_str(), &slot, static_cast<TokenKind>(kind));
        std::string detail = "kind " + std::to_string(kind) + " of \"" + text + "\"";
        FUZZ_CHECK((result != nullptr) == e.ok, detail);
        if (result == nullptr) {
            FUZZ_CHECK(slot == nullptr, "a malformed token left something in the slot: " + detail);
            continue;
        }
        FUZZ_CHECK(slot != nullptr && e.token == slot, detail + ": token \"" +
                                                           (slot ? slot : "(null)") +
                                                           "\", expected \"" + e.token + "\"");
        FUZZ_CHECK(static_cast<size_t>(result - text.c_str()) == e.result, detail);
        std::free(slot);
    }
    FUZZ_CHECK(skip_blanks(text.c_str()) == text.c_str() + skip(text, 0), text);
}

FILE *open_bytes(const std::string &bytes) {
    static const std::string path = fuzz_scratch_folder() + "/lines.txt";
    fuzz_write_file("lines.txt", bytes.data(), bytes.size());
    return std::fopen(path.c_str(), "r");
}

void check_lines(const std::string &bytes) {
    std::vector<std::string> lines = physical_lines(bytes);

    FILE *stream = open_bytes(bytes);
    FUZZ_CHECK(stream != nullptr, "scratch file");
    for (const std::string &line : lines) {
        ConfError status = CONF_SILENT;
        char *read = read_line(stream, &status);
        FUZZ_CHECK(read != nullptr && status == CONF_OK && line == read, "read_line: " + line);
        std::free(read);
    }
    ConfError status = CONF_SILENT;
    FUZZ_CHECK(read_line(stream, &status) == nullptr && status == CONF_OK, "read_line at the end");
    std::fclose(stream);

    stream = open_bytes(bytes);
    int counter = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!meaningful(lines[i])) {
            continue;
        }
        char *slot = nullptr;
        const char *first = next_line(stream, &slot, &counter, &status);
        FUZZ_CHECK(first != nullptr && slot != nullptr && lines[i] == slot,
                   "next_line: " + lines[i]);
        FUZZ_CHECK(counter == static_cast<int>(i) + 1, "next_line counts line " + lines[i]);
        FUZZ_CHECK(first == slot + skip(lines[i], 0), "next_line's first non-blank character");
        std::free(slot);
    }
    char *slot = nullptr;
    FUZZ_CHECK(next_line(stream, &slot, &counter, &status) == nullptr && slot == nullptr &&
                   status == CONF_OK,
               "next_line at the end");
    FUZZ_CHECK(counter == static_cast<int>(lines.size()), "every physical line is counted");
    std::fclose(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char *>(data), size);
    check_lines(bytes);
    for (const std::string &line : physical_lines(bytes)) {
        check_tokens(line);
        // Where the loader cuts tokens: after the blanks, after a '=', and
        // after a header's '['.
        size_t first = skip(line, 0);
        check_tokens(line.substr(first));
        if (first < line.size() && line[first] == '[') {
            check_tokens(line.substr(skip(line, first + 1)));
        }
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            check_tokens(line.substr(skip(line, equals + 1)));
        }
    }
    return 0;
}
