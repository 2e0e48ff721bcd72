// Machine parameter download, third block of the data exchange (instance FBDOWNLOADAXISPARATOPLC).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_DOWNLOADAXISPARATOPLC.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_DOWNLOADAXISPARATOPLC, 26008)
