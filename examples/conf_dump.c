/* Loads a dialing-locations file and prints its sections: a small C user
 * of the configuration library.
 *
 *   conf_dump FILE
 */
#include "conf.h"

#include <stdio.h>
#include <stdlib.h>

static const char *const keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                                    "custom_prefix"};

int main(int argc, char **argv) {
    /* codes[k] becomes the array of key k with one text per section, so codes[k][i] is that key in
       section i. */
    char **codes[5] = {NULL, NULL, NULL, NULL, NULL};
    ConfParam table[6];
    int i;
    int k;
    int count;

    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    for (k = 0; k < 5; ++k) {
        table[k].name = keys[k];
        table[k].type = PARAM_STRING;
        table[k].target = &codes[k];
    }
    /* The sixth entry ends the table; the loader is given no length. */
    table[5].name = NULL;
    table[5].type = PARAM_END;
    table[5].target = NULL;

    count = conf_load(argv[1], table, CONF_SECTIONED);
    if (count < 0) {
        return 1;
    }
    printf("%d location%s in %s\n", count, count == 1 ? "" : "s", argv[1]);
    /* With a count of 0 the arrays stay NULL: this loop does not run and the last one frees NULL,
       which does nothing. */
    for (i = 0; i < count; ++i) {
        printf("[%s]\n", conf_section_name(i));
        for (k = 0; k < 5; ++k) {
            const char *value = codes[k][i];
            printf("  %-14s %s\n", keys[k], value != NULL ? value : "(not set)");
            /* The text goes after it is printed and before the array that holds its pointer. */
            free(codes[k][i]);
        }
    }
    for (k = 0; k < 5; ++k) {
        free(codes[k]);
    }
    return 0;
}
