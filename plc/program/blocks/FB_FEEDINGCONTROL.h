// Material feeding, step 2.20 of the main scan (instance FEEDINGCONTROL).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_FEEDINGCONTROL.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_FEEDINGCONTROL, 40284)
