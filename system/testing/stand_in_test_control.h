// The test control of the whole stand-in: every service's state back to the
// start at once. Each service's own control (registry_control.h,
// object_model_control.h, sound_control.h, ui_test_control.h,
// contacts_control.h) follows the same scheme: stand_in_<service>_reset,
// stand_in_<service>_calls for the record of what the command called, and
// stand_in_<service>_fail_next... or _set_failures for the faults it can be
// made to meet.
#ifndef TROVANEL_PLATFORM_STAND_IN_CONTROL_H
#define TROVANEL_PLATFORM_STAND_IN_CONTROL_H

// The registry, the contact store, the object model, the sound (device root
// and audio device as the environment gives them, virtual clock off) and
// the user interface (scripted front end, empty script), all reset.
void stand_in_reset();

#endif
