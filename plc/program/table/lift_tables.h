// The two-level lift tables: a lift carrying an upper and a lower pallet level (up or down), travel
// between a front and a rear end at fast or slow speed, and three clamping cylinders (main, upper,
// lower; valve side A opens, side B locks).
//
//   DE (type 2): the lift is hydraulic; the pump runs before every lift motion.
//   ME (type 1): no pump; one travel motor and one lift motor, never on together, sharing the
//                direction outputs (forward + up lifts, backward + down lowers).
//
//   FB_DEXTABLE_AUTO / FB_MEXTABLE_AUTO      forward, backward, up, down and exchange on one-scan
//                                            requests (state G_TABLE_STATE)
//   FB_DEXTABLE_MANUAL / FB_MEXTABLE_MANUAL  hold-to-run motions and the HMI's six cylinder commands
//                                            (states G_BODETABLE_STATE / G_BOMETABLE_STATE)
#pragma once

#include "plc/program/table/table_support.h"

#pragma pack(push, 4)

// The globals every lift-table block reads or writes.
#define PLC_LIFT_TABLE_REFS(X)            \
  X(BOOL, G_BTABLESTOP)                   \
  X(BOOL, G_BSWITCHSTOPCMD)               \
  X(BOOL, G_BTABLEEMERG)                  \
  X(BOOL, G_BTABLEF_INPLACE)              \
  X(BOOL, G_BTABLER_INPLACE)              \
  X(BOOL, G_BTABLEUPINPLACE)              \
  X(BOOL, G_BTABLEDOWNINPLACE)            \
  X(BOOL, G_BUPTABLE_CHECK)               \
  X(BOOL, G_BDOWNTABLE_CHECK)             \
  X(BOOL, G_BTABLE1SLOW)                  \
  X(BOOL, G_BTABLE2SLOW)                  \
  X(BOOL, G_BCYLINDEROPEN)                \
  X(BOOL, G_BCYLINDERLOCK)                \
  X(BOOL, G_BCYLINDERUPOPEN)              \
  X(BOOL, G_BCYLINDERUPLOCK)              \
  X(BOOL, G_BCYLINDERDOWNOPEN)            \
  X(BOOL, G_BCYLINDERDOWNLOCK)            \
  X(BOOL, G_BUSECYLINDERSIGNAL)           \
  X(BOOL, G_BUSECYLINDERSIGNAL2)          \
  X(TIME, G_BCYLINDERDELAYTIME1)          \
  X(BOOL, G_BOCYLINDER_A)                 \
  X(BOOL, G_BOCYLINDER_B)                 \
  X(BOOL, G_BOUPCYLINDER_A)               \
  X(BOOL, G_BOUPCYLINDER_B)               \
  X(BOOL, G_BODOWNCYLINDER_A)             \
  X(BOOL, G_BODOWNCYLINDER_B)             \
  X(BOOL, G_BOPUMENABLE)                  \
  X(BOOL, G_BOTABLE_HS)                   \
  X(BOOL, G_BOTABLE_LS)                   \
  X(BOOL, G_BOTABLE_F)                    \
  X(BOOL, G_BOTABLE_R)                    \
  X(BOOL, G_BOTABLE_U)                    \
  X(BOOL, G_BOTABLE_D)                    \
  X(BOOL, G_BOFRONTBACKMOTOR)             \
  X(BOOL, G_BOUPDOWNMOTOR)                \
  X(BOOL, G_TABLE_C)

#define PLC_LIFT_AUTO_REFS(X)             \
  PLC_LIFT_TABLE_REFS(X)                  \
  X(INT, G_TABLE_STATE)                   \
  X(BOOL, G_BTABLENOINPLACESENSOR_ALRAM)

