// The NC motion kernel: one context (the NC record, the auxiliary record, the private
// records, the pin table and the servo period), the start values written into it, and the
// control cycle that `nc-controller` runs. Free of HAL and RTAPI: the module wraps it, a
// unit test points the pins at plain memory and calls the cycle directly.
#pragma once

#include <cmath>
#include <cstdint>

#include "nc/NC_Aux.h"
#include "nc/NC_Pin.h"
#include "nc/NC_Private.h"
#include "nc/NC_shm.h"

constexpr int NC_MAX_PASSES = 101;  // axis passes of one control call

struct NC_Kernel_t {
  NC_hal_data_t *hal;      // segment 301
  NC_aux_data_t *aux;      // segment 302
  NC_Private_data_t *pri;  // private axis and channel records
  NC_Pin_control_t *pin;   // pin value pointers
  double ServoPeriod;      // cycle period in seconds
  long PeriodNs;           // the same in nanoseconds
  long ParaHoldNs;         // time towards the next millisecond of a parameter-block lease
};

extern NC_Kernel_t g_NC;

// ---- start and stop ------------------------------------------------------------------

int NC_ClampAxisNum(int n);     // 0 .. 100
int NC_ClampChannelNum(int m);  // 0 .. 12
// Zero-filled private records for axes 0 .. n-1 and slot 100, channels 0 .. m-1 and slot 12.
// nullptr when memory runs out (nothing is left allocated then).
NC_Private_data_t *NC_Private_Create(int n, int m);
void NC_Private_Destroy(NC_Private_data_t *pri);
// Start values of the records once g_NC points at zeroed segments, the pins and the private
// records: counts, sizes, version, per-axis and per-channel initial values.
void NC_Kernel_Start(int n, int m, long period_nsec);

// ---- control cycle -------------------------------------------------------------------

void NC_ControllerHandler(void *arg, long period);
void NC_MotionControl_Module(int chan_num, int axis_num);
// Counts down the lease of a hold on the parameter block (nc/NC_ParaHold.h).
void NC_ParaHoldCycle();
void NC_UpdateCycleHead(int a);
void NC_SingleCycleInit();
bool NC_SingleControl(int a);
void NC_UpdateNcToPlc(int a);
// The axis state (iAxisState) by the axis's mode, error and power as they stand now: at the end
// of the cycle, and after an intake changed the mode, so that a command taken from the next ring
// in the same cycle is admitted by the state the first one left.
void NC_RefreshAxisState(int a);
void NC_UpdateSpecialAxis(int a, int state);
void NC_MultipleControl(int c);

// Axis a names a configured axis that has a private record.
bool NC_AxisConfigured(int a);
// Integer axis type (truncated toward zero); -1 for a value outside the known types.
int NC_GetAxisType(int a);
bool NC_GetErrorStop(int a);
// Latches error e as the axis error unless one is latched already; the run-state check reports it
// from this cycle on, until a reset.
void NC_LatchError(int a, int e);
// Axis a runs something: a mode other than idle and reset, a buffered entry or a superimposed move.
bool NC_CommandRuns(int a);
// A limit parameter that limits: finite and above 0. An axis limit of 0 (or one that is no
// number) stands for no limit.
inline bool NC_LimitSet(double limit) { return limit > 0.0 && std::isfinite(limit); }
// One limit, of whichever kind, within the widest of the planners' ranges (Plan_Cycle.h).
inline bool NC_LimitUsable(double limit) { return limit >= PLAN_LIMIT_MIN && limit <= PLAN_JERK_MAX; }
// Limits a move can be planned with: velocity, acceleration, deceleration and jerk within the
// planners' range; with `no_jerk` a jerk of 0 (no jerk limit) is taken too. A limit that is set
// but outside the range (1e-300, a denormal) is a configuration the axis cannot move with.
inline bool NC_PlanLimitsUsable(double v, double a, double d, double j, bool no_jerk = false) {
  return Plan_VelUsable(v) && Plan_AccUsable(a) && Plan_AccUsable(d) && (Plan_JerkUsable(j) || (no_jerk && j == 0.0));
}
// Deceleration and jerk of a stop with the command's values: min-nonzero of each with the axis's,
// where the result is one the planners can brake with; else the axis's own (its AxisAcc where its
// AxisDcc gives none; a jerk of 0 is no jerk limit). A stop never ends at once on values it cannot
// use, leaving the output stage's slew limit to brake the axis.
void NC_StopLimits(int a, double dcc, double jerk, double *d, double *j);
// Stops the planner with the axis's own deceleration and jerk (NC_StopLimits).
void NC_AxisPlanStop(int a, MQ_Plan *plan);
// Velocity of a move: the command's velocity when it gives one (finite, above 0), else
// AxisDefaultVel; never above AxisVeloMax when that is set. Not above 0 when neither gives one.
double NC_VelLimit(int a, double v);
void NC_ParaFeedBack(int a, int idx, int error_id);
// Up to five parameter write requests of axis a.
void NC_ParaWrite_Module(int a);
// Stop-on-error sequence and one cycle of a move planner, within the axis's limits; a move the
// planner refuses fails the axis with the configuration error.
void NC_Move_Cycle(int a, int *state, MQ_Plan *plan, double ovr);

// ---- feedback and output stage -------------------------------------------------------

void NC_CountCycle(int a);
double NC_PosFbCycle(int a);
// Velocity change a set velocity may make in one cycle: five cycles of the larger of AxisAcc and
// AxisDcc that is set (not above 0 when neither is: the velocity is then not limited).
double VelCmd_Step(int a);
// Moves *slew towards v by at most `step` (to v at once when step does not limit) and returns it.
double VelCmd_Limit(double step, double *slew, double v);
void VelComp_Reset(int a);
void NC_Output_Module(int a);
void NC_Output_Reset(int a);

