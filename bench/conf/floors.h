// The floors: what reading a data set's file costs without a parser, and
// with the heap copies that any loader handing out values must make. Each
// is a tool's timed call (tools.h) and returns false when the file cannot
// be read or gave nothing.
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
