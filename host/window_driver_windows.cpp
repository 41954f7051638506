// The window driver: a second thread that finds the windows which the
// command's thread shows (the number dialog and the message boxes), records
// what each holds, and, with a script, answers them as a person would: it
// sets the list and combo selections, presses the dialog's buttons, and
// closes each box with a button. Every wait is bounded, so that a window
// the script missed cannot hang the run.
#include "host_windows.h"

#include "number_dialog_contract.h"

#include <string.h>

namespace {

// The static control that holds a message box's text.
const int box_text_id = 0xFFFF;
// Both the pause between two looks for windows and the step of wait_closed. The pauses wait on
// driver.done, so the command's return ends them early.
const DWORD poll_ms = 10;

using script_language::Action;

// State shared by the caller and the driver thread, without a lock. start_window_driver fills it
// before it creates the thread, and stop_window_driver waits for the thread's end before it closes
// the handles. A change to either order would let both threads use it at once.
struct Driver {
    DWORD command_thread = 0;
    DriverOptions options;
    script_language::Run script;
    // At most one capture is made in a run, whichever dialog comes first.
    bool screenshot_taken = false;
    HANDLE thread = nullptr;
    HANDLE done = nullptr;    // set when the command has returned
    HANDLE command = nullptr; // the command's thread, signalled once it has ended
    // Windows already taken up and still visible, so that a later poll does not record or answer
    // them again.
    std::vector<HWND> seen;
};

Driver driver;

// A name of more than 63 characters is cut. If the call fails, the zeroed buffer gives an empty
// string, which matches none of the class names compared here.
std::wstring class_of(HWND window) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring text_of(HWND window) {
    int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return L"";
    }
    // Room for the terminator is added and then cut off by the resize: for "Hi" the length is 2,
    // the buffer 3 and got 2. Resizing to got also covers a text that became shorter between the
    // two calls.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

enum class WindowKind { number_dialog, message_box, other };

// Message boxes and dialogs made from the standard template share the system class "#32770", so a
// child control has to tell them apart. A window whose controls do not exist yet comes out as
// other; drive does not mark such a window as seen, so the next poll looks at it again.
WindowKind kind_of(HWND window) {
    if (class_of(window) != L"#32770") {
        return WindowKind::other;
    }
    if (GetDlgItem(window, NUMBER_LIST_ID) != nullptr) {
        return WindowKind::number_dialog;
    }
    if (GetDlgItem(window, box_text_id) != nullptr) {
        return WindowKind::message_box;
    }
    return WindowKind::other;
}

BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
    return TRUE;
}

// A snapshot of the thread's top-level windows. Answering one may close others in the list, so
// drive checks each for visibility when it gets to it.
std::vector<HWND> command_windows() {
    std::vector<HWND> windows;
    EnumThreadWindows(driver.command_thread, collect_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// A timeout of 0 only tests the event. It is a manual-reset event, so the test does not use up the
// signal for the other waits.
bool command_returned() {
    return WaitForSingleObject(driver.done, 0) == WAIT_OBJECT_0;
}

// Ends the whole process from the driver thread, since the command's thread may be stuck in a
// modal loop and unable to return. The record is closed and the streams are flushed first, because
// ExitProcess stops the other threads wherever they are.
[[noreturn]] void give_up(const std::string &why) {
    record_line("timeout: " + why);
    record_close();
    fflush(stdout);
    fprintf(stderr, "trovanel: %s\n", why.c_str());
    fflush(stderr);
    ExitProcess(static_cast<UINT>(exit_timeout));
}

// Waits until the window is gone (or the command has returned).
bool wait_closed(HWND window, DWORD timeout_ms) {
    DWORD start = GetTickCount();
    // A hidden window counts as closed, even if its handle still exists.
    while (IsWindow(window) && IsWindowVisible(window)) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it gives 0x20, which is 32 ms.
        if (GetTickCount() - start > timeout_ms) {
            return false;
        }
        if (WaitForSingleObject(driver.done, poll_ms) == WAIT_OBJECT_0) {
            return true;
        }
    }
    return true;
}

// Sends a message to a window of the command's thread; bounded, so that a
// thread that does not answer cannot hold the driver.
LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    // The return value tells whether the message was answered, and result holds the answer, so an
    // answer of 0 is not taken for a failure. A timeout and a window that no longer exists both
    // give 0 here and end the run.
    if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL,
                             driver.options.window_timeout_ms, &result)) {
        give_up("a window did not answer a message within " +
                std::to_string(driver.options.window_timeout_ms) + " ms");
    }
    return static_cast<LRESULT>(result);
}

