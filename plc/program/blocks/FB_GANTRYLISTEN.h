// Gantry monitoring, first block of task 3 (instance GANTRYLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_GANTRYLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_GANTRYLISTEN, 1028)
