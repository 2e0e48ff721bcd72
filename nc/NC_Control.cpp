// The control cycle: feedback heads, channels, then the axis cycles in passes so that a
// synchronised axis always runs after its masters.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_ParaHold.h"
#include "nc/NC_Ring.h"
#include "nc/NC_StopOnError.h"

bool NC_AxisConfigured(int a) {
  return g_NC.pri != nullptr && a >= 0 && a < g_NC.pri->Axis_num && a < NC_MAX_USED_AXIS &&
         g_NC.pri->AxisPri[a] != nullptr;
}

int NC_GetAxisType(int a) {
  const double t = NC_Para(a).dData[AxisType];
  if (!(t > -1.0 && t < 4.0)) return -1;  // also NaN
  return static_cast<int>(t);
}

double NC_VelLimit(int a, double v) {
  const MC_Axis_para &para = NC_Para(a);
  double r = NC_LimitSet(v) ? v : para.dData[AxisDefaultVel];
  const double vmax = para.dData[AxisVeloMax];
  if (NC_LimitSet(vmax) && !(r <= vmax)) r = vmax;
  return r;
}

void NC_StopLimits(int a, double dcc, double jerk, double *d, double *j) {
  const MC_Axis_para &para = NC_Para(a);
  const double axis_d = Plan_AccUsable(para.dData[AxisDcc]) ? para.dData[AxisDcc] : para.dData[AxisAcc];
  const double axis_j = Plan_JerkUsable(para.dData[AxisJerk]) ? para.dData[AxisJerk] : 0.0;
  *d = PM_Min_Nonzero(axis_d, std::fabs(dcc));
  if (!Plan_AccUsable(*d)) *d = axis_d;
  *j = PM_Min_Nonzero(axis_j, std::fabs(jerk));
  if (!(*j == 0.0 || Plan_JerkUsable(*j))) *j = axis_j;
}

void NC_AxisPlanStop(int a, MQ_Plan *plan) {
  double d, j;
  NC_StopLimits(a, 0.0, 0.0, &d, &j);
  NC_Plan_Stop(plan, d, j);
}

void NC_LatchError(int a, int e) {
  NC_private_axis_t &p = NC_Priv(a);
  if (p.iErrorCode == 0) p.iErrorCode = e;
}

bool NC_GetErrorStop(int a) { return NC_Priv(a).bErrorLevel && NC_Para(a).bData[StopTypeInError] != 0; }

bool NC_CommandRuns(int a) {
  const NC_private_axis_t &p = NC_Priv(a);
  return (p.iCurMode != Mode_IDLE && p.iCurMode != Mode_Reset) || p.iBufSwitchFlag != 0 || p.bSuperimposeding;
}

void NC_ControllerHandler(void *, long) { NC_MotionControl_Module(g_NC.pri->Chan_num, g_NC.pri->Axis_num); }

void NC_SingleCycleInit() {
  for (int a = 0; a < g_NC.pri->Axis_num; ++a) NC_Priv(a).bUpdate = false;
}

