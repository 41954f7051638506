// The module's resources as the stand-in platform finds them: the record
// that the module's instance handle points to.
#include "command.h"
#include "number_dialog.h"

#include "stand_in_module.h"

namespace {
StandInResource dialog_resource() {
    size_t size = 0;
    const void *data = number_dialog_template(&size);
    return {RT_DIALOG, MAKEINTRESOURCEW(NUMBER_DIALOG_RESOURCE), data, static_cast<DWORD>(size)};
}

const StandInResource resources[] = {dialog_resource()};
} // namespace

extern "C" TROVANEL_EXPORT const StandInModule stand_in_module = {resources, 1};
