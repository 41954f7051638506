// What happened in one run of the command, as the back-end sees it: the
// dialog, the message boxes, the tones and the pauses. It shows the dial as
// it goes ("Dialing: 555,1234" on standard output), puts one line on
// standard error per box, and gives the run's exit code.
#ifndef TROVANEL_HOST_RUN_REPORT_H
#define TROVANEL_HOST_RUN_REPORT_H

#include <cstdint>
#include <string>

namespace host {

// Starts the report of a run; tone_delay is the delay the command will
// sleep after each tone, which tells those sleeps from the dial's pauses.
void report_start(uint32_t tone_delay);

// A dialog ended: created is false when it could not be created at all,
// shown false when it ended before it showed.
void report_dialog(bool created, bool shown, long end_code);
// A message box closed with answer; 0 or less when it could not be shown.
void report_box(const std::wstring &caption, const std::wstring &text, int answer);
// A tone file is about to play.
void report_tone(const std::wstring &path);
// A tone did not play, and why.
void report_tone_failed(const std::string &path, const std::string &why);
// The command sleeps.
void report_sleep(uint32_t ms);
// The command has returned result: ends the "Dialing:" line, says which
// tones did not play and, when verbose, the result.
void report_end(int result);

// The tones that played, and whether the dial line was started.
unsigned report_tones();

// Whether the command showed a failure in a box (or tried to: a failure
// box that could not be shown counts too).
bool report_showed_failure();

// The exit code of the run, given the script's fault ("" when none); says
// "cancelled" or why the run failed.
int report_exit_code(const std::string &script_fault);

} // namespace host

#endif