// --- what the number dialog holds -------------------------------------------

struct ListMessages {
    // List boxes and combo boxes answer the same questions under different message numbers. The
    // two tables below are filled by position, so they must keep this order.
    UINT count, text_length, text, data, selection;
};
const ListMessages list_box = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA,
                               LB_GETCURSEL};
const ListMessages combo_box = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETITEMDATA,
                                CB_GETCURSEL};

// Null means that the control is neither kind. The address returned also tells select which kind
// it has, so there must be just one table for each.
const ListMessages *messages_of(HWND control) {
    std::wstring name = class_of(control);
    if (_wcsicmp(name.c_str(), L"ListBox") == 0) {
        return &list_box;
    }
    if (_wcsicmp(name.c_str(), L"ComboBox") == 0) {
        return &combo_box;
    }
    return nullptr;
}

void record_list(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    const ListMessages *m = control != nullptr ? messages_of(control) : nullptr;
    // A control of another class is recorded as missing too.
    if (m == nullptr) {
        record_line("  " + std::to_string(id) + " missing");
        return;
    }
    // An error answer is -1, so the loop then records no entries.
    auto count = static_cast<int>(send(control, m->count, 0, 0));
    for (int i = 0; i < count; ++i) {
        auto length = static_cast<int>(send(control, m->text_length, static_cast<WPARAM>(i), 0));
        // Holds the entry and its terminator, or the terminator alone when the length came back as
        // an error.
        std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        send(control, m->text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        // The length message may report more than the text has, so the real end is found by the
        // terminator.
        text.resize(wcslen(text.c_str()));
        LRESULT data = send(control, m->data, static_cast<WPARAM>(i), 0);
        record_line("  " + std::to_string(id) + " entry " + std::to_string(i) + " " + quoted(text) +
                    " data " + std::to_string(data));
    }
    // With no selection, both kinds of control answer -1, and that is what gets recorded.
    record_line("  " + std::to_string(id) + " selected " +
                std::to_string(send(control, m->selection, 0, 0)));
}

// Called before any script action, so the record shows the dialog as the command set it up, with
// its initial selections.
void record_number_dialog(HWND dialog) {
    record_line("dialog " + quoted(text_of(dialog)));
    record_line("  " + std::to_string(NAME_LINE_ID) + " " +
                quoted(text_of(GetDlgItem(dialog, NAME_LINE_ID))));
    record_line("  " + std::to_string(COMPANY_LINE_ID) + " " +
                quoted(text_of(GetDlgItem(dialog, COMPANY_LINE_ID))));
    record_list(dialog, NUMBER_LIST_ID);
    record_list(dialog, LOCATION_LIST_ID);
}

// --- the dialog's screenshot -------------------------------------------------

bool write_bmp(const std::wstring &path, int width, int height, const BYTE *bottom_up_rows) {
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes: 15 + 3 = 18, and
    // clearing the two low bits gives 16. A width of 4 needs 12 and stays at 12.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD pixels = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof info;
    info.biWidth = width;
    // A positive height declares the rows bottom-up, which is how capture's bitmap, also made with
    // a positive height, holds them.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = pixels;
    FILE *out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr) {
        return false;
    }
    bool written = fwrite(&file, sizeof file, 1, out) == 1 &&
                   fwrite(&info, sizeof info, 1, out) == 1 &&
                   fwrite(bottom_up_rows, 1, pixels, out) == pixels;
    // fclose comes first in the condition so that the file is closed after a failed write too. Its
    // own failure counts, since buffered data may only reach the disk then.
    return fclose(out) == 0 && written;
}

