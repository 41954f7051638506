// The dialog template reader: every read is checked against the size the
// caller gives, and every count and string against the limits, so a
// damaged template is an error, never a read out of bounds.
#include "dialog_template.h"

#include <new>

namespace {

// A forward cursor over the caller's bytes, which it does not own. The rule to keep is pos <=
// size: the bounds checks compute size - pos, which would wrap to a huge value if pos ever passed
// size.
struct Reader {
    const unsigned char *data;
    std::size_t size;
    std::size_t pos = 0;

    bool word(WORD &out) {
        if (size - pos < 2) {
            return false;
        }
        // Built from single bytes, so the data needs no alignment and the host's byte order does
        // not matter: bytes 34 12 give 0x1234.
        out = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    // The low word comes first. If only the high word is missing, pos has already moved by 2 while
    // out is unchanged, so a failed read is not to be resumed; the callers give up at the first
    // failure.
    bool dword(DWORD &out) {
        WORD low = 0, high = 0;
        if (!word(low) || !word(high)) {
            return false;
        }
        out = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
        return true;
    }
    bool signed_word(short &out) {
        WORD value = 0;
        if (!word(value)) {
            return false;
        }
        out = static_cast<short>(value);
        return true;
    }
    // Rounds pos up to a multiple of 4, counted from the start of the data and not from its memory
    // address: 30 becomes 32, and 32 stays.
    bool align_dword() {
        std::size_t aligned = (pos + 3) & ~static_cast<std::size_t>(3);
        if (aligned > size) {
            return false;
        }
        pos = aligned;
        return true;
    }
};

enum class Fault { none, short_data, long_string, bad_creation_data };

// A null-terminated UTF-16 string whose first unit has been read already.
Fault read_string(Reader &in, WORD first, std::wstring &out) {
    out.clear();
    WORD unit = first;
    std::size_t count = 0;
    // The terminator is consumed by the read that ends the loop, so pos is then just past the
    // string. An empty string arrives with first == 0 and reads nothing more.
    while (unit != 0) {
        if (++count > template_max_string) {
            return Fault::long_string;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate joins the low one that follows; alone it is
            // not a character.
            WORD next = 0;
            if (!in.word(next)) {
                return Fault::short_data;
            }
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out.push_back(
                    static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                if (!in.word(unit)) {
                    return Fault::short_data;
                }
                continue;
            }
            out.push_back(static_cast<wchar_t>(0xFFFD));
            // The unit after a lone high surrogate has been read but not used, so it goes round
            // the loop again: D800 0041 0000 gives U+FFFD and then "A". It may also be the
            // terminator or another high surrogate.
            unit = next;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            out.push_back(static_cast<wchar_t>(unit));
        }
        if (!in.word(unit)) {
            return Fault::short_data;
        }
    }
    return Fault::none;
}

// A menu, class or title: 0x0000 (when absent_allowed), 0xFFFF and an
// ordinal, or a string.
Fault read_name(Reader &in, TemplateName &out, bool zero_is_none) {
    WORD first = 0;
    if (!in.word(first)) {
        return Fault::short_data;
    }
    if (first == 0 && zero_is_none) {
        out.kind = TemplateName::none;
        return Fault::none;
    }
    if (first == 0xFFFF) {
        out.kind = TemplateName::ordinal;
        return in.word(out.number) ? Fault::none : Fault::short_data;
    }
    out.kind = TemplateName::text;
    return read_string(in, first, out.string);
}

Fault read_text(Reader &in, std::wstring &out) {
    WORD first = 0;
    if (!in.word(first)) {
        return Fault::short_data;
    }
    return read_string(in, first, out);
}

// Each text stops before its object, which fail appends: "a string is too long in" + " " + "the
// dialog's menu".
const char *fault_text(Fault fault) {
    switch (fault) {
    case Fault::short_data:
        return "the template ends in the middle of";
    case Fault::long_string:
        return "a string is too long in";
    case Fault::bad_creation_data:
        return "the creation data size is 1 (less than its own size word) in";
    case Fault::none:
        break;
    }
    return "";
}

int fail(ParsedDialog *out, Fault fault, const std::string &where) {
    out->error = std::string(fault_text(fault)) + " " + where;
    return -1;
}

// Reads one control in layout order. The first fault ends it, leaving item partly filled; parse
// then drops that item.
Fault read_item(Reader &in, ParsedItem &item) {
    if (!in.align_dword()) {
        return Fault::short_data;
    }
    // The || operators run left to right and stop at the first failure, so the order of the calls
    // is the order of the 18 bytes in the layout.
    if (!in.dword(item.style) || !in.dword(item.ex_style) || !in.signed_word(item.x) ||
        !in.signed_word(item.y) || !in.signed_word(item.cx) || !in.signed_word(item.cy) ||
        !in.word(item.id)) {
        return Fault::short_data;
    }
    Fault fault = read_name(in, item.class_name, false);
    if (fault == Fault::none) {
        fault = read_name(in, item.title, false);
    }
    if (fault != Fault::none) {
        return fault;
    }
    WORD creation_size = 0;
    if (!in.word(creation_size)) {
        return Fault::short_data;
    }
    if (creation_size == 1) {
        return Fault::bad_creation_data;
    }
    // The size word is already consumed, so a size of 10 leaves 8 bytes to copy, and 0 or 2 leaves
    // none.
    if (creation_size >= 2) {
        std::size_t bytes = creation_size - 2u;
        // Compared with what is left, not as pos + bytes > size, so the sum cannot overflow. It
        // must precede the assign, which reads the bytes unchecked.
        if (in.size - in.pos < bytes) {
            return Fault::short_data;
        }
        item.creation_data.assign(in.data + in.pos, in.data + in.pos + bytes);
        in.pos += bytes;
    }
    return Fault::none;
}

// Clears *out first, so nothing of an earlier parse survives, then reads the parts in layout
// order, since each begins where the last one ended. On failure the parts read so far stay in
// *out, and size stays 0.
int parse(const void *data, std::size_t size, ParsedDialog *out) {
    *out = ParsedDialog{};
    Reader in{static_cast<const unsigned char *>(data), size};
    WORD item_count = 0;
    // Looks at the raw bytes before the reader moves: the words 1 and 0xFFFF mark the extended
    // layout, which would otherwise be taken for a style of 0xFFFF0001.
    if (size >= 4 && in.data[0] == 1 && in.data[1] == 0 && in.data[2] == 0xFF &&
        in.data[3] == 0xFF) {
        out->error = "extended dialog templates (DLGTEMPLATEEX) are not read";
        return -1;
    }
    if (!in.dword(out->style) || !in.dword(out->ex_style) || !in.word(item_count) ||
        !in.signed_word(out->x) || !in.signed_word(out->y) || !in.signed_word(out->cx) ||
        !in.signed_word(out->cy)) {
        return fail(out, Fault::short_data, "the dialog's head");
    }
    // Must come before the reserve below, so that a damaged count cannot ask for room for up to
    // 65,535 items.
    if (item_count > template_max_items) {
        out->error = "the template has " + std::to_string(item_count) +
                     " controls, more than the " + std::to_string(template_max_items) + " read";
        return -1;
    }
    Fault fault = read_name(in, out->menu, true);
    if (fault != Fault::none) {
        return fail(out, fault, "the dialog's menu");
    }
    fault = read_name(in, out->class_name, true);
    if (fault != Fault::none) {
        return fail(out, fault, "the dialog's class");
    }
    fault = read_text(in, out->caption);
    if (fault != Fault::none) {
        return fail(out, fault, "the dialog's caption");
    }
    // The point size and typeface are present only with this style bit. Reading them without it
    // would consume the bytes of the first control.
    if ((out->style & DS_SETFONT) != 0) {
        out->has_font = true;
        if (!in.word(out->point_size)) {
            return fail(out, Fault::short_data, "the dialog's font");
        }
        fault = read_text(in, out->typeface);
        if (fault != Fault::none) {
            return fail(out, fault, "the dialog's font");
        }
    }
    out->items.reserve(item_count);
    for (WORD i = 0; i < item_count; ++i) {
        ParsedItem item;
        fault = read_item(in, item);
        if (fault != Fault::none) {
            // Controls are numbered from 1 in the message: a fault at i == 0 of 3 reads "control 1
            // of 3".
            return fail(out, fault,
                        "control " + std::to_string(i + 1) + " of " + std::to_string(item_count));
        }
        out->items.push_back(std::move(item));
    }
    // Not padded to a 4-byte boundary, and bytes left over after the last control are not an
    // error.
    out->size = in.pos;
    return 0;
}

} // namespace

// Checks the pointers before parse, which uses both unchecked, and turns a failed allocation into
// an ordinary -1.
int stand_in_parse_dialog_template(const void *data, std::size_t size, ParsedDialog *out) {
    if (out == nullptr) {
        return -1;
    }
    if (data == nullptr) {
        *out = ParsedDialog{};
        out->error = "no template";
        return -1;
    }
    try {
        return parse(data, size, out);
    } catch (const std::bad_alloc &) {
        // Destroys the controls read so far, giving back their strings and creation data before
        // the message is stored; the dialog's other fields keep what was read.
        out->items.clear();
        out->error = "out of memory";
        return -1;
    }
}
