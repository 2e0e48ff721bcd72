// Profile, superimposed and torque blocks. A profile block hands the kernel a point table through the
// axis's profile ring and posts the buffered entry that names it; the superimposed blocks add a
// relative motion on top of whatever the axis does through the superimposed ring; the torque block
// posts a buffered torque entry and keeps feeding its Torque input into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_Motion.h"
#include "plc/interface/FunctionState.h"

#pragma pack(push, 4)

// Point tables of the profile blocks, each of the layout of a form of the profile ring: PAIRSNUM
// points (1..20), each a segment time and the value at its end.
struct _MC_TP {
  double DELTATIME;
  double POSITION;
};
struct _MC_TP_REF {
  int32_t PAIRSNUM;
  _MC_TP TP[PROFILE_POINT_NUM];
};

struct _MC_TV {
  double DELTATIME;
  double VELOCITY;
};
struct _MC_TV_REF {
  int32_t PAIRSNUM;
  _MC_TV TV[PROFILE_POINT_NUM];
};

struct _MC_TA {
  double DELTATIME;
  double ACCELERATION;
};
struct _MC_TA_REF {
  int32_t PAIRSNUM;
  _MC_TA TA[PROFILE_POINT_NUM];
};

#pragma pack(pop)

static_assert(sizeof(_MC_TP_REF) == sizeof(Profile_Form), "point table layout");
static_assert(sizeof(_MC_TV_REF) == sizeof(Profile_Form), "point table layout");
static_assert(sizeof(_MC_TA_REF) == sizeof(Profile_Form), "point table layout");
static_assert(offsetof(_MC_TP_REF, TP) == offsetof(Profile_Form, Point), "point table layout");

// ---- profiles (state byte iMoveState, flag lastMove) ------------------------------------------

// The profile driver. Refusals at the rising edge, in order: PAIRSNUM outside 1..20 (39, before the
// axis state is looked at); the admission of `code`; TimeScale not greater than 0.0 (44); the
// profile ring full (38); the buffered ring full (7). Only then is the form written: DeltaTime :=
// DELTATIME / TimeScale, Profile := ValueScale x value + Offset, and published, and the entry naming
// it posted; so a refused profile leaves both rings as they were. Finishes on the entry's Done or
// Error; 51 shows as CommandAborted.
// Table is one of _MC_TP_REF, _MC_TV_REF, _MC_TA_REF.
template <class Table>
void _FB_ProfileGeneric(AXIS_REF* Axis, const Table* TimeTable, bool Execute, FunctionState* FuncState, int32_t code,
                        double TimeScale, double ValueScale, double Offset, int32_t BufferMode, IEC_BOOL* Done,
                        IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                        uint16_t* ErrorID);

// ContinuousUpdate is accepted and not used by the profile blocks.
void MC_PositionProfile(AXIS_REF* Axis, const _MC_TP_REF* TimePosition, bool Execute, FunctionState* FuncState,
                        bool ContinuousUpdate, double TimeScale, double PositionScale, double Offset,
                        int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                        IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_VelocityProfile(AXIS_REF* Axis, const _MC_TV_REF* TimeVelocity, bool Execute, FunctionState* FuncState,
                        bool ContinuousUpdate, double TimeScale, double VelocityScale, double Offset,
                        int32_t BufferMode, IEC_BOOL* ProfileCompleted, IEC_BOOL* Busy, IEC_BOOL* Active,
                        IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_AccelerationProfile(AXIS_REF* Axis, const _MC_TA_REF* TimeAcceleration, bool Execute,
                            FunctionState* FuncState, bool ContinuousUpdate, double TimeScale,
                            double AccelerationScale, double Offset, int32_t BufferMode,
                            IEC_BOOL* ProfileCompleted, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                            IEC_BOOL* Error, uint16_t* ErrorID);

// ---- superimposed moves (state byte iMoveState, flag lastMove) --------------------------------

// Posts Distance with its dynamics into the superimposed ring (refused with the admission code, or
// 7 when the ring holds two pending entries). CoveredDistance follows the kernel while the move
// runs, holds its final value while Execute stays TRUE and reads 0.0 once Execute is FALSE.
void MC_MoveSuperimposed(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate,
                         double Distance, double VelocityDiff, double Acceleration, double Deceleration, double Jerk,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                         IEC_BOOL* Error, uint16_t* ErrorID, double* CoveredDistance);

// Halts the superimposed motion with Deceleration and Jerk.
void MC_HaltSuperimposed(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                         IEC_BOOL* Error, uint16_t* ErrorID);

// ---- torque (state byte iTorqueState, flag lastTorque) ---------------------------------------

// Posts a buffered torque entry. While it runs, InTorque shows the kernel's "torque reached" and the
// Torque input is written into the entry at every call (only while the entry has not ended); the
// block finishes only when the kernel ends the entry with an error or an abort.
void MC_TorqueControl(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool ContinuousUpdate, double Torque,
                      double TorqueRamp, double Velocity, double Acceleration, double Deceleration, double Jerk,
                      int32_t Direction, int32_t BufferMode, IEC_BOOL* InTorque, IEC_BOOL* Busy, IEC_BOOL* Active,
                      IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);
