// One run of the contacts command, from the argument checks to the release
// of the contact.
#include "command.h"

#include "command_settings.h"
#include "contact_reader.h"
#include "dialing.h"
#include "number_dialog.h"
#include "settings.h"
#include "text.h"

#include "conf.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

HINSTANCE module_instance = nullptr;
HWND owner_window = nullptr;
#ifdef TROVANEL_COMMAND_TESTING
void *(*command_alloc)(size_t size) = malloc;
#endif

namespace {

const size_t work_size = 260;
const size_t number_size = 1024;

const char *const location_keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                                      "custom_prefix"};
const DialLocation builtin_location = {"1", "510", "011", "1", ""};

// The per-section arrays of one load of the location file.
struct LocationArrays {
    char **codes[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    ConfParam table[6];

    LocationArrays() {
        for (int k = 0; k < 5; ++k) {
            table[k] = {location_keys[k], PARAM_STRING, &codes[k]};
        }
        table[5] = {nullptr, PARAM_END, nullptr};
    }

    // Releases what a load stored. After a failed load the number of
    // sections is not known; the arrays' spare elements are zeroed, so the
    // arrays alone are released then.
    void release(int sections) {
        for (char **array : codes) {
            for (int i = 0; array != nullptr && i < sections; ++i) {
                free(array[i]);
            }
            free(array);
        }
    }
};

int message_box(const WCHAR *text, const WCHAR *caption, UINT flags) {
    return MessageBoxW(owner_window, text, caption, flags);
}

INT_PTR run_dialog(void) {
    HRSRC found =
        FindResourceW(module_instance, MAKEINTRESOURCEW(NUMBER_DIALOG_RESOURCE), RT_DIALOG);
    HGLOBAL loaded = LoadResource(module_instance, found);
    auto *dialog_template = static_cast<LPCDLGTEMPLATEW>(LockResource(loaded));
    return DialogBoxIndirectParamW(module_instance, dialog_template, owner_window,
                                   number_dialog_proc, 0);
}

// Fills the location from the chosen section; a key the section lacks is
// dialed as empty text.
void fill_location(DialLocation *location, const LocationArrays &arrays, int section) {
    const char **fields[5] = {&location->country_code, &location->area_code, &location->int_code,
                              &location->nat_code, &location->custom_prefix};
    for (int k = 0; k < 5; ++k) {
        const char *code = arrays.codes[k] != nullptr ? arrays.codes[k][section] : nullptr;
        *fields[k] = code != nullptr ? code : "";
    }
}

// Converts, dials and reports the chosen number. A number that does not
// fit the number buffer is refused rather than cut: a cut number would
// dial somebody else.
void dial_chosen(int kind, DialLocation *location) {
    char number[number_size] = {};
    if (!to_narrow(contact_record.numbers[kind], number, sizeof number) ||
        dial_number_with_check(number, play_dtmf_symbol, nullptr, *location) != 0) {
        show_error("DTMF play failed!");
    }
}

int run_command(DWORD object_id) {
    read_command_settings(&command_settings);

    auto *location = static_cast<DialLocation *>(command_alloc(sizeof(DialLocation)));
    if (location == nullptr) {
        show_error("Halvek memory init error");
        return release_contact();
    }
    *location = DialLocation{nullptr, nullptr, nullptr, nullptr, nullptr};

    LocationArrays arrays;
    char path[4096];
    location_count = -1;
    if (map_file_path(command_settings.location_file, path, sizeof path)) {
        location_count = conf_load(path, arrays.table, CONF_SECTIONED);
    } else {
        conf_report_error(CONF_OPEN_FAILED, command_settings.location_file, 0, nullptr);
    }
    if (location_count == -1) {
        show_error("an error was detected with the ini file\n");
    } else if (const char *failure = read_contact(object_id)) {
        show_error(failure);
    } else {
        INT_PTR end = run_dialog();
        if (end == NUMBER_DIALOG_NO_NUMBERS) {
            message_box(L"Contact has no numbers", L"Warning", MB_SETFOREGROUND | MB_ICONWARNING);
        } else if (end >= 0 && end < NUMBER_KIND_COUNT) {
            if (chosen_location < 0 || chosen_location >= location_count) {
                show_error("Unable to determine location\n");
                *location = builtin_location;
            } else {
                fill_location(location, arrays, chosen_location);
            }
            dial_chosen(static_cast<int>(end), location);
        }
    }
    free(location);
    arrays.release(location_count > 0 ? location_count : 0);
    return release_contact();
}

} // namespace

int show_error(const char *text) {
    WCHAR wide[work_size];
    to_wide(text, wide, work_size);
    return message_box(wide, L"Trovanel", MB_SETFOREGROUND | MB_ICONERROR);
}

extern "C" int CePimCommand(HWND window, int item_type, int item_count, const DWORD *item_ids) {
    owner_window = window;
    if (item_type != 0) {
        return message_box(L"Works only with contacts", L"Error", MB_OK);
    }
    if (item_count != 1 || item_ids == nullptr) {
        return message_box(L"Select just one contact", L"Error", MB_OK);
    }
    return run_command(item_ids[0]);
}
