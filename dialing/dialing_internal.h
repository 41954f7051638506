/* Internal to the dialing library and its tests; not part of the public
 * interface. */
#ifndef TROVANEL_DIALING_INTERNAL_H
#define TROVANEL_DIALING_INTERNAL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The heap allocator of the dial buffers, malloc unless a test replaces it
 * to make an allocation fail. Buffers are always released with free(). */
extern void *(*dialing_alloc)(size_t size);

/* A location code that holds no string counts as the empty string. */
static inline const char *dialing_code_text(const char *code) {
    return code ? code : "";
}

#ifdef __cplusplus
}
#endif

#endif