// ---- modules of the axis cycle (each in its own source) --------------------------------

void NC_Power_Module(int a);
void NC_EncoderAxis_Module(int a);
void NC_GantrySlave_Module(int a);
void NC_GantryMaster_Module(int a);
// The reset of a gantry master resets its slaves' faulted drives with its own: starts those
// fault resets, tells whether one still runs, and whether a slave's drive is still out.
void NC_GantryResetSlaveDrives(int a);
bool NC_GantrySlaveDriveReset(int a);
bool NC_GantrySlaveDriveFault(int a);
// Every gantry slave of master a is powered (true for an axis without slaves).
bool NC_GantrySlavesPowered(int a);
void NC_HandleCmdQueue(int a);
// A read index of one of the axis's rings that is out of range (nc_ring::read_index_ok false): the
// ring resyncs to its write index, its waiting entries are answered 51 and the axis fails (1).
void NC_RepairRing(int a, MC_Axis_CmdQueue &q);
void NC_RepairRing(int a, MC_Axis_BufQueue &q);
void NC_RepairRing(int a, MC_Superimposed_BufQueue &q);
void NC_RepairRing(int a, MC_Axis_RdWdPara &q);
// Admission of command code `cmd` in axis state `state`: 0 admitted, else the error id.
int NC_CheckCmdState(int state, int cmd);
// Answers slot idx of the immediate ring: 0 Done, else Error with the id.
void NC_CmdFeedBack(int a, int idx, int error_id);
// Answers the running command (slot stMove.iCmdIdx), but only while that slot still
// holds it: still active, same code and producer index, not posted again.
void NC_CurCmdFeedBack(int a, int error_id);
// The slot of the running command while it still holds it (as above), else nullptr.
const Axis_Cmd_t *NC_CurCmdSlot(int a);
// The same slot, for a command that writes its results into its entry.
Axis_Cmd_t *NC_CurCmdEntry(int a);
// A coupling (gearing, cam) answers its command Done once engaged and keeps the slot; the
// gear-out, cam-out or reset that ends the coupling answers that slot again.
void NC_CoupleCmdEngaged(int a);
// Answers the coupling command with error_id while its slot still holds it, answered already
// or not, and lets the slot go.
void NC_CoupleCmdEnd(int a, int error_id);
// StartSync of the running gearing command, while its slot still holds it.
void NC_SetStartSync(int a, bool on);
// Drains the rings of an axis that takes no moves.
void NC_ClearSingleCmd(int a, int error_id);
// Answers the running command of a stop, calibration, self-tuning or homing with 51 (a homing
// leaves the axis not homed); true when the mode held such a command. The mode stays.
bool NC_AbortCurCmd(int a);
void NC_Reset_MoveQueue(int a);
// The superimposed part of it: every pending superimposed entry answered 51, none running.
void NC_Reset_SuperQueue(int a);
void NC_HandleBufQueue(int a);
void NC_HandleSuperQueue(int a);
void NC_Reset_Module(int a);
void NC_StopControl_Module(int a);
void NC_MoveHome_Module(int a);
void NC_GearControl_Module(int a);
void NC_CamControl_Module(int a);
void NC_CoupleVel_Module(int a);
// A slave whose coupling fails leaves it braking from its coupled velocity within its own limits,
// under the coupled-velocity mode (idle once at rest; at once when unpowered or without limits).
// The coupled velocity is 0 afterwards.
void NC_CoupleVel_Brake(int a);
// Run-state check: the axis error of this cycle, 0 for none.
int NC_Check_RunState(int a);
bool NC_GetDriveIsFault(int a);
// Coupling error reset of the axis and its chain; true once complete.
bool NC_CoupleError_Reset(int a);
// Software limits (only while homed and enabled, else +-1e20), set position in external
// coordinates, and the check of a move's target against limits and direction enables.
double NC_GetMaxLimitPos(int a);
double NC_GetMinLimitPos(int a);
double NC_GetAxisSetPos(int a);
// A position in external coordinates (the PLC's) in the axis's internal ones.
double NC_Tran_to_IntCoord(int a, double pos);
// A position in internal coordinates in the PLC's.
double NC_Tran_to_ExtCoord(int a, double pos);
int NC_TargetPositionCheck(int a, double target);
// Answers the current buffered entry and returns the axis to idle.
void NC_BufCmd_Done(int a, Axis_Buf_t *e, int error_id);
// Per-cycle update of the homing flag (absolute encoders count as homed); returns it.
int NC_UpdateHomeState(int a);
// Height from the capacitance reading, and the height warning (NC_Height.h has the curve).
double NC_GetH(int a);
bool NC_GetH_Warn(int a);

// ---- conversions -----------------------------------------------------------------------

// Truncation toward zero that never leaves the target range: NaN gives 0, values beyond
// the range give its nearest end.
inline int64_t NC_TruncI64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2233720368547758e18) return INT64_MAX;
  if (x <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(x);
}
// A motor position reading a drive can give: a number within the 64-bit count range. Anything
// else (no number, 1e300) is a feedback fault: the axis keeps its last good count.
inline bool NC_FeedbackUsable(double x) { return std::fabs(x) < 9.2233720368547758e18; }
inline int32_t NC_TruncI32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

inline NC_private_axis_t &NC_Priv(int a) { return *g_NC.pri->AxisPri[a]; }
inline MC_Axis_para &NC_Para(int a) { return g_NC.hal->Para.AxisPara[a]; }
inline MC_Axis_data_t &NC_Axis(int a) { return g_NC.hal->Axis[a]; }
