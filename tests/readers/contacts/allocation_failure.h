// A failing allocation for the contact store's tests: this program's
// operator new throws std::bad_alloc at the allocation that
// fail_allocation names, counted from 1 when it is set (0 fails none);
// fail_allocation is 0 again once it has failed.
#ifndef TROVANEL_TESTS_ALLOCATION_FAILURE_H
#define TROVANEL_TESTS_ALLOCATION_FAILURE_H

extern long fail_allocation;

#endif
