// Edge finding, step 2.15 of the main scan (instance AUTOCROP).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_AUTOCROP.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_AUTOCROP, 12928)
