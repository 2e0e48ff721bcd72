// Interpolation channel cycle: one channel command, path elements into the path queue, one path step, the
// velocity hand-off to the channel's axes and the channel status.
#include "nc/NC_Channel.h"

#include <cmath>

#include "nc/NC_Ring.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kElementsPerCycle = 5;  // path elements taken into the path queue per cycle

bool Finite(double x) { return std::isfinite(x); }

// Calls f(i, a) for every channel axis i that names a configured axis a.
template <typename F>
void ForEachAxis(int c, F f)
{
    for (int i = 0, num = NCI_ChanAxisNum(c); i < num; ++i) {
        const int a = NCI_ChanAxis(c, i);
        if (a >= 0) {
            f(i, a);
        }
    }
}

// The same for the channel's own axes: every one of them while it holds its axes; otherwise those that no
// other channel holds (a reset or the status of this channel leaves another channel's path alone).
template <typename F>
void ForEachOwnAxis(int c, F f)
{
    const bool holds = NCI_HoldsAxes(c);
    ForEachAxis(c, [&](int i, int a) {
        if (holds || !NC_Priv(a).bItpMode) {
            f(i, a);
        }
    });
}

bool RunsOwnMoves(int a)
{
    const int type = NC_GetAxisType(a);
    return type == AxisType_ContinuousAxis || type == AxisType_GantryMaster;
}

// The channel hands no velocity to its axis any more.
void SetItpVel(int a, double v) { NC_Priv(a).fItpVelCmd = Finite(v) ? v : 0.0; }

bool SameLength(double a, double b) { return a == b || (a != a && b != b); }

// The parameters still name the axes and kinematics the channel took.
bool SameAxes(const MC_Chan_para &para, const NC_ChanAxes_t &axes)
{
    if (para.AxisNum != axes.AxisNum || para.MotionModel != axes.MotionModel) {
        return false;
    }
    for (int i = 0, num = axes.AxisNum < CHAN_AXIS_MAX ? axes.AxisNum : CHAN_AXIS_MAX; i < num; ++i) {
        if (para.AxisID[i] != axes.AxisID[i]) {
            return false;
        }
    }
    return axes.MotionModel != 1 ||
           (SameLength(para.InnerArmLen, axes.InnerArmLen) && SameLength(para.OuterArmLen, axes.OuterArmLen));
}

// Gives the axes the channel holds back to their own commands: no velocity from the channel, out of
// interpolation.
void GiveBackAxes(int c)
{
    ForEachAxis(c, [](int, int a) {
        NC_Priv(a).bItpMode = false;
        SetItpVel(a, 0.0);
    });
    NCI_Priv(c).bGiveBack = false;
    NCI_Priv(c).iMode = ItpMode_AxisCtrl;
}

// The axes and kinematics of this cycle. While the channel holds its axes it keeps what it took: a change
// of its parameters meanwhile (the axis list, an axis id, the motion model or the arms), or an axis that
// no longer runs moves of its own, fails the channel; its path brakes to rest on what it took, and then
// the channel gives its axes back.
void TrackAxes(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    const MC_Chan_para &para = NCI_Para(c);
    if (!NCI_HoldsAxes(c)) {
        NCI_TakeAxes(c);
        return;
    }
    if (ch.bGiveBack) {
        return;
    }
    bool same = SameAxes(para, ch.stAxes);
    ForEachAxis(c, [&](int, int a) { same = same && RunsOwnMoves(a); });
    if (same) {
        return;
    }
    ch.bGiveBack = true;
    if (ch.iChanErrorCode == 0) {
        ch.iChanErrorCode = MC_ERROR_ITP_AXISERROR;
    }
    // No Start in this cycle either.
    ch.iState = ItpState_ErrorStop;
}

}  // namespace

void NCI_TakeAxes(int c)
{
    const MC_Chan_para &para = NCI_Para(c);
    NC_ChanAxes_t &axes = NCI_Priv(c).stAxes;
    axes.AxisNum = para.AxisNum;
    for (int i = 0; i < CHAN_AXIS_MAX; ++i) {
        axes.AxisID[i] = para.AxisID[i];
    }
    axes.MotionModel = para.MotionModel;
    axes.InnerArmLen = para.InnerArmLen;
    axes.OuterArmLen = para.OuterArmLen;
}

bool NCI_HoldsAxes(int c)
{
    const int mode = NCI_Priv(c).iMode;
    return mode == ItpMode_Auto || mode == ItpMode_Manual;
}

