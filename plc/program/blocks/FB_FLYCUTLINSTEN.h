// Fly-cut axes, step 2.22 of the main scan (instance FLYQUARNLISTEN).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_FLYCUTLINSTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_FLYCUTLINSTEN, 213416)
