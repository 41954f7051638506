/* Internal operations of the configuration library, shared between its
 * source files and its tests. Not part of the public interface. C++ only. */
#ifndef TROVANEL_CONF_INTERNAL_H
#define TROVANEL_CONF_INTERNAL_H

#include "conf.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// The internals are C++ names in a namespace of their own, so that none of
// them can clash with a name of a program that links the library.
namespace conf_internal {

/* What get_token is to cut, and so where a bare token ends and what must
 * follow it. */
typedef enum TokenKind CONF_ENUM_BASE {
    TOKEN_NAME = 0,
    TOKEN_VALUE = 1,
    TOKEN_SECTION = 2
} TokenKind;

/* A line's text ends at its first NUL or line feed: the reader hands lines
 * out where they lie, a buffer's in the caller's bytes, each ending at its
 * line feed (the last one, without one, copied out and ended with a NUL),
 * and everything that reads a line stops at either. */
static inline bool conf_line_ends(char c) {
    return c == '\0' || c == '\n';
}
/* The length of a line's text. */
static inline size_t conf_line_length(const char *line) {
    const char *end = line;
    while (!conf_line_ends(*end)) {
        ++end;
    }
    return static_cast<size_t>(end - line);
}

/* Where a bare token ends, the one statement of the rule: the tokenizer
 * cuts by it and the writer quotes (or refuses) by it. Every kind ends at
 * the end of the line, a blank, a tab or '#'; a name also at '=', a section
 * name also at ']'. */
enum : unsigned char { BARE_ENDS_ANY = 1, BARE_ENDS_NAME = 2, BARE_ENDS_SECTION = 4 };
struct BareEnds {
    unsigned char of[256];
    constexpr BareEnds() : of{} {
        of[0] = of[static_cast<unsigned char>('\n')] = of[static_cast<unsigned char>(' ')] =
            of[static_cast<unsigned char>('\t')] = of[static_cast<unsigned char>('#')] =
                BARE_ENDS_ANY;
        of[static_cast<unsigned char>('=')] = BARE_ENDS_NAME;
        of[static_cast<unsigned char>(']')] = BARE_ENDS_SECTION;
    }
};
inline constexpr BareEnds bare_ends{};
/* The marks of bare_ends that end a token of `kind`. */
constexpr unsigned char bare_end_mask(TokenKind kind) {
    return kind == TOKEN_NAME      ? BARE_ENDS_ANY | BARE_ENDS_NAME
           : kind == TOKEN_SECTION ? BARE_ENDS_ANY | BARE_ENDS_SECTION
                                   : BARE_ENDS_ANY;
}
/* The same characters but the NUL, for strcspn. */
constexpr const char *bare_end_set(TokenKind kind) {
    return kind == TOKEN_NAME ? "\n \t#=" : kind == TOKEN_SECTION ? "\n \t#]" : "\n \t#";
}

/* --- allocation --------------------------------------------------------- */
/* Every allocation of the library goes through these, so that tests can
 * make any one of them fail. What they return is released with free(). */
void *conf_malloc(size_t size);
void *conf_realloc(void *block, size_t size);
char *conf_strdup(const char *text);
#ifdef TROVANEL_CONF_TESTING
/* Only in the tests' build of the library (trovanel_conf_testing): makes
 * the allocation `n` calls from now fail (0: the next one); -1 turns
 * failures off. */
void conf_test_fail_allocation(long n);
/* Number of allocations made since the process started. */
long conf_test_allocation_count(void);
#endif

/* --- errors ------------------------------------------------------------- */
/* Reports through the installed handler. */
void conf_report(ConfError code, const char *file, int line, const char *text);

/* --- names and values --------------------------------------------------- */
int compare_names(const char *first, const char *second);
/* 1 for the nine value types, 0 for anything else. */
int conf_valid_type(ParamType type);
/* 1 for CONF_PLAIN and CONF_SECTIONED, 0 for anything else. */
int conf_valid_layout(ConfLayout layout);
/* Bytes of one variable or per-section array element of `type`. */
size_t conf_element_size(ParamType type);
const ConfParam *conf_find_param(const ConfParam *table, const char *name);
ConfError store_value(const ConfParam *table, const char *name, const char *text, int layout,
                      int section);

/* The last node of a list that one load or fetch has appended to, so that
 * the next value goes to the tail without walking the list from its head.
 * Valid only within one call of the library: nothing else changes the
 * list meanwhile. */
typedef struct ListTail {
    const ConfParam *entry; /* null: unused */
    int layout;
    int section;
    StringListNode *head; /* the list's head when the tail was noted */
    StringListNode *tail;
} ListTail;
/* The text that one load or fetch stored last into a PARAM_STRING entry,
 * and where: stored over by the same call, it is released, since nothing
 * else can reach it. What the variable held before the call is never
 * released. */
typedef struct StoredText {
    void *destination; /* null: none yet */
    char *text;
} StoredText;
enum { CONF_LIST_TAILS = 16, CONF_INDEXED_NAMES = 64 };
typedef struct StoreCache {
    ListTail tails[CONF_LIST_TAILS];
    /* By table entry, for stored_table; allocated at the first text stored
     * and released with the reader. */
    StoredText *stored_texts;
    const ConfParam *stored_table;
    /* An index of the names of one table of at most CONF_INDEXED_NAMES
     * entries: chains of entries, in table order, by a hash of a name's
     * length and its first and last letters regardless of case, so that a
     * lookup compares only names that may be equal. */
    const ConfParam *indexed_table;           /* null: no index yet */
    int indexed;                              /* 0: the table is too long for it */
    signed char first_of[CONF_INDEXED_NAMES]; /* by hash; -1: none */
    signed char next_of[CONF_INDEXED_NAMES];  /* by entry; -1: none */
    size_t name_lengths[CONF_INDEXED_NAMES];  /* by entry */
} StoreCache;
/* store_value that notes and uses list tails and stored texts in `cache`
 * (null: none, and a text stored over another leaves it alone). */
ConfError store_value_cached(const ConfParam *table, const char *name, const char *text, int layout,
                             int section, StoreCache *cache);
/* The same for a name and a value token found in a line (find_token): the
 * parameter named by the `name_length` bytes at `name` gets the `length`
 * bytes at `start`, neither terminated; `room` has space for the value
 * and a terminator. */
ConfError store_value_token(const ConfParam *table, const char *name, size_t name_length,
                            const char *start, size_t length, char *room, int layout, int section,
                            StoreCache *cache);

/* Opens the next section: increments *counter and gives every per-section
 * array of the table an element for it. `capacity`, when not null, holds
 * one element count per table entry and lets the arrays grow
 * geometrically during one load; without it they grow by one element. */
ConfError grow_section_arrays(const ConfParam *table, int *counter, size_t *capacity);
/* Undoes what a load stored into sections `first` to `last` of the table's
 * per-section arrays, whose elements all exist: the texts and lists are
 * released, section `first` is as grow_section_arrays made it and the later
 * ones are zero, as spare elements are. */
void undo_sections(const ConfParam *table, int first, int last);
/* Number of entries before PARAM_END. */
size_t conf_table_length(const ConfParam *table);

/* Section names are the library's own, so they are kept in blocks of many
 * names each rather than in an allocation per name; all of a list's names
 * are released together with the list. */
typedef struct NameBlock NameBlock;
typedef struct NameArena {
    NameBlock *blocks; /* the newest first */
} NameArena;
/* A copy of the first `length` bytes of text and a terminator, or null when
 * memory runs out. */
char *name_arena_copy(NameArena *arena, const char *text, size_t length);
void name_arena_free(NameArena *arena);

/* Replaces the module's section list with `names` (count entries, their
 * texts in `arena`; both owned by the list from now on) and sets
 * section_count. */
void conf_install_sections(char **names, int count, int capacity, NameArena *arena);
/* 1 when no two names of the section list are known to be equal but for
 * case (the list came from a load, which refuses a repeated name), 0 when
 * they may be (a name was added since). */
int conf_section_names_distinct(void);
/* The names of the section list, by section number. */
const char *const *conf_section_names(void);

/* --- a repeated name in a list, without regard to case ---------------- */
/* The names of a list that grows one name at a time, checked for a repeat
 * all at once when asked (names.cpp says how), at a cost per name that
 * stays flat however long the list grows. The names stay the caller's: the
 * check reads them by number from the caller's array. Zero-initialised
 * before its first use; released with name_check_free. */
typedef struct NameCheck {
    uint64_t *keys;  /* by name number, then room for as many to sort them */
    size_t count;    /* names added */
    size_t capacity; /* keys that `keys` has room for */
} NameCheck;
/* The hash of the `length` bytes at name: the same for names equal but for
 * case. */
uint64_t name_check_hash(const char *name, size_t length);
/* Adds the next name, by its hash: CONF_OK or CONF_NO_MEMORY (nothing
 * changes). */
ConfError name_check_add(NameCheck *check, uint64_t hash);
/* The number of the first name, in the order they were added, that equals
 * an earlier one (without regard to case), or check->count when none does.
 * `names` holds every name added, by number. Allocates nothing; names may
 * be added after it. */
size_t name_check_first_repeat(NameCheck *check, const char *const *names);
void name_check_free(NameCheck *check);

/* --- lines and tokens --------------------------------------------------- */
const char *skip_blanks(const char *text);
/* skip_blanks for the library's own inner loops. */
static inline const char *conf_blanks_end(const char *text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}
/* True when nothing but blanks and perhaps a comment is left of a line. */
static inline bool conf_ends_cleanly(const char *rest) {
    rest = conf_blanks_end(rest);
    return conf_line_ends(*rest) || *rest == '#';
}
/* The line reader of a bare stream, one heap line at a time and nothing read
 * ahead of it: the loader's own ConfReader reading one line at a time, with
 * the line copied out. Returns the next physical line without its line
 * feed, or null. When it returns null, *status says why: CONF_OK at the end
 * of the stream, CONF_NO_MEMORY (also printed by conf_report_error),
 * CONF_LINE_TOO_LONG, or CONF_OPEN_FAILED for a stream that failed to
 * read. */
char *read_line(FILE *stream, ConfError *status);
/* Returns the first non-blank character of the next line that is neither
 * blank nor a comment, with the whole line in *slot; counts every physical
 * line in *line_number. Null at the end or on a failure (see read_line; and
 * CONF_TOO_MANY_LINES for a line after line CONF_MAX_LINES). */
const char *next_line(FILE *stream, char **slot, int *line_number, ConfError *status);
const char *get_token(const char *text, char **slot, TokenKind kind);
/* get_token is find_token with the token copied to the heap; the loader
 * and the fetch use find_token and cut_token themselves. */
/* get_token without an allocation: the token is copied into out, which has
 * room for the text's length plus one, and its length goes to *length
 * (unless null). Null, with out undefined, for a malformed token. */
const char *cut_token(const char *text, char *out, size_t *length, TokenKind kind);
/* cut_token without the copy: the token's characters are the *length bytes
 * at *start, in text. */
const char *find_token(const char *text, const char **start, size_t *length, TokenKind kind);

/* --- reading files ------------------------------------------------------ */
/* Opens the file at `path` for the path forms: a regular file (after
 * following links) of at most CONF_MAX_FILE_SIZE bytes, opened in text
 * mode. CONF_OK with the stream in *stream; otherwise CONF_OPEN_FAILED (it
 * cannot be opened, or it is a folder, a FIFO, a device or anything else
 * but a file) or CONF_FILE_TOO_LARGE, with nothing left open and without
 * waiting for a FIFO's writer. POSIX and Windows each have their own. */
ConfError conf_open_file(const char *path, FILE **stream);

/* One file being read by the loader or the fetch: its name for reports,
 * the stream, the number of the line read last, and why reading stopped;
 * the buffer its lines are read into, reused for the whole file; room for
 * the tokens of the current line; the held copy of a block's opening line;
 * and the list tails of the values stored so far. */
typedef struct ConfReader {
    const char *file;
    FILE *stream;       /* null: the bytes come from memory */
    const char *memory; /* with no stream: memory_size bytes, */
    size_t memory_size; /* of which memory_used are read */
    size_t memory_used;
    int one_line_at_a_time; /* read no byte past the current line */
    /* Never past CONF_MAX_LINES: the reader refuses a further line before
     * it counts it. */
    int64_t line_number;
    /* Bytes of the stream a path form may read (0: no limit), and those
     * read so far. */
    uint64_t byte_limit;
    uint64_t bytes_read;
    /* CONF_OK, or why reading stopped: CONF_NO_MEMORY, CONF_OPEN_FAILED
     * (the stream failed), CONF_LINE_TOO_LONG, CONF_TOO_MANY_LINES or
     * CONF_FILE_TOO_LARGE. */
    ConfError read_status;
    /* A stream's bytes [start, end) are read and not yet handed out; a
     * buffer's last line, when no line feed ends it. */
    char *buffer;
    size_t capacity; /* a stream's: always more than end (a byte for a NUL) */
    size_t start;
    size_t end;
    int at_end;   /* the stream has no more bytes */
    char *tokens; /* room for the current line's length plus 2 */
    size_t tokens_capacity;
    char *held; /* a block's opening line and its parameter name */
    size_t held_capacity;
    const char *line; /* the current line whole (see conf_line_ends) */
    StoreCache cache;
} ConfReader;

void conf_reader_init(ConfReader *reader, const char *file, FILE *stream);
#ifdef TROVANEL_CONF_TESTING
/* Only in the tests' build of the library: readers set up from now on
 * start as if `lines` lines had been read (0 restores the start), so that
 * the line limit can be met without reading CONF_MAX_LINES lines. */
void conf_test_start_line_count(int64_t lines);
#endif
/* The number of a reader's line as a report gives it; it always fits. */
static inline int conf_report_line(int64_t line_number) {
    return static_cast<int>(line_number);
}
/* The same for size bytes at data (not copied; they need no terminator). */
void conf_reader_init_buffer(ConfReader *reader, const char *file, const char *data, size_t size);
/* The next physical line, where it lies (conf_line_ends), with the number
 * of its bytes up to its line feed or its end (which may hold a NUL of the
 * file) in *span; null at the end or on a failure (read_status).
 * conf_reader_next is built on it. */
const char *conf_reader_physical_line(ConfReader *reader, size_t *span);
/* Releases the buffers; the stream stays open. */
void conf_reader_release(ConfReader *reader);
/* The first non-blank character of the next line that is neither blank nor
 * a comment, with the whole line in reader->line and its number in
 * reader->line_number; both stay valid until the next call. Null at the
 * end of the file or on a failure (read_status says which; nothing is
 * reported: the caller reports with conf_report_read_failure). The tokens
 * of that line fit reader->tokens. */
const char *conf_reader_next(ConfReader *reader);
/* Copies the current line and a parameter name out of the buffer before
 * the lines of a block are read over them: reader->line then names the
 * copy, *held_first is `first` (a position in the current line) in it and
 * *held_name the name's copy. 0 when memory runs out (nothing changes). */
int conf_reader_hold(ConfReader *reader, const char *first, const char *name,
                     const char **held_first, const char **held_name);

/* The three sources the loader and the fetch read, set up once for both:
 * `read` gets a reader on the file at `path` (opened and closed here), on
 * an open stream, or on `size` bytes at `data`. Arguments that the caller
 * found unusable (`usable` false) are reported as CONF_INTERNAL_ERROR
 * before the source is touched; a source that cannot be read is reported
 * as CONF_OPEN_FAILED (or, for a path, CONF_FILE_TOO_LARGE). Reports name
 * the source ("<stream>" and "<buffer>" when no name is given) with line 0
 * and no text, and the call gives -1. */
template <typename Read> int read_path(const char *path, bool usable, Read read) {
    const char *file = path != nullptr ? path : "";
    if (!usable || path == nullptr) {
        conf_report(usable ? CONF_OPEN_FAILED : CONF_INTERNAL_ERROR, file, 0, nullptr);
        return -1;
    }
    FILE *stream = nullptr;
    ConfError error = conf_open_file(path, &stream);
    if (error != CONF_OK) {
        conf_report(error, path, 0, nullptr);
        return -1;
    }
    ConfReader reader;
    conf_reader_init(&reader, path, stream);
    reader.byte_limit = CONF_MAX_FILE_SIZE;
    int result = read(reader);
    fclose(stream);
    return result;
}

template <typename Read> int read_stream(FILE *stream, const char *name, bool usable, Read read) {
    const char *file = name != nullptr ? name : "<stream>";
    if (!usable || stream == nullptr) {
        conf_report(usable ? CONF_OPEN_FAILED : CONF_INTERNAL_ERROR, file, 0, nullptr);
        return -1;
    }
    ConfReader reader;
    conf_reader_init(&reader, file, stream);
    return read(reader);
}

template <typename Read>
int read_buffer(const char *data, size_t size, const char *name, bool usable, Read read) {
    const char *file = name != nullptr ? name : "<buffer>";
    if (!usable || (data == nullptr && size > 0)) {
        conf_report(usable ? CONF_OPEN_FAILED : CONF_INTERNAL_ERROR, file, 0, nullptr);
        return -1;
    }
    ConfReader reader;
    conf_reader_init_buffer(&reader, file, data, size);
    return read(reader);
}

/* Reports `code` through the installed handler with the reader's file, the
 * number of its current line and `text`: a line's text (ending at its NUL
 * or line feed; the current line, or a held one) or null. */
void conf_reader_report(ConfReader *reader, ConfError code, const char *text);
/* The same with the number of another line. */
void conf_reader_report_at(ConfReader *reader, ConfError code, int64_t line, const char *text);
/* Reports a read that stopped on a failure rather than at the end of the
 * file through the installed handler: read_status, the file name and the
 * number of the line that could not be read (CONF_MAX_LINES for
 * CONF_TOO_MANY_LINES), no text. */
void conf_report_read_failure(const ConfReader *reader);

/* Reads a braces block's value lines up to its closing line into the
 * parameter `name` (held by the caller: conf_reader_hold), for the given
 * layout and section: CONF_OK, or CONF_SILENT after it has reported a
 * failure of its own. Before that report it asks `earlier_failure` (unless
 * null) with `context`, which may answer with a failure further up the
 * file that the caller reports instead: read_block then returns that code
 * and reports nothing. */
ConfError read_block(ConfReader *reader, const char *name, const ConfParam *table, int layout,
                     int section, const char *opening_text, int64_t opening_line,
                     ConfError (*earlier_failure)(void *context), void *context);

int fetch_plain(ConfReader *reader, const ConfParam *table);
int fetch_sectioned(ConfReader *reader, const ConfParam *table, int section_position,
                    const char *section_name);
/* One line of the searched stretch (reader->line, from `first`). */
int fetch_line(ConfReader *reader, const char *first, const ConfParam *table, int *result);

/* --- writing files ------------------------------------------------------ */

/* A file written under a temporary name beside its target and renamed over
 * it only when every write has succeeded. The temporary name fits the
 * folder whatever the target's length. Where the system has symbolic
 * links, a target that is one stays a link: the file it leads to is the one
 * replaced, in that file's folder, and a link to nothing is refused. What
 * is replaced must be missing or a regular file that the caller may write
 * (and that has a write permission at all); the new file takes its
 * permissions and, where the process may give them, its owner and group.
 * Opening first removes the temporary files that killed saves left in the
 * folder (see pending_name_parse). */
typedef struct PendingFile {
    FILE *stream;
    char *temp_path;
    char *final_path; /* the file replaced; null: the target itself */
} PendingFile;
/* CONF_OK, or CONF_NO_MEMORY / CONF_CREATE_FAILED with nothing left behind. */
ConfError pending_file_open(PendingFile *file, const char *target);
/* Flushes, closes and renames over the target, which must be missing or a
 * replaceable file at that moment too; on any failure removes the temporary
 * file. 0 on success, -1 on failure. */
int pending_file_commit(PendingFile *file, const char *target);
void pending_file_abort(PendingFile *file);

/* The temporary file of a save is named after the file it replaces,
 * "NAME.~PID.N" (PID the saving process, N the attempt, 0 to
 * PENDING_ATTEMPTS - 1), or ".~PID.N" where that would be longer than
 * `name_max` bytes. Writes the name for the `length` bytes of `name` into
 * `out` (room bytes) and returns its length, or 0 when it does not fit. */
enum { PENDING_ATTEMPTS = 100 };
size_t pending_name(char *out, size_t room, const char *name, size_t length, unsigned long pid,
                    int attempt, size_t name_max);
/* 1 when `entry` (a name in a folder) is in either form the name of a
 * temporary file for a target of the name `name` (not the target itself),
 * with the PID in *pid; 0 otherwise. */
int pending_name_parse(const char *entry, const char *name, unsigned long *pid);
/* A temporary file at least this old (seconds since its last change) whose
 * process is gone is what a killed save left behind. */
enum { PENDING_LEFTOVER_AGE = 60 };

} // namespace conf_internal

#endif
