// Machine alarms, step 2.8 of the main scan (instance ALARMHANDLE).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_ALARMHANDLE.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_ALARMHANDLE, 10956)
