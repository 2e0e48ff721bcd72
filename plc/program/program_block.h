// Block types of the three programs: their operations, and the stand-in of a type not built yet.
//
// Every block type B has B_init__(instance, retain) and B_body__(instance). A type not built yet is
// an opaque record of exactly the room its instance has in the program (PLC_OPAQUE_BLOCK, in
// blocks/B.h), and its operations leave the instance as it is (PLC_PLACEHOLDER_BLOCK, in
// placeholders/B.cpp). The code that builds B gives blocks/B.h its record (or includes its own
// header from there), keeps the room, and deletes placeholders/B.cpp.
#pragma once

#include <cstdint>

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

#define PLC_DECLARE_BLOCK(B)               \
  void B##_init__(B* data__, BOOL retain); \
  void B##_body__(B* data__);

#define PLC_OPAQUE_BLOCK(B, bytes)                             \
  struct B {                                                   \
    uint32_t opaque[(bytes) / 4];                              \
  };                                                           \
  static_assert((bytes) % 4 == 0, #B ": room of 4-byte words"); \
  PLC_DECLARE_BLOCK(B)

#define PLC_PLACEHOLDER_BLOCK(B) \
  void B##_init__(B*, BOOL) {}   \
  void B##_body__(B*) {}
