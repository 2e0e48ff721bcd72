// The Z container FB_ZAXISLISTEN: the sub-blocks in their order, the sensor branch, the reset
// sequence, the position latch, and last the executor. Also SSA.
#include "plc/program/zaxis/z_support.h"

void SSA_init__(SSA* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->ENABLE, 0, retain);
  plc_init_member(data__->BUSY, 0, retain);
  plc_init_member(data__->DONE, 0, retain);
}
void SSA_body__(SSA* data__) { plc_block_runs(data__); }

namespace {

// Reset-sequence steps.
constexpr INT kResetIdle = 0;
constexpr INT kResetStart = 3;
constexpr INT kResetFollowCheck = 5;
constexpr INT kResetFollowOut = 7;
constexpr INT kResetFollowOutWait = 8;
constexpr INT kResetStop = 10;
constexpr INT kResetAxis = 15;

constexpr INT kSensorCapacitive = 1;
constexpr INT kSensorExternalHead = 2;
constexpr INT kNcCalibration = 2;

// The height-sensor branch of the container: the blocks that measure the height and calibrate.
enum class Branch { kNone, kExternalHead, kPlcCalibration, kNcCalibration };

// The branch the sensor settings choose, unless a block of another branch still runs a calibration
// or a descent: that one keeps the sensor and kind it started with and is scanned until it ends (a
// parameter download that changes G_NSENSOR or G_BNCALCONTROLTYPE meanwhile takes effect then).
Branch sensor_branch(FB_ZAXISLISTEN* data__) {
  FB_ZAXISLISTEN& b = *data__;
  // The running checks come before the settings because a block of an unselected branch is not
  // scanned and could not finish. Example: G_NSENSOR changes from 1 to 2 while
  // FBZAXISCAL.NCALIBRATESTATE is 5; the result stays kPlcCalibration until both states of
  // FBZAXISCAL are 0, and only then becomes kExternalHead.
  if (b.FBZAXISNCCAL.NCALIBRATESTATE.value != 0) return Branch::kNcCalibration;
  if (b.FBZAXISCAL.NCALIBRATESTATE.value != 0 || b.FBZAXISCAL.NTOUCHCALIBRATESTATE.value != 0)
    return Branch::kPlcCalibration;
  if (b.FBZAXISPRESTERCAL.NVELSTATE.value != 0) return Branch::kExternalHead;
  const INT sensor = ZG(G_NSENSOR);
  if (sensor == kSensorExternalHead) return Branch::kExternalHead;
  // With a sensor setting other than 1 or 2 no measuring block is scanned, and the container skips
  // the touch panel block too.
  if (sensor != kSensorCapacitive) return Branch::kNone;
  return ZG(G_BNCALCONTROLTYPE) == kNcCalibration ? Branch::kNcCalibration : Branch::kPlcCalibration;
}

// Moves at most one step per scan. A following Z that ends its following and stops normally goes
// through 3, 5, 7, 8, 10 and 15; one in error stop goes from 3 straight to 15.
void reset_sequence(FB_ZAXISLISTEN* data__) {
  FB_ZAXISLISTEN& b = *data__;
  const DINT axis_state = ZAXISSTATE();
  // Clearing alarms starts the sequence only when Z is in error stop and G_DCURPLCSTATE is not 1;
  // otherwise it leaves the axis alone.
  const bool clear_on_error =
      ZG(G_BCLEARALARM) && ZG(G_DCURPLCSTATE) != 1.0 && axis_state == zaxis_state::kErrorStop;
  // The three sources share one trigger: while one of them stays true, another one coming in gives
  // no new edge. An edge during a running sequence starts it again from step 3.
  if (plc_rtrig(b.RTRIGGE_ON1, ZG(G_BPLCHARDWARERESETBUFFER) || ZG(G_BPLCNCAXISRESETBUFFER) || clear_on_error))
    plc_set_member(b.ZRESTSTATE, kResetStart);

  switch (b.ZRESTSTATE.value) {
    case kResetStart:
      plc_set_member(b.ZRESTSTATE, axis_state == zaxis_state::kErrorStop ? kResetAxis : kResetFollowCheck);
      break;
    case kResetFollowCheck:
      plc_set_member(b.ZRESTSTATE, axis_state == zaxis_state::kFollowing ? kResetFollowOut : kResetStop);
      break;
    case kResetFollowOut:
      // The request is raised once here, and its outcome is first polled in the next scan.
      ZSET(G_BZFOLLOWCLOSE, true);
      plc_set_member(b.ZRESTSTATE, kResetFollowOutWait);
      break;
    case kResetFollowOutWait:
      // A failed follow-out still ends in the axis reset, which takes Z out of following itself; a
      // pause or a stop ends the sequence.
      switch (zaxis_follow_out_wait(data__)) {
        case ZFollowOut::kDone: plc_set_member(b.ZRESTSTATE, kResetStop); break;
        case ZFollowOut::kFailed: plc_set_member(b.ZRESTSTATE, kResetAxis); break;
        default:
          if (ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER)) plc_set_member(b.ZRESTSTATE, kResetIdle);
          break;
      }
      break;
    case kResetStop:
      // A disabled Z skips the stop and goes directly to the axis reset.
      if (axis_state == zaxis_state::kDisabled) {
        plc_set_member(b.ZRESTSTATE, kResetAxis);
        break;
      }
      // The step repeats while the stop is still under way. Only a completed stop with
      // G_NFOLLOWMODE at 0 goes on to the axis reset; with another follow mode, or a stop that
      // ended otherwise, the sequence ends without it.
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
        plc_set_member(b.ZRESTSTATE, w == StopWait::kStopped && ZG(G_NFOLLOWMODE) == 0 ? kResetAxis : kResetIdle);
      break;
    case kResetAxis:
      ZIN(G_ZRESET, EXECUTE, 1);
      // An error ends the step just as done does, without a retry. EXECUTE is dropped in both
      // cases so that the next reset can raise it afresh.
      if (ZOUT(G_ZRESET, DONE) || ZOUT(G_ZRESET, ERROR)) {
        ZIN(G_ZRESET, EXECUTE, 0);
        plc_set_member(b.ZRESTSTATE, kResetIdle);
      }
      break;
    default:
      break;
  }
}

}  // namespace

