// Drive power of an axis (CiA 402 control word) and encoder-only axes.
#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

namespace {
// CiA 402 status word: the state is read from bits 0 to 3, 5 and 6 (ready to switch on, switched
// on, operation enabled, fault, quick stop, switch on disabled).
constexpr uint32_t kFault = 0x8, kStateMask = 0x6F;
constexpr uint32_t kReadyToSwitchOn = 0x21, kSwitchedOn = 0x23, kOperationEnabled = 0x27;
constexpr uint32_t kShutDown = 6, kSwitchOn = 7, kEnableOperation = 15, kEnableOperationBit4 = 31;
constexpr uint32_t kFaultReset = 128;
}  // namespace

bool NC_GetDriveIsFault(int a) { return (*g_NC.pin->Pin[a].uDriveStatus & kFault) != 0; }

void NC_Power_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  ManagePower_ctrl &pw = NC_Axis(a).Special[SpecialCmd_Power].Power;
  const NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
  // Only a gantry slave is powered with its master: an axis that is no slave any more keeps no request.
  if (p.bGantryPowerCmd && NC_GetAxisType(a) != AxisType_GantrySlave) p.bGantryPowerCmd = false;
  const uint32_t w = *pin.uDriveStatus;
  // Without a scale from axis units to drive counts there is no position command to give.
  const bool scale_ok = NC_LimitSet(NC_Para(a).dData[AxisOutPutScale]);
  const bool requested = (pw.Enable || p.bGantryPowerCmd) && scale_ok;
  // The axis is powered exactly while the drive reports operation enabled: a drive that
  // leaves it (safe torque off, a lost supply, a quick stop of its own) takes the power from
  // the axis in that cycle. A requested drive is walked up one state per reaction; from any
  // other state (switch on disabled, quick stop active, not ready) "shut down" leads on to
  // ready to switch on. A faulted drive gets "shut down" only, with the fault-reset bit while
  // a reset runs.
  const uint32_t state = w & kStateMask;
  uint32_t word = kShutDown;
  bool powered = false;
  if (requested && !(w & kFault)) {
    if (state == kOperationEnabled) {
      word = kEnableOperationBit4;
      powered = true;
      // A gantry master counts as powered only while all its slaves are: it never moves alone. A
      // slave that drops out (safe torque off, a lost supply, a quick stop of its own) without a
      // fault fails the master as a slave fault does.
      if (NC_GetAxisType(a) == AxisType_GantryMaster && !NC_GantrySlavesPowered(a)) {
        if (p.bPower) NC_LatchError(a, MC_ERROR_GANTRY_SLAVE_DRIVEINERROR);
        powered = false;
      }
    } else if (state == kSwitchedOn) {
      word = kEnableOperation;
    } else if (state == kReadyToSwitchOn) {
      word = kSwitchOn;
    }
  }
  if (p.bDriveReset) {
    if (w & kFault) {
      word += kFaultReset;
      p.fDriveResetCount += g_NC.ServoPeriod;
      if (p.fDriveResetCount >= 10.0 * g_NC.ServoPeriod - 1e-12) {
        p.bDriveReset = false;
        p.fDriveResetCount = 0.0;
      }
    } else {
      pw.Error = 0;
      pw.ErrorID = 0;
      p.fDriveResetCount = 0.0;
      p.bDriveReset = false;
    }
  }
  if (w & kFault) {
    pw.Enable = 0;
    pw.Error = 1;
    pw.ErrorID = MC_ERROR_OPERA_IN_ERROR;
    powered = false;
    p.iErrorCode = MC_ERROR_OPERA_IN_ERROR;
    p.bGantryPowerCmd = false;
  } else if ((pw.Enable || p.bGantryPowerCmd) && !scale_ok) {
    pw.Error = 1;
    pw.ErrorID = MC_ERROR_AXIS_CONFIG_ERROR;
  } else {
    pw.Error = 0;
    pw.ErrorID = 0;
  }
  // Power lost while the axis runs a command, even one resting at the time (a batch at its
  // height, a leapfrog at the top, a jog at 0): the axis error that ends every running command,
  // as the power lost under a moving axis does.
  if (p.bPower && !powered && p.iErrorCode == 0 && NC_CommandRuns(a)) p.iErrorCode = MC_ERROR_AXIS_NO_POWER;
  pw.Status = powered;
  p.bPower = powered;
  NC_WritePin(p.stOutPins, OutPin_DriveDone, pin.boDriveDone, powered);
  NC_WritePin(p.stOutPins, OutPin_DriveControl, pin.uDriveControl, word);
}

