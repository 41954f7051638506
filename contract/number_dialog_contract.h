// The number dialog as the module, the hosts and their scripts know it:
// its resource, the identifiers of its controls and buttons, and the
// labels of the number list. The identifiers are plain macros so that the
// resource script (trovanel.rc, compiled by windres, which defines
// RC_INVOKED) takes them from here too.
#ifndef TROVANEL_CONTRACT_NUMBER_DIALOG_CONTRACT_H
#define TROVANEL_CONTRACT_NUMBER_DIALOG_CONTRACT_H

#define NUMBER_DIALOG_RESOURCE 101
#define NUMBER_LIST_ID 1001   // list box: the contact's numbers
#define LOCATION_LIST_ID 1002 // combo box: the dialing locations
#define NAME_LINE_ID 1004     // static text: the contact's name
#define COMPANY_LINE_ID 1005  // static text: the contact's company

// The buttons are the platform's IDOK and IDCANCEL; a script presses them
// by these numbers.
#define NUMBER_DIALOG_OK 1
#define NUMBER_DIALOG_CANCEL 2

#ifndef RC_INVOKED
// The labels of the number kinds (Home, Home2, Work, Work2, Mobile,
// Radio, in that order): the number list shows "LABEL : NUMBER", and the
// host names a contact's numbers by them.
inline constexpr const char *number_kind_labels[] = {"Home",  "Home2",  "Work",
                                                     "Work2", "Mobile", "Radio"};
inline constexpr int number_kind_label_count =
    static_cast<int>(sizeof number_kind_labels / sizeof number_kind_labels[0]);
#endif

#endif