// Each sub-block the body scans is a member of this instance and gets its init here with the same
// retain flag, so a block added to the body needs its init added here as well.
void FB_ZAXISLISTEN_init__(FB_ZAXISLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_ZAXISABSCONTROL_init__(&data__->FBZAIXSABS, retain);
  FB_ZAXISCALCONTROL_init__(&data__->FBZAXISCAL, retain);
  FB_ZACTMOVE_MOTION_init__(&data__->FBZAXISACTMOTION, retain);
  FB_ZAXISHOMECONTROL_init__(&data__->FBZAXISHOME, retain);
  FB_ZAXISJOGCONTROL_init__(&data__->FBZAXISJOG, retain);
  FB_ZAXISRELCONTROL_init__(&data__->FBZAXISREL, retain);
  FB_ZAXISPOWERCONTROL_init__(&data__->FBZAXISPOWER, retain);
  FB_ZAXISFOLLOWCONTROL_init__(&data__->FBZAXISFOLLOW, retain);
  FB_ZAXISLIFTSETCOORD_init__(&data__->FBZAXISLIFT, retain);
  FB_ZAXISTOUCHPANEL_init__(&data__->FBZAXISTOUCHPANEL, retain);
  FB_ZAXISPRESTERCAL_init__(&data__->FBZAXISPRESTERCAL, retain);
  FB_ZAXISNEGSOFTLIMIT_init__(&data__->FBZAXISNEGSOFTLIMIT, retain);
  FB_AUTOZCHANGEFOLLOWKP_init__(&data__->AUTOZCHANGEFOLLOWKP, retain);
  FB_CYCLEZRELMOVE_init__(&data__->CYCLEZRELMOVE, retain);
  R_TRIG_init__(&data__->RTRIGGE_ON1, retain);
  R_TRIG_init__(&data__->RTRIGGE_ON2, retain);
  SSA_init__(&data__->ZPOSFBTOSAVE, retain);
  plc_init_member(data__->ZRESTSTATE, 0, retain);
  FB_ZAXISLEAPFROG_init__(&data__->FBZAXISLEAPFROG, retain);
  FB_ZAXISFOLLOWSMOOTH_init__(&data__->FBZAXISFOLLOWSMOOTH, retain);
  FB_ZAXISNCCAL_init__(&data__->FBZAXISNCCAL, retain);
  FB_ZAXISREALTIMECAL_init__(&data__->FBZAXISREALTIMECAL, retain);
  FB_ZAXISSELFTUNING_init__(&data__->FBZAXISSELFTUNING, retain);
  FB_ZAXISLISTEN_REFS(ZAXIS_BIND_REF)
  FB_ZAXISLISTEN_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

// The call order decides which values a block sees. The jog, for example, reads G_NTESTLIFTSTATE
// before the lift block writes it, so it acts on the lift state of the previous scan.
// FBZAXISACTMOTION comes last, so it runs with the requests the blocks above have set in this
// scan.
void FB_ZAXISLISTEN_body__(FB_ZAXISLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISLISTEN& b = *data__;

  FB_ZAXISABSCONTROL_body__(&b.FBZAIXSABS);

  const Branch branch = sensor_branch(data__);
  switch (branch) {
    case Branch::kExternalHead:
      FB_ZAXISPRESTERCAL_body__(&b.FBZAXISPRESTERCAL);
      break;
    case Branch::kNcCalibration:
      FB_ZAXISNCCAL_body__(&b.FBZAXISNCCAL);
      FB_ZAXISREALTIMECAL_body__(&b.FBZAXISREALTIMECAL);
      break;
    case Branch::kPlcCalibration:
      FB_ZAXISCALCONTROL_body__(&b.FBZAXISCAL);
      break;
    default:
      break;
  }
  if (branch != Branch::kNone) FB_ZAXISTOUCHPANEL_body__(&b.FBZAXISTOUCHPANEL);
  // Outside the NC calibration branch the real-time calibration instance is switched off in every
  // scan; it would otherwise keep the ENABLE it last had after a change of branch.
  if (branch != Branch::kNcCalibration) ZIN(FBZREALTIMECAL, ENABLE, 0);

  // Updated after the sensor blocks and before the motion blocks, so the two groups run on either
  // side of this change.
  ZSET(G_FLASTCOORD, ZG(G_DICURRENTPOSZ));

  FB_ZAXISHOMECONTROL_body__(&b.FBZAXISHOME);
  FB_ZAXISJOGCONTROL_body__(&b.FBZAXISJOG);
  FB_ZAXISRELCONTROL_body__(&b.FBZAXISREL);
  FB_ZAXISPOWERCONTROL_body__(&b.FBZAXISPOWER);
  FB_ZAXISLIFTSETCOORD_body__(&b.FBZAXISLIFT);
  FB_ZAXISFOLLOWCONTROL_body__(&b.FBZAXISFOLLOW);
  FB_ZAXISLEAPFROG_body__(&b.FBZAXISLEAPFROG);
  FB_ZAXISNEGSOFTLIMIT_body__(&b.FBZAXISNEGSOFTLIMIT);
  FB_ZAXISFOLLOWSMOOTH_body__(&b.FBZAXISFOLLOWSMOOTH);
  FB_ZAXISSELFTUNING_body__(&b.FBZAXISSELFTUNING);

  // Runs after the motion blocks, so what it writes to the shared Z instances replaces what they
  // wrote in the same scan.
  reset_sequence(data__);

  FB_AUTOZCHANGEFOLLOWKP_body__(&b.AUTOZCHANGEFOLLOWKP);

  // The request is cleared once served, which rearms the trigger: each new request latches the
  // actual position of Z once.
  if (plc_rtrig(b.RTRIGGE_ON2, ZG(G_FREADZAXISPOSFBDOWN) != 0)) {
    ZSET(G_FZAXISPOSFBDOWN, b.AXIS_Z.value->NCTOPLC.ACTPOS);
    plc_set_member(b.ZPOSFBTOSAVE.ENABLE, 1);
    SSA_body__(&b.ZPOSFBTOSAVE);
    ZSET(G_FREADZAXISPOSFBDOWN, false);
  }

  FB_CYCLEZRELMOVE_body__(&b.CYCLEZRELMOVE);
  FB_ZACTMOVE_MOTION_body__(&b.FBZAXISACTMOTION);
}