namespace {

int MasterCount(const NC_Couple_t &c) { return c.num < 0 ? 0 : (c.num > NC_COUPLE_MAX ? NC_COUPLE_MAX : c.num); }

// Every master of a synchronised axis has run in this call. A master entry that names no
// configured axis has nothing to wait for and counts as ready.
bool MastersReady(int a) {
  const NC_Couple_t &c = NC_Priv(a).stCouple;
  for (int i = 0, num = MasterCount(c); i < num; ++i) {
    const int m = c.Master[i];
    if (NC_AxisConfigured(m) && !NC_Priv(m).bUpdate) return false;
  }
  return true;
}

// Axis a waits, directly or through other waiting axes, on itself.
bool WaitsOnItself(int a) {
  bool seen[NC_AXIS_SLOT_NUM] = {};
  int queue[NC_AXIS_SLOT_NUM];
  int head = 0, tail = 0;
  auto push_masters = [&](int x) {
    const NC_Couple_t &c = NC_Priv(x).stCouple;
    if (NC_Priv(x).iAxisState != MC_Axis_SynchronizedMotion) return;
    for (int i = 0, num = MasterCount(c); i < num; ++i) {
      const int m = c.Master[i];
      if (!NC_AxisConfigured(m) || NC_Priv(m).bUpdate || seen[m]) continue;
      seen[m] = true;
      queue[tail++] = m;
    }
  };
  push_masters(a);
  while (head < tail) {
    const int m = queue[head++];
    if (m == a) return true;
    push_masters(m);
  }
  return false;
}

// Axes whose masters wait on each other would never run again. Each axis on such a
// cycle gets a latched axis error and leaves its coupling, braking from its coupled velocity
// within its own limits.
bool BreakMasterCycles() {
  bool on_cycle[NC_AXIS_SLOT_NUM] = {};
  bool broken = false;
  for (int a = 0; a < g_NC.pri->Axis_num; ++a) {
    on_cycle[a] = !NC_Priv(a).bUpdate && WaitsOnItself(a);
    broken = broken || on_cycle[a];
  }
  for (int a = 0; a < g_NC.pri->Axis_num; ++a) {
    if (!on_cycle[a]) continue;
    NC_private_axis_t &p = NC_Priv(a);
    p.iErrorCode = MC_ERROR_MASTER_CONFIG_ERROR;
    p.iErrorBuf = MC_ERROR_MASTER_CONFIG_ERROR;
    NC_CoupleCmdEnd(a, MC_ERROR_MASTER_CONFIG_ERROR);
    p.stCouple.num = 0;
    NC_CoupleVel_Brake(a);
    p.iAxisState = MC_Axis_ErrorStop;
  }
  return broken;
}

// Passes over the axes until each has run (at most NC_MAX_PASSES); true when all ran.
bool RunPasses(int axis_num) {
  for (int pass = 0; pass < NC_MAX_PASSES; ++pass) {
    int finished = 0;
    for (int a = 0; a < axis_num; ++a)
      if (NC_SingleControl(a)) ++finished;
    if (finished >= axis_num) return true;
  }
  return false;
}

}  // namespace

void NC_ParaHoldCycle() {
  MC_Para_t &para = g_NC.hal->Para;
  if (nc_para_hold::Lease(__atomic_load_n(nc_para_hold::Word(para), __ATOMIC_RELAXED)) == 0) {
    g_NC.ParaHoldNs = 0;
    return;
  }
  g_NC.ParaHoldNs += g_NC.PeriodNs;
  const long ms = g_NC.ParaHoldNs / 1000000;
  if (ms == 0) return;
  g_NC.ParaHoldNs -= ms * 1000000;
  nc_para_hold::Tick(para, static_cast<uint32_t>(ms));
}

void NC_MotionControl_Module(int chan_num, int axis_num) {
  NC_ParaHoldCycle();
  for (int a = 0; a < axis_num; ++a) NC_UpdateCycleHead(a);
  for (int c = 0; c < chan_num; ++c) NC_MultipleControl(c);
  NC_SingleCycleInit();
  if (!RunPasses(axis_num) && BreakMasterCycles()) RunPasses(axis_num);
}

void NC_UpdateCycleHead(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  // Feedback that is no count keeps the last position and faults the axis.
  p.bFeedbackFault = !NC_FeedbackUsable(*g_NC.pin->Pin[a].fMotorPosFb);
  if (p.bFeedbackFault) {
    p.fCurActVel = 0.0;
    p.fCurActH = NC_GetH(a);
    return;
  }
  NC_CountCycle(a);
  const double pos = NC_PosFbCycle(a);
  // A position the scale and offsets cannot make a number of is no feedback either.
  if (!std::isfinite(pos)) {
    p.bFeedbackFault = true;
    p.fCurActVel = 0.0;
    p.fCurActH = NC_GetH(a);
    return;
  }
  p.fCurActPos = pos;
  p.fCurActVel = (pos - p.fCurActPos_1) / g_NC.ServoPeriod;
  p.fCurActPos_1 = pos;
  p.fCurActH = NC_GetH(a);
}

namespace {

// A move its planner cannot plan holds the axis at rest without an end: the axis fails with the
// configuration error, which answers whatever waits on the move.
__attribute__((noinline, cold)) void MoveRefused(int a, MQ_Plan *plan) {
  plan->refused = false;
  NC_LatchError(a, MC_ERROR_AXIS_CONFIG_ERROR);
}

}  // namespace

