// Kernel-private records: the state every axis and channel carries from one control
// cycle to the next. Plain kernel memory, allocated zero-filled at module start.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "nc/MQ_Follow.h"
#include "nc/MQ_ItpQueue.h"
#include "nc/MQ_Plan.h"
#include "nc/NC_Calibration.h"
#include "nc/NC_Couple.h"
#include "nc/NC_Filter.h"
#include "nc/NC_Motion.h"
#include "nc/NC_Profile.h"
#include "nc/NC_SelfTuning.h"
#include "nc/NC_Torque.h"
#include "nc/PM_Math.h"

// The immediate command being executed and its limits.
struct NC_private_move_t {
  int iCmdIdx;  // slot of the running command in the immediate ring, -1 none
  // What that slot held when the command was taken: a late answer goes only to a slot
  // that still holds it.
  int iCmdType;
  int iCmdBufidx;
  double fVel;
  double fAcc;
  double fDcc;
  double fJerk;
};

// The output pins of an axis as it last wrote them: where each pin's value lived then and its bits.
enum NC_OutPin : int {
  OutPin_DriveDone, OutPin_DriveControl, OutPin_MotorVelCmd, OutPin_MotorTorqueCmd,
  OutPin_FollowInplace, OutPin_AxisError, OutPin_AxisState, OutPin_AxisMode,
  OutPin_JointPosCmd, OutPin_JointPosFb, OutPin_JointVelCmd, OutPin_JointAccCmd,
  OutPin_JointJerkCmd, OutPin_JointVelFb, OutPin_JointTargetPos, OutPin_JointFollowError,
  OutPin_JointHeightFb, OutPin_Test1, OutPin_Test2, OutPin_Test3, OutPin_Test4,
  OutPin_Num
};
struct NC_OutPins_t {
  struct Written {
    const volatile void *where;  // null until the first write
    uint64_t bits;
  } pin[OutPin_Num];
};

// Writes output pin `which` of an axis with v, unless the pin still points where it did at the
// axis's last write of it and v has the same bits: only the axis writes its output pins (the
// motor position command, which the kernel also reads back, is not among them), so an unchanged
// pin keeps its value without its memory being touched. Every write of these pins goes through here.
// A value that is no number never reaches a pin: the pin keeps its last value.
template <class T, class V>
inline void NC_WritePin(NC_OutPins_t &sh, NC_OutPin which, volatile T *pin, V value) {
  const T v = static_cast<T>(value);
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  NC_OutPins_t::Written &w = sh.pin[which];
  if (w.where == pin && w.bits == bits) return;
  if constexpr (std::is_floating_point<T>::value) {
    if (!(std::fabs(v) <= std::numeric_limits<T>::max())) return;  // infinite or no number
  }
  *pin = v;
  w.where = pin;
  w.bits = bits;
}

