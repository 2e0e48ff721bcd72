/*
 * Binds all pointers, then writes the start values, the resource and its programs last.
 */
#include "plc/runtime/config_init.h"

#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_initial_values.h"
#include "plc/runtime/resource0.h"

namespace {
alignas(8) uint8_t zero_block[PLC_ZERO_BLOCK_BYTES];  // never written
}  // namespace
const uint8_t* const plc_zero_block = zero_block;

void config_init__() {
  // Both binds come first: initial values are written through the bound pointers.
  configuration0_bind();
  resource0_bind();
#define PLC_GLOBALS_EXPAND INIT
#include "plc/runtime/configuration0_globals.inc"
  RESOURCE0_init__();
}