namespace {

bool TakesCommands(int type) { return type == AxisType_ContinuousAxis || type == AxisType_GantryMaster; }
bool DrivesADrive(int type) { return TakesCommands(type) || type == AxisType_GantrySlave; }

// The axis type changed under the axis (the parameter ring refuses that while anything runs; the
// block itself may be written directly). An axis that stops taking commands ends what it ran, each
// command and entry answered 51; one that stops driving its drive switches it off first.
__attribute__((noinline, cold)) void AxisTypeChanged(int a, int from, int to) {
  NC_private_axis_t &p = NC_Priv(a);
  if (TakesCommands(from) && !TakesCommands(to) && (NC_CommandRuns(a) || p.stCouple.num != 0)) {
    NC_AbortCurCmd(a);
    if (p.iCurMode == Mode_GearIn || p.iCurMode == Mode_GearInMulti || p.iCurMode == Mode_CamIn)
      NC_CoupleCmdEnd(a, MC_ERROR_COMMANDABORT);
    else
      NC_CurCmdFeedBack(a, MC_ERROR_COMMANDABORT);
    p.iResetSwitchFlag = 0;
    p.stCouple.num = 0;
    p.stCouple.fCalVel = p.stCouple.fCalVel_1 = 0.0;
    NC_Reset_MoveQueue(a);
    MQ_Move_Reset(&p.stPlan);
    MQ_Move_Reset(&p.stSuperPlan);
    NC_Torque_Reset(a, &p.stTorque);
    NC_Follow_Reset(a);
    NC_Output_Reset(a);
    p.iCurMode = Mode_IDLE;
  }
  if (DrivesADrive(from) && !DrivesADrive(to)) {
    NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
    NC_WritePin(p.stOutPins, OutPin_DriveControl, pin.uDriveControl, 6u);
    NC_WritePin(p.stOutPins, OutPin_DriveDone, pin.boDriveDone, false);
    NC_Axis(a).Special[SpecialCmd_Power].Power.Status = 0;
    p.bPower = false;
    p.bOutputPowered = false;
  }
  p.iAxisType_1 = to;
}

}  // namespace

bool NC_SingleControl(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  if (p.bUpdate) return true;
  if (p.iAxisState == MC_Axis_SynchronizedMotion && !MastersReady(a)) return false;

  const int type = NC_GetAxisType(a);
  if (type != p.iAxisType_1) AxisTypeChanged(a, p.iAxisType_1, type);
  if (type == AxisType_EncoderAxis) {
    NC_EncoderAxis_Module(a);
    NC_ParaWrite_Module(a);
  } else if (type == AxisType_GantrySlave) {
    NC_Power_Module(a);
    NC_GantrySlave_Module(a);
    NC_ParaWrite_Module(a);
  } else if (type != AxisType_ContinuousAxis && type != AxisType_GantryMaster) {
    // An axis of no known type only publishes its state; its parameters can still be written.
    NC_ParaWrite_Module(a);
  } else {
    NC_Power_Module(a);
    // The rings' handlers run where they have something to do: an entry waiting (or a read index
    // to repair), a buffered entry or what it left still running.
    MC_Axis_data_t &ax = NC_Axis(a);
    if (nc_ring::has_work(ax.CmdQueue)) NC_HandleCmdQueue(a);
    if (p.iCurMode != Mode_IDLE || p.iBufSwitchFlag != 0 || nc_ring::has_work(ax.BufQueue)) NC_HandleBufQueue(a);
    if (nc_ring::has_work(ax.RdWdPara)) NC_ParaWrite_Module(a);
    if (p.iSuperSwitchFlag != 0 || nc_ring::has_work(ax.SuperQueue)) NC_HandleSuperQueue(a);

    switch (p.iCurMode) {
      case Mode_Reset: NC_Reset_Module(a); break;
      case Mode_Stop: NC_StopControl_Module(a); break;
      case Mode_Home: NC_MoveHome_Module(a); break;
      case Mode_GearIn:
      case Mode_GearInMulti: NC_GearControl_Module(a); break;
      case Mode_CamIn: NC_CamControl_Module(a); break;
      case Mode_Calibration: NC_Calibreation_Module(a); break;
      case Mode_SelfTuning: NC_SelfTuning_Module(a); break;
      case Mode_CoupleVel: NC_CoupleVel_Module(a); break;
      case Mode_RTCalibration: NC_RTCalibreation_Module(a); break;
      default: break;
    }

    const double ovr = NC_Axis(a).PlcToNc.dPlcSet[PTN_Override];
    // A stop on an error goes on while the slew still brakes what it dropped.
    p.bStopping = p.bStopping && p.bSlewLimited;
    NC_Move_Cycle(a, &p.iPlanState, &p.stPlan, ovr);
    NC_Move_Cycle(a, &p.iSuperPlanState, &p.stSuperPlan, ovr);
    p.fPlanVelCmd = p.stPlan.v_out + p.stSuperPlan.v_out;

    NC_Torque_t *tq = &p.stTorque;
    NC_StopOnError(
        a, &p.iTorqueState, [&] { return tq->active; }, [&] { return tq->isStop; },
        [&] { NC_Torque_Stop(a, tq); }, [&] { NC_Torque_Reset(a, tq); });
    NC_Torque_Cycle(a, tq, p.fCurActVel);
    p.iTorqueCmd = NC_TruncI32(tq->setTorque);

    // The follow stop is asked again in every stopping cycle: it answers whether the
    // following has come to rest.
    MQ_Follow *fw = &p.stFollow;
    NC_StopOnError(
        a, &p.iFollowState, [&] { return fw->active; }, [&] { return NC_Follow_Stop(a); },
        [&] { NC_Follow_Stop(a); }, [&] { NC_Follow_Reset(a); });
    fw->override = ovr;
    MQ_Follow_Cycle(fw);
    NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
    const Plan_Follow &ctl = fw->plan.follow;
    NC_WritePin(p.stOutPins, OutPin_Test1, pin.ftest1, ctl.test1);
    NC_WritePin(p.stOutPins, OutPin_Test2, pin.ftest2, ctl.test2);
    NC_WritePin(p.stOutPins, OutPin_Test3, pin.ftest3, ctl.test3);
    NC_WritePin(p.stOutPins, OutPin_Test4, pin.ftest4, ctl.test4);

    NC_Output_Module(a);
  }

  NC_UpdateNcToPlc(a);
  p.bUpdate = true;
  return true;
}

