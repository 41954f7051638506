// Resetting every service of the stand-in at once (stand_in_test_control.h).
#include "stand_in_test_control.h"

#include "contact_store.h"
#include "object_model_test_control.h"
#include "registry_test_control.h"
#include "sound_test_control.h"
#include "ui_test_control.h"

void stand_in_reset() {
    stand_in_registry_reset();
    stand_in_contacts_clear();
    stand_in_object_model_reset();
    stand_in_sound_reset();
    stand_in_ui_reset();
}
