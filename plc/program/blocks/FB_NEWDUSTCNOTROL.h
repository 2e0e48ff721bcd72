// Zone dust extraction, step 2.13 of the main scan (instance G_DUSTCLEAN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_NEWDUSTCNOTROL.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_NEWDUSTCNOTROL, 32540)
