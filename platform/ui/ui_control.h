/* How the stand-in platform's dialogs and message boxes meet a person: the
 * terminal front end (the default) draws them in the terminal and reads the
 * keyboard; the scripted front end plays a list of actions instead, for
 * tests and non-interactive runs. Usable from C and C++.
 *
 * A script is one text of actions separated by ';' or newlines; blanks
 * around words are free and empty actions are skipped. Keywords are not
 * case-sensitive.
 *
 *   select ID INDEX   set the selection of list box or combo box ID to
 *                     entry INDEX (from 0) as a user would: the dialog
 *                     procedure gets the selection-change notification
 *   press ID          press button ID: the dialog procedure gets
 *                     WM_COMMAND; IDOK (1) and IDCANCEL (2) may be pressed
 *                     without such a button, as Enter and Esc do
 *   box ANSWER        close the next message box with ANSWER: ok, cancel,
 *                     yes, no, abort, retry or ignore (one of the box's
 *                     buttons), or a number, which the box returns as is
 *
 * IDs and numbers are decimal; an ID is from -32768 to 65535, an INDEX
 * from 0 to 2147483647.
 *
 * A running dialog takes the select and press actions in turn. When the
 * next action is none or a box answer, the dialog has no action left: it
 * is cancelled (IDCANCEL is pressed, and a dialog that still does not end
 * ends with -1). A message box takes a box action when it is next, and
 * otherwise closes with its default button. So a script never waits.
 *
 * An action that does not fit the dialog or box it meets (no such
 * control, an index beyond the list, a button the box does not have)
 * stops the script: the fault is kept for stand_in_ui_script_error, the
 * rest of the script is dropped, and that dialog is cancelled or that box
 * closes with its default button. */
#ifndef TROVANEL_PLATFORM_UI_UI_CONTROL_H
#define TROVANEL_PLATFORM_UI_UI_CONTROL_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Shows dialogs and boxes on the process's controlling terminal
 * (/dev/tty): ANSI drawing, or plain text when TERM is "dumb" or unset.
 * Without a terminal a dialog cannot be created (-1) and a message box
 * fails (0) after writing its caption and text to the standard error
 * stream. */
void stand_in_ui_use_terminal(void);

/* Checks script and, when it is sound, makes it the scripted front end's
 * list of actions (replacing any earlier one) and chooses that front end;
 * returns 0. Returns -1 for a script with a fault: nothing changes and,
 * when error is not null and error_size is not 0, error receives a message
 * naming the action and line ("action 2 (line 1): ..."), cut to error_size
 * bytes with its terminator. A null script is an empty one. */
int stand_in_ui_use_script(const char *script, char *error, size_t error_size);

/* Returns 1 when an action of the current script did not fit what it met
 * (see above), with the message in error as for stand_in_ui_use_script;
 * 0 when no fault has occurred since the script was set. */
int stand_in_ui_script_error(char *error, size_t error_size);

/* The number of actions of the current script not yet taken. */
size_t stand_in_ui_script_actions_left(void);

/* Called after each message box has closed, with its text, its caption as
 * shown, its flags and the answer it returned, so that a host can tell what
 * the user was shown; null for none. */
typedef void (*StandInBoxObserver)(const wchar_t *text, const wchar_t *caption, unsigned flags,
                                   int answer);
void stand_in_ui_set_box_observer(StandInBoxObserver observer);

#ifdef __cplusplus
}
#endif

#endif
