// Parameters of the PLC module, set on its load command line (the module file registers them).
#pragma once

extern long plc_period_nsec;  // period of the thread pt_Q7MVersion2_0_Task1, 1,000,000 ns
extern long plc_cpu;          // CPU of the PLC thread; the thread is created without a CPU binding

// The NC axis slot of each axis global of the PLC program (100: not assigned). The initialisations
// of the blocks that use an axis store its parameter into the global's NCADDR.
//   X(parameter, axis global)
#define PLC_AXIS_PARAMETERS(X)                 \
  X(NA_Axis_Z, AXIS_Z)                         \
  X(NA_Axis_C0, AXIS_C0)                       \
  X(NA_Axis_C1, AXIS_C1)                       \
  X(NA_Axis_C2, AXIS_C2)                       \
  X(NA_Axis_FlyCutMaster, AXIS_FLYCUTMASTER)   \
  X(NA_Axis_FlyCutSlave, AXIS_FLYCUTSLAVE)     \
  X(NA_Axis_FlyCutLoad, AXIS_FLYCUTLOAD)       \
  X(NA_g_FAxis, G_FAXIS)                       \
  X(NA_g_BAxis, G_BAXIS)                       \
  X(NA_g_X1Axis, G_X1AXIS)                     \
  X(NA_g_SwingAxis, G_SWINGAXIS)               \
  X(NA_g_SwitchAxis, G_SWITCHAXIS)             \
  X(NA_g_GantryC1Axis, G_GANTRYC1AXIS)         \
  X(NA_g_Axis_G1, G_AXIS_G1)                   \
  X(NA_g_Axis_G2, G_AXIS_G2)                   \
  X(NA_g_GeneralAxis0, G_GENERALAXIS0)         \
  X(NA_g_GeneralAxis1, G_GENERALAXIS1)         \
  X(NA_g_GeneralAxis2, G_GENERALAXIS2)         \
  X(NA_g_GeneralAxis3, G_GENERALAXIS3)         \
  X(NA_g_GeneralAxis4, G_GENERALAXIS4)         \
  X(NA_g_GeneralAxis5, G_GENERALAXIS5)         \
  X(NA_g_GeneralAxis6, G_GENERALAXIS6)         \
  X(NA_g_GeneralAxis7, G_GENERALAXIS7)         \
  X(NA_g_GeneralAxis8, G_GENERALAXIS8)         \
  X(NA_g_GeneralAxis9, G_GENERALAXIS9)         \
  X(NA_g_GeneralAxis10, G_GENERALAXIS10)

#define PLC_DECLARE_AXIS_PARAMETER(parameter, global) extern int parameter;
PLC_AXIS_PARAMETERS(PLC_DECLARE_AXIS_PARAMETER)
#undef PLC_DECLARE_AXIS_PARAMETER
