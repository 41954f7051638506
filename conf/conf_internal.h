/* Internal operations of the configuration library, shared between its
 * source files and its tests. Not part of the public interface. */
#ifndef TROVANEL_CONF_INTERNAL_H
#define TROVANEL_CONF_INTERNAL_H

#include "conf.h"

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What get_token is to cut, and so where a bare token ends and what must
 * follow it. */
typedef enum TokenKind CONF_ENUM_BASE {
    TOKEN_NAME = 0,
    TOKEN_VALUE = 1,
    TOKEN_SECTION = 2
} TokenKind;

/* --- allocation --------------------------------------------------------- */
/* Every allocation of the library goes through these, so that tests can
 * make any one of them fail. What they return is released with free(). */
void *conf_malloc(size_t size);
void *conf_realloc(void *block, size_t size);
char *conf_strdup(const char *text);
/* Makes the allocation `n` calls from now fail (0: the next one); -1 turns
 * failures off. */
void conf_test_fail_allocation(long n);
/* Number of allocations made since the process started. */
long conf_test_allocation_count(void);

/* --- errors ------------------------------------------------------------- */
/* Reports through the installed handler. */
void conf_report(ConfError code, const char *file, int line, const char *text);

/* --- names and values --------------------------------------------------- */
int compare_names(const char *first, const char *second);
/* 1 for the nine value types, 0 for anything else. */
int conf_valid_type(ParamType type);
/* Bytes of one variable or per-section array element of `type`. */
size_t conf_element_size(ParamType type);
const ConfParam *conf_find_param(const ConfParam *table, const char *name);
ConfError store_value(const ConfParam *table, const char *name, const char *text, int layout,
                      int section);

/* Opens the next section: increments *counter and gives every per-section
 * array of the table an element for it. `capacity`, when not null, holds
 * one element count per table entry and lets the arrays grow
 * geometrically during one load; without it they grow by one element. */
ConfError grow_section_arrays(const ConfParam *table, int *counter, size_t *capacity);
/* Number of entries before PARAM_END. */
size_t conf_table_length(const ConfParam *table);

/* Replaces the module's section list with `names` (count entries, owned by
 * the list from now on) and sets section_count. */
void conf_install_sections(char **names, int count, int capacity);

/* --- a set of names compared without regard to case ------------------- */
typedef struct NameSet {
    const char **slots;
    size_t capacity; /* a power of two, or 0 */
    size_t used;
} NameSet;
/* Adds `name` (not copied) unless an equal one is there. Returns CONF_OK,
 * CONF_SECTION_IN_USE when an equal name was there, or CONF_NO_MEMORY. */
ConfError name_set_add(NameSet *set, const char *name);
void name_set_free(NameSet *set);

/* --- lines and tokens --------------------------------------------------- */
const char *skip_blanks(const char *text);
/* Returns the next physical line without its line feed, or null. When it
 * returns null, *status says why: CONF_OK at the end of the stream,
 * CONF_NO_MEMORY, or CONF_OPEN_FAILED for a stream that failed to read. */
char *read_line(FILE *stream, ConfError *status);
/* Returns the first non-blank character of the next line that is neither
 * blank nor a comment, with the whole line in *slot; counts every physical
 * line in *line_number. Null at the end or on a failure (see read_line). */
const char *next_line(FILE *stream, char **slot, int *line_number, ConfError *status);
const char *get_token(const char *text, char **slot, TokenKind kind);

/* --- reading files ------------------------------------------------------ */
/* One file being read: its name for reports, the stream, the number of the
 * line read last, and why reading stopped. */
typedef struct ConfReader {
    const char *file;
    FILE *stream;
    int line_number;
    ConfError read_status;
} ConfReader;

/* Reports a read that stopped on a failure rather than at the end of the
 * file: the file name and the line reached. */
void conf_report_read_failure(const ConfReader *reader);

/* Sections read so far by one sectioned load. */
typedef struct SectionLoad {
    int counter;  /* -1 before the first header */
    char **names; /* counter + 1 entries */
    int names_capacity;
    size_t *array_capacity; /* per table entry */
    NameSet seen;
} SectionLoad;

ConfError parse_plain_line(ConfReader *reader, const char *line, const ConfParam *table);
ConfError parse_sectioned_line(ConfReader *reader, const char *line, const ConfParam *table,
                               SectionLoad *sections);
ConfError read_block(ConfReader *reader, const char *name, const ConfParam *table, int layout,
                     int section, const char *opening_text, int opening_line);

int fetch_plain(ConfReader *reader, const ConfParam *table);
int fetch_sectioned(ConfReader *reader, const ConfParam *table, int section_position,
                    const char *section_name);
int fetch_line(ConfReader *reader, const char *line, const char *first, const ConfParam *table,
               int *result);

/* --- writing files ------------------------------------------------------ */
/* The quote that makes `text` load back unchanged as a token of `kind`:
 * buffer receives "\"", "'" or "" and a terminator. */
void choose_quote(const char *text, char buffer[2], TokenKind kind);
int write_plain(FILE *stream, const ConfParam *table);
int write_sectioned(FILE *stream, const ConfParam *table, int count);

/* A file written under a temporary name beside its target and renamed over
 * it only when every write has succeeded. */
typedef struct PendingFile {
    FILE *stream;
    char *temp_path;
} PendingFile;
/* CONF_OK, or CONF_NO_MEMORY / CONF_CREATE_FAILED with nothing left behind. */
ConfError pending_file_open(PendingFile *file, const char *target);
/* Flushes, closes and renames over the target; on any failure removes the
 * temporary file. 0 on success, -1 on failure. */
int pending_file_commit(PendingFile *file, const char *target);
void pending_file_abort(PendingFile *file);

#ifdef __cplusplus
}
#endif

#endif
