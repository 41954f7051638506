// The stand-in dialog manager's template reader on any bytes, then the
// dialog made from a template it accepts. What must hold: nothing is read
// outside the template (it is a heap block of exactly its size); an
// accepted template stays within the reader's limits and its size; a
// refused one says why; a dialog made from an accepted template runs its
// procedure and ends with the code the procedure gives.
#include "dialog_template.h"
#include "fuzz_support.h"
#include "ui_test_control.h"

#include <cstdlib>
#include <cstring>

namespace {

const INT_PTR end_code = 41;

INT_PTR CALLBACK end_at_once(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        EndDialog(dialog, end_code);
        return TRUE;
    }
    return FALSE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Templates are read from aligned memory, as resources are.
    void *copy = std::malloc(size > 0 ? size : 1);
    if (size > 0) {
        std::memcpy(copy, data, size);
    }
    ParsedDialog parsed;
    int result = stand_in_parse_dialog_template(copy, size, &parsed);
    FUZZ_CHECK(result == 0 || result == -1, "result");
    if (result == -1) {
        FUZZ_CHECK(!parsed.error.empty(), "a refused template without a reason");
    } else {
        FUZZ_CHECK(parsed.size <= size, "read beyond the template");
        FUZZ_CHECK(parsed.items.size() <= template_max_items, "more items than the limit");
        FUZZ_CHECK(parsed.caption.size() <= template_max_string, "a caption beyond the limit");
        for (const ParsedItem &item : parsed.items) {
            FUZZ_CHECK(item.title.string.size() <= template_max_string, "a title beyond the limit");
            FUZZ_CHECK(item.class_name.kind != TemplateName::none, "an item without a class");
        }
        if (parsed.items.size() <= 64) {
            stand_in_ui_reset();
            INT_PTR ended = DialogBoxIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(copy),
                                                    nullptr, end_at_once, 0);
            FUZZ_CHECK(ended == end_code || ended == -1,
                       "the dialog ended with " + std::to_string(ended));
        }
    }
    std::free(copy);
    return 0;
}
