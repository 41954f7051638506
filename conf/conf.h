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
 * through the installed error handler; conf_store and conf_add_section,
 * which read no file, report to conf_report_error with the file name
 * "unknown". Every call checks its arguments before it reads a source or
 * stores anything: a layout that is neither CONF_PLAIN nor CONF_SECTIONED,
 * or another argument that the call cannot use, is CONF_INTERNAL_ERROR
 * whatever the source holds (the loader and the fetch report it under the
 * source's name with line 0 and no text). Everything the library stores for a
 * caller (string copies, list nodes, per-section arrays) is allocated with
 * malloc and belongs to the caller, who releases it with free(). A text
 * that conf_load or conf_fetch stored is released by that same call when
 * the file gives the parameter again and it stores over it; what a
 * variable held before the call is never released by the library.
 *
 * Numbering: sections count from 0 in the section list (conf_section_name,
 * conf_section_index, conf_store, the per-section arrays); conf_fetch's
 * section_position counts a file's headers from 1.
 *
 * conf_store and conf_add_section report to conf_report_error, not to the
 * installed handler: they are the program's own calls, with no file, line
 * or text to report, and a handler installed for the faults of files (the
 * module shows its box "an error was detected with the ini file") is not
 * told of them.
 *
 * A section that never set a parameter holds 0 for a number (0.0 for a
 * float or a double), null for a string or a list, and -1 for a boolean.
 * Everything a sectioned load of n sections stored is released by freeing
 * each element's string, or each list node's text and the node, for
 * elements 0 to n - 1, then each array, then conf_clear_sections() for
 * the names; a plain load's strings and lists are the variables' own.
 *
 * Floats and doubles are saved with "%f": six decimals (0.1234567 is saved
 * as 0.123457, 1e-9 as 0.000000).
 *
 * Not thread-safe: the error handler and the section list are module-wide.
 */
#ifndef TROVANEL_CONF_H
#define TROVANEL_CONF_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's interface: the only names a shared build exports. */
#if defined(TROVANEL_CONF_BUILD) && defined(__GNUC__) && !defined(_WIN32)
#define CONF_API __attribute__((visibility("default")))
#else
#define CONF_API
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

/* Limits of the readers, which bound the memory and time one call takes
 * whatever it is given to read.
 *
 * The path forms (conf_load, conf_fetch) read only a regular file (after
 * following symbolic links) of at most CONF_MAX_FILE_SIZE bytes (256 MiB).
 * A folder, a FIFO, a socket or a device is refused at once, without
 * waiting for a writer or reading a byte, with CONF_OPEN_FAILED; a larger
 * file, or one that grows past the limit while it is read, with
 * CONF_FILE_TOO_LARGE. The stream and buffer forms read any size, within
 * the two limits that follow.
 *
 * No line of any source may be longer than CONF_MAX_LINE_LENGTH bytes
 * (16 MiB, its line feed not counted): a longer one is refused with
 * CONF_LINE_TOO_LONG and its line number, before the reader holds more
 * than that much of it. A source may hold at most CONF_MAX_LINES lines
 * (INT_MAX, the largest line number a report can give): a further line is
 * refused with CONF_TOO_MANY_LINES, reported at line CONF_MAX_LINES.
 *
 * A NUL byte in a line ends that line's text: the bytes after it, up to
 * the line feed, are not read (a '#', a quote or a brace among them means
 * nothing), and a line that holds only blanks before it is blank. The line
 * still counts as one line, and its whole length counts against
 * CONF_MAX_LINE_LENGTH. Reports give its text up to the NUL. */
#define CONF_MAX_FILE_SIZE ((size_t)256 << 20)
#define CONF_MAX_LINE_LENGTH ((size_t)16 << 20)
#define CONF_MAX_LINES 2147483647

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
    CONF_OPEN_FAILED,       /* cannot open or read the source; not a regular file */
    CONF_CREATE_FAILED,     /* cannot create or write the file */
    CONF_SYNTAX_ERROR,      /* malformed line or token */
    CONF_UNKNOWN_PARAMETER, /* name not in the table */
    CONF_INTERNAL_ERROR,    /* bad layout, type or argument, or a table the writer refuses */
    CONF_INVALID_NUMBER,    /* characters follow a number */
    CONF_OUT_OF_RANGE,      /* number outside its type's range */
    CONF_NO_MEMORY,
    CONF_BAD_BOOL,         /* not one of TRUE YES T Y 1 FALSE NO F N 0 */
    CONF_SECTION_IN_USE,   /* section name repeated within one file */
    CONF_NO_CLOSING_BRACE, /* file ends inside a braces block */
    CONF_SILENT,           /* already reported; the default handler prints nothing */
    /* Appended, so that the codes above keep their numbers. */
    CONF_LINE_TOO_LONG,  /* a line past CONF_MAX_LINE_LENGTH */
    CONF_TOO_MANY_LINES, /* a source past CONF_MAX_LINES lines */
    CONF_FILE_TOO_LARGE  /* a file past CONF_MAX_FILE_SIZE (path forms) */
} ConfError;