// Copies the dialog, as the screen shows it, to a BMP file.
void capture(HWND dialog) {
    // Set before any step can fail, so a failed capture is not tried again.
    driver.screenshot_taken = true;
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // WM_NULL does nothing; its answer shows that the dialog's thread is handling messages again
    // after the repaint.
    send(dialog, WM_NULL, 0, 0);
    GdiFlush();
    Sleep(300); // the display server draws what was painted
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    bool saved = false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    // An empty rectangle makes no bitmap, and the capture is then recorded as failed with its
    // size.
    HBITMAP bitmap = width > 0 && height > 0
                         ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                         : nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The source is the screen, not the dialog's own device context, so the window's screen
        // position is the source origin. CAPTUREBLT takes in layered windows as well.
        if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top,
                   SRCCOPY | CAPTUREBLT)) {
            // GDI may batch the copy; without the flush, bits could be read before the pixels are
            // in them.
            GdiFlush();
            saved = write_bmp(driver.options.screenshot, width, height, static_cast<BYTE *>(bits));
        }
        // A bitmap cannot be deleted while it is selected into a device context. The pixels go
        // with it, so the file has to be written before this.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    record_line(std::string("  screenshot ") + (saved ? "saved" : "failed") + " " +
                std::to_string(width) + "x" + std::to_string(height));
}

// --- answering ------------------------------------------------------------------

void stop_script(const Action &action, const std::string &why) {
    script_language::stop(driver.script, action, why);
    record_line("  script stopped: " + driver.script.fault);
}

// Tells the dialog what a click on the button would tell it, without moving the mouse or the
// focus. Since the message is sent, the dialog has handled it when this returns. Where the dialog
// has no control with the id, the handle passed is null.
void press(HWND dialog, int id, const std::string &why) {
    HWND button = GetDlgItem(dialog, id);
    record_line("  press " + std::to_string(id) + why);
    send(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
         reinterpret_cast<LPARAM>(button));
}

// Takes one select action; false when it did not fit.
bool select(HWND dialog, const Action &action) {
    HWND control = GetDlgItem(dialog, action.id);
    const ListMessages *m = control != nullptr ? messages_of(control) : nullptr;
    if (control == nullptr) {
        stop_script(action, "the dialog has no control " + std::to_string(action.id));
        return false;
    }
    if (m == nullptr) {
        stop_script(action,
                    "control " + std::to_string(action.id) + " is not a list box or combo box");
        return false;
    }
    auto count = static_cast<int>(send(control, m->count, 0, 0));
    // Entries count from 0: with 3 entries, index 2 is the last that fits and 3 stops the script.
    if (action.index >= count) {
        stop_script(action, "control " + std::to_string(action.id) + " has " +
                                std::to_string(count) + " entries; there is no entry " +
                                std::to_string(action.index));
        return false;
    }
    bool combo = m == &combo_box;
    // Setting the selection by message does not make the control notify its parent, so the
    // notification has to be sent separately.
    send(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(action.index), 0);
    // As a person's choice, the dialog is told that the selection changed.
    send(dialog, WM_COMMAND,
         MAKEWPARAM(static_cast<WORD>(action.id), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
         reinterpret_cast<LPARAM>(control));
    // The selection is read back after the dialog has handled the change, so the record shows what
    // it kept and not just what was asked for.
    record_line("  select " + std::to_string(action.id) + " " + std::to_string(action.index) +
                " -> selected " + std::to_string(send(control, m->selection, 0, 0)));
    return true;
}

// Records the dialog, then takes script actions one at a time until a button closes it. Without a
// script it only records, and the dialog is left to the person at the screen. A script that runs
// out or does not fit leads to Cancel, so that the command can go on.
void answer_number_dialog(HWND dialog) {
    record_number_dialog(dialog);
    if (!driver.options.scripted) {
        return;
    }
    const std::string caption = utf8_of(text_of(dialog));
    // A button that leaves the dialog open does not end the loop; the next action is then tried on
    // the same dialog.
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
        const Action *next = script_language::next_for_dialog(driver.script, caption);
        if (next == nullptr) {
            if (!driver.options.screenshot.empty() && !driver.screenshot_taken) {
                capture(dialog);
            }
            press(dialog, IDCANCEL, " (no action left for the dialog)");
            break;
        }
        // A copy, so that nothing below depends on the pointer while stop_script works on the
        // script.
        const Action action = *next;
        if (action.kind == Action::select) {
            if (!select(dialog, action)) {
                press(dialog, IDCANCEL, " (the script stopped)");
                break;
            }
            continue;
        }
        HWND button = GetDlgItem(dialog, action.id);
        // OK and Cancel are accepted without a control, as a dialog can get these ids from the
        // Enter and Esc keys. Any other id must belong to a control of class Button.
        if (action.id != IDOK && action.id != IDCANCEL &&
            (button == nullptr || _wcsicmp(class_of(button).c_str(), L"Button") != 0)) {
            stop_script(action, "the dialog has no button " + std::to_string(action.id));
            press(dialog, IDCANCEL, " (the script stopped)");
            break;
        }
        // Taken just before the first press, so the picture shows the selections the script has
        // made.
        if (!driver.options.screenshot.empty() && !driver.screenshot_taken) {
            capture(dialog);
        }
        press(dialog, action.id, "");
    }
    // Reached after each way out of the loop, including the breaks that follow a Cancel.
    if (!wait_closed(dialog, driver.options.window_timeout_ms)) {
        give_up("the dialog did not close within " +
                std::to_string(driver.options.window_timeout_ms) + " ms");
    }
    record_line("  closed");
}

