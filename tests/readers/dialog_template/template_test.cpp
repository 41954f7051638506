// The dialog template reader: every item form, and damaged templates that
// must give an error without reading outside the bytes given.
#include "dialog_template.h"
#include "template_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Every form an item can take: class as an atom and as a string, title as
// a string (even and odd lengths, empty, beyond U+FFFF) and as an ordinal,
// creation data of odd size, so each 4-byte alignment case comes up.
DialogShape every_form() {
    DialogShape shape;
    shape.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    shape.ex_style = 0x00000008;
    // The negative value shows that coordinates come back signed: the field is 16 bits wide in the
    // template, and the reader must give -3, not 65533.
    shape.x = -3;
    shape.y = 4;
    shape.cx = 132;
    shape.cy = 114;
    shape.caption = L"Trovanel";
    shape.points = 9;
    shape.typeface = L"System";
    // Later code relies on this order and number: items 1, 3 and 4 are changed by index below,
    // ReadsEveryItemForm checks each by position, and the damaged counts expect the reader to fail
    // at control 6, one past these five.
    shape.items = {
        control(0x0080, IDOK, L"OK", 75, 93, 50, 14, WS_CHILD | BS_DEFPUSHBUTTON),
        control(0, 1001, L"", 7, 50, 118, 40, WS_CHILD | WS_BORDER, L"ListBox"),
        control(0x0082, 0xFFFF, L"Dial", 7, 1, 72, 12, WS_CHILD),
        control(0x0081, 7, L"", 1, 2, 3, 4, WS_CHILD),
        control(0, 8, L"\U0001F4DE call", 0, 0, 1, 1, WS_CHILD, L"combobox"),
    };
    // The ordinal takes the place of the empty title given above, so this item reads back with a
    // title of kind ordinal and number 42.
    shape.items[1].title_ordinal = 42;
    // Three bytes leave the next item off a 4-byte boundary, so item 4 is read correctly only if
    // the reader skips the padding between them.
    shape.items[3].creation_data = {1, 2, 3};
    shape.items[4].creation_data = {9, 8};
    shape.items[4].ex_style = 0x200;
    return shape;
}

// The template's bytes in a heap block of exactly that size, so that a
// read past the end is caught by the address sanitizer.
struct ExactBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size;
    // n may be less than bytes.size(), which is how a template is cut short, but must not be more,
    // as n bytes are copied from it. With n of 0 the block still has one byte while size stays 0,
    // so the reader gets a non-null pointer and nothing to read.
    explicit ExactBytes(const std::vector<uint8_t> &bytes, std::size_t n)
        : data(new unsigned char[n == 0 ? 1 : n]), size(n) {
        if (n > 0) {
            std::memcpy(data.get(), bytes.data(), n);
        }
    }
};

// The copy is freed on return, so whatever the tests look at in out afterwards must be held by out
// itself and not point into the input.
int parse(const std::vector<uint8_t> &bytes, std::size_t size, ParsedDialog &out) {
    ExactBytes exact(bytes, size);
    return stand_in_parse_dialog_template(exact.data.get(), exact.size, &out);
}