/* file: the file name; line: 1-based physical line, 0 where none applies;
 * text: the whole line, or null where none applies. */
typedef void (*ConfErrorHandler)(ConfError code, const char *file, int line, const char *text);

/* Reads a whole file into the table's variables. Returns the number of
 * sections read (sectioned layout; 0 for a file without headers) or 0
 * (plain layout), -1 on failure. A successful sectioned load replaces the
 * section list; a failed load leaves it as it was. A null table stands
 * for no parameters: a file of blank and comment lines loads with it, and a
 * line that would store a value or open a section fails with
 * CONF_INTERNAL_ERROR. */
CONF_API int conf_load(const char *path, const ConfParam *table, ConfLayout layout);

/* conf_load of what a stream holds from where it stands to its end (the
 * stream is not closed), and of `size` bytes at `data` (no terminator
 * needed; they are read where they lie, never written and no byte past
 * them read; nothing is kept of them). `name` is the file name the reports
 * give; null gives "<stream>" or "<buffer>". */
CONF_API int conf_load_stream(FILE *stream, const char *name, const ConfParam *table,
                              ConfLayout layout);
CONF_API int conf_load_buffer(const char *data, size_t size, const char *name,
                              const ConfParam *table, ConfLayout layout);

/* Reads one parameter straight from a file into one variable (in its plain
 * form whatever the layout). Sectioned layout: section_position >= 1 picks
 * the n-th header of the file; otherwise section_name picks the first
 * header of that name. Returns 0 when a value was stored, -1 when the
 * parameter or section is absent (not reported) or on a reported failure.
 * A null name or target, a type outside ParamType, and (sectioned, by name)
 * a null section_name are refused with CONF_INTERNAL_ERROR before the file
 * is opened. */
CONF_API int conf_fetch(const char *path, const char *name, void *target, ParamType type,
                        ConfLayout layout, int section_position, const char *section_name);

/* conf_fetch from a stream and from a buffer, as conf_load_stream and
 * conf_load_buffer read them; `stream_name` and `buffer_name` are the file
 * names the reports give (null: "<stream>", "<buffer>"). */
CONF_API int conf_fetch_stream(FILE *stream, const char *stream_name, const char *name,
                               void *target, ParamType type, ConfLayout layout,
                               int section_position, const char *section_name);
CONF_API int conf_fetch_buffer(const char *data, size_t size, const char *buffer_name,
                               const char *name, void *target, ParamType type, ConfLayout layout,
                               int section_position, const char *section_name);

/* Writes the table in the format conf_load reads; sectioned layout writes
 * sections 0 to count - 1 of the section list. The file is replaced only
 * when everything was written (through a symbolic link: the file it leads
 * to); otherwise it is left as it was. Returns 0, or -1 on failure.
 *
 * Refused before the file is touched, with one report of
 * CONF_INTERNAL_ERROR (its text names the parameter or section where there
 * is one): a null table, an entry of a type outside ParamType (reported
 * with the file name "?"), an entry with a null target (sectioned: with
 * sections to write and no array), a parameter name that holds a blank, a
 * tab, '#', '=' or a line break or starts with a quote (sectioned: or with
 * '['), a count beyond section_count, section names equal but for case,
 * and a string, list item or section name holding a line break or both
 * kinds of quote (no quoting brings those back unchanged). A per-section
 * boolean that its section never set (-1) is left out of that section, so
 * it loads back unset. Other failures: CONF_NO_MEMORY, and CONF_CREATE_FAILED
 * for a file that cannot be created, written or put in place.
 *
 * Only a missing file or a regular one is replaced: a device node, a FIFO,
 * a socket, a folder, a link that leads to nothing or round in a circle is
 * refused with CONF_CREATE_FAILED (under the path given) before any file is
 * created, and so is a file that the caller may not write or that no one
 * has write permission for (0444: refused to root too, who may replace any
 * other file; on Windows: the read-only attribute). The new file takes the
 * old one's permissions (Windows: attributes) and, where the process may
 * give them, its owner and group. The new content is written to a temporary
 * file beside the one replaced, "NAME.~PID.N" (or ".~PID.N" where that name
 * would be too long), renamed over it at the end; such files of that NAME
 * (and of the short form) that a killed save left, unchanged for a minute
 * and of a process that is gone, are removed by the next save into the
 * folder. */
