/* The contact store: the contacts of a vCard file (or set by a test), each
 * with a first name, a last name, a company and six telephone numbers,
 * looked up by object identifier. Both servers of the contact object model
 * serve it (the Linux stand-in's and the Windows in-process server), and
 * both hosts list and choose from it. Identifiers are the contacts'
 * positions in the file, counted from 1. Texts are UTF-8. Usable from C
 * and C++. */
#ifndef TROVANEL_READERS_CONTACTS_CONTACT_STORE_H
#define TROVANEL_READERS_CONTACTS_CONTACT_STORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The nine fields of a contact. The numbers follow in the order of the
 * number kinds: the number of kind k is CONTACT_FIELD_HOME + k. */
typedef enum ContactField {
    CONTACT_FIELD_FIRST_NAME = 0,
    CONTACT_FIELD_LAST_NAME = 1,
    CONTACT_FIELD_COMPANY = 2,
    CONTACT_FIELD_HOME = 3,
    CONTACT_FIELD_HOME2 = 4,
    CONTACT_FIELD_WORK = 5,
    CONTACT_FIELD_WORK2 = 6,
    CONTACT_FIELD_MOBILE = 7,
    CONTACT_FIELD_RADIO = 8,
    CONTACT_FIELD_COUNT = 9
} ContactField;

#define STAND_IN_CONTACTS_MAX_FILE_SIZE ((size_t)256 << 20)

/* Replaces the store with the contacts of a vCard file (versions 2.1, 3.0
 * and 4.0), or of a folder of them. Every card and every property that can
 * be read is kept: a line that is not a property is skipped with a
 * warning naming the file and the line (see stand_in_contacts_warning), and
 * a card opened inside another (2.1's embedded cards) is a card of its own,
 * the one around it going on after its END:VCARD. Only a card that the
 * file ends in, before its END:VCARD, is skipped: its identifier then names
 * no contact, the identifiers of the cards after it stay their positions in
 * the file, and a warning names the file, the line and the card.
 * Limits: a regular file (a FIFO, a device or a folder is refused at once)
 * of at most STAND_IN_CONTACTS_MAX_FILE_SIZE bytes, at most 100,000 cards,
 * and content lines of at most 16 MiB once unfolded; a file past them is
 * refused. Time and memory grow in proportion to the file.
 *
 * A folder: its files named *.vcf in any case (not those of its
 * subfolders, not hidden ones), in the byte order of their names in UTF-8,
 * each holding one card or more; identifiers count the cards of the files
 * in that order, so they stay while the folder does not change. A file
 * that is not a regular file (a FIFO, a device, a folder), cannot be read
 * or is no vCard file is skipped with one warning naming it, unopened when
 * it is not a regular file. The files together are bounded as one file
 * is: STAND_IN_CONTACTS_MAX_FILE_SIZE bytes and 100,000 cards; past that
 * the folder is refused.
 *
 * Returns 0 on success, also when lines, cards or files were skipped.
 * Returns -1 when the file cannot be read, is past the limits, or holds no
 * BEGIN:VCARD at all but other text (or the folder cannot be listed or is
 * past the limits); the store is then unchanged and, when error is not
 * null and error_size is not 0, error receives a message naming the file
 * (and the line), cut to error_size bytes with its terminator. An empty
 * file (or a folder without card files) gives an empty store. */
int stand_in_contacts_load_file(const char *path, char *error, size_t error_size);

/* The same for a file's bytes in memory; source_name names it in
 * messages. */
int stand_in_contacts_load_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size);

/* The same store as stand_in_contacts_load_file, for a caller that looks
 * up few contacts (a dial): the file is kept (mapped into memory where the
 * system can, else read into it) and scanned for where its cards begin,
 * and a card is read the first time it is looked up. Identifiers,
 * contacts, skipped cards, limits, results and errors are those of
 * stand_in_contacts_load_file: the checks of the whole file (the limits, no
 * BEGIN:VCARD at all) are made here, and a file that needs reading whole
 * to tell them (past a limit, a stretch between two cards longer than a
 * line may be, no card) is read whole, and so is a folder. No warnings are
 * made unless the file was read whole. The file stays open until the store next changes;
 * a card first looked up after the file was changed (its size or time of
 * change) or cut, or whose bytes no longer begin a card, names no contact,
 * and so does one that there is no memory to read (it is read at the next
 * lookup). Time and memory of the open grow with the file at the speed of
 * reading memory; a lookup reads one card, and a card with cards nested in
 * it is read to the end of the file, the cards after it with it.
 *
 * The same for a file's bytes in memory (stand_in_contacts_open_text),
 * which are copied. */
int stand_in_contacts_open_file(const char *path, char *error, size_t error_size);
int stand_in_contacts_open_text(const char *source_name, const void *data, size_t size, char *error,
                                size_t error_size);

/* Empties the store and its warnings. */
void stand_in_contacts_clear(void);

/* The highest identifier in use (the number of cards of the file); 0 for an
 * empty store. An identifier from 1 to this names a contact unless its card
 * was skipped. */
uint32_t stand_in_contacts_last_id(void);

/* 1 when the identifier names a contact, else 0. */
int stand_in_contacts_exists(uint32_t object_id);

/* The field's UTF-8 text, or null when the contact does not have it or the
 * identifier names no contact. Valid until the store next changes. */
const char *stand_in_contacts_field(uint32_t object_id, ContactField field);

/* The warnings of the last load ("path:line: reason"), index from 0; null
 * past the last. */
size_t stand_in_contacts_warning_count(void);
const char *stand_in_contacts_warning(size_t index);

#ifdef __cplusplus
}
#endif

#endif