TEST(UiDialogTemplate, ReadsEveryItemForm) {
    std::vector<uint8_t> bytes = build_template(every_form());
    ParsedDialog d;
    // A fatal check, because the fields below mean nothing after a failed parse; the message shows
    // the reader's own error.
    ASSERT_EQ(parse(bytes, bytes.size(), d), 0) << d.error;
    EXPECT_EQ(d.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_SETFONT));
    EXPECT_EQ(d.ex_style, 8u);
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 4);
    EXPECT_EQ(d.cx, 132);
    EXPECT_EQ(d.cy, 114);
    EXPECT_EQ(d.menu.kind, TemplateName::none);
    EXPECT_EQ(d.class_name.kind, TemplateName::none);
    EXPECT_EQ(d.caption, L"Trovanel");
    EXPECT_TRUE(d.has_font);
    EXPECT_EQ(d.point_size, 9);
    EXPECT_EQ(d.typeface, L"System");
    // The size reported is what the reader took, so equality means that it went through the last
    // item's creation data and left nothing over.
    EXPECT_EQ(d.size, bytes.size());
    // Fatal as well, since the checks below index up to items[4].
    ASSERT_EQ(d.items.size(), 5u);

    const ParsedItem &ok = d.items[0];
    EXPECT_EQ(ok.style, static_cast<DWORD>(WS_CHILD | BS_DEFPUSHBUTTON));
    EXPECT_EQ(ok.x, 75);
    EXPECT_EQ(ok.y, 93);
    EXPECT_EQ(ok.cx, 50);
    EXPECT_EQ(ok.cy, 14);
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.class_name.kind, TemplateName::ordinal);
    EXPECT_EQ(ok.class_name.number, template_button_atom);
    EXPECT_EQ(ok.title.kind, TemplateName::text);
    EXPECT_EQ(ok.title.string, L"OK");
    EXPECT_TRUE(ok.creation_data.empty());

    EXPECT_EQ(d.items[1].class_name.kind, TemplateName::text);
    EXPECT_EQ(d.items[1].class_name.string, L"ListBox");
    EXPECT_EQ(d.items[1].title.kind, TemplateName::ordinal);
    EXPECT_EQ(d.items[1].title.number, 42);

    // 0xFFFF in front of a class or title marks an ordinal, but here it is a plain id and must
    // come back unchanged and unsigned.
    EXPECT_EQ(d.items[2].id, 0xFFFF);
    EXPECT_EQ(d.items[2].title.string, L"Dial");

    // An empty title is still text, with no characters; it is not the same as none.
    EXPECT_EQ(d.items[3].title.kind, TemplateName::text);
    EXPECT_EQ(d.items[3].title.string, L"");
    EXPECT_EQ(d.items[3].creation_data, (std::vector<unsigned char>{1, 2, 3}));

    EXPECT_EQ(d.items[4].class_name.string, L"combobox");
    // In UTF-16 this character takes two units, 0xD83D and 0xDCDE, which the reader must join into
    // one code point.
    EXPECT_EQ(d.items[4].title.string, L"\U0001F4DE call");
    EXPECT_EQ(d.items[4].creation_data, (std::vector<unsigned char>{9, 8}));
    EXPECT_EQ(d.items[4].ex_style, 0x200u);
}

TEST(UiDialogTemplate, ReadsMenuAndClassForms) {
    struct Case {
        // In both ordinal fields -1 stands for no ordinal; the menu then comes from menu_name, and
        // an empty name gives none.
        int menu_ordinal;
        const wchar_t *menu_name;
        int class_ordinal;
        TemplateName::Kind menu_kind;
        TemplateName::Kind class_kind;
    };
    const Case cases[] = {
        {-1, L"", -1, TemplateName::none, TemplateName::none},
        {7, L"", -1, TemplateName::ordinal, TemplateName::none},
        {-1, L"MainMenu", 0x8002, TemplateName::text, TemplateName::ordinal},
    };
    for (const Case &c : cases) {
        DialogShape shape;
        shape.style = WS_POPUP; // no font
        shape.menu_ordinal = c.menu_ordinal;
        shape.menu_name = c.menu_name;
        shape.class_ordinal = c.class_ordinal;
        std::vector<uint8_t> bytes = build_template(shape);
        ParsedDialog d;
        ASSERT_EQ(parse(bytes, bytes.size(), d), 0) << d.error;
        EXPECT_EQ(d.menu.kind, c.menu_kind);
        EXPECT_EQ(d.class_name.kind, c.class_kind);
        EXPECT_FALSE(d.has_font);
        if (c.menu_kind == TemplateName::ordinal) {
            EXPECT_EQ(d.menu.number, c.menu_ordinal);
        }
        if (c.menu_kind == TemplateName::text) {
            EXPECT_EQ(d.menu.string, c.menu_name);
        }
        EXPECT_EQ(d.size, bytes.size());
    }
}

TEST(UiDialogTemplate, LoneSurrogatesBecomeReplacementCharacters) {
    DialogShape shape;
    // Without DS_SETFONT no font follows the caption, and with no items either, the caption's
    // terminator is the last thing in the bytes.
    shape.style = WS_POPUP;
    shape.caption = L"";
    std::vector<uint8_t> bytes = build_template(shape);
    // Replace the empty caption (its terminator is the last unit) by a lone
    // high surrogate, "A", a lone low surrogate.
    bytes.resize(bytes.size() - 2);
    // Units are stored low byte first, so 0xD800 goes in as 00 D8. The final 0 is the new
    // terminator.
    for (WORD unit : {WORD{0xD800}, WORD{'A'}, WORD{0xDC00}, WORD{0}}) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    ParsedDialog d;
    ASSERT_EQ(parse(bytes, bytes.size(), d), 0) << d.error;
    EXPECT_EQ(d.caption, std::wstring(L"\uFFFDA\uFFFD"));
}

TEST(UiDialogTemplate, EveryTruncationIsAnError) {
    std::vector<uint8_t> bytes = build_template(every_form());
    // The full size is left out because it parses; every shorter one must fail, down to 0 bytes.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        ParsedDialog d;
        EXPECT_EQ(parse(bytes, size, d), -1) << "cut at " << size;
        EXPECT_FALSE(d.error.empty());
    }
}