CONF_API int conf_save(const char *path, const ConfParam *table, ConfLayout layout, int count);

/* conf_save's writer to an open stream, from where it stands (flushed, not
 * closed), and to memory: *data receives a heap block that the caller
 * releases with free(), holding *size bytes and a terminating NUL that
 * *size leaves out (both null and 0 after a failure). The same refusals and
 * reports as conf_save's table checks, under the file name `name` (null:
 * "<stream>") or "<buffer>"; a null stream, data or size and a failed
 * write are CONF_CREATE_FAILED, memory that runs out CONF_NO_MEMORY. What
 * either writes is what conf_save writes to a file (a stream in text mode
 * may change its line ends). */
CONF_API int conf_save_stream(FILE *stream, const char *name, const ConfParam *table,
                              ConfLayout layout, int count);
CONF_API int conf_save_buffer(char **data, size_t *size, const ConfParam *table, ConfLayout layout,
                              int count);

/* Converts text to the named parameter's type and stores it (into the
 * element of `section` in the sectioned layout, where `section` must be
 * from 0 to section_count - 1, the elements a load or conf_add_section
 * made; the plain layout does not read it). Returns 0, or -1 after a
 * report to conf_report_error with the file name "unknown": a null table,
 * name or text, a bad layout or a section out of range are
 * CONF_INTERNAL_ERROR, and nothing is stored. After a failed sectioned
 * load the table's pointer variables hold the arrays that load began,
 * which may have fewer elements than section_count: store into them only
 * after a load that succeeded. */
CONF_API int conf_store(const ConfParam *table, const char *name, const char *text,
                        ConfLayout layout, int section);

/* Appends a section to the section list and grows the table's per-section
 * arrays by one element. Returns the new section_count, or -1 after a
 * report to conf_report_error with the file name "unknown" (a null name,
 * an entry of a bad type or with a null target, or no memory). */
CONF_API int conf_add_section(const ConfParam *table, const char *name);

/* Number of the first section named `name` (case-insensitive), or -1. */
CONF_API int conf_section_index(const char *name);

/* Name of section `section`, or null when out of range. The text belongs to
 * the library and stays valid until the section list is next replaced or
 * cleared. */
CONF_API const char *conf_section_name(int section);

/* Installs the handler for later reports; null restores conf_report_error. */
CONF_API void conf_set_error_handler(ConfErrorHandler handler);

/* The default handler: writes the code's message to standard error. */
CONF_API void conf_report_error(ConfError code, const char *file, int line, const char *text);

/* Number of sections in the section list; written only by the library. */
extern CONF_API int section_count;

/* Empties the section list: section_count becomes 0 and the names are
 * released (the per-section arrays are the caller's and stay as they are). */
CONF_API void conf_clear_sections(void);

/* Where the comment of one line of a file begins as the loader reads the
 * line: the offset of the '#' that begins it, or `length` when the line
 * holds none. The line is the `length` bytes at `line` (no terminator
 * needed); a line feed or a NUL among them ends its text, as either ends a
 * line's text in a file. A line whose first non-blank character is '#' is
 * comment from there. Any other line is read as the first of these forms
 * that it is, cut into tokens as the loader cuts them (a '#' in a quoted
 * token is text): a section header, an assignment of a value or of a
 * block's "{", a value line or the closing "}" of a block; the comment is
 * a '#' after the form's last token and blanks. A blank line, a line of
 * none of the forms (the loader refuses it) and a null line hold none.
 * Reads and changes no module-wide state. */
CONF_API size_t conf_comment_start(const char *line, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* TROVANEL_CONF_H */
