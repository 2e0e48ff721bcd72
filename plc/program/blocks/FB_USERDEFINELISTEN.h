// User-defined outputs, step 2.24 of the main scan (instance USERDEFINEPROCESS).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_USERDEFINELISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_USERDEFINELISTEN, 84024)
