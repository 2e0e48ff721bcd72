// Z axis and height control, step 2.2 of the main scan (instance ZAXISLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_ZAXISLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_ZAXISLISTEN, 787036)
