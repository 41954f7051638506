// What the Wine checks of the configuration library share: a handler that
// counts the library's reports and keeps the last code, and writing a
// small file.
#ifndef TROVANEL_WINDOWS_TESTS_CONF_CHECK_SUPPORT_H
#define TROVANEL_WINDOWS_TESTS_CONF_CHECK_SUPPORT_H

#include "conf.h"

#include <stdio.h>

#include <string>

namespace {

int reports = 0;
ConfError last_code = CONF_OK;
void count_report(ConfError code, const char *, int, const char *) {
    ++reports;
    last_code = code;
}

bool write_text(const std::string &path, const char *text) {
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

} // namespace

#endif