void NC_Move_Cycle(int a, int *state, MQ_Plan *plan, double ovr) {
  // Idle, with nothing to stop and nothing to step.
  if (*state == 0 && MQ_Move_Quiet(plan, ovr)) return;
  const MC_Axis_para &para = NC_Para(a);
  // No override takes a move beyond the axis's limits.
  const MQ_AxisLimits lim{para.dData[AxisVeloMax], para.dData[AxisAcc], para.dData[AxisDcc], para.dData[AxisJerk]};
  NC_StopOnError(
      a, state, [&] { return plan->active; }, [&] { return plan->done; },
      [&] { NC_AxisPlanStop(a, plan); }, [&] { MQ_Move_Reset(plan); });
  MQ_Move_Cycle(plan, ovr, lim);
  if (plan->refused) MoveRefused(a, plan);
}

void NC_ParaFeedBack(int a, int idx, int error_id) {
  if (idx < 0 || idx >= AXIS_RDWD_QUEUE_NUM) return;
  Axis_RdWd_t &e = NC_Axis(a).RdWdPara.RWBuf[idx];
  if (error_id == MC_ERROR_NO_ERROR)
    nc_ring::finish_done(e);
  else
    nc_ring::finish_error(e, error_id);
}

namespace {

// The velocities, accelerations and jerk the planners move the axis with.
enum LimitKind { Limit_None, Limit_Vel, Limit_Acc, Limit_Jerk };
LimitKind KindOf(int id) {
  switch (id) {
    case HomeSlowVelocity: case HomeFastVelocity: case AxisVeloMax: case ManualSlowVelocity:
    case ManualFastVelocity: case FollowVel: case FollowDownVel: case AxisDefaultVel: case FindBoardVel:
    case LeaveBoardVel: case SelfTuningVel:
      return Limit_Vel;
    case AxisAcc: case AxisDcc: case FollowAcc: case FollowDcc: case EmergencyAcc:
      return Limit_Acc;
    case AxisJerk:
      return Limit_Jerk;
    default:
      return Limit_None;
  }
}

// A limit is 0 (not set) or one the planners can move with.
bool LimitValueUsable(int id, double value) {
  switch (KindOf(id)) {
    case Limit_Vel: return value == 0.0 || Plan_VelUsable(value);
    case Limit_Acc: return value == 0.0 || Plan_AccUsable(value);
    case Limit_Jerk: return value == 0.0 || Plan_JerkUsable(value);
    default: return true;
  }
}

// Axis a is a master of a running coupling: some slave's velocity follows a's.
bool CouplingMaster(int a) {
  for (int x = 0; x < g_NC.pri->Axis_num; ++x) {
    const NC_private_axis_t &q = NC_Priv(x);
    if (x == a || (q.iCurMode != Mode_GearIn && q.iCurMode != Mode_GearInMulti && q.iCurMode != Mode_CamIn)) continue;
    for (int i = 0, num = MasterCount(q.stCouple); i < num; ++i)
      if (q.stCouple.Master[i] == a) return true;
  }
  return false;
}

// Parameters that change the frame the axis moves in: its type, the drive's direction and the scale
// to its counts (under a powered drive the position command would jump by the whole position, an
// axis that stops being a drive axis would leave its drive powered for good), the absolute
// encoder and its offset (the positions the PLC sees move under a running command). None changes
// while the axis runs something, a channel drives it or a coupling follows it; type, direction and
// scale not under power either. A write of the value already there is answered Done.
bool FrameChangeRefused(int a, bool drive_frame) {
  const NC_private_axis_t &p = NC_Priv(a);
  return (drive_frame && p.bPower) || NC_CommandRuns(a) || p.bItpMode || CouplingMaster(a);
}

double VelocityReach(int a) {
  const NC_private_axis_t &p = NC_Priv(a);
  const double j = NC_Para(a).dData[AxisJerk];
  const double acc = std::fabs(p.fAccCmd_1);
  return std::fabs(p.fCurSetVel) + (Plan_JerkUsable(j) ? acc * acc / (2.0 * j) : acc * g_NC.ServoPeriod);
}

// Stores one request; the answer. A request that is answered with an error stores nothing.
int ParaWrite(int a, const Axis_RdWd_t &req) {
  MC_Axis_para &para = NC_Para(a);
  const int32_t id = req.ParaID;
  const double value = req.Value;
  if (req.type == RDWD_TYPE_BOOL) {
    if (id < 0 || id >= BoolParaMax) return MC_ERROR_PARAID_ERROR;
    const uint8_t b = value != 0.0 ? 1 : 0;
    if ((id == EncoderDir || id == EncoderType) && b != (para.bData[id] != 0 ? 1 : 0) &&
        FrameChangeRefused(a, id == EncoderDir))
      return MC_ERROR_PARAMETER_NOT_CORRECT;
    para.bData[id] = b;
    return MC_ERROR_NO_ERROR;
  }
  if (req.type == RDWD_TYPE_DOUBLE) {
    if (id < 0 || id >= DoubleParaMax) return MC_ERROR_PARAID_ERROR;
    if (!std::isfinite(value)) return MC_ERROR_PARAMETER_NOT_CORRECT;
    if (!LimitValueUsable(id, value)) return MC_ERROR_AXIS_CONFIG_ERROR;
    // The axis types the cycle knows: 0 to 3 by the integer part.
    if (id == AxisType && !(value > -1.0 && value < 4.0)) return MC_ERROR_PARAMETER_NOT_CORRECT;
    const double stored = id == AxisOutPutScale ? (value == 0.0 ? 0.0001 : value)
                          : id == AxisDefaultVel ? (value < para.dData[id] ? value : para.dData[id])
                                                 : value;
    const bool changes = id == AxisType ? static_cast<int>(value) != NC_GetAxisType(a) : stored != para.dData[id];
    if ((id == AxisType || id == AxisOutPutScale || id == MotorAbsoluteOffset) && changes &&
        FrameChangeRefused(a, id != MotorAbsoluteOffset))
      return MC_ERROR_PARAMETER_NOT_CORRECT;
    // A velocity limit is not lowered below the velocity the axis reaches before it can stop
    // accelerating (the set velocity, and what its acceleration adds until the jerk has brought it
    // to 0): the axis would pass it, or have its velocity cut.
    if (id == AxisVeloMax && value != 0.0 && !(VelocityReach(a) <= value)) return MC_ERROR_PARAMETER_NOT_CORRECT;
    // The following parameters stay within the bounds the loader sets.
    para.dData[id] = id == AxisOutPutScale || id == AxisDefaultVel ? stored : NC_Follow_ParaClamp(id, value);
    return MC_ERROR_NO_ERROR;
  }
  return MC_ERROR_NO_ERROR;
}

}  // namespace

void NC_ParaWrite_Module(int a) {
  MC_Axis_RdWdPara &q = NC_Axis(a).RdWdPara;
  if (!nc_ring::read_index_ok(q)) NC_RepairRing(a, q);
  for (int i = 0; i < AXIS_RDWD_PER_CYCLE; ++i) {
    Axis_RdWd_t *req = nc_ring::front(q);
    if (req == nullptr) break;
    NC_ParaFeedBack(a, nc_ring::front_index(q), ParaWrite(a, *req));
    nc_ring::pop(q);
  }
}
