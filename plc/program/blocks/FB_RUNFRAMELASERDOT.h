// Frame-run laser dot, step 2.18 of the main scan (instance RUNFRAMELASERDOT).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_RUNFRAMELASERDOT.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_RUNFRAMELASERDOT, 40520)
