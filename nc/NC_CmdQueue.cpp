// Immediate command intake: one entry of the command ring per cycle, admitted or refused
// by axis state, answered at once or handed to the mode that carries it out.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

// Each entry passes one pipeline: NC_HandleCmdQueue checks the front entry against the axis state
// and for finite values, marks it active and gives it to Execute. Execute returns an answer at
// once, or records the slot in stMove and returns -1, so that the mode it started answers later.
// The entry is popped either way, so later answers go through HeldSlot, which proves that the slot
// still belongs to the running command. The coupling functions answer twice, on engaging and on
// ending. NC_ClearSingleCmd empties the rings without starting moves.
int NC_CheckCmdState(int state, int cmd) {
  // The range test depends on the numeric order of the command codes, so a code added below Stop
  // counts as admitted during motion.
  const bool to_stop = cmd >= 0 && cmd <= AxisCmd_Stop;  // buffered codes and Stop
  switch (state) {
    case MC_Axis_Disabled:
      // Home passes here whatever its homing mode; Execute then narrows it to MC_UnHome and
      // MC_Direct on a disabled axis.
      if (cmd == AxisCmd_Home || cmd == AxisCmd_GearIn || cmd == AxisCmd_Reset || cmd == AxisCmd_SetPosition)
        return 0;
      if (cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut) return MC_ERROR_AXIS_NOT_COUPLING;
      return MC_ERROR_AXIS_NO_POWER;
    case MC_Axis_ErrorStop:
      // Home is narrowed again in Execute: in this state only MC_UnHome goes through.
      return (cmd == AxisCmd_Home || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_ERRORSTOP;
    case MC_Axis_Stopping:
      return (cmd == AxisCmd_Stop || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_STOPPING;
    case MC_Axis_Homing:
      return (cmd == AxisCmd_Stop || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_HOMING;
    case MC_Axis_DiscreteMotion:
    case MC_Axis_ContinousMotion:
      // Tested before to_stop, so FollowOut gets this answer whichever side of the Stop code its
      // number lies on.
      if (cmd == AxisCmd_FollowOut) return MC_ERROR_CURMODE_NOT_FOLLOWIN;
      if (to_stop || cmd == AxisCmd_FlyingSaw || cmd == AxisCmd_Reset) return 0;
      return state == MC_Axis_DiscreteMotion ? MC_ERROR_AXIS_IS_DISCRETEMOTION : MC_ERROR_AXIS_IS_CONTINOUSMOTION;
    case MC_Axis_SynchronizedMotion:
      // Even Stop and Reset are refused while coupled; the coupling has to be left with GearOut or
      // CamOut first.
      return (cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut) ? 0 : MC_ERROR_AXIS_IS_COUPLING;
    case MC_Axis_Following:
      return (to_stop || cmd == AxisCmd_FlyingSaw || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_FOLLOWING;
    case MC_Axis_GantrySlave:
      return MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE;
    case MC_Axis_EncoderAxis:
      return (cmd == AxisCmd_Reset || cmd == AxisCmd_SetPosition) ? 0 : MC_ERROR_AXIS_TYPE_IS_ENCODER;
    case MC_Axis_Calibration:
      return (cmd == AxisCmd_Stop || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_CALIBRATING;
    case MC_Axis_SelfTuning:
      return (cmd == AxisCmd_Stop || cmd == AxisCmd_Reset) ? 0 : MC_ERROR_AXIS_IS_SELFTUNING;
    case MC_Axis_Reset:
      return MC_ERROR_AXIS_IS_RESET;
    case MC_Axis_Interpolation:
      return MC_ERROR_AXIS_IS_INTERPOLATING;
    default:
      // States without a case of their own admit everything except the commands that leave a
      // following or a coupling, since there is none to leave.
      if (cmd == AxisCmd_FollowOut) return MC_ERROR_CURMODE_NOT_FOLLOWIN;
      if (cmd == AxisCmd_GearOut || cmd == AxisCmd_CamOut) return MC_ERROR_AXIS_NOT_COUPLING;
      return 0;
  }
}

void NC_CmdFeedBack(int a, int idx, int error_id) {
  // An index of -1 stands for no running command, so it is ignored here instead of reaching the
  // buffer.
  if (idx < 0 || idx >= AXIS_CMD_QUEUE_NUM) return;
  Axis_Cmd_t &e = NC_Axis(a).CmdQueue.CmdBuf[idx];
  if (error_id == MC_ERROR_NO_ERROR)
    nc_ring::finish_done(e);
  else
    nc_ring::finish_error(e, error_id);
}

namespace {

// The slot of the running command while it still holds it: same code and producer index, not
// posted again, and (with `active`) not yet answered.
Axis_Cmd_t *HeldSlot(int a, bool active) {
  const NC_private_move_t &mv = NC_Priv(a).stMove;
  const int idx = mv.iCmdIdx;
  if (idx < 0 || idx >= AXIS_CMD_QUEUE_NUM) return nullptr;
  MC_Axis_CmdQueue &q = NC_Axis(a).CmdQueue;
  Axis_Cmd_t &e = q.CmdBuf[idx];
  const int32_t rd = nc_ring::load_relaxed(q.RdIdx);
  // The acquire load keeps the reads of the slot's fields below from being moved ahead of the
  // write index.
  const int32_t wd = nc_ring::load_acquire(q.WdIdx);
  // Both indices are read back from the segment: only ones in range say anything.
  const bool posted_again = nc_ring::in_range<AXIS_CMD_QUEUE_NUM>(rd) && nc_ring::in_range<AXIS_CMD_QUEUE_NUM>(wd) &&
                            nc_ring::distance<AXIS_CMD_QUEUE_NUM>(rd, idx) <
                                nc_ring::distance<AXIS_CMD_QUEUE_NUM>(rd, wd);
  // A slot between read and write index is waiting again: with read 3 and write 6, slot 4 is at
  // distance 1, less than 3, and no longer belongs to the old command. The same holds for a slot
  // just taken in Execute until NC_HandleCmdQueue pops it, so it cannot be answered through here
  // before that.
  if ((!active || nc_ring::load_flag(e.Active)) && e.Type == mv.iCmdType && e.iBufidx == mv.iCmdBufidx &&
      !posted_again)
    return &e;
  return nullptr;
}

// Only the gearing commands carry StartSync; in the other records that byte is another field.
bool CarriesStartSync(const Axis_Cmd_t &e) { return e.Type == AxisCmd_GearIn || e.Type == AxisCmd_FlyingSaw; }

}  // namespace

const Axis_Cmd_t *NC_CurCmdSlot(int a) { return HeldSlot(a, true); }

// Same lookup as NC_CurCmdSlot, for callers that have to write to the entry.
Axis_Cmd_t *NC_CurCmdEntry(int a) { return HeldSlot(a, true); }

void NC_CurCmdFeedBack(int a, int error_id) {
  NC_private_move_t &mv = NC_Priv(a).stMove;
  if (NC_CurCmdSlot(a) != nullptr) NC_CmdFeedBack(a, mv.iCmdIdx, error_id);
  // Cleared even when the slot was no longer held, so a second call finds nothing to answer.
  mv.iCmdIdx = -1;
}

// Answers the command as done but keeps iCmdIdx, because NC_CoupleCmdEnd still needs the slot when
// the coupling ends.
void NC_CoupleCmdEngaged(int a) {
  if (NC_CurCmdSlot(a) != nullptr) NC_CmdFeedBack(a, NC_Priv(a).stMove.iCmdIdx, 0);
}

void NC_CoupleCmdEnd(int a, int error_id) {
  NC_private_move_t &mv = NC_Priv(a).stMove;
  // Looked up without the active condition: a coupling that engaged has already been answered, and
  // its entry must still be found to drop StartSync and to replace that answer with error_id.
  if (Axis_Cmd_t *e = HeldSlot(a, false)) {
    if (CarriesStartSync(*e)) nc_ring::store_flag(e->CmdData.MoveGearGeneric.StartSync, false);
    NC_CmdFeedBack(a, mv.iCmdIdx, error_id);
  }
  mv.iCmdIdx = -1;
}

void NC_SetStartSync(int a, bool on) {
  Axis_Cmd_t *e = HeldSlot(a, true);
  // Has no effect once the command has been answered, as the lookup asks for an active entry.
  if (e != nullptr && CarriesStartSync(*e)) nc_ring::store_flag(e->CmdData.MoveGearGeneric.StartSync, on);
}

namespace {

bool Finite(double x) { return std::isfinite(x); }

double AbsD(double x) { return x < 0 ? -x : x; }

// The command values the intake uses are finite numbers.
bool CmdValuesFinite(const Axis_Cmd_t &e) {
  const Axis_MotionData &d = e.CmdData;
  // NaN fails every comparison, so range checks further on could let it through; the values are
  // tested here before Execute changes anything.
  switch (e.Type) {
    case AxisCmd_Stop: return Finite(d.MoveStop.Dcc) && Finite(d.MoveStop.Jerk);
    case AxisCmd_Home: return Finite(d.MoveHome.Distance) && Finite(d.MoveHome.Position);
    case AxisCmd_GearIn:
    case AxisCmd_FlyingSaw: {
      const MoveGearGeneric_ctrl &g = d.MoveGearGeneric;
      return Finite(g.RatioNumerator) && Finite(g.MasterSyncPosition) && Finite(g.SlaveSyncPosition) &&
             Finite(g.Vel) && Finite(g.Acc) && Finite(g.Dcc) && Finite(g.Jerk);
    }
    case AxisCmd_MultiMaster: {
      const MoveMultiMaster_ctrl &m = d.MoveMultiMaster;
      return Finite(m.Acc) && Finite(m.Dcc) && Finite(m.Jerk);
    }
    case AxisCmd_CamIn: {
      const MoveCamIn_ctrl &c = d.MoveCamIn;
      return Finite(c.MasterOffset) && Finite(c.SlaveOffset) && Finite(c.MasterScaling) && Finite(c.SlaveScaling);
    }
    case AxisCmd_SelfTuning: {
      const MoveSelfTuning_ctrl &t = d.MoveSelfTuning;
      return Finite(t.CurHeight) && Finite(t.CF) && Finite(t.FH) && Finite(t.Acc);
    }
    case AxisCmd_Calibration: {
      const MoveHeightCalibrate_ctrl &h = d.HeightCalibrate;
      return Finite(h.Accuracy) && Finite(h.Stability) && Finite(h.HitPanelCap) && Finite(h.BodyCap);
    }
    case AxisCmd_SetPosition: return Finite(d.SetPosition.Position);
    // Execute reads no command data for the codes that have no case here.
    default: return true;
  }
}

// A master of a coupling must be another configured axis.
bool ValidMaster(int a, int master) { return NC_AxisConfigured(master) && master != a; }

// Stores the identity that HeldSlot compares later. It overwrites the previous command's slot, so
// that command must be answered before this is called.
void TakeSlot(int a, int slot, const Axis_Cmd_t &e) {
  NC_private_move_t &mv = NC_Priv(a).stMove;
  mv.iCmdIdx = slot;
  mv.iCmdType = e.Type;
  mv.iCmdBufidx = e.iBufidx;
}

// A command admitted while another one still holds the axis (a homing, gear-in or set position
// on an axis that is disabled or in error, where a stop, calibration, self-tuning or homing may
// still run) displaces it: the displaced command is answered 51, as a reset answers it, and its
// mode ends.
void DisplaceCurCmd(int a) {
  // Callers set their own mode after this call; the other way round, the new mode would be
  // replaced by idle.
  if (NC_AbortCurCmd(a)) NC_Priv(a).iCurMode = Mode_IDLE;
}

void SetPosition(int a, const ManageSetPosition_ctrl &sp) {
  NC_private_axis_t &p = NC_Priv(a);
  // With Mode set the value is a shift, otherwise a target. At set position 100, Position 30 gives
  // a delta of 30 with Mode set and of -70 without. The set position itself is not changed here.
  p.fDelta = sp.Mode ? sp.Position : sp.Position - p.fCurSetPos;
}

// Carries out an admitted command; the answer, or -1 when a mode answers later.
int Execute(int a, int slot, const Axis_Cmd_t &e) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  NC_Couple_t &cp = p.stCouple;
  double *ratio_pins = NC_Axis(a).PlcToNc.dPlcSet;
  switch (e.Type) {
    case AxisCmd_Stop: {
      // The running command is aborted while stMove still names its slot; TakeSlot below then
      // overwrites that record.
      NC_AbortCurCmd(a);
      NC_Reset_MoveQueue(a);
      TakeSlot(a, slot, e);
      // The command can only soften the stop: with an axis deceleration of 1000, a command value
      // of 500 or -500 gives 500, while 0 or 2000 gives 1000.
      NC_StopLimits(a, e.CmdData.MoveStop.Dcc, e.CmdData.MoveStop.Jerk, &p.stMove.fDcc, &p.stMove.fJerk);
      // A second Stop during a stop must not record Mode_Stop as the previous mode or start the
      // sequence over; it only brings new limits and takes over the slot.
      if (p.iCurMode != Mode_Stop) {
        p.iCurMode_1 = p.iCurMode;
        p.iStopSwitchFlag = 10;
      }
      p.iCurMode = Mode_Stop;
      return -1;
    }
    case AxisCmd_Home: {
      const int mode = e.CmdData.MoveHome.HomingMode;
      if (mode < MC_DefaultHoming || mode > MC_ResetCalibration) return MC_ERROR_PARAMETER_NOT_CORRECT;
      // Completes the state check, which could not see the homing mode. All refusals come before
      // DisplaceCurCmd, so a refused homing leaves the running command alone.
      if (p.iAxisState == MC_Axis_Disabled && mode != MC_UnHome && mode != MC_Direct) return MC_ERROR_AXIS_NO_POWER;
      if (p.iAxisState == MC_Axis_ErrorStop && mode != MC_UnHome) return MC_ERROR_AXIS_IS_ERRORSTOP;
      DisplaceCurCmd(a);
      p.iCurMode = Mode_Home;
      p.iHomeSwitchFlag = 0;
      // The data are copied because the entry is popped in this cycle and its slot may be filled
      // again while the homing runs.
      p.stHomeCmd = e.CmdData.MoveHome;
      TakeSlot(a, slot, e);
      return -1;
    }
    case AxisCmd_GearIn: {
      const MoveGearGeneric_ctrl &g = e.CmdData.MoveGearGeneric;
      if (g.RatioDenominator == 0) return MC_ERROR_DENOMINATOR_IS_ZRRO;
      if (!ValidMaster(a, g.Master)) return MC_ERROR_MASTER_CONFIG_ERROR;
      // The catch-up types come as AxisCmd_FlyingSaw, whose intake plans the catch-up.
      if (g.SlaveType != MC_GearType_Linear && g.SlaveType != MC_GearType_Dynamic)
        return MC_ERROR_PARAMETER_NOT_CORRECT;
      const bool dynamic = g.SlaveType == MC_GearType_Dynamic;
      const double acc = PM_Min_Nonzero(para.dData[AxisAcc], AbsD(g.Acc));
      // A dynamic gear follows its ratio at most one acceleration step per cycle: without
      // an acceleration it would be in gear and never follow.
      if (dynamic && !Plan_AccUsable(acc)) return MC_ERROR_AXIS_CONFIG_ERROR;
      // From here on nothing is refused, so the old command is given up only for one that really
      // starts.
      DisplaceCurCmd(a);
      TakeSlot(a, slot, e);
      if (dynamic) {
        p.stMove.fAcc = acc;
        p.stMove.fDcc = PM_Min_Nonzero(para.dData[AxisDcc], AbsD(g.Dcc));
        p.stMove.fJerk = PM_Min_Nonzero(para.dData[AxisJerk], AbsD(g.Jerk));
        cp.fCalVel_1 = 0.0;
      }
      p.iCurMode = Mode_GearIn;
      cp.Master[0] = g.Master;
      cp.fGearRatio[0] = g.RatioNumerator / g.RatioDenominator;
      // The pin gets the same ratio, so the PLC's ratio input does not keep a value from an
      // earlier coupling. A numerator of 3 and a denominator of 2 give 1.5.
      ratio_pins[PTN_GearRatio1] = cp.fGearRatio[0];
      cp.num = 1;
      cp.iGearRunSwitchFlag = 0;
      cp.iSlaveType = g.SlaveType;
      return -1;
    }
    case AxisCmd_MultiMaster: {
      const MoveMultiMaster_ctrl &m = e.CmdData.MoveMultiMaster;
      // The first pass only validates and counts, so a bad master is refused before any coupling
      // field changes.
      int masters = 0;
      for (int i = 0; i < MULTI_MASTER_NUM; ++i) {
        if (m.Master[i] == NC_NO_AXIS) continue;
        if (!ValidMaster(a, m.Master[i])) return MC_ERROR_MASTER_CONFIG_ERROR;
        ++masters;
      }
      if (masters == 0) return MC_ERROR_MASTER_CONFIG_ERROR;
      p.iCurMode = Mode_GearInMulti;
      TakeSlot(a, slot, e);
      // The second pass packs the used entries to the front: masters 5, none, 7 become Master[0] =
      // 5 and Master[1] = 7 with num 2.
      cp.num = 0;
      for (int i = 0; i < MULTI_MASTER_NUM; ++i) {
        if (m.Master[i] == NC_NO_AXIS) continue;
        cp.Master[cp.num] = m.Master[i];
        cp.fGearRatio[cp.num] = m.Ratio[i];
        ++cp.num;
      }
      // Pins follow the packed order, so in that case the ratio of the command's third entry lands
      // on the second pin.
      for (int i = 0; i < MULTI_MASTER_NUM; ++i) ratio_pins[PTN_GearRatio1 + i] = cp.fGearRatio[i];
      cp.iSlaveType = 0;
      cp.iGearRunSwitchFlag = 0;
      return -1;
    }
    case AxisCmd_GearOut:
    case AxisCmd_CamOut:
      // Each command refuses the other's coupling; a multi-master coupling can be left with either
      // of them.
      if (e.Type == AxisCmd_GearOut && p.iCurMode == Mode_CamIn) return MC_ERROR_AXIS_IS_CAMIN;
      if (e.Type == AxisCmd_CamOut && p.iCurMode == Mode_GearIn) return MC_ERROR_AXIS_IS_GEARIN;
      // The coupling command gets its final answer before its masters are dropped.
      NC_CoupleCmdEnd(a, MC_ERROR_COMMANDABORT);
      cp.num = 0;
      // A powered slave still moving, say at a coupled velocity of 5, keeps fCalVel and goes on in
      // the coupled-velocity mode. One at rest or without power skips this branch.
      if (AbsD(cp.fCalVel) > 1e-6 && p.bPower) {
        cp.iCoupleVelSwitchFlag = 0;
        p.iCurMode = Mode_CoupleVel;
      } else if (p.stPlan.active && !p.stPlan.done) {
        // A cam still positioning the slave: the positioning move comes to rest under the
        // coupled-velocity mode, which then leaves to idle.
        cp.fCalVel = 0.0;
        NC_AxisPlanStop(a, &p.stPlan);
        cp.iCoupleVelSwitchFlag = 10;
        p.iCurMode = Mode_CoupleVel;
      } else {
        cp.fCalVel = 0.0;
        p.iCurMode = Mode_IDLE;
      }
      // The out command is answered as done right away, even if the slave is still coming to rest.
      return 0;
    case AxisCmd_FlyingSaw: {
      const MoveGearGeneric_ctrl &g = e.CmdData.MoveGearGeneric;
      if (g.RatioDenominator == 0) return MC_ERROR_DENOMINATOR_IS_ZRRO;
      if (!ValidMaster(a, g.Master)) return MC_ERROR_MASTER_CONFIG_ERROR;
      if (g.SlaveType != MC_GearType_FlySaw_Pos && g.SlaveType != MC_GearType_FlySaw_Vel)
        return MC_ERROR_PARAMETER_NOT_CORRECT;
      // The planners below receive no command values as arguments, so the coupling fields have to
      // be filled before they are called.
      cp.iSlaveType = g.SlaveType;
      cp.Master[0] = g.Master;
      cp.fGearRatio[0] = g.RatioNumerator / g.RatioDenominator;
      cp.fMasterPos = g.MasterSyncPosition;
      cp.fSlavePos = g.SlaveSyncPosition;
      // An unset velocity becomes the axis default, and the result is capped at AxisVeloMax: 800
      // asked with a maximum of 500 gives 500.
      cp.fSlaveMaxVel = NC_VelLimit(a, g.Vel);
      cp.fSlaveMaxAcc = PM_Min_Nonzero(AbsD(g.Acc), para.dData[AxisAcc]);
      cp.fSlaveMaxDcc = PM_Min_Nonzero(AbsD(g.Dcc), para.dData[AxisDcc]);
      cp.fSlaveMaxJerk = PM_Min_Nonzero(AbsD(g.Jerk), para.dData[AxisJerk]);
      cp.num = 1;
      cp.s_1 = 0.0;
      const NC_FlySaw plan =
          g.SlaveType == MC_GearType_FlySaw_Pos ? NC_GearPos_TypeChoose(a, 5) : NC_GearVel_TypeChoose(a);
      cp.FlySaw = plan;
      // No plan: answered at once with the planner's reason (never left without an answer).
      if (!plan.flag) return plan.ErrorID > 0 ? plan.ErrorID : MC_ERROR_PARAMETER_NOT_CORRECT;
      // This command is admitted during motion, so the queued moves are dropped, but only after a
      // plan exists; a refusal returns earlier and keeps mode and queue.
      NC_Reset_MoveQueue(a);
      p.iCurMode = Mode_GearIn;
      TakeSlot(a, slot, e);
      cp.iGearRunSwitchFlag = 0;
      return -1;
    }
    case AxisCmd_CamIn: {
      const MoveCamIn_ctrl &c = e.CmdData.MoveCamIn;
      if (!ValidMaster(a, c.Master)) return MC_ERROR_MASTER_CONFIG_ERROR;
      // Written as a negated comparison so that zero and negative scalings are both refused.
      if (!(c.MasterScaling > 0.0) || !(c.SlaveScaling > 0.0)) return MC_ERROR_CAM_SCALING_INCORRECT;
      // The table number is used as an array index just below, so it must be checked first.
      if (c.CamTableID < 0 || c.CamTableID >= CAM_TABLE_NUM) return MC_ERROR_CAM_TABLEID_ERROR;
      // The copy is checked, not the segment's table, which the loader may be rewriting.
      p.stCamTable = g_NC.hal->CamTable.CamPoint[c.CamTableID];
      if (!NC_CamTableValid(p.stCamTable)) return MC_ERROR_CAM_TABLEID_ERROR;
      if (c.ActivationMode != MC_Camactivation_Instantaneous && c.ActivationMode != MC_Camactivation_NextCycle)
        return MC_ERROR_PARAMETER_NOT_CORRECT;
      if (c.StartMode < MC_StartMode_Absolute || c.StartMode > MC_StartMode_MasterRel_SlavesAbs)
        return MC_ERROR_PARAMETER_NOT_CORRECT;
      p.iCurMode = Mode_CamIn;
      // The mode works from this copy, since the ring slot is free for another command after the
      // pop.
      cp.CamIn = c;
      cp.iCamActiveSwitchFlag = 0;
      TakeSlot(a, slot, e);
      cp.iCamRunSwitchFlag = 0;
      cp.iCoupleSwitchFlag = 0;
      cp.num = 1;
      cp.Master[0] = c.Master;
      return -1;
    }
    case AxisCmd_Calibration:
      p.stCalibration.iMoveSwitchFlag = 0;
      p.iCurMode = Mode_Calibration;
      TakeSlot(a, slot, e);
      return -1;
    case AxisCmd_SelfTuning:
      TakeSlot(a, slot, e);
      // Velocity, acceleration and deceleration come from the axis's follow parameters, not from
      // the command.
      p.stMove.fVel = para.dData[FollowVel];
      p.stMove.fAcc = para.dData[FollowAcc];
      p.stMove.fDcc = para.dData[FollowDcc];
      p.stSelfTuning.iSwitchFlag = 0;
      p.stSelfTuning.iTuneStop = 0;
      p.iCurMode = Mode_SelfTuning;
      return -1;
    case AxisCmd_RTCalibration:
      p.stCalibration.iMoveSwitchFlag = 0;
      p.iCurMode = Mode_RTCalibration;
      TakeSlot(a, slot, e);
      return -1;
    case AxisCmd_Reset:
      NC_AbortCurCmd(a);
      NC_Reset_MoveQueue(a);
      // Starts the reset sequence; the entry stays active until that sequence answers it.
      p.iResetSwitchFlag = 1;
      p.iCurMode = Mode_Reset;
      TakeSlot(a, slot, e);
      return -1;
    case AxisCmd_SetPosition:
      // Displaces a command that may still run on a disabled axis, then is answered at once
      // without taking the slot record for itself.
      DisplaceCurCmd(a);
      SetPosition(a, e.CmdData.SetPosition);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

namespace {

// A read index of the axis's out of range: the ring is taken up again at the write index, what
// waited in it is answered 51, and the axis fails, so whatever the lost entries started stops.
template <typename Q>
__attribute__((noinline, cold)) void RepairRing(int a, Q &q) {
  nc_ring::resync_read(q);
  // NC_LatchError keeps an error that is already set, so the repair does not hide an earlier
  // cause.
  NC_LatchError(a, MC_ERROR_PARAMETER_NOT_CORRECT);
}

}  // namespace

void NC_RepairRing(int a, MC_Axis_CmdQueue &q) { RepairRing(a, q); }

void NC_RepairRing(int a, MC_Axis_RdWdPara &q) { RepairRing(a, q); }

void NC_RepairRing(int a, MC_Axis_BufQueue &q) {
  RepairRing(a, q);
  // The switch flag and start slot may refer to an entry that was just given up, so the buffered
  // sequence is put back to its beginning.
  NC_Priv(a).iBufSwitchFlag = 0;
  NC_Priv(a).iBufStartSlot = -1;
}

void NC_RepairRing(int a, MC_Superimposed_BufQueue &q) {
  RepairRing(a, q);
  NC_Priv(a).iSuperSwitchFlag = 0;
  NC_Priv(a).iSuperStartSlot = -1;
  // Without this the axis would go on counting as running a command, as NC_CommandRuns tests this
  // flag.
  NC_Priv(a).bSuperimposeding = false;
}

void NC_HandleCmdQueue(int a) {
  MC_Axis_CmdQueue &q = NC_Axis(a).CmdQueue;
  // The read index must be in range before front uses it to pick an entry.
  if (!nc_ring::read_index_ok(q)) NC_RepairRing(a, q);
  Axis_Cmd_t *e = nc_ring::front(q);
  if (e == nullptr) return;
  const int slot = nc_ring::front_index(q);
  int answer = NC_CheckCmdState(NC_Priv(a).iAxisState, e->Type);
  // The state is judged first, so a refused command reports the state error even if its values are
  // bad too.
  if (answer == 0 && !CmdValuesFinite(*e)) answer = MC_ERROR_PARAMETER_NOT_CORRECT;
  if (answer == 0) {
    nc_ring::mark_active(*e);
    answer = Execute(a, slot, *e);
    // The buffered moves are handled later in the same axis cycle and should meet the state this
    // command has produced.
    NC_RefreshAxisState(a);
  }
  if (answer >= 0) NC_CmdFeedBack(a, slot, answer);
  // Popped last: until then the slot is not free for a new entry, so the answer above cannot land
  // on a different command.
  nc_ring::pop(q);
}

// Empties both move rings completely but takes just one entry from the command ring per call. An
// error_id of 0 answers the dropped entries as done.
void NC_ClearSingleCmd(int a, int error_id) {
  MC_Axis_BufQueue &bq = NC_Axis(a).BufQueue;
  MC_Superimposed_BufQueue &sq = NC_Axis(a).SuperQueue;
  MC_Axis_CmdQueue &q = NC_Axis(a).CmdQueue;
  if (!nc_ring::read_index_ok(bq)) NC_RepairRing(a, bq);
  if (!nc_ring::read_index_ok(sq)) NC_RepairRing(a, sq);
  if (!nc_ring::read_index_ok(q)) NC_RepairRing(a, q);
  // The start slots are forgotten before the entries they may name are answered and popped.
  NC_Priv(a).iBufStartSlot = -1;
  NC_Priv(a).iSuperStartSlot = -1;
  while (Axis_Buf_t *b = nc_ring::front(bq)) {
    if (error_id == 0)
      nc_ring::finish_done(*b);
    else
      nc_ring::finish_error(*b, error_id);
    nc_ring::pop(bq);
  }
  while (Superimposed_ctrl *s = nc_ring::front(sq)) {
    if (error_id == 0)
      nc_ring::finish_done(*s);
    else
      nc_ring::finish_error(*s, error_id);
    nc_ring::pop(sq);
  }
  Axis_Cmd_t *e = nc_ring::front(q);
  if (e == nullptr) return;
  const int slot = nc_ring::front_index(q);
  int answer = error_id;
  // On this axis type Reset and SetPosition are still carried out; any other command gets error_id
  // like the rest.
  if (NC_Para(a).dData[AxisType] == 1.0) {
    if (e->Type == AxisCmd_Reset) {
      nc_ring::mark_active(*e);
      // A reset still running for an earlier slot is replaced by this one: answer it
      // rather than leave it active for good.
      NC_CurCmdFeedBack(a, MC_ERROR_COMMANDABORT);
      // Must follow the answer above, because it overwrites the slot of the earlier reset.
      TakeSlot(a, slot, *e);
      // Only the flag is set here; unlike in Execute, the axis mode stays as it is.
      NC_Priv(a).iResetSwitchFlag = 1;
      answer = -1;
    } else if (e->Type == AxisCmd_SetPosition) {
      if (CmdValuesFinite(*e)) {
        SetPosition(a, e->CmdData.SetPosition);
        answer = 0;
      } else {
        answer = MC_ERROR_PARAMETER_NOT_CORRECT;
      }
    }
  }
  // A reset leaves answer at -1 and stays active after the pop, to be answered when it ends.
  if (answer >= 0) NC_CmdFeedBack(a, slot, answer);
  nc_ring::pop(q);
}
