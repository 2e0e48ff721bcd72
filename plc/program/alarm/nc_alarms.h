// NC axis alarms: the errors of the motion blocks and of the NC axes in NCALARMARRAY.
//
// FB_NCALARMHANDLE runs once per main scan (instance NCALARMHANDLE, just before the machine alarms).
// For each axis group in turn it writes the group's base plus the error id of the first motion block,
// in the group's priority order, that reports an error (neither 0 nor MC_ERROR_COMMANDABORT), and the
// base plus the axis's own error code when that is at least 2 and not 51. It never writes 0: an NC
// alarm stays until the table is cleared (alarm_clearing.h).
#pragma once

#include <cstddef>

#include "plc/program/alarm/machine_alarms.h"

// Members after REALTIMENULL, in member order: R(type, name) a reference to a global, P(type, name)
// a pointer to a global motion block instance.
#define PLC_NC_ALARM_TAIL(R, P)                 \
  P(MC_MOVEABSOLUTE, G_SWITCHAXIS_ABS)          \
  P(MC_GEARIN, G_BGEARIN)                       \
  P(MC_HOME2, G_ZHOME)                          \
  P(MC_POWER, G_SWINGAXIS_POWER)                \
  P(MC_GEAROUT, G_BGEAROUT)                     \
  P(MC_JOG, G_SWINGAXIS_JOG)                    \
  P(MC_JOG, G_BJOG)                             \
  P(MC_SETOVERRIDE, G_BOVERRIDE)                \
  P(MC_POWER, G_BPOWER)                         \
  P(MC_RESET2, G_BREST)                         \
  P(MC_RESONANCESUPPRESSION, G_ZRESONANCESUPPORESSION) \
  P(MC_JOG, G_SWITCHAXIS_JOG)                   \
  P(MC_HEIGHTCALIBRATE, FBZAXISCAL)             \
  P(MC_VIBRATIONSUPPRESSION, G_ZVIBRATIONSUPPESSION) \
  R(BOOL, G_BDEBUGMODE)                         \
  R(INT, G_NFAXISCONTROLTYPE)                   \
  R(AXIS_REF, G_SWITCHAXIS)                     \
  P(MC_HOME, G_BHOME)                           \
  P(MC_STOP, G_BSTOP)                           \
  P(MC_REALTIMECALIBRATE, FBZREALTIMECAL)       \
  P(MC_MOVEABSOLUTE, G_SWINGAXIS_ABS)           \
  P(MC_SETOVERRIDE, G_SWITCHAXIS_OVERRIDE)      \
  P(MC_RESET2, G_FLYCUTLOADRESET)               \
  P(MC_MOVERELATIVE, G_BMOVEREL)                \
  P(MC_HOME, G_SWITCHAXIS_HOME)                 \
  P(MC_STOP, G_SWITCHAXIS_STOP)                 \
  R(AXIS_REF, G_BAXIS)                          \
  R(INT, G_DFLYCUTTYPE)                         \
  P(MC_RESET2, G_FLYCUTSLAVERESET)              \
  P(MC_SETOVERRIDE, G_SWINGAXIS_OVERRIDE)       \
  P(MC_MOVEFOLLOWIN2, G_ZFOLLOWIN)              \
  P(MC_MOVESELFTUNING, FBZSELFTTUNING)          \
  R(INT, G_TABLE_MODLE)                         \
  P(MC_MOVEFOLLOWIN_SMOOTH, G_BZFOLLOWSMOOTH)   \
  P(MC_POWER, G_SWITCHAXIS_POWER)               \
  P(MC_STOP, G_SWINGAXIS_STOP)                  \
  R(BOOL, G_BSWINGAXISOPEN)                     \
  P(MC_RESET2, G_FLYCUTMASTERRESET)             \
  P(MC_HOME, G_SWINGAXIS_HOME)                  \
  P(MC_MOVERELATIVE, G_SWINGAXIS_REL)           \
  P(MC_MOVELEAPFROG_SMOOTH, G_ZLEAPFROG)        \
  P(MC_MOVEVELOCITY, G_SWINGAXIS_VEL)           \
  R(BOOL, G_BFLYCUTSLAVEAXISOPEN)               \
  P(MC_MOVEABSOLUTE, G_BMOVEABS)                \
  R(AXIS_REF, G_SWINGAXIS)                      \
  P(MC_RESET2, G_ZRESET)                        \
  P(MC_MOVEVELOCITY, G_SWITCHAXIS_VEL)          \
  P(MC_MOVERELATIVE, G_SWITCHAXIS_REL)          \
  P(MC_HOME2, G_FHOME)                          \
  P(MC_RESET2, G_FRESET)                        \
  P(MC_HOME2, G_FLYCUTSLAVEHOME)                \
  R(BOOL, G_BAXISOPEN)

#pragma pack(push, 4)

struct FB_NCALARMHANDLE {
  PLC_ALARM_HANDLE_HEAD()
  __IEC_USINT_t REALTIMENULL;  // the last calibration error 69 kept out of the table in debug mode
  PLC_NC_ALARM_TAIL(PLC_REF, PLC_MOTION_PTR)
};

#pragma pack(pop)

static_assert(sizeof(FB_NCALARMHANDLE) == 4956 && alignof(FB_NCALARMHANDLE) == 4,
              "the NC alarms' instance in the main program");

// Binds the references and the motion block pointers, REALTIMENULL 0, and writes NCADDR of the eight
// axis handles from their module parameters unless a handle is forced.
void FB_NCALARMHANDLE_init__(FB_NCALARMHANDLE* data__, BOOL retain);
// One main scan of the NC alarms; with EN FALSE only ENO is cleared.
void FB_NCALARMHANDLE_body__(FB_NCALARMHANDLE* data__);
