// The axis's status and settings as the PLC sees them: index names of the status
// arrays NcToPlc.bState / iState / dState and of the settings array PlcToNc.dPlcSet,
// and the PLC's handle of an NC axis, AXIS_REF, whose status mirror is filled from them.
#ifndef NC_AXISREF_H
#define NC_AXISREF_H

#include <cstddef>
#include <cstdint>

// Lengths of the status and settings arrays of one axis slot.
constexpr int32_t NTP_BOOL_NUM = 50;
constexpr int32_t NTP_INT_NUM = 50;
constexpr int32_t NTP_DOUBLE_NUM = 50;
constexpr int32_t PTN_BOOL_NUM = 20;
constexpr int32_t PTN_INT_NUM = 20;
constexpr int32_t PTN_DOUBLE_NUM = 20;

// Indices of NcToPlc.bState written by the kernel (7 to 49 are never written).
enum E_NTP_BoolState : int32_t {
  NTP_PosSoftWarn = 0,
  NTP_NegSoftWarn = 1,
  NTP_PowerPosWarn = 2,
  NTP_PowerNegWarn = 3,
  NTP_PosLagWarn = 4,
  NTP_DriveError = 5,
  NTP_HeightWarn = 6,
};

// Indices of NcToPlc.iState written by the kernel (8 to 49 are never written).
enum E_NTP_IntState : int32_t {
  NTP_HomingState = 0,
  NTP_DriveState = 1,
  NTP_Curmode = 2,
  NTP_AxisId = 3,
  NTP_ErrorCode = 4,
  NTP_AxisState = 5,
  NTP_DriveErrorCode = 6,
  NTP_HeightCap = 7,
};

// Indices of NcToPlc.dState written by the kernel (12 to 49 are never written).
enum E_NTP_DoubleState : int32_t {
  NTP_ActPos = 0,
  NTP_ActVelo = 1,
  NTP_SetPos = 2,
  NTP_SetVelo = 3,
  NTP_SetAcc = 4,
  NTP_SetJerk = 5,
  NTP_TargetPos = 6,
  NTP_SetTorque = 7,
  NTP_ActTorque = 8,
  NTP_PosLag = 9,
  NTP_GantryError = 10,
  NTP_ActHeight = 11,
};

// Named indices of PlcToNc.dPlcSet; bPlcSet and iPlcSet have none.
enum E_PTN_DoubleSet : int32_t {
  PTN_GearRatio1 = 0,
  PTN_GearRatio2 = 1,
  PTN_GearRatio3 = 2,
  PTN_GearRatio4 = 3,
  PTN_Override = 4,
};

// Slots of the axis and channel tables of the NC memory segment. The last slot of each
// is spare and never run, so at most 100 axes and 12 channels are configured.
constexpr int32_t NC_AXIS_SLOT_NUM = 101;
constexpr int32_t NC_CHANNEL_SLOT_NUM = 13;
constexpr int32_t NC_MAX_USED_AXIS = NC_AXIS_SLOT_NUM - 1;
constexpr int32_t NC_MAX_USED_CHANNEL = NC_CHANNEL_SLOT_NUM - 1;

// Axis number that names no axis: the spare slot of the axis table, so it is still a
// valid index into the table.
constexpr int32_t NC_NO_AXIS = 100;

#pragma pack(push, 4)

// Values the PLC keeps for an axis.
struct PLCTONC_AXIS_REF {
  int32_t MASTERID;
  double GEARRATIO;
  double VELFACTOR;  // last velocity override accepted
};

// Mirror of the axis status, copied from NcToPlc.
struct NCTOPLC_AXIS_REF {
  uint8_t HOMINGSTATE;  // iState[NTP_HomingState] == 1
  uint8_t POSSOFTWARN;
  uint8_t NEGSOFTWARN;
  uint8_t POWERPOSWARN;
  uint8_t POWERNEGWARN;
  uint8_t POSLAGWARN;
  uint8_t DRIVEERROR;
  uint8_t HEIGHTWARN;
  int32_t DRIVESTATE;
  int32_t CURMODE;
  int32_t AXISID;
  int32_t ERRORCODE;
  int32_t AXISSTATE;
  int32_t DRIVEERRORCODE;
  int32_t HEIGHTCAP;
  double ACTPOS;
  double ACTVELO;
  double SETPOS;
  double SETVELO;
  double SETACC;
  double SETJERK;
  double TARGETPOS;
  double SETTORQUE;
  double ACTTORQUE;
  double POSLAG;
  double GANTRYERROR;
  double ACTHEIGHT;
};

// The PLC's handle of an NC axis.
struct AXIS_REF {
  PLCTONC_AXIS_REF PLCTONC;
  NCTOPLC_AXIS_REF NCTOPLC;
  int32_t NCADDR;  // index of the axis slot, 0 to 100; NC_NO_AXIS when not assigned
};

#pragma pack(pop)

static_assert(sizeof(PLCTONC_AXIS_REF) == 20, "PLCTONC_AXIS_REF layout");
static_assert(offsetof(PLCTONC_AXIS_REF, GEARRATIO) == 4, "PLCTONC_AXIS_REF layout");
static_assert(offsetof(PLCTONC_AXIS_REF, VELFACTOR) == 12, "PLCTONC_AXIS_REF layout");
static_assert(sizeof(NCTOPLC_AXIS_REF) == 132, "NCTOPLC_AXIS_REF layout");
static_assert(offsetof(NCTOPLC_AXIS_REF, DRIVESTATE) == 8, "NCTOPLC_AXIS_REF layout");
static_assert(offsetof(NCTOPLC_AXIS_REF, ACTPOS) == 36, "NCTOPLC_AXIS_REF layout");
static_assert(offsetof(NCTOPLC_AXIS_REF, ACTHEIGHT) == 124, "NCTOPLC_AXIS_REF layout");
static_assert(sizeof(AXIS_REF) == 156, "AXIS_REF layout");
static_assert(offsetof(AXIS_REF, PLCTONC) == 0, "AXIS_REF layout");
static_assert(offsetof(AXIS_REF, NCTOPLC) == 20, "AXIS_REF layout");
static_assert(offsetof(AXIS_REF, NCADDR) == 152, "AXIS_REF layout");

#endif  // NC_AXISREF_H
