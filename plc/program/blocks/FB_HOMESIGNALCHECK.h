// Home-signal selection, fourth block of the warning scan (instance HOMESIGNALCHECK).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_HOMESIGNALCHECK.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_HOMESIGNALCHECK, 380)
