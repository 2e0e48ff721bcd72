// Swing axis, step 2.21 of the main scan (instance SWINGAXISLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_SWINGAXISLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_SWINGAXISLISTEN, 41316)
