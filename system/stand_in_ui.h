/* How the stand-in platform's dialogs and message boxes meet a person: the
 * terminal front end (the default) draws them in the terminal and reads the
 * keyboard; the scripted front end plays a list of actions instead, for
 * tests and non-interactive runs. Usable from C and C++.
 *
 * The script language (its words, and how actions meet the dialogs and
 * boxes) is the host's, described in host/script_language.h. Here a box's
 * number is returned as is, and IDOK (1) and IDCANCEL (2) may be pressed
 * without such a button, as Enter and Esc do. A dialog without an action left is
 * cancelled (IDCANCEL is pressed, and a dialog that still does not end
 * ends with -1); a box without one closes with its default button. An
 * action that does not fit the dialog or box it meets (no such control,
 * an index beyond the list, a button the box does not have) stops the
 * script: the fault is kept for stand_in_ui_script_error, the rest of the
 * script is dropped, and that dialog is cancelled or that box closes with
 * its default button. */
#ifndef TROVANEL_SYSTEM_STAND_IN_UI_H
#define TROVANEL_SYSTEM_STAND_IN_UI_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Shows dialogs and boxes on the process's controlling terminal
 * (/dev/tty): drawn with ncursesw, or as plain text when TERM is "dumb",
 * unset or a type the terminfo database does not know.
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

/* As stand_in_ui_use_script, for a strict run: a dialog or box without an
 * action for it is a fault too, and stand_in_ui_script_finish makes actions
 * left over one. */
int stand_in_ui_use_strict_script(const char *script, char *error, size_t error_size);

/* Ends the run of the script: in a strict run, actions not taken become the
 * fault. Then as stand_in_ui_script_error. */
int stand_in_ui_script_finish(char *error, size_t error_size);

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

/* Called after each dialog has ended, with its caption, whether it was
 * created (a template that does not read, or no front end to show it on,
 * creates none) and shown (a procedure may end it while it is created),
 * and the code it returned; null for none. */
typedef void (*StandInDialogObserver)(const wchar_t *caption, int created, int shown,
                                      long end_code);
void stand_in_ui_set_dialog_observer(StandInDialogObserver observer);

#ifdef __cplusplus
}
#endif

#endif
