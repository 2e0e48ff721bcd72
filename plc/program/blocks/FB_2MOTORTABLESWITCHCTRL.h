// Two-motor exchange table, step 2.10 of the main scan (instance FB2MOTORTABLESWITCH).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_2MOTORTABLESWITCHCTRL.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_2MOTORTABLESWITCHCTRL, 16196)
