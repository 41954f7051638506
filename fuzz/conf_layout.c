/* Calls with a layout value outside the enumeration, which C passes on as
 * it stands (C++ would not convert it). */
#include "conf.h"

int fuzz_conf_load_layout(const char *data, size_t size, const char *name, const ConfParam *table,
                          int layout) {
    return conf_load_buffer(data, size, name, table, (ConfLayout)layout);
}

int fuzz_conf_fetch_layout(const char *path, const char *name, void *target, int type, int layout,
                           int position, const char *section) {
    return conf_fetch(path, name, target, (ParamType)type, (ConfLayout)layout, position, section);
}
