// Writing a parameter table in the format the loader reads.
#include "conf_internal.h"

#include <stdint.h>
#include <string.h>

using namespace conf_internal;

namespace {

bool has_both_quotes(const char *text) {
    return strchr(text, '"') != nullptr && strchr(text, '\'') != nullptr;
}

// A text that no quoting brings back unchanged: a line break splits it, and
// one token cannot hold both quote marks.
bool unwritable_text(const char *text) {
    return strchr(text, '\n') != nullptr || has_both_quotes(text);
}

// Parameter names are written bare, so they may hold nothing that ends a
// bare name or starts a quoted one, a comment or (sectioned) a header.
bool unwritable_name(const char *name, ConfLayout layout) {
    if (name == nullptr || strpbrk(name, " \t#=\n") != nullptr || name[0] == '"' ||
        name[0] == '\'') {
        return true;
    }
    return layout == CONF_SECTIONED && name[0] == '[';
}

template <typename T> T element(const ConfParam *entry, ConfLayout layout, int section) {
    T value;
    const char *base = static_cast<const char *>(entry->target);
    if (layout == CONF_SECTIONED) {
        memcpy(&base, entry->target, sizeof base);
        base += static_cast<size_t>(section) * sizeof(T);
    }
    memcpy(&value, base, sizeof value);
    return value;
}

int refuse(const char *path, const char *name) {
    conf_report(CONF_INTERNAL_ERROR, path, 0, name);
    return -1;
}

// Checks the texts of one value (the variable, or one section's element).
int check_value(const char *path, const ConfParam *entry, ConfLayout layout, int section) {
    if (entry->type == PARAM_STRING) {
        const char *text = element<const char *>(entry, layout, section);
        if (text != nullptr && unwritable_text(text)) {
            return refuse(path, entry->name);
        }
    } else if (entry->type == PARAM_STRING_LIST) {
        for (auto *node = element<const StringListNode *>(entry, layout, section); node != nullptr;
             node = node->next) {
            if (node->text == nullptr || unwritable_text(node->text)) {
                return refuse(path, entry->name);
            }
        }
    }
    return 0;
}

// Everything that would make the written file load back differently, or
// not at all, is found here, before the file is touched.
int validate(const char *path, const ConfParam *table, ConfLayout layout, int count) {
    if (table == nullptr) {
        return refuse(path, nullptr);
    }
    int sections = layout == CONF_SECTIONED ? count : 0;
    if (sections > section_count) {
        return refuse(path, nullptr);
    }
    NameSet seen = {nullptr, 0, 0};
    for (int i = 0; i < sections; ++i) {
        const char *name = conf_section_name(i);
        ConfError added = unwritable_text(name) ? CONF_INTERNAL_ERROR : name_set_add(&seen, name);
        if (added != CONF_OK) {
            name_set_free(&seen);
            if (added == CONF_NO_MEMORY) {
                conf_report(CONF_NO_MEMORY, path, 0, nullptr);
                return -1;
            }
            return refuse(path, name);
        }
    }
    name_set_free(&seen);

    for (const ConfParam *entry = table; entry->type != PARAM_END; ++entry) {
        if (!conf_valid_type(entry->type)) {
            conf_report(CONF_INTERNAL_ERROR, "?", 0, nullptr);
            return -1;
        }
        if (unwritable_name(entry->name, layout) || entry->target == nullptr) {
            return refuse(path, entry->name);
        }
        if (layout == CONF_PLAIN) {
            if (check_value(path, entry, layout, 0) != 0) {
                return -1;
            }
            continue;
        }
        if (sections > 0 && element<const void *>(entry, CONF_PLAIN, 0) == nullptr) {
            return refuse(path, entry->name); // no per-section array to write from
        }
        for (int i = 0; i < sections; ++i) {
            if (check_value(path, entry, layout, i) != 0) {
                return -1;
            }
        }
    }
    return 0;
}

bool write_text_line(FILE *stream, const char *name, const char *text) {
    char quote[2];
    choose_quote(text, quote, TOKEN_VALUE);
    return fprintf(stream, "%s\t= %s%s%s\n", name, quote, text, quote) >= 0;
}

// The lines of one value by the entry's type; false when a write fails.
bool write_value(FILE *stream, const ConfParam *entry, ConfLayout layout, int section) {
    const char *name = entry->name;
    switch (entry->type) {
    case PARAM_BOOL: {
        int32_t value = element<int32_t>(entry, layout, section);
        // A section that never set the flag (-1) leaves it out, so that it
        // loads back unset.
        if (layout == CONF_SECTIONED && value == -1) {
            return true;
        }
        return fprintf(stream, "%s\t= %s\n", name, value != 0 ? "True" : "False") >= 0;
    }
    case PARAM_STRING: {
        const char *text = element<const char *>(entry, layout, section);
        return text == nullptr || write_text_line(stream, name, text);
    }
    case PARAM_INT:
        return fprintf(stream, "%s\t= %d\n", name, element<int32_t>(entry, layout, section)) >= 0;
    case PARAM_UINT:
        return fprintf(stream, "%s\t= %u\n", name, element<uint32_t>(entry, layout, section)) >= 0;
    case PARAM_LONG:
        return fprintf(stream, "%s\t= %ld\n", name,
                       static_cast<long>(element<int32_t>(entry, layout, section))) >= 0;
    case PARAM_ULONG:
        return fprintf(stream, "%s\t= %lu\n", name,
                       static_cast<unsigned long>(element<uint32_t>(entry, layout, section))) >= 0;
    case PARAM_STRING_LIST:
        for (auto *node = element<const StringListNode *>(entry, layout, section); node != nullptr;
             node = node->next) {
            if (!write_text_line(stream, name, node->text)) {
                return false;
            }
        }
        return true;
    case PARAM_FLOAT:
        return fprintf(stream, "%s\t= %f\n", name,
                       static_cast<double>(element<float>(entry, layout, section))) >= 0;
    case PARAM_DOUBLE:
        return fprintf(stream, "%s\t= %f\n", name, element<double>(entry, layout, section)) >= 0;
    default:
        return false;
    }
}

// 0, 1 for a failed write, -1 after a reported bad type.
int write_entries(FILE *stream, const ConfParam *table, ConfLayout layout, int section) {
    for (const ConfParam *entry = table; entry->type != PARAM_END; ++entry) {
        if (!conf_valid_type(entry->type)) {
            conf_report(CONF_INTERNAL_ERROR, "?", 0, nullptr);
            return -1;
        }
        if (!write_value(stream, entry, layout, section)) {
            return 1;
        }
    }
    return 0;
}

} // namespace

