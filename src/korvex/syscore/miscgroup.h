// The miscellaneous group, shared by the command-line service and the SMTP
// accessors.
#pragma once

#include "groupfield.h"
#include "kivext.h"

using SyscoreMiscGroup = SyscoreGroup<KivMisc, KIVIPMI_SLOT_getKivMisc, KIVIPMI_SLOT_setKivMisc>;
