// General axes, step 4 of the main scan (instance STANARDAXISCONTROL).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_GENERALAXISLISTEN.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_GENERALAXISLISTEN, 533324)
