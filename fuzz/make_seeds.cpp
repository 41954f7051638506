// Writes the seeds that are binary and so are made rather than kept in
// git: dialog templates (the module's own, cut short in places, and one
// that uses string class names, an ordinal title, creation data and a
// surrogate pair) and registry files in UTF-16LE with a byte order mark.
//   fuzz_make_seeds OUTPUT_FOLDER REGISTRY_SEED...
#include "number_dialog.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool write(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

struct Builder {
    Bytes bytes;
    void word(uint16_t w) {
        bytes.push_back(static_cast<unsigned char>(w & 0xFF));
        bytes.push_back(static_cast<unsigned char>(w >> 8));
    }
    void dword(uint32_t d) {
        word(static_cast<uint16_t>(d & 0xFFFF));
        word(static_cast<uint16_t>(d >> 16));
    }
    void text(const std::u16string &s) {
        for (char16_t c : s) {
            word(static_cast<uint16_t>(c));
        }
        word(0);
    }
    void align() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
};

// A dialog without a font whose two controls name their classes as text.
Bytes hand_made_template() {
    Builder b;
    b.dword(WS_POPUP | WS_CAPTION);
    b.dword(0);
    b.word(2);
    for (int v : {10, 10, 100, 60}) {
        b.word(static_cast<uint16_t>(v));
    }
    b.word(0);                     // no menu
    b.word(0);                     // the standard class
    b.text(u"Caption \U0001F4DE"); // a surrogate pair
    b.align();
    b.dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    b.dword(0);
    for (int v : {5, 5, 40, 14, IDOK}) {
        b.word(static_cast<uint16_t>(v));
    }
    b.text(u"BUTTON");
    b.word(0xFFFF); // an ordinal title
    b.word(7);
    b.word(6); // creation data: its size word and four bytes
    b.dword(0x01020304);
    b.align();
    b.dword(WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    b.dword(0);
    for (int v : {5, 20, 90, 30, 1001}) {
        b.word(static_cast<uint16_t>(v));
    }
    b.text(u"LISTBOX");
    b.text(u"");
    b.word(0);
    return b.bytes;
}

Bytes utf16_with_bom(const std::string &text) {
    Bytes bytes = {0xFF, 0xFE};
    for (unsigned char c : text) {
        bytes.push_back(c); // the seeds are ASCII
        bytes.push_back(0);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUTPUT_FOLDER REGISTRY_SEED...\n");
        return 2;
    }
    std::string out = argv[1];
    mkdir(out.c_str(), 0755);
    std::string templates = out + "/dialog_template";
    std::string registry = out + "/reg_file";
    mkdir(templates.c_str(), 0755);
    mkdir(registry.c_str(), 0755);

    size_t size = 0;
    const auto *module = static_cast<const unsigned char *>(number_dialog_template(&size));
    Bytes whole(module, module + size);
    bool ok = write(templates + "/number_dialog", whole);
    for (size_t cut : {size_t{7}, size_t{30}, size / 2, size - 1}) {
        ok = write(templates + "/number_dialog_cut_" + std::to_string(cut),
                   Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))) &&
             ok;
    }
    ok = write(templates + "/text_classes", hand_made_template()) && ok;
    ok = write(templates + "/extended", Bytes{1, 0, 0xFF, 0xFF, 0, 0, 0, 0}) && ok;

    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = argv[i];
        name = name.substr(name.rfind('/') + 1);
        ok = write(registry + "/utf16_" + name, utf16_with_bom(text)) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
