// Hardware signals, second block of the warning scan (instance HARDSIGNALHANDLE).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_HARDSINGALHANDLE.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_HARDSINGALHANDLE, 796)
