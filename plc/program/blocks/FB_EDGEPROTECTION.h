// Plate-edge protection, steps 2.19 and 2.23 of the main scan (instances TRIGGER_RANDF, EDGEPROTECTION).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_EDGEPROTECTION.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_EDGEPROTECTION, 280)
