/* Compiled as C: the public header must be usable from C as it stands. */
#include "conf.h"

#include <stddef.h>

static int flag;
static char *text_value;

int conf_header_compiles_as_c(void) {
    ConfParam table[3];
    StringListNode node;
    ConfLayout layout = CONF_PLAIN;
    ConfError code = CONF_SILENT;
    ConfErrorHandler handler = conf_report_error;

    table[0].name = "flag";
    table[0].type = PARAM_BOOL;
    table[0].target = &flag;
    table[1].name = "name";
    table[1].type = PARAM_STRING;
    table[1].target = &text_value;
    table[2].name = NULL;
    table[2].type = PARAM_END;
    table[2].target = NULL;
    node.text = NULL;
    node.next = NULL;
    (void)node;
    (void)handler;
    if (conf_store(table, "flag", "yes", layout, 0) != 0) {
        return -1;
    }
    return flag + (int)code + section_count;
}

/* C lets any int stand in an enum, so callers can pass layouts beyond the
 * two the library knows; these let the C++ tests do the same. */
int conf_load_layout(const char *path, const ConfParam *table, int layout) {
    return conf_load(path, table, (ConfLayout)layout);
}

int conf_fetch_layout(const char *path, const char *name, void *target, ParamType type,
                      int layout) {
    return conf_fetch(path, name, target, type, (ConfLayout)layout, 0, NULL);
}

int conf_save_layout(const char *path, const ConfParam *table, int layout) {
    return conf_save(path, table, (ConfLayout)layout, 0);
}