// Laid out in the order a cycle of an axis touches it, so an idle or moving axis reads few cache
// lines; allocated on a cache-line boundary (NC_Private_Create).
struct NC_private_axis_t {
  // What an axis cycle reads in every cycle: four cache lines.
  bool bUpdate;         // the axis has finished its cycle in the current call
  bool bPowerPosWarn;   // positive motion demanded while that direction is not enabled
  bool bPowerNegWarn;   // the same for the negative direction
  bool bErrorLevel;     // the pending error is of the level StopTypeInError acts on
  bool bSuperimposeding;   // a superimposed move is running
  bool bItpMode;           // driven by an interpolation channel
  bool bStopping;          // a stop-on-error sequence runs in this cycle (or its slew brakes)
  bool bSlewLimited;       // the slew limit held the set velocity back in the last cycle
  bool bEncoderType_1;     // EncoderType seen in the previous cycle
  bool bIgnorePowerStop;   // homing runs: a missing direction enable is ignored
  bool bPower;             // drive powered and enabled
  bool bOutputPowered;     // the output stage drove the axis in the previous cycle
  bool bDriveReset;        // drive fault reset in progress
  bool bFeedbackFault;     // the position feedback is no number
  bool bGantryReset;       // gantry reset request
  bool bGantryPowerCmd;    // power request of a gantry slave, issued by its master
  int iErrorCode;       // latched axis error code, 0 none
  int iErrorBuf;        // result of the run-state check of the current cycle
  int iVelAdjustMode;   // current velocity-correction mode
  int iVelAdjustMode_1; // mode of the previous cycle; -1 after start
  int iCurMode;            // current motion mode (E_MC_AxisMode)
  int iAxisState;          // axis state (MC_AxisStates), kept from cycle to cycle
  int iBufSwitchFlag;      // state of the current buffered entry
  int iHomeFlag;           // 0 not homed, 1 homed, other values while homing
  int iLastEncoderType;    // EncoderType seen at the previous homing-flag update
  int iMotorCycle;         // count of 2^32 wraps of the motor position feedback
  int iFollowState;        // stop-on-error state of height following, 0 or 10
  int iTorqueCmd;          // torque command (published, drives the torque pin)
  int iTorqueState;        // stop-on-error state of torque control, 0 or 10
  int iPlanState;          // stop-on-error state of the main planner
  int iSuperPlanState;     // stop-on-error state of the superimposed planner
  int iAxisType_1;         // axis type (NC_GetAxisType) of the previous cycle
  double fVelComp_1;    // slew state of the motor velocity
  double fCurSetVel;       // set velocity after the output stage's limit
  double fCurSetVel_1;     // slew-limited set velocity of the previous cycle
  // Set position the slew limit of the output stage held back from what the motion sources
  // demanded, since the current position move started; the move is at its target only
  // when this is 0.
  double fSlewLag;
  double fCurActVel;       // actual velocity
  double fCurActPos;       // actual position, internal coordinates
  double fCurActPos_1;     // actual position of the previous cycle
  double fCurSetPos;       // set position, internal coordinates
  double fPlanVelCmd;      // velocity demanded by the move planners
  double fItpVelCmd;       // velocity demanded by the interpolation channel
  double fCurActH;         // actual height
  double fTargetPos;       // target position of the current move
  double fDelta;           // external = internal + fDelta
  double fFollowError;     // set position minus actual position
  double fVelCmd_1;        // published set velocity of the previous cycle
  double fAccCmd_1;        // published set acceleration of the previous cycle
  double fAdditiveVel;     // additive velocity from the velocity-additive slot
  double fMotorOffset;     // absolute-encoder offset in motor counts
  double fSmithPos;        // model position of the velocity correction
  double fZeroMotorPosFb;  // motor counts at the reference point
  int64_t iLastMotorPosFb; // motor position feedback of the previous cycle
  int64_t iLastMotorPosCmd;  // motor position command of the previous cycle
  // The records every cycle runs through, each with its per-cycle fields first; then those only a
  // running mode reads.
  NC_OutPins_t stOutPins;
  NC_Torque_t stTorque;
  stLPFCtrl lpf_cap;       // low-pass filter of the capacitance reading
  // What a running mode reads (buffered and superimposed moves, stop, reset, homing, gantry).
  int iErrorBuf_1;      // error code kept by a running superimposed move
  int iCurMode_1;          // mode interrupted by the current stop
  // The buffered entry the kernel has started: its slot (-1 none) and the producer's index
  // it carried. The entry's Active flag is the PLC's to clear and reuse, so it says nothing
  // about whether the kernel took the entry.
  int iBufStartSlot;
  int iBufStartIdx;
  int iTrigType;           // what must come to rest before the next buffered entry starts
  double fEndvelBuf;       // reference velocity of a continuous move
  int iSuperSwitchFlag;    // state of the superimposed move
  int iSuperStartSlot;     // the superimposed entry started (-1 none), as for the buffered ring
  int iSuperStartIdx;
  int iResetSwitchFlag;    // state of the axis reset
  int iResetType;          // origin of the running reset: 1 reset command, 0 reset slot
  double fTrigSetPos;      // set position when the current buffered entry started
  double fAbsOffset_1;     // MotorAbsoluteOffset applied so far
  int iHomeSwitchFlag;     // state of the homing sequence
  int iHomingSwitchFlag;   // sub-state of the homing sequence
  int iStopSwitchFlag;     // state of the stop sequence
  double fDriveResetCount; // seconds spent in the drive fault reset
  bool bLastGantryPower;   // previous gantry power state
  int iGantryErrRecord;    // gantry position difference in motor counts
  // On a gantry slave: a master listed it since the slave's last cycle, and the master that listed it
  // last (-1 none).
  bool bGantryListed;
  int iGantryMaster;
  NC_private_move_t stMove;
  MoveHome_ctrl stHomeCmd;  // the running home command, copied when it was taken
  // Each on a cache line of its own start (the record is allocated on one), so the delay
  // line's, the coupling's and the following's scalars each share one line and each planner's
  // lines are those MQ_Plan lays out.
  alignas(64) stDelayCtrl stPoscmd_n;  // delayed position model of the output stage
  alignas(64) MQ_Plan stPlan;          // main move planner
  alignas(64) MQ_Plan stSuperPlan;     // superimposed move planner
  alignas(64) NC_Couple_t stCouple;
  alignas(64) MQ_Follow stFollow;
  NC_Calibration_t stCalibration;
  NC_SelfTuning_t stSelfTuning;
  NC_Profile_t stProfile;
  // The running cam's table, copied and checked when its command was taken: the cam runs on this
  // copy, so a table rewritten in the segment while the cam runs does not reach the slave. Last,
  // away from what every cycle reads.
  MC_CamPoints stCamTable;
};
static_assert(offsetof(NC_private_axis_t, stOutPins) == 256, "per-cycle scalars in four cache lines");

// The axes and kinematics a channel runs on. Taken from its parameters in every cycle while the channel
// holds no axes; from Mode Auto or Manual on kept as they were when it took its axes, until it gives them
// back, whatever segment 301 says meanwhile.
struct NC_ChanAxes_t {
  int AxisNum;  // as the parameters give it (NCI_ChanAxisNum keeps it within 0 .. 24)
  int AxisID[24];
  int MotionModel;
  double InnerArmLen, OuterArmLen;
};

struct NC_private_chan_t {
  int iState;
  int iMode;  // channel mode, ItpMode_AxisCtrl after start
  int iChanErrorCode;
  bool bactive_1;
  int iPlanState;
  int hand;
  double fInner_1, fOuter_1;
  bool bCoordSizeType;
  bool bCornerEnable;
  int iCornerType;
  double fCornerError;
  double fFeedVel, fFeedAcc, fFeedDcc, fFeedJerk, fFeedrate;
  double CurPoint_1[24];
  PmCartesian stCurVelCmd;
  MQ_ItpQueue stItpQueue;
  NC_ChanAxes_t stAxes;
  // The parameters changed under the axes the channel holds: it gives them back once its path is at rest.
  bool bGiveBack;
  // Velocities went to the axes in the last cycle, and their output stages have run on them since.
  bool bHandedOff;
};

struct NC_Private_data_t {
  int Axis_num;
  int Chan_num;
  // Entries 0 .. Axis_num-1 and the spare slot 100 point to records; the others are null.
  NC_private_axis_t *AxisPri[101];
  // Entries 0 .. Chan_num-1 and the spare slot 12 point to records; the others are null.
  NC_private_chan_t *ChanPri[13];
};