int NCI_ChanAxisNum(int c)
{
    const int num = NCI_Axes(c).AxisNum;
    return num < 0 ? 0 : (num > CHAN_AXIS_MAX ? CHAN_AXIS_MAX : num);
}

int NCI_ChanAxis(int c, int i)
{
    if (i < 0 || i >= NCI_ChanAxisNum(c)) {
        return -1;
    }
    const int a = NCI_Axes(c).AxisID[i];
    return NC_AxisConfigured(a) ? a : -1;
}

void NCI_GetSplitAxisCoord(int c, PmCartScara *coord)
{
    const NC_ChanAxes_t &para = NCI_Axes(c);
    const int ax = NCI_ChanAxis(c, 0);
    const int ay = NCI_ChanAxis(c, 1);
    switch (para.MotionModel) {
    case 0:
        if (ax >= 0) {
            coord->xyz.x = NC_GetAxisSetPos(ax);
        }
        if (ay >= 0) {
            coord->xyz.y = NC_GetAxisSetPos(ay);
        }
        coord->xyz.z = 0.0;
        break;
    case 1: {
        if (ax < 0 || ay < 0) {
            break;
        }
        const double a1 = PM_fmod(NC_GetAxisSetPos(ax), 360.0) * kPi / 180.0;
        const double a2 = PM_fmod(NC_GetAxisSetPos(ay), 360.0) * kPi / 180.0;
        const double L1 = para.InnerArmLen;
        const double L2 = para.OuterArmLen;
        coord->hand = PM_ScaraHandCoord(a2);
        coord->xyz.x = L2 * std::cos(a1 + a2) + L1 * std::cos(a1);
        coord->xyz.y = L2 * std::sin(a1 + a2) + L1 * std::sin(a1);
        coord->xyz.z = 0.0;
        coord->Inner = a1;
        coord->Outer = a2;
        break;
    }
    default:
        break;
    }
}


int NCI_CheckChanCmd(int mode, int state, int cmd)
{
    const bool start_pause = cmd == ItpCmd_Start || cmd == ItpCmd_Pause;
    if (state == ItpState_Reset) {
        return MC_ERROR_ITP_CHAN_IS_RESET;
    }
    if (mode == ItpMode_Auto) {
        if (state == ItpState_Disabled && start_pause) {
            return MC_ERROR_ITP_AXIS_NOT_POWER;
        }
        if (state == ItpState_ErrorStop && start_pause) {
            return MC_ERROR_ITP_CHAN_IN_ERROR;
        }
        if (state == ItpState_Running && cmd == ItpCmd_Mode) {
            return MC_ERROR_ITP_CHAN_IS_RUNNING;
        }
        if (state == ItpState_Pause && cmd == ItpCmd_Mode) {
            return MC_ERROR_ITP_CHAN_IN_PAUSE;
        }
        return 0;
    }
    if (mode == ItpMode_Manual && start_pause) {
        return MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE;
    }
    if (mode == ItpMode_AxisCtrl && start_pause) {
        return MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE;
    }
    return 0;
}

bool NCI_CheckChanConfig(int c)
{
    const NC_ChanAxes_t &para = NCI_Axes(c);
    if (para.AxisNum < 2 || para.AxisNum > CHAN_AXIS_MAX) {
        return false;
    }
    for (int i = 0; i < para.AxisNum; ++i) {
        const int a = para.AxisID[i];
        if (!NC_AxisConfigured(a) || !RunsOwnMoves(a)) {
            return false;
        }
        for (int k = 0; k < i; ++k) {
            if (para.AxisID[k] == a) {
                return false;
            }
        }
    }
    if (para.MotionModel == 0) {
        return true;
    }
    if (para.MotionModel == 1) {
        return Finite(para.InnerArmLen) && para.InnerArmLen > 0.0 && Finite(para.OuterArmLen) &&
               para.OuterArmLen > 0.0;
    }
    return false;
}

void NCI_StartInit(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    ch.bCoordSizeType = false;
    ch.bCornerEnable = false;
    ch.fFeedVel = ch.fFeedAcc = ch.fFeedDcc = ch.fFeedJerk = 0.0;
    ForEachAxis(c, [&](int, int a) {
        const MC_Axis_para &p = NC_Para(a);
        ch.fFeedAcc = PM_Min_Nonzero(ch.fFeedAcc, p.dData[AxisAcc]);
        ch.fFeedDcc = PM_Min_Nonzero(ch.fFeedDcc, p.dData[AxisDcc]);
        ch.fFeedJerk = PM_Min_Nonzero(ch.fFeedJerk, p.dData[AxisJerk]);
    });
}

