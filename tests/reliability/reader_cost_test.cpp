// The stand-in's readers of device files (registry, vCard, tone files)
// cost time in proportion to their input, and refuse what is past their
// stated limits with an error that says so. Cost is timed as a ratio
// against an ordinary file of the same size read in the same run, never
// as an absolute time.
#include "reliability_support.h"

#include "contact_store.h"
#include "registry_test_control.h"
#include "wav_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>

namespace {

// The shortest of three runs, in seconds.
double fastest(const std::function<void()> &run) {
    // Starts above any plausible run, so the first time measured replaces it. Taking the minimum
    // drops runs that other work on the machine slowed down.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Pads text with comment lines (or cuts it) to exactly size bytes.
std::string sized(std::string text, size_t size, const std::string &comment) {
    // May run past size by part of a comment, which the resize then cuts off, so the last comment
    // can be incomplete. The comment must not be empty when text is shorter than size, or the loop
    // would not end.
    while (text.size() < size) {
        text += comment;
    }
    text.resize(size);
    return text;
}

const char reg_header[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// Loads text under the name "cost.reg", which is the name the expected messages begin with. The
// result is 0 when the text loads and -1 when it is refused.
int load_reg(const std::string &text, std::string *error = nullptr) {
    char message[512];
    int result =
        stand_in_registry_load_text("cost.reg", text.data(), text.size(), message, sizeof message);
    if (error != nullptr) {
        *error = message;
    }
    return result;
}

// Keys n deep below HKEY_LOCAL_MACHINE\K<i>, one key line each.
std::string deep_keys(int lines, int depth) {
    // K<i> is itself the first level, so the inner loop starts at 1 and adds depth - 1 more names:
    // a depth of 511 gives K0 and 510 times "\Software". The differing K<i> keep the lines from
    // sharing any key below the root.
    std::string text = reg_header;
    for (int i = 0; i < lines; ++i) {
        text += "[HKEY_LOCAL_MACHINE\\K" + std::to_string(i);
        for (int d = 1; d < depth; ++d) {
            text += "\\Software";
        }
        text += "]\r\n";
    }
    return text;
}

// Keys one deep, as many as fit the size, with a value each.
std::string flat_keys(size_t size) {
    std::string text = reg_header;
    // A key and its value go in together or not at all; the first pair that would pass size ends
    // the loop, and comment lines fill the rest. A cut in that padding leaves a shorter comment,
    // which still loads.
    for (int i = 0;; ++i) {
        std::string key = "[HKEY_LOCAL_MACHINE\\K" + std::to_string(i) + "]\r\n\"v\"=dword:1\r\n";
        if (text.size() + key.size() > size) {
            break;
        }
        text += key;
    }
    return sized(text, size, "; padding\r\n");
}

TEST(ReaderCost, DeepRegistryKeyPathsCostLikeAFlatFileOfTheSameSize) {
    struct Case {
        const char *what;
        std::string text;
        int result;
    } cases[] = {
        // Many keys at the deepest the registry allows: each level costs
        // its own name only.
        {"keys 511 below the root", deep_keys(200, 511), 0},
        // One path of 10,000 parts in a file of 90 KB: refused at once.
        {"a path of 10,000 parts", deep_keys(1, 10000), -1},
    };
    // Each case gets a flat file of its own length, so the two times differ by the shape of the
    // text and not by its size. The flat file is loaded once before timing, since a refused one
    // would return early and make a useless yardstick.
    for (const Case &c : cases) {
        const std::string flat = flat_keys(c.text.size());
        ASSERT_EQ(load_reg(flat), 0) << c.what;
        stand_in_registry_reset();
        double flat_time = fastest([&] {
            // Every timed run starts from an empty registry, so keys are created anew and not just
            // found again. Clearing what the run before left is part of the time on both sides.
            stand_in_registry_reset();
            load_reg(flat);
        });
        double deep_time = fastest([&] {
            stand_in_registry_reset();
            EXPECT_EQ(load_reg(c.text), c.result) << c.what;
        });
        std::cout << "[ cost ] " << c.what << ": " << deep_time / flat_time
                  << " times the flat file's\n";
        EXPECT_LT(deep_time, 5 * flat_time) << c.what << ": " << deep_time << " s against "
                                            << flat_time << " s for " << c.text.size() << " bytes";
    }
    stand_in_registry_reset();
}

TEST(ReaderCost, RegistryFilesPastTheRegistrysLimitsAreRefused) {
    // Adds depth - 1 keys named "k" and then one name of name_length characters, so the last key
    // is exactly depth below the root: key_line(512, 1) is 511 times "\k" and then "\n".
    auto key_line = [](int depth, size_t name_length) {
        std::string line = "[HKEY_LOCAL_MACHINE";
        for (int d = 1; d < depth; ++d) {
            line += "\\k";
        }
        return line + "\\" + std::string(name_length, 'n') + "]\r\n";
    };
    struct Case {
        const char *what;
        std::string text;
        const char *error; // null: loads
    } cases[] = {
        {"512 keys deep", reg_header + key_line(512, 1), nullptr},
        {"513 keys deep", reg_header + key_line(513, 1),
         "cost.reg:3: the key path \"HKEY_LOCAL_MACHINE\\k\\k\\k\\k\\k\\k\\k\\k\\k\\k\\k..."
         "\" is 513 keys deep, more than the 512 a registry key may be below its root"},
        {"a key name of 255 characters", reg_header + key_line(1, 255), nullptr},
        {"a key name of 256 characters", reg_header + key_line(1, 256),
         "cost.reg:3: the key name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is 256 "
         "characters long, more than the 255 a key name may have"},
        {"a value name of 16,383 characters",
         reg_header + key_line(1, 1) + "\"" + std::string(16383, 'v') + "\"=dword:1\r\n", nullptr},
        {"a value name of 16,384 characters",
         reg_header + key_line(1, 1) + "\"" + std::string(16384, 'v') + "\"=dword:1\r\n",
         "cost.reg:4: the value name \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\" is 16384 "
         "characters long, more than the 16383 a value name may have"},
    };
    for (const Case &c : cases) {
        stand_in_registry_reset();
        std::string error;
        EXPECT_EQ(load_reg(c.text, &error), c.error ? -1 : 0) << c.what << ": " << error;
        if (c.error != nullptr) {
            // The whole message is compared, including how it shortens a long name. For the path
            // it quotes 40 characters: the 18 of the root's name and 11 times "\k". That keeps it
            // within load_reg's 512-byte buffer even for a name of 16,384 characters.
            EXPECT_EQ(error, c.error) << c.what;
        }
    }
    stand_in_registry_reset();
}

int load_vcf(const std::string &text, std::string *error = nullptr) {
    char message[512];
    int result =
        stand_in_contacts_load_text("cost.vcf", text.data(), text.size(), message, sizeof message);
    if (error != nullptr) {
        *error = message;
    }
    return result;
}

// Ordinary cards, as many as fit the size.
std::string ordinary_cards(size_t size) {
    // This card is also the yardstick for long lines: whole cards are repeated, and the space
    // left, less than one card, is filled with line ends.
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Okafor;Adaeze\r\nORG:Northwind\r\n"
                             "TEL;TYPE=HOME:+44 20 7946 0999\r\nEND:VCARD\r\n";
    std::string text;
    while (text.size() + card.size() <= size) {
        text += card;
    }
    return sized(text, size, "\r\n");
}

// One card around a long content line.
std::string long_line_card(const std::string &version, const std::string &line) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\nN:Long;Line\r\n" + line +
           "\r\nTEL:555 0100\r\nEND:VCARD\r\n";
}

// Here length is the size of the text with its folds included, so the unfolded line is shorter.
// The column starts after start: with "NOTE:" and a width of 75, the first fold follows 70 x's. A
// blank at the end of fold is not counted in the column, so later lines hold 75 x's besides it.
std::string folded(const std::string &start, size_t length, size_t width, const std::string &fold) {
    std::string text = start;
    for (size_t column = start.size(); text.size() < length; ++column) {
        if (column == width) {
            text += fold;
            column = 0;
        }
        text += 'x';
    }
    return text;
}

TEST(ReaderCost, LongVcardLinesCostLikeOrdinaryCardsOfTheSameSize) {
    const size_t length = 1u << 20;
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"one physical line", long_line_card("3.0", "NOTE:" + std::string(length, 'x'))},
        {"a line folded at 75", long_line_card("3.0", folded("NOTE:", length, 75, "\r\n "))},
        {"quoted-printable soft breaks",
         long_line_card("2.1", folded("NOTE;ENCODING=QUOTED-PRINTABLE:", length, 75, "=\r\n"))},
        {"a photo on lines of base64",
         long_line_card("2.1", folded("PHOTO;ENCODING=BASE64:", length, 76, "\r\n"))},
        {"a number with many types",
         long_line_card("3.0", folded("TEL;TYPE=", length, 5, "HOME,") + ":555")},
        {"a long number", long_line_card("3.0", "TEL:" + std::string(length, '5'))},
    };
    // As with the registry, the yardstick is a file of the same size. A reader that copied or
    // moved the rest of the line at each fold would take time growing with the square of the 1 MiB
    // line, well past the factor of 5.
    for (const Case &c : cases) {
        const std::string ordinary = ordinary_cards(c.text.size());
        double ordinary_time = fastest([&] { EXPECT_EQ(load_vcf(ordinary), 0); });
        double long_time = fastest([&] { EXPECT_EQ(load_vcf(c.text), 0) << c.what; });
        std::cout << "[ cost ] " << c.what << ": " << long_time / ordinary_time
                  << " times the ordinary cards'\n";
        EXPECT_LT(long_time, 5 * ordinary_time)
            << c.what << ": " << long_time << " s against " << ordinary_time << " s for "
            << c.text.size() << " bytes";
    }
    stand_in_contacts_clear();
}

