// The PLC program's enumerated types and their conversions to and from every integer type and STRING.
//
// An enumeration is stored as a 32-bit integer. For each enumeration E and each integer type T of
// SINT, USINT, INT, UINT, DINT, UDINT, LINT, ULINT there are T_TO_E and E_TO_T, and STRING_TO_E and
// E_TO_STRING. Unlike the standard functions these honour EN and ENO: with EN FALSE they return 0
// (the empty STRING) and clear ENO; otherwise ENO tells whether the operand was valid, and an
// invalid operand gives 0 (the empty STRING). A null ENO is never written.
//  - integer operands are valid below the enumeration's count, read unsigned in their own width (so
//    every negative value is invalid);
//  - STRING_TO_E accepts exactly the enumerator texts below (case-sensitive), in value order;
//  - E_TO_STRING produces the type's text, "#" and the enumerator text ("MC_BUFFER_MODE#MC_Aborting"),
//    the rest of the 132-byte STRING zero.
#pragma once

#include <cstdint>

#include "plc/runtime/iec_types.h"

// One table per enumeration: enumerator, value, text. Values run from 0 in table order.
// clang-format off
#define PLC_ENUM_E_FASTMSTATE(X) \
  X(EMPTY, 0, "EMPTY")           \
  X(LAROFF, 1, "LAROFF")         \
  X(LARON, 2, "LARON")

#define PLC_ENUM_MC_BUFFER_MODE(X)                   \
  X(MC_ABORTING, 0, "MC_Aborting")                   \
  X(MC_BUFFERED, 1, "MC_Buffered")                   \
  X(MC_BLENDINGLOW, 2, "MC_BlendingLow")             \
  X(MC_BLENDINGPREVIOUS, 3, "MC_BlendingPrevious")   \
  X(MC_BLEDDINGNEXT, 4, "MC_BleddingNext")           \
  X(MC_BLENDINGHIGH, 5, "MC_BlendingHigh")

#define PLC_ENUM_MC_DIRECTION(X)                         \
  X(ZERO, 0, "Zero")                                     \
  X(MC_POSITIVE_DIRECTION, 1, "MC_Positive_Direction")   \
  X(MC_SHORTEST_DIRECTION, 2, "MC_Shortest_Direction")   \
  X(MC_NEGATIVE_DIRECTION, 3, "MC_Negative_Direction")   \
  X(MC_CURRENT_DIRECTION, 4, "MC_Current_Direction")

#define PLC_ENUM_MC_HOMINGMODE(X)                    \
  X(MC_DEFAULTHOMING, 0, "MC_DefaultHoming")         \
  X(MC_ABSSWITCH, 1, "MC_AbsSwitch")                 \
  X(MC_LIMITSWITCH, 2, "MC_LimitSwitch")             \
  X(MC_REFPULSE, 3, "MC_RefPulse")                   \
  X(MC_DIRECT, 4, "MC_Direct")                       \
  X(MC_ABSOLUTE, 5, "MC_Absolute")                   \
  X(MC_BLOCK, 6, "MC_Block")                         \
  X(MC_FORCECALIBRATION, 7, "MC_ForceCalibration")   \
  X(MC_RESETCALIBRATION, 8, "MC_ResetCalibration")

// The enumerations with the type text that their STRING conversion puts in front.
#define PLC_ENUMERATIONS(X)              \
  X(E_FASTMSTATE, "E_FastMState")        \
  X(MC_BUFFER_MODE, "MC_BUFFER_MODE")    \
  X(MC_DIRECTION, "MC_DIRECTION")        \
  X(MC_HOMINGMODE, "MC_HOMINGMODE")

#define PLC_ENUM_INT_TYPES(X, E) \
  X(E, SINT) X(E, USINT) X(E, INT) X(E, UINT) X(E, DINT) X(E, UDINT) X(E, LINT) X(E, ULINT)
// clang-format on

#define PLC_ENUMERATOR(name, value, text) name = value,
enum E_FASTMSTATE : int32_t { PLC_ENUM_E_FASTMSTATE(PLC_ENUMERATOR) };
enum MC_BUFFER_MODE : int32_t { PLC_ENUM_MC_BUFFER_MODE(PLC_ENUMERATOR) };
enum MC_DIRECTION : int32_t { PLC_ENUM_MC_DIRECTION(PLC_ENUMERATOR) };
enum MC_HOMINGMODE : int32_t { PLC_ENUM_MC_HOMINGMODE(PLC_ENUMERATOR) };
#undef PLC_ENUMERATOR

#define PLC_ENUM_DECLARE_INT(E, T)            \
  E T##_TO_##E(BOOL EN, BOOL* ENO, T IN); \
  T E##_TO_##T(BOOL EN, BOOL* ENO, E IN);
#define PLC_ENUM_DECLARE(E, type_text)                         \
  PLC_ENUM_INT_TYPES(PLC_ENUM_DECLARE_INT, E)                  \
  E STRING_TO_##E(BOOL EN, BOOL* ENO, const STRING& IN); \
  STRING E##_TO_STRING(BOOL EN, BOOL* ENO, E IN);
PLC_ENUMERATIONS(PLC_ENUM_DECLARE)
#undef PLC_ENUM_DECLARE
#undef PLC_ENUM_DECLARE_INT
