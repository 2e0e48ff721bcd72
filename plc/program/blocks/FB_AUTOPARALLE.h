// Sheet alignment, step 2.14 of the main scan (instance AUTOFINDEDGE).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_AUTOPARALLE.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_AUTOPARALLE, 53672)
