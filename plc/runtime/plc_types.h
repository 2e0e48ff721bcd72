// Structured types of the PLC's own data that the runtime itself works on.
#pragma once

#include <cstddef>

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

// Height table of the nine layers.
struct HLAYERARR {
  __ARRAY_OF_LREAL_500 HLAYER1, HLAYER2, HLAYER3, HLAYER4, HLAYER5, HLAYER6, HLAYER7, HLAYER8, HLAYER9;
};

#pragma pack(pop)

static_assert(sizeof(CNC_MCONTROL) == 40000, "CNC_MCONTROL size");
static_assert(offsetof(CNC_MCONTROL, PARAMETER_H) == 1600 && offsetof(CNC_MCONTROL, PARAMETER_I) == 8000 &&
                  offsetof(CNC_MCONTROL, PARAMETER_J) == 14400 && offsetof(CNC_MCONTROL, PARAMETER_K) == 20800 &&
                  offsetof(CNC_MCONTROL, PARAMETER_P) == 27200 && offsetof(CNC_MCONTROL, PARAMETER_Q) == 33600,
              "CNC_MCONTROL members");
static_assert(sizeof(HLAYERARR) == 36000, "HLAYERARR size");

PLC_DECLARE_IEC_CELLS(CNC_MCONTROL)
PLC_DECLARE_IEC_CELLS(HLAYERARR)

static_assert(sizeof(__IEC_CNC_MCONTROL_t) == 40004 && offsetof(__IEC_CNC_MCONTROL_t, flags) == 40000, "M cell");
static_assert(sizeof(__IEC_HLAYERARR_t) == 36004, "HLAYERARR cell");