namespace {

// ---- channel commands -------------------------------------------------------------------------------------

// An axis the channel resets while it runs commands of its own: what an axis reset command does first. The
// running command and every waiting move are answered 51, so nothing is left pending or answered Done by
// the reset's end. A coupling is ended by the reset itself; a reset command of the axis's own that is still
// running completes with this reset and is answered then.
void CancelOwnCommands(int a)
{
    NC_private_axis_t &p = NC_Priv(a);
    NC_AbortCurCmd(a);
    NC_Reset_MoveQueue(a);
    const int t = p.stMove.iCmdType;
    const bool coupling =
        t == AxisCmd_GearIn || t == AxisCmd_MultiMaster || t == AxisCmd_FlyingSaw || t == AxisCmd_CamIn;
    if (!coupling && p.iCurMode != Mode_Reset) {
        NC_CurCmdFeedBack(a, MC_ERROR_COMMANDABORT);
    }
}

void ResetChannel(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    ch.iChanErrorCode = 0;
    MQ_Itp_Reset(&ch.stItpQueue);
    // Encoder axes and gantry slaves have no reset of this kind: they would hold the channel in Reset. An
    // axis another channel holds is that channel's to reset.
    ForEachOwnAxis(c, [&](int, int a) {
        if (!RunsOwnMoves(a)) {
            return;
        }
        NC_private_axis_t &p = NC_Priv(a);
        if (!p.bItpMode) {
            CancelOwnCommands(a);
        }
        SetItpVel(a, 0.0);
        p.iResetSwitchFlag = 1;
        p.iCurMode = Mode_Reset;
    });
    nc_ring::abort_pending(g_NC.hal->Chan[c].BufQueue);
    // The path is gone: its axes get velocity 0 in this cycle, and nothing they reported before the reset
    // is noted against the channel.
    ch.bactive_1 = false;
    ch.bHandedOff = false;
    ch.iPlanState = 0;
    ch.iState = ItpState_StandStill;
}

// Mode request r: 0 when done, else the refusal.
int SetMode(int c, int r)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    if (r < ItpMode_Auto || r > ItpMode_AxisCtrl) {
        return MC_ERROR_PARAMETER_NOT_CORRECT;
    }
    if (r == ch.iMode) {
        return 0;
    }
    // A path still braking (ErrorStop, Disabled) keeps its axes until it has come to rest.
    if (ch.stItpQueue.Active) {
        return MC_ERROR_ITP_CHAN_IS_RUNNING;
    }
    if (r == ItpMode_AxisCtrl) {
        GiveBackAxes(c);
        return 0;
    }
    if (!NCI_CheckChanConfig(c)) {
        return MC_ERROR_ITP_AXISERROR;
    }
    if (ch.iMode == ItpMode_AxisCtrl) {
        // An axis busy with a command of its own, or held by another channel.
        bool busy = false;
        ForEachAxis(c, [&](int, int a) { busy = busy || NC_Priv(a).iCurMode != Mode_IDLE || NC_Priv(a).bItpMode; });
        if (busy) {
            return MC_ERROR_ITP_AXIS_BUSY_CANNOT_CHANGEMODE;
        }
    }
    ForEachAxis(c, [](int, int a) { NC_Priv(a).bItpMode = true; });
    ch.iMode = r;
    return 0;
}

int ExecuteCmd(int c, const Itp_Cmd_t &cmd)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    switch (cmd.Type) {
    case ItpCmd_Pause:
        ch.iState = ItpState_Pause;
        return 0;
    case ItpCmd_Start:
        if (!NCI_CheckChanConfig(c)) {
            return MC_ERROR_ITP_AXISERROR;
        }
        if (ch.iState == ItpState_StandStill || ch.iState == ItpState_Buffer) {
            NCI_StartInit(c);
        }
        ch.iState = ItpState_Running;
        return 0;
    case ItpCmd_Reset:
        ResetChannel(c);
        return 0;
    case ItpCmd_Mode:
        return SetMode(c, cmd.Mode);
    default:
        return 0;
    }
}

