/* A program that defines, for its own use, every name the configuration
 * library uses inside itself, and links the library too: a library that
 * let one of its internal names out would clash with it ("multiple
 * definition"). */
#include <trovanel/conf.h>

#include <stdio.h>
#include <string.h>

/* The functions have external linkage on purpose: a static one could not collide with a name from
   the library. The separate declaration keeps compilers quiet that warn about a function defined
   without a prototype. */
#define OWN(name, value)                                                                           \
    int name(void);                                                                                \
    int name(void) {                                                                               \
        return value;                                                                              \
    }

/* Each function returns a number of its own, from 1 to 46, so a call that landed in another
   function would show in its result. */
OWN(choose_quote, 1)
OWN(compare_names, 2)
OWN(conf_element_size, 3)
OWN(conf_find_param, 4)
OWN(conf_install_sections, 5)
OWN(conf_malloc, 6)
OWN(conf_realloc, 7)
OWN(conf_strdup, 8)
OWN(conf_reader_hold, 9)
OWN(conf_reader_init, 10)
OWN(conf_reader_next, 11)
OWN(conf_reader_release, 12)
OWN(conf_report, 13)
OWN(conf_report_read_failure, 14)
OWN(conf_table_length, 15)
OWN(conf_test_allocation_count, 16)
OWN(conf_test_fail_allocation, 17)
OWN(conf_valid_type, 18)
OWN(cut_token, 19)
OWN(fetch_line, 20)
OWN(fetch_plain, 21)
OWN(fetch_sectioned, 22)
OWN(find_token, 23)
OWN(get_token, 24)
OWN(grow_section_arrays, 25)
OWN(name_arena_copy, 26)
OWN(name_arena_free, 27)
OWN(name_check_add, 28)
OWN(name_check_first_repeat, 29)
OWN(name_check_free, 30)
OWN(name_check_hash, 31)
OWN(undo_sections, 32)
OWN(next_line, 33)
OWN(parse_plain_line, 34)
OWN(parse_sectioned_line, 35)
OWN(pending_file_abort, 36)
OWN(pending_file_commit, 37)
OWN(pending_file_open, 38)
OWN(read_block, 39)
OWN(read_line, 40)
OWN(skip_blanks, 41)
OWN(store_value, 42)
OWN(store_value_cached, 43)
OWN(store_value_token, 44)
OWN(write_plain, 45)
OWN(write_sectioned, 46)

int main(void) {
    static const char text[] = "[a]\nkey = 7\n";
    int *keys = NULL;
    ConfParam table[] = {{"key", PARAM_INT, &keys}, {NULL, PARAM_END, NULL}};
    int sections = conf_load_buffer(text, strlen(text), NULL, table, CONF_SECTIONED);
    /* The count is tested first, so keys[0] is not read after a failed load. The 7 shows that the
       library still reaches its own functions: with a shared library, an exported name could be
       replaced by the one defined here without a link error. The last two calls show that this
       program reaches its own. */
    if (sections != 1 || keys[0] != 7 || store_value() != 42 || get_token() != 24) {
        fprintf(stderr, "clash: wrong results\n");
        return 1;
    }
    printf("clash: ok\n");
    return 0;
}
