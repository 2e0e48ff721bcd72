// Auxiliaries, step 2.6 of the main scan (instance AUXILIARYLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_AUXILIARYLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_AUXILIARYLISTEN, 19080)
