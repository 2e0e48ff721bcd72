/*
 * Expands PLC_PLACEHOLDER_BLOCK for FB_GASLISTEN, relying on this single include to bring in the
 * macro.
 */
#include "plc/program/blocks/FB_GASLISTEN.h"

PLC_PLACEHOLDER_BLOCK(FB_GASLISTEN)
