/*
 * Trovanel configuration file library.
 *
 * Binds named, typed parameters in text files to the caller's variables
 * through parameter tables. Two layouts: CONF_PLAIN (one value per
 * parameter, the table's targets are the variables) and CONF_SECTIONED
 * ("[name]" headers; each target is the address of a pointer variable that
 * receives a heap array with one element per section).
 *
 * Results: 0 (or a count) on success, -1 on failure after one report
 * through the installed error handler. Everything the library stores for a
 * caller (string copies, list nodes, per-section arrays) is allocated with
 * malloc and belongs to the caller, who releases it with free(). A text
 * that conf_load or conf_fetch stored is released by that same call when
 * the file gives the parameter again and it stores over it; what a
 * variable held before the call is never released by the library.
 *
 * Not thread-safe: the error handler and the section list are module-wide.
 */
#ifndef TROVANEL_CONF_H
#define TROVANEL_CONF_H

#ifdef __cplusplus
extern "C" {
#endif

/* A caller in C may pass any int where an enumeration is taken, and the
 * library answers values outside the enumerators with CONF_INTERNAL_ERROR.
 * In C++ the enumerations therefore have int as their fixed underlying
 * type, so that every such value is one they hold. */
#ifdef __cplusplus
#define CONF_ENUM_BASE : int
#else
#define CONF_ENUM_BASE
#endif

/* The type of a parameter, and of its variable (plain layout) or of the
 * elements of its per-section array (sectioned layout):
 *   PARAM_BOOL         int (1 true, 0 false; -1 in a section that never set it)
 *   PARAM_STRING       char *
 *   PARAM_INT/LONG     signed 32-bit int
 *   PARAM_UINT/ULONG   unsigned 32-bit int
 *   PARAM_STRING_LIST  StringListNode * (null for an empty list)
 *   PARAM_FLOAT        float
 *   PARAM_DOUBLE       double
 * A table ends at its first PARAM_END entry. */
typedef enum ParamType CONF_ENUM_BASE {
    PARAM_END = 0,
    PARAM_BOOL,
    PARAM_STRING,
    PARAM_INT,
    PARAM_UINT,
    PARAM_LONG,
    PARAM_ULONG,
    PARAM_STRING_LIST,
    PARAM_FLOAT,
    PARAM_DOUBLE
} ParamType;

typedef struct ConfParam {
    const char *name; /* matched without regard to case */
    ParamType type;
    void *target;
} ConfParam;

typedef struct StringListNode {
    char *text;
    struct StringListNode *next;
} StringListNode;

typedef enum ConfLayout CONF_ENUM_BASE { CONF_PLAIN = 0, CONF_SECTIONED = 1 } ConfLayout;

typedef enum ConfError CONF_ENUM_BASE {
    CONF_OK = 0,
    CONF_OPEN_FAILED,       /* cannot open (or read) the file */
    CONF_CREATE_FAILED,     /* cannot create or write the file */
    CONF_SYNTAX_ERROR,      /* malformed line or token */
    CONF_UNKNOWN_PARAMETER, /* name not in the table */
    CONF_INTERNAL_ERROR,    /* bad layout, bad type, or a table the writer refuses */
    CONF_INVALID_NUMBER,    /* characters follow a number */
    CONF_OUT_OF_RANGE,      /* number outside its type's range */
    CONF_NO_MEMORY,
    CONF_BAD_BOOL,         /* not one of TRUE YES T Y 1 FALSE NO F N 0 */
    CONF_SECTION_IN_USE,   /* section name repeated within one file */
    CONF_NO_CLOSING_BRACE, /* file ends inside a braces block */
    CONF_SILENT            /* already reported; the default handler prints nothing */
} ConfError;

/* file: the file name; line: 1-based physical line, 0 where none applies;
 * text: the whole line, or null where none applies. */
typedef void (*ConfErrorHandler)(ConfError code, const char *file, int line, const char *text);

/* Reads a whole file into the table's variables. Returns the number of
 * sections read (sectioned layout; 0 for a file without headers) or 0
 * (plain layout), -1 on failure. A successful sectioned load replaces the
 * section list; a failed load leaves it as it was. */
int conf_load(const char *path, const ConfParam *table, ConfLayout layout);

/* Reads one parameter straight from a file into one variable (in its plain
 * form whatever the layout). Sectioned layout: section_position >= 1 picks
 * the n-th header of the file; otherwise section_name picks the first
 * header of that name. Returns 0 when a value was stored, -1 when the
 * parameter or section is absent (not reported) or on a reported failure. */
int conf_fetch(const char *path, const char *name, void *target, ParamType type, ConfLayout layout,
               int section_position, const char *section_name);

/* Writes the table in the format conf_load reads; sectioned layout writes
 * sections 0 to count - 1 of the section list. The file is replaced only
 * when everything was written; a table that would not load back unchanged
 * is refused before the file is touched. Returns 0, or -1 on failure. */
int conf_save(const char *path, const ConfParam *table, ConfLayout layout, int count);

/* Converts text to the named parameter's type and stores it (into the
 * element of `section` in the sectioned layout). Returns 0, or -1 after a
 * report to conf_report_error with the file name "unknown". */
int conf_store(const ConfParam *table, const char *name, const char *text, ConfLayout layout,
               int section);

/* Appends a section to the section list and grows the table's per-section
 * arrays by one element. Returns the new section_count, or -1. */
int conf_add_section(const ConfParam *table, const char *name);

/* Number of the first section named `name` (case-insensitive), or -1. */
int conf_section_index(const char *name);

/* Name of section `section`, or null when out of range. The text belongs to
 * the library and stays valid until the section list is next replaced. */
const char *conf_section_name(int section);

/* Installs the handler for later reports; null restores conf_report_error. */
void conf_set_error_handler(ConfErrorHandler handler);

/* The default handler: writes the code's message to standard error. */
void conf_report_error(ConfError code, const char *file, int line, const char *text);

/* Number of sections in the section list; written only by the library. */
extern int section_count;

#ifdef __cplusplus
}
#endif

#endif /* TROVANEL_CONF_H */