void NC_EncoderAxis_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
  ManageReset_ctrl &rs = NC_Axis(a).Special[SpecialCmd_Reset].Reset;
  NC_ClearSingleCmd(a, MC_ERROR_AXIS_TYPE_IS_ENCODER);

  switch (p.iResetSwitchFlag) {
    case 0:
      if (rs.Execute) {
        rs.Done = rs.Active = rs.Error = 0;
        rs.ErrorID = 0;
        p.iResetType = 0;
        p.iResetSwitchFlag = 5;
      }
      break;
    case 1:
      p.iResetType = 1;
      p.iResetSwitchFlag = 5;
      break;
    case 5:
      if (NC_CoupleError_Reset(a)) {
        p.iErrorCode = 0;
        p.bPowerNegWarn = false;
        p.bPowerPosWarn = false;
        p.iResetSwitchFlag = 10;
      }
      break;
    case 10:
      if (p.iResetType == 0) {
        // The record's request is taken back with the answer; a request still standing
        // would start the reset over and take Done away again.
        if (p.bFeedbackFault) {
          nc_ring::store_relaxed(rs.ErrorID, MC_ERROR_OPERA_IN_ERROR);
          nc_ring::store_flag(rs.Error, true);
        } else {
          nc_ring::store_flag(rs.Done, true);
        }
        nc_ring::store_flag(rs.Execute, false);
      } else {
        // A feedback still faulted fails the axis again at once: the reset did not take.
        NC_CurCmdFeedBack(a, p.bFeedbackFault ? MC_ERROR_OPERA_IN_ERROR : 0);
      }
      p.iResetSwitchFlag = 0;
      break;
    default:
      break;
  }

  // Position from the counter, one cycle behind it; the motor position command pin keeps
  // the count of the previous cycle, mirrored back to the drive in its own frame.
  // A scale of 0 is taken as the smallest one a parameter write stores.
  const double raw_scale = NC_Para(a).dData[AxisOutPutScale];
  const double scale = raw_scale == 0.0 ? 0.0001 : raw_scale;
  const int64_t prev = Pin_GetMotorPosMirror(a);
  // A feedback that is no count (the cycle head has found it) holds the last count and fails the
  // axis, so the couplings on it fail rather than take a jump.
  if (p.bFeedbackFault) NC_LatchError(a, MC_ERROR_OPERA_IN_ERROR);
  const int64_t c = p.bFeedbackFault ? prev : Pin_GetMotorPosFb(a);
  // A reading clamped to the ends of the 64-bit range must not overflow the difference.
  int64_t step;
  if (__builtin_sub_overflow(c, prev, &step)) step = c < 0 ? INT64_MIN : INT64_MAX;
  if (step > 2147483648LL)
    step -= 4294967296LL;
  else if (step < -2147483648LL)
    step += 4294967296LL;
  p.fCurSetPos = static_cast<double>(prev) * scale;
  p.fCurActPos = p.fCurSetPos;
  p.fCurSetVel = static_cast<double>(step) * scale / g_NC.ServoPeriod;
  Pin_SetMotorPosMirror(a, c);
  NC_WritePin(p.stOutPins, OutPin_MotorVelCmd, pin.fMotorVelCmd, p.fCurSetVel / scale);
}
