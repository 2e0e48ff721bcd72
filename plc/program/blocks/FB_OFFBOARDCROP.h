// Edge finding off the plate, step 2.16 of the main scan (instance OFFBOARDCROP).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_OFFBOARDCROP.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_OFFBOARDCROP, 15660)
