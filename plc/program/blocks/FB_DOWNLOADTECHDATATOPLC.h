// Layer technology download, standard branch of the data exchange (instance FBDOWNLOADTECHDATATOPLC).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_DOWNLOADTECHDATATOPLC.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_DOWNLOADTECHDATATOPLC, 34576)
