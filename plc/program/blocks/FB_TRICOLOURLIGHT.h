// Signal tower, last block of the warning scan (instance TRICOLOURLIGHT).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_TRICOLOURLIGHT.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_TRICOLOURLIGHT, 836)
