// Exchange table, step 2.9 of the main scan (instance SWITCHBOARDLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_SWITCHBOARDLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_SWITCHBOARDLISTEN, 21516)
