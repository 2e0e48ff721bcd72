// NC axis alarms, step 2.7 of the main scan (instance NCALARMHANDLE).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_NCALARMHANDLE.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_NCALARMHANDLE, 4956)
