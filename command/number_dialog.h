// The dialog in which the user picks the number to dial ("Dial To") and the
// location to dial from ("Dial From").
#ifndef TROVANEL_COMMAND_NUMBER_DIALOG_H
#define TROVANEL_COMMAND_NUMBER_DIALOG_H

#include "win32.h"

// The dialog resource, its controls and the number list's labels.
#include "number_dialog_contract.h"

#include <stddef.h>

// End code of a dialog that ended before it showed: no number to dial.
#define NUMBER_DIALOG_NO_NUMBERS (-2)

// Sections of the loaded location file, written by the command before the
// dialog runs; the section number of the chosen location, or -1 for none,
// written when the user presses OK.
extern int location_count;
extern int chosen_location;

INT_PTR CALLBACK number_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The dialog's template in the binary in-memory layout (16-bit units,
// little-endian), as resource 101 holds it.
const void *number_dialog_template(size_t *size);

#endif
