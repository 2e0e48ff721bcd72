// User-defined alarms, third block of the warning scan (instance USERDEFINEDALARM).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_USERDEFINEDALARM.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_USERDEFINEDALARM, 3772)