struct NamedButton {
    int id;
    const char *name;
};
// The order here is the order in which answer_box lists a box's buttons, whatever their order on
// the screen.
const NamedButton box_buttons[] = {
    {IDOK, "ok"},       {IDCANCEL, "cancel"},      {IDABORT, "abort"},
    {IDRETRY, "retry"}, {IDIGNORE, "ignore"},      {IDYES, "yes"},
    {IDNO, "no"},       {IDTRYAGAIN, "try again"}, {IDCONTINUE, "continue"}};

// An id outside the table is written as its number.
std::string button_name(int id) {
    for (const NamedButton &button : box_buttons) {
        if (button.id == id) {
            return button.name;
        }
    }
    return std::to_string(id);
}

// The control must also be visible and of class Button, so a hidden button or another control with
// the same id does not count.
bool has_button(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    return button != nullptr && IsWindowVisible(button) &&
           _wcsicmp(class_of(button).c_str(), L"Button") == 0;
}

// The icon the box shows, by the system icon it is.
std::string icon_of(HWND box) {
    struct NamedIcon {
        LPCWSTR icon;
        const char *name;
    };
    static const NamedIcon icons[] = {{IDI_ERROR, "error"},
                                      {IDI_WARNING, "warning"},
                                      {IDI_INFORMATION, "information"},
                                      {IDI_QUESTION, "question"}};
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // The type bits of the style tell an icon control from the static control that holds the
        // text.
        if (_wcsicmp(class_of(child).c_str(), L"Static") != 0 || !IsWindowVisible(child) ||
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            continue;
        }
        auto shown = reinterpret_cast<HICON>(send(child, STM_GETICON, 0, 0));
        for (const NamedIcon &named : icons) {
            // Loading a system icon with a null instance gives a shared handle, the same each
            // time, so comparing handles is enough and nothing has to be destroyed.
            if (shown != nullptr && shown == LoadIconW(nullptr, named.icon)) {
                return named.name;
            }
        }
        return shown != nullptr ? "other" : "none";
    }
    return "none";
}

// Records the box in one line and, with a script, closes it with the script's button or else with
// the box's default one.
void answer_box(HWND box) {
    const std::wstring caption = text_of(box);
    const std::wstring text = text_of(GetDlgItem(box, box_text_id));
    std::string buttons;
    for (const NamedButton &button : box_buttons) {
        if (has_button(box, button.id)) {
            buttons += (buttons.empty() ? "" : "|") + std::string(button.name);
        }
    }
    std::string line = "box " + quoted(caption) + " " + quoted(text) + " icon " + icon_of(box) +
                       " buttons " + buttons;
    if (!driver.options.scripted) {
        record_line(line);
        return;
    }
    LRESULT default_id = send(box, DM_GETDEFID, 0, 0);
    // The high word says whether there is a default button and the low word holds its id: a low
    // word of 6 is IDYES. Without one, OK is assumed.
    int answer = HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : IDOK;
    std::string how = " (default)";
    const Action *next = script_language::next_for_box(driver.script, utf8_of(caption));
    bool misfit = false;
    Action action;
    if (next != nullptr) {
        action = *next;
        if (has_button(box, action.answer)) {
            answer = action.answer;
            how = "";
        } else {
            // The mismatch is only noted here, so that the line for the box is recorded before the
            // line that says the script stopped. The box is still closed, with its default button.
            misfit = true;
        }
    }
    record_line(line + " -> " + button_name(answer) + how);
    if (misfit) {
        stop_script(action, "the box has no button " + button_name(action.answer) +
                                " (its buttons: " + buttons + ")");
    }
    // Posted, not sent: the driver does not wait for the box to handle it, and wait_closed sets
    // the limit instead.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    if (!wait_closed(box, driver.options.window_timeout_ms)) {
        give_up("the message box did not close within " +
                std::to_string(driver.options.window_timeout_ms) + " ms");
    }
}

