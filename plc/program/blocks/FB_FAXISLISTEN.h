// Focus axis, step 2.3 of the main scan (instance FAXISLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_FAXISLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_FAXISLISTEN, 43208)
