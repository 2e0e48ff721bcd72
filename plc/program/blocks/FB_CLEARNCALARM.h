// NC alarm clearing, fifth block of the warning scan (instance CLEARNCALARM).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_CLEARNCALARM.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_CLEARNCALARM, 3148)
