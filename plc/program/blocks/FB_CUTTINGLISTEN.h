// Cutting process, step 2.11 of the main scan (instance CUTTINGLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_CUTTINGLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_CUTTINGLISTEN, 459636)
