/* Internal to the dialing library and its tests; not part of the public
 * interface. */
#ifndef TROVANEL_DIALING_INTERNAL_H
#define TROVANEL_DIALING_INTERNAL_H

#include <stddef.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The heap allocator of the dial buffers: malloc, or in the library's test
 * build (TROVANEL_DIALING_TESTING, trovanel_dialing_testing) a pointer to
 * it that a test may replace to make an allocation fail. Buffers are
 * always released with free(). */
#ifdef TROVANEL_DIALING_TESTING
extern void *(*dialing_alloc)(size_t size);
#else
static inline void *dialing_alloc(size_t size) {
    return malloc(size);
}
#endif

/* A location code that holds no string counts as the empty string. */
static inline const char *dialing_code_text(const char *code) {
    return code ? code : "";
}

#ifdef __cplusplus
}
#endif

#endif