TEST(ReaderCost, VcardFilesPastTheLimitsAreRefused) {
    const size_t line_limit = 16u << 20;
    std::string empty_cards;
    for (int i = 0; i < 100000; ++i) {
        empty_cards += "BEGIN:VCARD\r\nEND:VCARD\r\n";
    }
    std::string error;
    ASSERT_EQ(load_vcf(empty_cards), 0);
    EXPECT_EQ(stand_in_contacts_last_id(), 100000u);
    EXPECT_EQ(load_vcf(empty_cards + "BEGIN:VCARD\r\nEND:VCARD\r\n", &error), -1);
    EXPECT_EQ(error, "cost.vcf:200001: more than the 100000 cards a file may have");

    const std::string note = "NOTE:";
    // "NOTE:" is 5 bytes and counts toward the line, so line_limit - 5 x's make exactly the limit,
    // and the line_limit - 4 used next make one byte more.
    ASSERT_EQ(load_vcf(long_line_card("3.0", note + std::string(line_limit - note.size(), 'x'))),
              0);
    EXPECT_EQ(load_vcf(long_line_card("3.0", note + std::string(line_limit - 4, 'x')), &error), -1);
    EXPECT_EQ(error, "cost.vcf:4: a content line longer than the 16777216 bytes a line may have");
    // Folding counts: the line is measured once unfolded.
    EXPECT_EQ(
        load_vcf(long_line_card("3.0", folded(note, line_limit + 1000000, 75, "\r\n ")), &error),
        -1);
    // The extra 1,000,000 bytes outweigh the folds: these take 3 bytes in every 78, about 684,000,
    // which leaves some 17.09 million, still past the limit.
    EXPECT_EQ(error, "cost.vcf:4: a content line longer than the 16777216 bytes a line may have");
    // A folded line is measured by its physical lines, each continuation's
    // blank counted: exactly the limit is read, one byte more is refused.
    auto folded_to = [&note](size_t length) {
        // Unlike folded(), length here is what the reader counts. A fold adds three bytes to the
        // text but one to counted, for its blank, and that blank takes column 1. So "NOTE:" and 70
        // x's reach 75, the fold makes 76, and 74 more x's reach 150.
        std::string text = note;
        size_t counted = note.size();
        size_t column = note.size();
        while (counted < length) {
            if (column == 75) {
                text += "\r\n ";
                column = 1;
            } else {
                text += 'x';
                ++column;
            }
            ++counted;
        }
        return text;
    };
    EXPECT_EQ(load_vcf(long_line_card("3.0", folded_to(line_limit)), &error), 0) << error;
    EXPECT_EQ(load_vcf(long_line_card("3.0", folded_to(line_limit + 1)), &error), -1);
    EXPECT_EQ(error, "cost.vcf:4: a content line longer than the 16777216 bytes a line may have");
    stand_in_contacts_clear();
}

