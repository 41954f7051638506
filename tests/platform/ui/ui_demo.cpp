// A small program that shows the stand-in's number-and-location dialog and
// then a message box, for the terminal front end's test and for trying the
// front ends by hand.
//
//   platform_ui_demo [--script TEXT] [--name TEXT] [--pid FILE] [--box TEXT]
//
// Without --script the dialog and the box show on the terminal. Prints
// "end=E location=L box=B" on the standard output: the dialog's end code,
// the item data of the chosen location (-1 none) and the box's answer (no
// box after Cancel: B is "none"). With --box only an error box with TEXT
// is shown, and "box=B" printed.
#include "stand_in_ui.h"
#include "template_builder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>

namespace {

std::wstring g_name = L"Smith, John";
const char *g_box = nullptr;
LRESULT g_location = -1;

const wchar_t *const numbers[] = {L"Home : 555 0100", L"Work : 555 0199", L"Mobile : 555 0142"};
const LPARAM number_kinds[] = {0, 2, 4};
const wchar_t *const locations[] = {L"home", L"office", L"travel"};

INT_PTR CALLBACK demo_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SendMessageW(GetDlgItem(dialog, demo_name_line), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(g_name.c_str()));
        SendMessageW(GetDlgItem(dialog, demo_company_line), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(L"Acme"));
        HWND list = GetDlgItem(dialog, demo_number_list);
        for (int i = 0; i < 3; ++i) {
            LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(numbers[i]));
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), number_kinds[i]);
        }
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        HWND combo = GetDlgItem(dialog, demo_location_list);
        for (int i = 0; i < 3; ++i) {
            LRESULT at =
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(locations[i]));
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
        }
        RECT r{};
        GetWindowRect(combo, &r);
        SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, 80, SWP_NOZORDER | SWP_NOMOVE);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    if (LOWORD(wparam) == IDOK) {
        HWND list = GetDlgItem(dialog, demo_number_list);
        LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (selected == LB_ERR) {
            return TRUE;
        }
        HWND combo = GetDlgItem(dialog, demo_location_list);
        LRESULT location = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        g_location = location == CB_ERR
                         ? -1
                         : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(location), 0);
        EndDialog(dialog, SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, -1);
    }
    return TRUE;
}

std::wstring widen(const char *text) {
    std::wstring out(std::strlen(text) + 1, L'\0');
    std::size_t n = std::mbstowcs(&out[0], text, out.size());
    if (n == static_cast<std::size_t>(-1)) {
        return L"?";
    }
    out.resize(n);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) {
            argv[i] = const_cast<char *>("-"); // an option without its value
        }
        if (std::strcmp(argv[i], "--script") == 0) {
            char error[256];
            if (stand_in_ui_use_script(argv[i + 1], error, sizeof error) != 0) {
                std::fprintf(stderr, "platform_ui_demo: %s\n", error);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--name") == 0) {
            g_name = widen(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--box") == 0) {
            g_box = argv[i + 1];
        } else if (std::strcmp(argv[i], "--pid") == 0) {
            FILE *f = std::fopen(argv[i + 1], "w");
            if (f != nullptr) {
                std::fprintf(f, "%ld\n", static_cast<long>(getpid()));
                std::fclose(f);
            }
        } else {
            std::fprintf(stderr, "usage: platform_ui_demo [--script TEXT] [--name TEXT] "
                                 "[--pid FILE] [--box TEXT]\n");
            return 2;
        }
    }
    if (g_box != nullptr) {
        std::wstring text = widen(g_box);
        std::printf("box=%d\n", MessageBoxW(nullptr, text.c_str(), L"Trovanel",
                                            MB_OK | MB_ICONERROR | MB_SETFOREGROUND));
        return 0;
    }
    std::vector<uint8_t> bytes = build_template(number_dialog_shape());
    INT_PTR end = DialogBoxIndirectParamW(nullptr, as_template(bytes), nullptr, demo_proc, 0);
    std::string box = "none";
    if (end >= 0) {
        std::wstring text = std::wstring(L"Dialing ") + numbers[end / 2] + L" from " +
                            (g_location >= 0 ? locations[g_location] : L"nowhere");
        int answer = MessageBoxW(nullptr, text.c_str(), L"Trovanel", MB_OK | MB_ICONINFORMATION);
        box = std::to_string(answer);
    }
    std::printf("end=%ld location=%ld box=%s\n", static_cast<long>(end),
                static_cast<long>(g_location), box.c_str());
    return 0;
}
