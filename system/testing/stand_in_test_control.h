// The test control of the whole stand-in: every service's state back to the
// start at once. Each service's own control (registry_test_control.h,
// object_model_test_control.h, sound_test_control.h, ui_test_control.h,
// contacts_control.h) follows the same scheme: stand_in_<service>_reset,
// stand_in_<service>_calls for the record of what the command called, and
// stand_in_<service>_fail_next... or _set_failures for the faults it can be
// made to meet. They are in the stand-in's testing library
// (trovanel_platform_testing), which only tests, fuzz targets and
// benchmarks link; the shipped library has none of them.
#ifndef TROVANEL_SYSTEM_TESTING_STAND_IN_TEST_CONTROL_H
#define TROVANEL_SYSTEM_TESTING_STAND_IN_TEST_CONTROL_H

// The registry, the contact store, the object model, the sound (device root
// and audio device as the environment gives them, virtual clock off) and
// the user interface (scripted front end, empty script), all reset.
void stand_in_reset();

#endif
