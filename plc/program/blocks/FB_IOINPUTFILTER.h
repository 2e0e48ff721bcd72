// Input filter, step 2.1 of the main scan (instance IOINPUTFILTER).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_IOINPUTFILTER.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_IOINPUTFILTER, 3716)