TEST(UiDialogTemplate, DamagedTemplatesAreErrors) {
    // The item count sits at bytes 8 and 9, after the two 4-byte styles, low byte first: 6 becomes
    // 06 00. The five items themselves stay as they were.
    auto with_count = [](WORD count) {
        DialogShape shape = every_form();
        std::vector<uint8_t> bytes = build_template(shape);
        bytes[8] = static_cast<uint8_t>(count & 0xff);
        bytes[9] = static_cast<uint8_t>(count >> 8);
        return bytes;
    };
    auto long_caption = [](std::size_t units) {
        DialogShape shape;
        shape.caption = std::wstring(units, L'A');
        return build_template(shape);
    };
    // The only item has no creation data, so the template ends with that item's size word. Setting
    // it to 40 promises bytes that are not there.
    auto creation_size = [](WORD size) {
        DialogShape shape;
        shape.style = WS_POPUP;
        shape.items = {control(0x0080, 5, L"B", 0, 0, 1, 1, WS_CHILD)};
        std::vector<uint8_t> bytes = build_template(shape);
        bytes[bytes.size() - 2] = static_cast<uint8_t>(size & 0xff);
        bytes[bytes.size() - 1] = static_cast<uint8_t>(size >> 8);
        return bytes;
    };
    std::vector<uint8_t> extended = build_template(DialogShape{});
    // Version 1 and then 0xFFFF, the mark by which an extended template is told from a plain one.
    const uint8_t extended_head[] = {1, 0, 0xFF, 0xFF};
    std::memcpy(extended.data(), extended_head, sizeof extended_head);

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        // Part of the expected message, looked for anywhere in the reader's error.
        const char *error;
    };
    const Case cases[] = {
        {"absurd count", with_count(65535), "more than the 512 read"},
        {"count beyond the items", with_count(6), "control 6 of 6"},
        {"many more than the items", with_count(512), "control 6 of 512"},
        {"caption over the limit", long_caption(5000),
         "a string is too long in the dialog's caption"},
        {"creation size 1", creation_size(1), "creation data size is 1"},
        {"creation data beyond the end", creation_size(40), "ends in the middle of control 1"},
        {"extended template", extended, "extended dialog templates"},
    };
    for (const Case &c : cases) {
        ParsedDialog d;
        EXPECT_EQ(parse(c.bytes, c.bytes.size(), d), -1) << c.name;
        EXPECT_NE(d.error.find(c.error), std::string::npos) << c.name << ": " << d.error;
    }

    // The other side of the caption limit: exactly template_max_string characters are accepted and
    // none is lost.
    ParsedDialog at_limit;
    std::vector<uint8_t> bytes = long_caption(template_max_string);
    EXPECT_EQ(parse(bytes, bytes.size(), at_limit), 0) << at_limit.error;
    EXPECT_EQ(at_limit.caption.size(), template_max_string);

    ParsedDialog d;
    EXPECT_EQ(stand_in_parse_dialog_template(nullptr, 10, &d), -1);
    // These bytes have just parsed, so the null output alone causes the error.
    EXPECT_EQ(stand_in_parse_dialog_template(bytes.data(), bytes.size(), nullptr), -1);
}

// Random damage to a sound template: the reader gives 0 or -1, reads
// nothing outside the bytes given and never takes more than it was given.
TEST(UiDialogTemplate, RandomDamageNeverReadsOutside) {
    const std::vector<uint8_t> good = build_template(every_form());
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&state]() {
        // Unsigned arithmetic wraps at 32 bits. The first call makes state 3554416254 and returns
        // 13884438, so the first round makes 1 + 13884438 % 8 = 7 changes. The shift drops the low
        // bits, which repeat soonest in such a generator.
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        int flips = 1 + static_cast<int>(next() % 8);
        for (int i = 0; i < flips; ++i) {
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        }
        // About one round in four is also cut short, to anything from 0 bytes to one less than the
        // whole.
        std::size_t size = (next() % 4 == 0) ? next() % bytes.size() : bytes.size();
        ParsedDialog d;
        int result = parse(bytes, size, d);
        ASSERT_TRUE(result == 0 || result == -1);
        // Either result is right, since a change may hit a harmless field or write back the same
        // value; what is checked is that each result keeps its own promises.
        if (result == 0) {
            EXPECT_LE(d.size, size);
            EXPECT_LE(d.items.size(), template_max_items);
        } else {
            EXPECT_FALSE(d.error.empty());
        }
    }
}

} // namespace
