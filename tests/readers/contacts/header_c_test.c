/* The contact store's public header compiles as C: a C host can use it. */
#include "contact_store.h"

int contacts_header_compiles_as_c(void);

int contacts_header_compiles_as_c(void) {
    char error[80];
    ContactField field = CONTACT_FIELD_RADIO;
    if (stand_in_contacts_load_text("c.vcf", "", 0, error, sizeof error) != 0) {
        return -1;
    }
    return stand_in_contacts_field(1, field) == NULL ? (int)stand_in_contacts_last_id() : -1;
}
