// A message box's buttons, its default answer and the words it shows, from
// the flags of MessageBoxW; the same for every front end.
#include "ui_internal.h"

namespace ui_internal {

std::vector<int> box_buttons(UINT flags) {
    switch (flags & 0x0F) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case 2: // MB_ABORTRETRYIGNORE
        return {IDABORT, IDRETRY, IDIGNORE};
    case 3: // MB_YESNOCANCEL
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case 5: // MB_RETRYCANCEL
        return {IDRETRY, IDCANCEL};
    default:
        return {};
    }
}

int box_default(UINT flags) {
    std::vector<int> buttons = box_buttons(flags);
    if (buttons.empty()) {
        return 0;
    }
    std::size_t which = (flags & 0x0F00) >> 8; // MB_DEFBUTTON1 to MB_DEFBUTTON4
    return which < buttons.size() ? buttons[which] : buttons[0];
}

const wchar_t *button_label(int answer) {
    switch (answer) {
    case IDOK:
        return L"OK";
    case IDCANCEL:
        return L"Cancel";
    case IDABORT:
        return L"Abort";
    case IDRETRY:
        return L"Retry";
    case IDIGNORE:
        return L"Ignore";
    case IDYES:
        return L"Yes";
    case IDNO:
        return L"No";
    default:
        return L"?";
    }
}

const wchar_t *icon_word(UINT flags) {
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return L"Error";
    case MB_ICONQUESTION:
        return L"Question";
    case MB_ICONWARNING:
        return L"Warning";
    case MB_ICONINFORMATION:
        return L"Information";
    default:
        return nullptr;
    }
}

} // namespace ui_internal