namespace conf_internal {

void choose_quote(const char *text, char buffer[2], TokenKind kind) {
    buffer[1] = '\0';
    if (strchr(text, '"') != nullptr) {
        buffer[0] = '\'';
    } else if (strpbrk(text, "'# \t") != nullptr || (kind == TOKEN_VALUE && text[0] == '{') ||
               (kind == TOKEN_SECTION && strchr(text, ']') != nullptr)) {
        // A bare '{' would open a block; a bare ']' would end a section name.
        buffer[0] = '"';
    } else {
        buffer[0] = '\0';
    }
}

// Both writers return 0, 1 after a failed write (reported by the caller as
// a file that could not be written), or -1 after a reported bad type.
int write_plain(FILE *stream, const ConfParam *table) {
    return write_entries(stream, table, CONF_PLAIN, 0);
}

int write_sectioned(FILE *stream, const ConfParam *table, int count) {
    for (int i = 0; i < count; ++i) {
        const char *name = conf_section_name(i);
        char quote[2];
        choose_quote(name, quote, TOKEN_SECTION);
        if (fprintf(stream, "[%s%s%s]\n", quote, name, quote) < 0) {
            return 1;
        }
        int written = write_entries(stream, table, CONF_SECTIONED, i);
        if (written != 0) {
            return written;
        }
        if (fputs("\n", stream) < 0) {
            return 1;
        }
    }
    return 0;
}

extern "C" CONF_API int conf_save(const char *path, const ConfParam *table, ConfLayout layout,
                                  int count) {
    if (layout != CONF_PLAIN && layout != CONF_SECTIONED) {
        conf_report(CONF_INTERNAL_ERROR, path, 0, nullptr);
        return -1;
    }
    if (path == nullptr) {
        conf_report(CONF_CREATE_FAILED, "", 0, nullptr);
        return -1;
    }
    if (validate(path, table, layout, count) != 0) {
        return -1;
    }
    PendingFile file = {nullptr, nullptr, nullptr};
    ConfError opened = pending_file_open(&file, path);
    if (opened != CONF_OK) {
        conf_report(opened, path, 0, nullptr);
        return -1;
    }
    int written = layout == CONF_PLAIN ? write_plain(file.stream, table)
                                       : write_sectioned(file.stream, table, count);
    if (written != 0) {
        pending_file_abort(&file);
        if (written > 0) {
            conf_report(CONF_CREATE_FAILED, path, 0, nullptr);
        }
        return -1;
    }
    if (pending_file_commit(&file, path) != 0) {
        conf_report(CONF_CREATE_FAILED, path, 0, nullptr);
        return -1;
    }
    return 0;
}
} // namespace conf_internal
