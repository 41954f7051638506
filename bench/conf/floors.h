// The floors: what reading a data set's file costs without a parser, and
// with the heap copies that any loader handing out values must make; and
// what writing the bytes of a save costs without the library. Each is a
// tool's timed call (tools.h) and returns false when the file cannot be
// read or written, or gave nothing.
#pragma once

#include "tools.h"

// The file's lines read with fgets into a buffer of 4096 bytes.
bool fgets_floor(Work &work);
// The fgets floor and a heap copy of every value (from the '=' on, past
// the '=') and of every section name (between '[' and ']') into
// work.copies.
bool fgets_copies(Work &work);
// Without the C library's streams: the file read in blocks with read()
// into work.block, lines found with memchr, and a heap copy of every value
// (after "= ") and section name (between "[" and "]") into work.copies;
// nothing else looked at.
bool read_copies(Work &work);
// A release: frees the copies of the two calls above.
void free_copies(Work &work);
// read_copies's set-up: its first block.
const char *allocate_block(Work &work);

// What a save must do at the least to replace a file: work.content, the
// bytes prepared before the call, written with one write() (more only
// where the system takes fewer bytes) to work.temporary, which is closed
// and renamed over work.saved; no fsync.
bool write_rename(Work &work);
