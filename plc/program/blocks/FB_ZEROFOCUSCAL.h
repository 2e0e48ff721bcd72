// Zero-focus test layer, zero-focus branch of the data exchange (instance ZEROFOCUSCAL).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_ZEROFOCUSCAL.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_ZEROFOCUSCAL, 57188)