// At most one command of the channel's command ring; a refusal becomes the channel error.
void HandleCmdQueue(int c)
{
    Itp_CmdQueue &q = g_NC.hal->Chan[c].CmdQueue;
    const Itp_Cmd_t *e = nc_ring::front(q);
    if (e == nullptr) {
        return;
    }
    const Itp_Cmd_t cmd = *e;
    NC_private_chan_t &ch = NCI_Priv(c);
    int r = NCI_CheckChanCmd(ch.iMode, ch.iState, cmd.Type);
    if (r == 0) {
        r = ExecuteCmd(c, cmd);
    }
    if (r != 0) {
        ch.iChanErrorCode = r;
    }
    nc_ring::pop(q);
}

// ---- move ring --------------------------------------------------------------------------------------------

enum class Take { Next, Stop, StopWithLookahead };

// Where the ring is left: the elements taken in this cycle are still planned to their ends.
Take Halt(int k) { return k > 0 ? Take::StopWithLookahead : Take::Stop; }

// One entry of the move ring; whether to go on. k counts the elements queued in this cycle. An entry that
// fails stays in the ring and becomes the channel error.
Take TakeEntry(int c, const Itp_Buf_t &e, int *k)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    switch (e.Type) {
    case ItpCmd_Line:
    case ItpCmd_Circle: {
        // An element can bring a blend segment with it.
        if (MQ_Itp_GetIdleQ(&ch.stItpQueue) < 2) {
            return Halt(*k);
        }
        const int r = NCI_HandleMoveItp(c, &e);
        if (r == 0) {
            ++*k;
        } else if (r != -1) {
            ch.iChanErrorCode = r;
            return Halt(*k);
        }
        return Take::Next;
    }
    case ItpCmd_CoordSize:
        ch.bCoordSizeType = e.CmdPara.CoordSize != 0;
        return Take::Next;
    case ItpCmd_Corner: {
        const ItpCornerPara &corner = e.CmdPara.Corner;
        if (!Finite(corner.error)) {
            ch.iChanErrorCode = MC_ERROR_PARAMETER_NOT_CORRECT;
            return Halt(*k);
        }
        ch.bCornerEnable = corner.error > 0.0;
        if (ch.bCornerEnable) {
            ch.iCornerType = corner.type;
            ch.fCornerError = corner.error;
        }
        return Take::Next;
    }
    case ItpCmd_FeedVel:
        if (!Finite(e.CmdPara.FeedVel)) {
            ch.iChanErrorCode = MC_ERROR_PARAMETER_NOT_CORRECT;
            return Halt(*k);
        }
        ch.fFeedVel = e.CmdPara.FeedVel;
        ForEachAxis(c, [&](int, int a) { ch.fFeedVel = PM_Min(ch.fFeedVel, NC_Para(a).dData[AxisVeloMax]); });
        return Take::Next;
    default:
        return Take::Next;
    }
}

// The override for this cycle's path step, on its way to `target`. The override scales the path's time: a
// change of it adds the path's velocity before the override times the change per second to the path's
// acceleration. While the path moves the override therefore changes per cycle by no more than half the
// running segment's deceleration (acceleration, when it rises) over its velocity, so a pause, a stop or
// an override change brakes the path within its limits at any feed (the path planner's smoothing of the
// override runs on that); at rest it is taken as it is.
double RampOverride(const NC_private_chan_t &ch, double target)
{
    const MQ_ItpQueue &q = ch.stItpQueue;
    const MQ_CmdData &m = q.stPlan.data;
    const double prev = ch.fFeedrate;
    const double limit = target < prev ? m.d : m.a;
    if (!q.Active || !(m.v > 0.0) || !(limit > 0.0)) {
        return target;
    }
    const double step = 0.5 * limit * g_NC.ServoPeriod / m.v;
    return prev + PM_Limit(-step, target - prev, step);
}

// Path elements and settings from the move ring while the channel runs; then the override for the path step.
void HandleBufQueue(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    if (ch.iState != ItpState_Running) {
        // Paused or stopped: the path brakes to rest through the override.
        ch.fFeedrate = RampOverride(ch, 0.0);
        return;
    }
    Itp_BufQueue &q = g_NC.hal->Chan[c].BufQueue;
    int k = 0;
    for (;;) {
        const Itp_Buf_t *e = nc_ring::front(q);
        if (e == nullptr) {
            break;
        }
        const Take t = TakeEntry(c, *e, &k);
        if (t != Take::Next) {
            if (t == Take::StopWithLookahead) {
                MQ_Itp_Lookahead(&ch.stItpQueue);
            }
            break;
        }
        nc_ring::pop(q);
        if (k >= kElementsPerCycle || nc_ring::front(q) == nullptr) {
            MQ_Itp_Lookahead(&ch.stItpQueue);
            break;
        }
    }
    // The override scales the path's time: its velocities with it, its accelerations with its square and
    // its jerk with its cube. The path already runs at the smallest acceleration and jerk of the channel's
    // axes and its feed within their velocity limits, so an override above 1 runs as 1.
    const double f = g_NC.hal->Chan[c].Status.VelFactor;
    if (Finite(f) && f >= 0.0) {
        ch.fFeedrate = RampOverride(ch, PM_Min(f, 1.0));
    } else {
        ch.iChanErrorCode = MC_ERROR_ITP_VELFACTORERROR;
        ch.fFeedrate = RampOverride(ch, 0.0);
    }
}

