// Status upload, fourth block of the data exchange (instance FBUPLOADPLCSTATUSTOHMI).
// Not built yet: an opaque record of the room its instance has; the operations are placeholders
// (placeholders/FB_UPLOADPLCSTATUSTOHMI.cpp).
#pragma once

#include "plc/program/program_block.h"

PLC_OPAQUE_BLOCK(FB_UPLOADPLCSTATUSTOHMI, 68984)
