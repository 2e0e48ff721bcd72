// Active layer from the high-power tables, high-power branch of the data exchange (instance FBHLAYERARRTOLAYEROBJ).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_HLAYERARRTOLAYEROBJ.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_HLAYERARRTOLAYEROBJ, 109508)