// ---- velocity hand-off ------------------------------------------------------------------------------------

// Joint angles (radians) of a SCARA with arms L1, L2 reaching (x, y) in arm configuration hand; false when
// the point is out of reach.
bool ScaraJoints(double L1, double L2, double x, double y, int hand, double *inner, double *outer)
{
    const double c2 = (x * x + y * y - L1 * L1 - L2 * L2) / (2.0 * L1 * L2);
    const double q = 1.0 - c2 * c2;
    if (!(q >= -1e-6)) {
        return false;
    }
    *outer = std::atan2(std::sqrt(std::fabs(q)) * hand, c2);
    *inner = std::atan2(y, x) - std::atan2(L2 * std::sin(*outer), L1 + L2 * c2);
    return true;
}

// Velocities that take the channel's axes from the previous path point to this cycle's; true when an axis
// reported an error in its last cycle.
bool HandOff(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    const NC_ChanAxes_t &para = NCI_Axes(c);
    const double *point = ch.stItpQueue.CurPoint;
    const double T = g_NC.ServoPeriod;
    bool error = false;
    auto note = [&](int a) { error = error || NC_Priv(a).iErrorBuf != 0; };

    if (para.MotionModel == 0) {
        ForEachAxis(c, [&](int i, int a) {
            SetItpVel(a, (point[i] - ch.CurPoint_1[i]) / T);
            note(a);
        });
        for (int i = 0, num = NCI_ChanAxisNum(c); i < num; ++i) {
            ch.CurPoint_1[i] = point[i];
        }
        return error;
    }
    if (para.MotionModel != 1) {
        ForEachAxis(c, [](int, int a) { SetItpVel(a, 0.0); });
        return false;
    }
    const double L1 = para.InnerArmLen;
    const double L2 = para.OuterArmLen;
    double inner, outer;
    if (!ScaraJoints(L1, L2, point[0], point[1], ch.hand, &inner, &outer)) {
        // Out of reach: the axes stand, and stay standing for the rest of this path (a point back in reach
        // would be met with a jump of the joints).
        ForEachAxis(c, [](int, int a) { SetItpVel(a, 0.0); });
        ch.iChanErrorCode = MC_ERROR_ITP_AREA_CANNOTARRIVE;
        ch.iPlanState = 0;
        return false;
    }
    if (PM_CheckHandChange(inner, ch.fInner_1)) {
        ch.hand = -ch.hand;
        ScaraJoints(L1, L2, point[0], point[1], ch.hand, &inner, &outer);
    }
    const double k = 180.0 / kPi / T;
    ForEachAxis(c, [&](int i, int a) {
        if (i == 0) {
            SetItpVel(a, PM_SubPiBoundary(inner, ch.fInner_1) * k);
        } else if (i == 1) {
            SetItpVel(a, PM_SubPiBoundary(outer, ch.fOuter_1) * k);
        }
        note(a);
    });
    ch.fInner_1 = inner;
    ch.fOuter_1 = outer;
    return error;
}

// An axis's output stage held back part of the velocity the channel handed it in the last cycle (a step
// beyond its slew limit, or a velocity beyond its AxisVeloMax): the axis is off the path from there on.
// That fails the channel; it is never a path reported done.
void CheckHandedOff(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    if (!ch.bHandedOff) {
        return;
    }
    ch.bHandedOff = false;
    bool held = false;
    ForEachAxis(c, [&](int, int a) { held = held || NC_Priv(a).bSlewLimited; });
    if (held && ch.iChanErrorCode == 0) {
        ch.iChanErrorCode = MC_ERROR_ITP_AXISERROR;
    }
}

