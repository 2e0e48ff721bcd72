// Gearing and camming blocks: a slave axis coupled to one or more master axes by a gear ratio, a
// synchronised (flying-saw) gear-in or a cam table, and released again. Every block posts one command
// into the slave's command ring and follows it; masters travel as their axis slot numbers. The
// admission reads the axis states and set velocities live from the NC memory segment.
//
// An axis stands while its absolute set velocity is at most 0.0001. A master reference outside the
// axis table, or naming an axis the kernel does not run, is refused with MC_ERROR_MASTER_CONFIG_ERROR;
// a slave reference outside 0..100 with MC_ERROR_AXIS_CONFIG_ERROR. A RatioDenominator above the
// int32 range the kernel takes is refused with MC_ERROR_PARAMETER_NOT_CORRECT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Synchronisation modes of the synchronised gear-in blocks; taken and not read.
enum E_GearInSyncMode : int32_t {
  GearInsyncMode_PositionBased = 0,
  GearInsyncMode_TimeBased = 1,
};

#pragma pack(push, 4)

struct MC_SYNCMODE {
  int32_t GEARINSYNCMODE;  // E_GearInSyncMode
  IEC_BOOL GEARINSYNC_CHECKMASK_MINPOS;
  IEC_BOOL GEARINSYNC_CHECKMASK_MAXPOS;
  IEC_BOOL GEARINSYNC_CHECKMASK_MAXVELO;
  IEC_BOOL GEARINSYNC_CHECKMASK_MAXACC;
  IEC_BOOL GEARINSYNC_CHECKMASK_MAXDEC;
  IEC_BOOL GEARINSYNC_CHECKMASK_MAXJERK;
  IEC_BOOL GEARINSYNC_CHECKMASK_OVERSHOOTPOS;
  IEC_BOOL GEARINSYNC_CHECKMASK_UNDERSHOOTPOS;
  IEC_BOOL GEARINSYNC_CHECKMASK_OVERSHOOTVELO;
  IEC_BOOL GEARINSYNC_CHECKMASK_UNDERSHOOTVELO;
  IEC_BOOL GEARINSYNC_CHECKMASK_OVERSHOOTVELOZERO;
  IEC_BOOL GEARINSYNC_CHECKMASK_UNDERSHOOTVELOZERO;
  IEC_BOOL GEARINSYNC_OPMASK_ROLLBACKLOCK;
  IEC_BOOL GEARINSYNC_OPMASK_INSTANTSTOPINROLLBACK;
  IEC_BOOL GEARINSYNC_OPMASK_PREFERCONSTVELO;
  IEC_BOOL GEARINSYNC_OPMASK_IGNOREMASTERACC;
};

#pragma pack(pop)

static_assert(sizeof(MC_SYNCMODE) == 20, "MC_SYNCMODE layout");
static_assert(offsetof(MC_SYNCMODE, GEARINSYNC_CHECKMASK_MINPOS) == 4, "MC_SYNCMODE layout");
static_assert(offsetof(MC_SYNCMODE, GEARINSYNC_OPMASK_IGNOREMASTERACC) == 19, "MC_SYNCMODE layout");

// ---- gear-in (AxisCmd_GearIn; state byte iGearInState, flag lastGearIn, shared by every gear-in) ----

