// The names of a save's temporary files, made and recognised by the one
// pattern, on every system.
#include "conf_internal.h"

#include <stdio.h>
#include <string.h>

using namespace conf_internal;

namespace {

// The longest decimal a PID and an attempt number are written with.
const size_t pid_digits = 10;
const size_t attempt_digits = 2;

// Where the digits that start at text end, or null when there are none, more
// than `most` or a leading zero; their value goes to *value.
const char *pending_digits(const char *text, size_t most, unsigned long *value) {
    size_t n = 0;
    unsigned long number = 0;
    while (text[n] >= '0' && text[n] <= '9') {
        if (n == most) {
            return nullptr;
        }
        number = number * 10 + static_cast<unsigned long>(text[n] - '0');
        ++n;
    }
    if (n == 0 || (n > 1 && text[0] == '0')) {
        return nullptr;
    }
    *value = number;
    return text + n;
}

// True when text is ".~PID.N" exactly.
bool pending_suffix(const char *text, unsigned long *pid) {
    if (text[0] != '.' || text[1] != '~') {
        return false;
    }
    unsigned long attempt = 0;
    const char *after_pid = pending_digits(text + 2, pid_digits, pid);
    if (after_pid == nullptr || *after_pid != '.') {
        return false;
    }
    const char *end = pending_digits(after_pid + 1, attempt_digits, &attempt);
    return end != nullptr && *end == '\0' && attempt < PENDING_ATTEMPTS;
}

} // namespace

namespace conf_internal {

size_t pending_name(char *out, size_t room, const char *name, size_t length, unsigned long pid,
                    int attempt, size_t name_max) {
    int written = snprintf(out, room, "%.*s.~%lu.%d", static_cast<int>(length), name, pid, attempt);
    if (written < 0 || static_cast<size_t>(written) > name_max) {
        written = snprintf(out, room, ".~%lu.%d", pid, attempt);
    }
    if (written < 0 || static_cast<size_t>(written) >= room) {
        return 0;
    }
    return static_cast<size_t>(written);
}

int pending_name_parse(const char *entry, const char *name, unsigned long *pid) {
    if (strcmp(entry, name) == 0) {
        return 0;
    }
    size_t length = strlen(name);
    if (strncmp(entry, name, length) == 0 && pending_suffix(entry + length, pid)) {
        return 1;
    }
    return pending_suffix(entry, pid) ? 1 : 0;
}

} // namespace conf_internal
