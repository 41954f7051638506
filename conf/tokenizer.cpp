// Cutting names, values and section names out of a line, bare or quoted.
#include "conf_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {
bool ends_bare_token(char c, TokenKind kind) {
    if (c == '\0' || c == ' ' || c == '\t' || c == '#') {
        return true;
    }
    return (kind == TOKEN_NAME && c == '=') || (kind == TOKEN_SECTION && c == ']');
}
} // namespace

extern "C" {

const char *get_token(const char *text, char **slot, TokenKind kind) {
    *slot = nullptr;
    if (kind != TOKEN_NAME && kind != TOKEN_VALUE && kind != TOKEN_SECTION) {
        return nullptr;
    }
    const char *start = text;
    const char *end = nullptr;
    const char *after = nullptr;
    if (*text == '"' || *text == '\'') {
        start = text + 1;
        end = strchr(start, *text);
        if (end == nullptr) {
            return nullptr;
        }
        after = end + 1;
    } else {
        end = start;
        while (!ends_bare_token(*end, kind)) {
            ++end;
        }
        after = end;
    }

    size_t length = static_cast<size_t>(end - start);
    auto *token = static_cast<char *>(conf_malloc(length + 1));
    if (token == nullptr) {
        conf_report_error(CONF_NO_MEMORY, "unknown", 0, "");
        return nullptr;
    }
    memcpy(token, start, length);
    token[length] = '\0';

    after = skip_blanks(after);
    const char *result = nullptr;
    switch (kind) {
    case TOKEN_NAME:
        result = *after == '=' ? skip_blanks(after + 1) : nullptr;
        break;
    case TOKEN_VALUE:
        result = *after == '\0' || *after == '#' ? after : nullptr;
        break;
    case TOKEN_SECTION:
        result = *after == ']' ? after : nullptr;
        break;
    }
    if (result == nullptr) {
        free(token);
        return nullptr;
    }
    *slot = token;
    return result;
}
}
