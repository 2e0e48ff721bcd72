// M-code service, second block of the data exchange (instance FBCNCMCONTROL).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_CNCMCONTROL.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_CNCMCONTROL, 111364)
