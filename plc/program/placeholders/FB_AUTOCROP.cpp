/*
 * Expands PLC_PLACEHOLDER_BLOCK for FB_AUTOCROP; the macro itself must arrive through this one
 * include.
 */
#include "plc/program/blocks/FB_AUTOCROP.h"

PLC_PLACEHOLDER_BLOCK(FB_AUTOCROP)