// Compares handles only, which holds because drive first drops those whose windows are gone or
// hidden.
bool seen_before(HWND window) {
    for (HWND seen : driver.seen) {
        if (seen == window) {
            return true;
        }
    }
    return false;
}

// The driver thread's loop: at each poll it checks the time limit and the command's thread,
// forgets closed windows, and takes up new ones. Answering happens inside the loop, so the limit
// for the whole command is not checked while a window is being answered.
DWORD WINAPI drive(LPVOID) {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(driver.done, poll_ms) != WAIT_OBJECT_0) {
        // Without a script a person answers, so no limit is set on the command.
        if (driver.options.scripted && GetTickCount() - start > driver.options.command_timeout_ms) {
            give_up("the command did not return within " +
                    std::to_string(driver.options.command_timeout_ms) + " ms");
        }
        // Under Wine, SIGQUIT ends the thread it reaches, and nothing else:
        // the process would wait for ever.
        if (driver.command != nullptr && WaitForSingleObject(driver.command, 0) == WAIT_OBJECT_0 &&
            !command_returned()) {
            end_interrupted(131, "the command's thread was ended before the command returned "
                                 "(under Wine, by SIGQUIT)");
        }
        // Windows that are gone may give their handles to new ones.
        std::vector<HWND> alive;
        for (HWND window : driver.seen) {
            if (IsWindow(window) && IsWindowVisible(window)) {
                alive.push_back(window);
            }
        }
        driver.seen = alive;
        for (HWND window : command_windows()) {
            // Checked for each window, as the command may have returned while the one before was
            // answered.
            if (command_returned() || !IsWindowVisible(window) || seen_before(window)) {
                continue;
            }
            WindowKind kind = kind_of(window);
            if (kind == WindowKind::other) {
                continue;
            }
            // Marked before it is answered: in a run without a script the window stays open, and
            // would otherwise be recorded at each poll.
            driver.seen.push_back(window);
            if (kind == WindowKind::number_dialog) {
                answer_number_dialog(window);
            } else {
                answer_box(window);
            }
        }
    }
    return 0;
}

} // namespace

bool start_window_driver(DWORD command_thread, const DriverOptions &options) {
    driver.command_thread = command_thread;
    driver.options = options;
    script_language::start(driver.script, options.actions, options.scripted && options.strict);
    // Manual-reset, since several waits look at it; an auto-reset event would be cleared by the
    // first of them and the others would miss the command's return.
    driver.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (driver.done == nullptr) {
        return false;
    }
    // May fail without harm to the start: a null handle just turns off the check for an ended
    // thread in drive.
    driver.command = OpenThread(SYNCHRONIZE, FALSE, command_thread);
    driver.thread = CreateThread(nullptr, 0, drive, nullptr, 0, nullptr);
    return driver.thread != nullptr;
}

// Does nothing if no thread was started, or on a second call.
void stop_window_driver() {
    if (driver.thread == nullptr) {
        return;
    }
    SetEvent(driver.done);
    // The thread must have ended before the handles it waits on are closed.
    WaitForSingleObject(driver.thread, INFINITE);
    CloseHandle(driver.thread);
    CloseHandle(driver.done);
    if (driver.command != nullptr) {
        CloseHandle(driver.command);
        driver.command = nullptr;
    }
    driver.thread = nullptr;
}

// Works on the script without a lock, so call it after stop_window_driver. Without a script there
// is no fault to report and the result is empty.
std::string driver_script_fault() {
    if (!driver.options.scripted) {
        return "";
    }
    std::string fault = script_language::finish(driver.script);
    return fault;
}
