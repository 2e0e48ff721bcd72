// The located variables of the PLC (its process image), in located-variable order: one line per
// variable, X(address, IEC type), the address written without '%' and with '_' for '.'.
// GAP(after, bytes) stands for located variables not declared yet: that many bytes of PINMOMERY
// behind the variable `after`. The list generates the members of PINMOMERY, the located-variable
// pointers __<address> and their binding. An address is a name: ID0_01 and ID0_1 are two variables.
#pragma once

#include "plc/runtime/iec_types.h"

#define PLC_LOCATED_VARIABLES(X, GAP) \
  X(IX0_0, BOOL)                      \
  X(IX0_1, BOOL)                      \
  X(IL0_0, LREAL)                     \
  X(IL0_1, LREAL)                     \
  X(QX0_0, BOOL)                      \
  X(ID0_0, UDINT)                     \
  X(ID0_01, UDINT)                    \
  GAP(ID0_01, 3482 - 32)              \
  X(QX8_22, BOOL)

#define PLC_LOCATED_NO_GAP(after, bytes)
