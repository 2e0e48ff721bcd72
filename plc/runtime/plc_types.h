// Structured types of the PLC's own data that the runtime itself works on.
#pragma once

#include <cstddef>

#include "nc/NC_AxisRef.h"
#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

constexpr int PLC_MCODE_ENTRIES = 800;

#pragma pack(push, 4)

// The M-code table (global M): entry n serves M code n + 100. Filled by task 1 from the task
// controller's request record, served and acknowledged by the program's M-code handlers.
struct CNC_MCONTROL {
  INT ENABLE[PLC_MCODE_ENTRIES];  // 1 while the request of entry n is pending, 0 once served
  LREAL PARAMETER_H[PLC_MCODE_ENTRIES];
  LREAL PARAMETER_I[PLC_MCODE_ENTRIES];
  LREAL PARAMETER_J[PLC_MCODE_ENTRIES];
  LREAL PARAMETER_K[PLC_MCODE_ENTRIES];
  LREAL PARAMETER_P[PLC_MCODE_ENTRIES];
  LREAL PARAMETER_Q[PLC_MCODE_ENTRIES];
};

struct __ARRAY_OF_LREAL_500 {
  LREAL table[500];
};

struct __ARRAY_OF_LREAL_10 {
  LREAL table[10];
};

// Height table of the nine layers.
struct HLAYERARR {
  __ARRAY_OF_LREAL_500 HLAYER1, HLAYER2, HLAYER3, HLAYER4, HLAYER5, HLAYER6, HLAYER7, HLAYER8, HLAYER9;
};

// 11-element arrays of the resource, one element per general servo axis.
#define PLC_DECLARE_ARRAY_11(T) \
  struct __ARRAY_OF_##T##_11 {  \
    T table[11];                \
  };
PLC_DECLARE_ARRAY_11(BOOL)
PLC_DECLARE_ARRAY_11(INT)
PLC_DECLARE_ARRAY_11(UINT)
PLC_DECLARE_ARRAY_11(LREAL)

// Value of a located array: one reference per element, each to its own located variable. The record
// lies in module memory (plc_module_area); a block reaches it through a ModuleRef.
#define PLC_DECLARE_LOCATED_ARRAY_11(T) \
  struct _S__ARRAY_OF_##T##_11 {        \
    SegmentRef<T> table[11];            \
  };
PLC_DECLARE_LOCATED_ARRAY_11(BOOL)
PLC_DECLARE_LOCATED_ARRAY_11(INT)
PLC_DECLARE_LOCATED_ARRAY_11(LREAL)

#pragma pack(pop)

static_assert(sizeof(CNC_MCONTROL) == 40000, "CNC_MCONTROL size");
static_assert(offsetof(CNC_MCONTROL, PARAMETER_H) == 1600 && offsetof(CNC_MCONTROL, PARAMETER_I) == 8000 &&
                  offsetof(CNC_MCONTROL, PARAMETER_J) == 14400 && offsetof(CNC_MCONTROL, PARAMETER_K) == 20800 &&
                  offsetof(CNC_MCONTROL, PARAMETER_P) == 27200 && offsetof(CNC_MCONTROL, PARAMETER_Q) == 33600,
              "CNC_MCONTROL members");
static_assert(sizeof(HLAYERARR) == 36000, "HLAYERARR size");

PLC_DECLARE_IEC_CELLS(CNC_MCONTROL)
PLC_DECLARE_IEC_CELLS(HLAYERARR)
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_LREAL_10)
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_BOOL_11)
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_INT_11)
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_UINT_11)
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_LREAL_11)
typedef IecCell<_S__ARRAY_OF_BOOL_11> __IEC__S__ARRAY_OF_BOOL_11_t;
typedef IecCell<_S__ARRAY_OF_INT_11> __IEC__S__ARRAY_OF_INT_11_t;
typedef IecCell<_S__ARRAY_OF_LREAL_11> __IEC__S__ARRAY_OF_LREAL_11_t;
PLC_DECLARE_IEC_CELLS(AXIS_REF)  // the NC kernel's axis handle, one definition for both sides

static_assert(sizeof(__IEC_CNC_MCONTROL_t) == 40004 && offsetof(__IEC_CNC_MCONTROL_t, flags) == 40000, "M cell");
static_assert(sizeof(__IEC_HLAYERARR_t) == 36004, "HLAYERARR cell");
static_assert(sizeof(__IEC___ARRAY_OF_LREAL_10_t) == 84 && offsetof(__IEC___ARRAY_OF_LREAL_10_t, flags) == 80,
              "LREAL[10] cell");
static_assert(sizeof(__IEC_AXIS_REF_t) == 160 && offsetof(__IEC_AXIS_REF_t, flags) == 156, "AXIS_REF cell");
static_assert(sizeof(__IEC___ARRAY_OF_BOOL_11_t) == 12 && offsetof(__IEC___ARRAY_OF_BOOL_11_t, flags) == 11,
              "BOOL[11] cell");
static_assert(sizeof(__IEC___ARRAY_OF_INT_11_t) == 24 && offsetof(__IEC___ARRAY_OF_INT_11_t, flags) == 22,
              "INT[11] cell");
static_assert(sizeof(__IEC___ARRAY_OF_UINT_11_t) == 24 && offsetof(__IEC___ARRAY_OF_UINT_11_t, flags) == 22,
              "UINT[11] cell");
static_assert(sizeof(__IEC___ARRAY_OF_LREAL_11_t) == 92 && offsetof(__IEC___ARRAY_OF_LREAL_11_t, flags) == 88,
              "LREAL[11] cell");
static_assert(offsetof(__IEC__S__ARRAY_OF_INT_11_t, flags) == 44, "located array: 11 references, then the flags");
