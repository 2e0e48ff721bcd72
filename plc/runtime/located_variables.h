// The located variables of the PLC (its process image), in located-variable order: one line per
// variable, X(address, IEC type), the address written without '%' and with '_' for '.'.
// The list generates the members of PINMOMERY, the located-variable pointers __<address> and
// their binding. An address is a name: ID0_01 and ID0_1 are two variables.
#pragma once

#include "plc/runtime/iec_types.h"

#define PLC_LOCATED_VARIABLES(X) \
  X(IX0_0, BOOL)                 \
  X(IX0_1, BOOL)                 \
  X(IL0_0, LREAL)                \
  X(IL0_1, LREAL)                \
  X(QX0_0, BOOL)                 \
  X(ID0_0, UDINT)                \
  X(ID0_01, UDINT)

// Bytes of PINMOMERY behind the variables listed above (3,484 bytes in all; the listed ones end at 32).
constexpr unsigned PLC_PINMOMERY_UNLISTED_BYTES = 3484 - 32;
