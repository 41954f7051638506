// The host's messages: its name before each, quiet and verbose runs, and
// text from other people's files made safe to print.
#include "host.h"

#include "utf8_text.h"

#include <cstdio>

namespace host {

const char program_name[] = "trovanel";

namespace {

bool quiet_run = false;
bool verbose_run = false;

// Flushes standard output first, so that where both streams go to one place the message comes
// after what was printed before it.
void put_line(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    std::fflush(stderr);
}

// Two hex digits, high half first: 0x1b becomes \x1b.
void escape(std::string &out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

} // namespace

void set_verbosity(bool quiet, bool verbose) {
    quiet_run = quiet;
    verbose_run = verbose;
}

bool quiet() {
    return quiet_run;
}

bool verbose() {
    return verbose_run;
}

void error(const std::string &message) {
    put_line(message);
}

void note(const std::string &message) {
    if (!quiet_run) {
        put_line(message);
    }
}

// Keeps printable text as it is and writes control characters as escapes, so that a terminal does
// not act on them. Bytes that do not decode are escaped too, which lets any input through without
// an error.
std::string visible(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t c = 0;
        std::size_t length = utf8_text::decode(bytes + i, utf8.size() - i, c);
        // Length 0 means no character starts here: one byte is escaped, as 0xff to \xff, and
        // decoding tries again at the next.
        if (length == 0) {
            escape(out, bytes[i]);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            if (c < 0x80) {
                escape(out, static_cast<unsigned char>(c));
            } else {
                out += "\\u00";
                out += "0123456789abcdef"[c >> 4];
                out += "0123456789abcdef"[c & 0x0F];
            }
        } else {
            out.append(utf8, i, length);
        }
        i += length;
    }
    return out;
}

std::string utf8_of(const std::wstring &text) {
    return utf8_text::of_wide(text);
}

} // namespace host