// Refusals at the rising edge, in order: the slave's admission; the master undefined (47);
// RatioDenominator 0 (28); the master running (2); the slave running (3); the ring full (7). A
// MC_GearType_Dynamic gear stays posted while it is in gear and Execute is held, and writes
// RatioNumerator / RatioDenominator into the slave's live ratio (PTN_GearRatio1) at every call; a
// ratio that is not a finite number is not written, so the last finite one stays in force.
void _FB_GearInGeneric(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, int32_t SlaveType,
                       double RatioNumerator, uint32_t RatioDenominator, double Acceleration, double Deceleration,
                       double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy, IEC_BOOL* Active,
                       IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// Fixed ratio; ContinuousUpdate and MasterValueSource are accepted and not used.
void MC_GearIn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, bool ContinuousUpdate,
               double RatioNumerator, uint32_t RatioDenominator, int32_t MasterValueSource, double Acceleration,
               double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy,
               IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// Ratio GearRatio, followed live while the block is held. A ratio that is no finite number ends the
// block with MC_ERROR_PARAMETER_NOT_CORRECT; the gear keeps the last ratio it took.
void MC_GearInDyn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double GearRatio,
                  double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear,
                  IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// The weighted sum of up to four masters (AxisCmd_MultiMaster), each ratio truncated toward zero to
// an int32. A master whose NCADDR is NC_NO_AXIS is no master: it is skipped by the checks and posted
// as NC_NO_AXIS, which the kernel skips; four of them are refused with 47. A ratio that is not a
// number or lies outside the int32 range is refused with MC_ERROR_PARAMETER_NOT_CORRECT (after the
// master configuration checks, before the velocity checks).
void MC_GearInMultiMaster(AXIS_REF* Master1, AXIS_REF* Master2, AXIS_REF* Master3, AXIS_REF* Master4,
                          AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double GearRatio1,
                          double GearRatio2, double GearRatio3, double GearRatio4, double Acceleration,
                          double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy,
                          IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// ---- synchronised gear-in (AxisCmd_FlyingSaw), on the gear-in state byte and flag ---------------

// Refusals at the rising edge, in order: the slave already synchronised (4); the master undefined
// (47); the slave's admission; RatioDenominator 0 (28); the master's set velocity exactly 0.0 (18);
// the ring full (7). StartSync shows the entry's StartSync while the command runs. SyncMode is not
// read.
void _FB_SyncGearInGeneric(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState,
                           int32_t SlaveType, double RatioNumerator, uint32_t RatioDenominator,
                           double MasterSyncPosition, double SlaveSyncPosition, MC_SYNCMODE SyncMode,
                           double Velocity, double Acceleration, double Deceleration, double Jerk,
                           IEC_BOOL* StartSync, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* CommandAborted,
                           IEC_BOOL* Error, uint16_t* ErrorID);

void MC_GearInPos(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double RatioNumerator,
                  uint32_t RatioDenominator, double MasterSyncPosition, double SlaveSyncPosition,
                  MC_SYNCMODE SyncMode, double Velocity, double Acceleration, double Deceleration, double Jerk,
                  IEC_BOOL* StartSync, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                  uint16_t* ErrorID);

// Synchronises by velocity alone: both synchronisation positions travel as 0.0.
void MC_GearInVelo(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState,
                   double RatioNumerator, uint32_t RatioDenominator, MC_SYNCMODE SyncMode, double Velocity,
                   double Acceleration, double Deceleration, double Jerk, IEC_BOOL* StartSync, IEC_BOOL* InSync,
                   IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// ---- cam-in (AxisCmd_CamIn; state byte iCamInState, flag lastCamIn) -------------------------------

// Refusals at the rising edge, in order: the slave already synchronised (4); the master undefined
// (47); the slave's admission; BufferMode other than MC_Aborting (10); a scaling not greater than
// 0.0 (11); CamTableID outside 1..10 (12); the ring full (7). The entry names table CamTableID - 1.
// StartMode and ActivationMode pass unchecked.
void MC_CamIn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double MasterOffset,
              double SlaveOffset, double MasterScaling, double SlaveScaling, int32_t StartMode, int32_t CamTableID,
              int32_t BufferMode, int32_t ActivationMode, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* Active,
              IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// ---- release (AxisCmd_GearOut on iGearOutState/lastGearOut, AxisCmd_CamOut on iCamOutState/lastCamOut) --

// Admitted only while the slave is in synchronised motion. No CommandAborted: an entry ended with
// 51 shows as Error with ErrorID 51.
void MC_GearOut(AXIS_REF* Slave, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy,
                IEC_BOOL* Error, uint16_t* ErrorID);

void MC_CamOut(AXIS_REF* Slave, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy,
               IEC_BOOL* Error, uint16_t* ErrorID);
