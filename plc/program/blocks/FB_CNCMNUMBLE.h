// M-code execution counters, first block of the data exchange (instance FBCNCMNUMBLE).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_CNCMNUMBLE.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_CNCMNUMBLE, 41620)