// A mono 16-bit WAV file of `frames` silent frames at 1 kHz.
void write_wav(const std::string &path, uint32_t frames) {
    // Gives the lowest bytes of value, least significant first, as WAV headers store numbers:
    // le(1000, 4) is E8 03 00 00.
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return out;
    };
    // One 16-bit channel makes 2 bytes a frame, hence 2000 bytes a second at 1 kHz. The RIFF size
    // counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the data chunk's
    // header give 36, plus the data.
    const uint32_t data = frames * 2;
    write_file(path, "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                         le(1000, 4) + le(2000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) +
                         std::string(data, '\0'));
}

TEST(ReaderCost, ToneFilesLongerThanAMinuteAreRefused) {
    Sound sound;
    std::string reason;
    // At 1,000 frames a second, 60,000 frames last exactly 60 seconds and are accepted. The single
    // frame added below makes 60.001 seconds, so the limit has to be checked in frames or
    // fractions, not in whole seconds rounded down.
    write_wav("minute.wav", 60 * 1000);
    EXPECT_TRUE(read_wav_file("minute.wav", sound, reason)) << reason;
    EXPECT_EQ(sound.frames(), 60000u);
    write_wav("longer.wav", 60 * 1000 + 1);
    EXPECT_FALSE(read_wav_file("longer.wav", sound, reason));
    EXPECT_EQ(reason, "longer.wav lasts longer than the 60 seconds a tone file may");
}

} // namespace
