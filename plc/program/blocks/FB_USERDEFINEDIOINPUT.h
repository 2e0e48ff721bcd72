// User-defined inputs, sixth block of the warning scan (instance USERDRFINEIOINPUT).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_USERDEFINEDIOINPUT.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_USERDEFINEDIOINPUT, 2900)
