// Frame-run protection, step 2.17 of the main scan (instance RUNFRAMEPROTECTION).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_RUNFRAMEPROTECTION.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_RUNFRAMEPROTECTION, 368)