#define PLC_LIFT_MANUAL_REFS(X)           \
  PLC_LIFT_TABLE_REFS(X)                  \
  X(BOOL, G_BTABLE_F)                     \
  X(BOOL, G_BTABLE_R)                     \
  X(BOOL, G_BTABLE_U)                     \
  X(BOOL, G_BTABLE_D)                     \
  X(BOOL, G_BSWITCHFORWARDCMD)            \
  X(BOOL, G_BSWITCHBACKWARDCMD)           \
  X(BOOL, G_BSWITCHUPCMD)                 \
  X(BOOL, G_BSWITCHDOWNCMD)               \
  X(BOOL, G_BOSWITCHBACKLOADDONE)         \
  X(BOOL, G_BOMACHINELOCK)                \
  X(BOOL, G_BCYLINDEROPEN_HMI)            \
  X(BOOL, G_BCYLINDERLOCK_HMI)            \
  X(BOOL, G_BCYLINDERUPLOCK_HMI)          \
  X(BOOL, G_BCYLINDERUPOPEN_HMI)          \
  X(BOOL, G_BCYLINDERDOWNOPEN_HMI)        \
  X(BOOL, G_BCYLINDERDOWNLOCK_HMI)

struct LiftTableAuto {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BTABLEFORWARTFLAG;  // one-scan requests
  __IEC_BOOL_t BTABLEBACKFORWARTFLAG;
  __IEC_BOOL_t BTABLEEXCHANGEFLAG;
  __IEC_BOOL_t BTABLEUPFLAG;
  __IEC_BOOL_t BTABLEDOWNFLAG;
  R_TRIG R_TABLE_STOP;  // kept in the record, not run
  R_TRIG F_SLOW1;       // rising edges of the front / rear slow-down sensors
  R_TRIG F_SLOW2;
  __IEC_BOOL_t BSLOW1;  // slow-down point passed since the last idle scan
  __IEC_BOOL_t BSLOW2;
  TON TON1;
  TON TON2;
  TON BCYLINDERDELAY;
  PLC_LIFT_AUTO_REFS(PLC_REF)
};
struct FB_DEXTABLE_AUTO : LiftTableAuto {};
struct FB_MEXTABLE_AUTO : LiftTableAuto {};

struct LiftTableManual {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG R_TRRIGER_F;  // edges of the four motions
  R_TRIG R_TRRIGER_R;
  R_TRIG R_TRRIGER_UP;
  R_TRIG R_TRRIGER_DOWN;
  R_TRIG R_TRRIGER_CYLINDEROPEN;  // edges of the six HMI cylinder commands
  R_TRIG R_TRRIGER_CYLINDERLOCK;
  R_TRIG R_TRRIGER_CYLINDERUPLOCK;
  R_TRIG R_TRRIGER_CYLINDERUPOPEN;
  R_TRIG R_TRRIGER_CYLINDERDOWNOPEN;
  R_TRIG R_TRRIGER_CYLINDERDOWNLOCK;
  F_TRIG F_TRRIGER_F;  // kept in the record, not run
  F_TRIG F_TRRIGER_R;
  F_TRIG F_TRRIGER_UP;
  F_TRIG F_TRRIGER_DOWN;
  TON TON1;
  TON TON2;
  TON BCYLINDERDELAY;   // the motions
  TON BCYLINDERDELAY1;  // the HMI cylinder commands
  PLC_LIFT_MANUAL_REFS(PLC_REF)
  PLC_REF(INT, G_BODETABLE_STATE)  // the state word: each block binds its own
  PLC_REF(INT, G_BOMETABLE_STATE)
};
// Derived without members of their own, so the records keep a standard layout.
struct FB_DEXTABLE_MANUAL : LiftTableManual {};
struct FB_MEXTABLE_MANUAL : LiftTableManual {};

#pragma pack(pop)

PLC_DECLARE_BLOCK(FB_DEXTABLE_AUTO)
PLC_DECLARE_BLOCK(FB_DEXTABLE_MANUAL)
PLC_DECLARE_BLOCK(FB_MEXTABLE_AUTO)
PLC_DECLARE_BLOCK(FB_MEXTABLE_MANUAL)