// Hands the path's motion to the axes from the cycle the path queue becomes active up to and including the
// cycle it comes to its end point; the cycle after, the axes get velocity 0.
void UpdateMoveModule(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    CheckHandedOff(c);
    const bool active = ch.stItpQueue.Active;
    const bool ended = !active && ch.bactive_1;
    if (active && !ch.bactive_1) {
        ch.iPlanState = 10;
    }
    if (ch.iPlanState == 10) {
        // The cycle the path ends in still carries its last step to the end point.
        if (HandOff(c)) {
            ch.iChanErrorCode = MC_ERROR_ITP_AXISERROR;
        }
        ch.bHandedOff = true;
        if (ended && ch.iPlanState == 10) {
            ch.iPlanState = 20;
        }
    } else if (ch.iPlanState == 20) {
        ForEachAxis(c, [](int, int a) { SetItpVel(a, 0.0); });
        ch.bHandedOff = true;
        ch.iPlanState = 0;
    }
    ch.bactive_1 = active;
}

// ---- status -----------------------------------------------------------------------------------------------

void UpdateStatus(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    if (ch.iChanErrorCode != 0) {
        ch.iState = ItpState_ErrorStop;
    } else {
        bool reset = false, error = false, unpowered = false;
        ForEachOwnAxis(c, [&](int, int a) {
            const NC_private_axis_t &p = NC_Priv(a);
            reset = reset || p.iCurMode == Mode_Reset;
            error = error || p.iErrorCode != 0;
            unpowered = unpowered || !p.bPower;
        });
        if (reset) {
            ch.iState = ItpState_Reset;
        } else if (error) {
            ch.iState = ItpState_ErrorStop;
            ch.iChanErrorCode = MC_ERROR_ITP_AXISERROR;
        } else if (unpowered) {
            ch.iState = ItpState_Disabled;
        } else if (!ch.stItpQueue.Active) {
            ch.iState = nc_ring::front(g_NC.hal->Chan[c].BufQueue) != nullptr ? ItpState_Buffer : ItpState_StandStill;
        }
    }

    PmCartScara coord{};
    NCI_GetSplitAxisCoord(c, &coord);
    Itp_Status &st = g_NC.hal->Chan[c].Status;
    const double T = g_NC.ServoPeriod;
    st.Mode = ch.iMode;
    st.State = ch.iState;
    st.XVel = (coord.xyz.x - st.XPos) / T;
    st.YVel = (coord.xyz.y - st.YPos) / T;
    st.XPos = coord.xyz.x;
    st.YPos = coord.xyz.y;
    st.SetVel = PM_Sqrt(st.XVel * st.XVel + st.YVel * st.YVel);
    st.SetPos = ch.stItpQueue.stPlan.s_out;
    st.ErrorCode = ch.iChanErrorCode;
    st.MotionModel = NCI_Axes(c).MotionModel;

    const NC_Pin_chan_t &pin = g_NC.pin->Chan[c];
    *pin.uChanMode = static_cast<uint32_t>(st.Mode);
    *pin.uChanState = static_cast<uint32_t>(st.State);
    *pin.uChanError = static_cast<uint32_t>(st.ErrorCode);
    // A value that is no number never reaches a pin: the pin keeps its last value.
    if (std::isfinite(st.SetVel)) {
        *pin.fChanVelCmd = st.SetVel;
    }
    if (std::isfinite(st.SetPos)) {
        *pin.fChanPosCmd = st.SetPos;
    }
}

}  // namespace

void NC_MultipleControl(int c)
{
    NC_private_chan_t &ch = NCI_Priv(c);
    TrackAxes(c);
    HandleCmdQueue(c);
    HandleBufQueue(c);
    MQ_Itp_Cycle(&ch.stItpQueue, ch.fFeedrate);
    // A segment the path's planner cannot plan holds the path: the channel fails until its reset.
    if (ch.stItpQueue.stPlan.refused) {
        ch.iChanErrorCode = MC_ERROR_AXIS_CONFIG_ERROR;
    }
    // Axes to give back: a path braked to rest on them is over (it could never be resumed), and once it has
    // handed its last velocity the axes go back.
    if (ch.bGiveBack && ch.stItpQueue.Active && MQ_Itp_AtRest(&ch.stItpQueue)) {
        MQ_Itp_Reset(&ch.stItpQueue);
    }
    UpdateMoveModule(c);
    if (ch.bGiveBack && !ch.stItpQueue.Active && ch.iPlanState == 0) {
        GiveBackAxes(c);
    }
    UpdateStatus(c);
}
