// Laser shut-off on alarm, step 7 of the main scan (instance FBALARMCLOSELASER).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_ALARMCLOSELASER.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_ALARMCLOSELASER, 2900)
