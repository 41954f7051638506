/*
 * Fills the number dialog from the contact and the location sections, and turns the user's choice
 * into two results. number_dialog_proc sends the start message to initialize and button presses to
 * press_ok or to a plain end. Each list entry carries its number kind or section as item data,
 * which press_ok reads back. The kind leaves as the dialog's end code, the section through
 * chosen_location. contact_record, location_count and the loaded sections must be ready before the
 * dialog runs.
 */
#include "number_dialog.h"

#include "contact_reader.h"
#include "text.h"

#include "conf.h"

#include <string.h>
#include <wchar.h>

int location_count = 0;
int chosen_location = 0;

namespace {

const size_t work_size = 260;

// fill_number_list indexes the labels by kind, so a missing label would be read past the end of
// the table.
static_assert(number_kind_label_count == NUMBER_KIND_COUNT, "a label for every number kind");
static_assert(NUMBER_DIALOG_OK == IDOK && NUMBER_DIALOG_CANCEL == IDCANCEL,
              "the dialog's buttons are the platform's");

// Sets an 8-bit text into a control, cut to the work buffer.
void set_text(HWND control, const char *text) {
    WCHAR wide[work_size];
    to_wide(text, wide, work_size);
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
}

// Appends whole characters of `text` to the line while they fit.
void append_text(char (&line)[work_size], const char *text) {
    size_t used = strlen(line);
    size_t remaining = strlen(text);
    while (remaining > 0) {
        size_t n = narrow_char_length(text, remaining);
        // One byte stays free for the terminator, so a line holds at most 259 bytes. With 258
        // used, a two-byte character would make 260 and is left out whole.
        if (used + n > work_size - 1) {
            break;
        }
        memcpy(line + used, text, n);
        used += n;
        text += n;
        remaining -= n;
    }
    line[used] = '\0';
}

// Composes "%s<separator>%s" of two texts, cut at a character boundary to
// the work buffer.
void compose(char (&line)[work_size], const char *first, const char *separator,
             const char *second) {
    // append_text finds its starting point with strlen, and fill_number_list passes an
    // uninitialized line.
    line[0] = '\0';
    append_text(line, first);
    append_text(line, separator);
    append_text(line, second);
}

void fill_name_lines(HWND dialog) {
    char line[work_size] = "";
    // With both names empty the line stays empty instead of showing a lone ", ".
    if (!is_empty_text(contact_record.first_name) || !is_empty_text(contact_record.last_name)) {
        char first[work_size];
        char last[work_size];
        to_narrow(contact_record.first_name, first, sizeof first);
        to_narrow(contact_record.last_name, last, sizeof last);
        compose(line, last, ", ", first);
    }
    set_text(GetDlgItem(dialog, NAME_LINE_ID), line);

    // The company as it stands, however long: no 8-bit round trip.
    const WCHAR *company = is_empty_text(contact_record.company) ? L"" : contact_record.company;
    SendMessageW(GetDlgItem(dialog, COMPANY_LINE_ID), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(company));
}

// Adds one entry per non-empty number, in kind order, carrying its kind.
int fill_number_list(HWND list) {
    int added = 0;
    for (int kind = 0; kind < NUMBER_KIND_COUNT; ++kind) {
        if (is_empty_text(contact_record.numbers[kind])) {
            continue;
        }
        char number[work_size];
        char line[work_size];
        WCHAR wide[work_size];
        to_narrow(contact_record.numbers[kind], number, sizeof number);
        compose(line, number_kind_labels[kind], " : ", number);
        to_wide(line, wide, work_size);
        LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
        // Skipped kinds make positions and kinds differ: a contact with only numbers 2 and 4 gets
        // entries 0 and 1, carrying 2 and 4.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), kind);
        ++added;
    }
    return added;
}

void fill_location_list(HWND list) {
    for (int section = 0; section < location_count; ++section) {
        const char *name = conf_section_name(section);
        if (name == nullptr) {
            continue;
        }
        WCHAR wide[work_size];
        to_wide(name, wide, work_size);
        LRESULT index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
        // A section without a name gets no entry, so the position in the list can't stand for the
        // section number.
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index), section);
    }
    // The list that drops down is 80 pixels high; its width stays.
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(list, &rect);
    // SWP_NOMOVE makes the zero position ignored, so the screen coordinates in rect serve only for
    // the width.
    SetWindowPos(list, nullptr, 0, 0, rect.right - rect.left, 80, SWP_NOZORDER | SWP_NOMOVE);
    SendMessageW(list, CB_SETCURSEL, 0, 0);
}

INT_PTR initialize(HWND dialog) {
    fill_name_lines(dialog);
    HWND numbers = GetDlgItem(dialog, NUMBER_LIST_ID);
    if (fill_number_list(numbers) == 0) {
        // The end code -2 tells run_command to warn about missing numbers, which a cancel's -1
        // does not.
        EndDialog(dialog, NUMBER_DIALOG_NO_NUMBERS);
        return TRUE;
    }
    SendMessageW(numbers, LB_SETCURSEL, 0, 0);
    fill_location_list(GetDlgItem(dialog, LOCATION_LIST_ID));
    return TRUE;
}

void press_ok(HWND dialog) {
    HWND numbers = GetDlgItem(dialog, NUMBER_LIST_ID);
    LRESULT selected = SendMessageW(numbers, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) {
        return; // nothing to dial yet: the dialog stays open
    }
    INT_PTR kind = SendMessageW(numbers, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    // The global keeps its value between runs, so without this reset an empty location list would
    // reuse an earlier choice. With -1, run_command falls back to its built-in location.
    chosen_location = -1;
    HWND locations = GetDlgItem(dialog, LOCATION_LIST_ID);
    LRESULT location = SendMessageW(locations, CB_GETCURSEL, 0, 0);
    if (location != CB_ERR) {
        chosen_location = static_cast<int>(
            SendMessageW(locations, CB_GETITEMDATA, static_cast<WPARAM>(location), 0));
    }
    // Kinds run from 0 to 5, so they can't collide with the negative end codes.
    EndDialog(dialog, kind);
}

} // namespace

INT_PTR CALLBACK number_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initialize(dialog);
    case WM_COMMAND:
        // The low word is the control's identifier; notifications from the lists arrive here too
        // and fall to the default case.
        switch (LOWORD(wparam)) {
        case IDOK:
            press_ok(dialog);
            break;
        case IDCANCEL:
            EndDialog(dialog, -1);
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
