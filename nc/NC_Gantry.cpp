// Gantry coupling: a master hands the change of its motor position command to its slaves count
// for count (mirrored where a slave follows the other way), powers them with itself, and raises
// its own error when a slave's drive fails or the two following errors part too far.
//
// Counts are taken in each axis's own frame: commands through the mirror accessors, feedback as
// the feedback stage reads it (both with the axis's EncoderDir), so a drive mounted the other way
// round is set up by its EncoderDir and bDir says how the axes themselves follow.
#include <cmath>

#include "nc/NC_Kernel.h"

namespace {

// The low 32 bits of a count difference as a signed number: a wrap of the drive's 32-bit
// counter passes as the small step it is.
int64_t Diff32(int64_t a, int64_t b) {
  return PM_OverFlow(static_cast<long long>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)));
}

int64_t Cmd(int a) { return Pin_GetMotorPosMirror(a); }

// While the feedback is no number the last good reading stands in for it.
int64_t Fb(int a) {
  const NC_private_axis_t &p = NC_Priv(a);
  return p.bFeedbackFault ? p.iLastMotorPosFb : Pin_GetMotorPosFb(a);
}

// Writes a count of axis a's frame, wrapped into the drive's 32-bit range in the drive's frame.
void SetCmd(int a, int64_t count) {
  const int64_t c = PM_OverFlow(count);
  Pin_SetMotorPosMirror(a, NC_Para(a).bData[EncoderDir] ? c : -PM_OverFlow(-c));
}

int SaturateI32(int64_t x) {
  if (x > INT32_MAX) return INT32_MAX;
  if (x < INT32_MIN) return INT32_MIN;
  return static_cast<int>(x);
}

int ListedNum(const GantryPara &g) {
  return g.iSlaveNum < 0 ? 0 : (g.iSlaveNum > GANTRY_SLAVE_MAX ? GANTRY_SLAVE_MAX : g.iSlaveNum);
}

// Slave s is already driven by a master of a lower axis number: a slave follows one master's
// counts only, so a later list naming it is refused.
bool DrivenBefore(int s, int n) {
  for (int b = 0; b < n; ++b) {
    const GantryPara &g = NC_Para(b).stGantry;
    const int num = ListedNum(g);
    if (num == 0 || b == s) continue;
    const int type = NC_GetAxisType(b);
    if (type != AxisType_ContinuousAxis && type != AxisType_GantryMaster) continue;
    for (int i = 0; i < num; ++i)
      if (g.iSlaveId[i] == s) return true;
  }
  return false;
}

// The slaves master n drives: the first entries of its list (at most five) that name another
// configured gantry-slave axis, each once, that no master before n drives. False when the list
// holds anything else.
bool SlaveList(int n, int ids[GANTRY_SLAVE_MAX], int *count) {
  const GantryPara &g = NC_Para(n).stGantry;
  bool ok = g.iSlaveNum >= 0 && g.iSlaveNum <= GANTRY_SLAVE_MAX;
  const int num = ListedNum(g);
  *count = 0;
  for (int i = 0; i < num; ++i) {
    const int s = g.iSlaveId[i];
    bool listed = false;
    for (int k = 0; k < *count; ++k) listed = listed || ids[k] == s;
    if (listed || s == n || !NC_AxisConfigured(s) || NC_GetAxisType(s) != AxisType_GantrySlave ||
        DrivenBefore(s, n)) {
      ok = false;
      continue;
    }
    ids[(*count)++] = s;
  }
  return ok;
}

// A slave's drive is out: it reports a fault, or its feedback is no number.
bool SlaveDriveFault(int s) { return NC_GetDriveIsFault(s) || NC_Priv(s).bFeedbackFault; }

}  // namespace

void NC_GantryMaster_Module(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  // An axis without slaves only records its count, so that a list written later passes on no jump.
  if (NC_Para(n).stGantry.iSlaveNum == 0) {
    p.iLastMotorPosCmd = Cmd(n);
    p.bGantryReset = false;
    return;
  }
  int ids[GANTRY_SLAVE_MAX];
  int num = 0;
  if (!SlaveList(n, ids, &num)) p.iErrorCode = MC_ERROR_AXIS_CONFIG_ERROR;

  const int64_t cmd_n = Cmd(n);
  int64_t delta = 0;
  if (num > 0 && p.bPower) delta = Diff32(cmd_n, p.iLastMotorPosCmd);
  p.iLastMotorPosCmd = cmd_n;

  const bool enable = NC_Axis(n).Special[SpecialCmd_Power].Power.Enable != 0;
  const double T = g_NC.ServoPeriod;
  for (int i = 0; i < num; ++i) {
    const int s = ids[i];
    NC_private_axis_t &q = NC_Priv(s);
    const GantryPara &g = NC_Para(s).stGantry;
    const double scale = NC_Para(s).dData[AxisOutPutScale];
    const bool same = g.bDir != 0;

    q.bGantryPowerCmd = enable;
    q.bGantryListed = true;
    q.iGantryMaster = n;
    // Without a scale from the slave's counts to axis units its difference cannot be watched.
    if (!NC_LimitSet(scale)) p.iErrorCode = MC_ERROR_AXIS_CONFIG_ERROR;
    if (SlaveDriveFault(s)) {
      q.bGantryPowerCmd = false;
      p.iErrorCode = MC_ERROR_GANTRY_SLAVE_DRIVEINERROR;
      if (p.bGantryReset) q.bDriveReset = true;
    }

    if (q.bPower && NC_LimitSet(scale)) {
      q.fFollowError = static_cast<double>(Diff32(Cmd(s), Fb(s))) * scale;
      SetCmd(s, q.iLastMotorPosCmd + (same ? delta : -delta));
      const int64_t em = Diff32(cmd_n, Fb(n));
      const int64_t es = Diff32(Cmd(s), Fb(s));
      q.iGantryErrRecord = SaturateI32(same ? em - es : em + es);
      q.fPlanVelCmd = static_cast<double>(es) * scale / T;
    } else {
      // The command follows the feedback, so power comes on without a jump.
      Pin_SetMotorPosMirror(s, Fb(s));
      q.fFollowError = 0.0;
      q.iGantryErrRecord = 0;
      q.fPlanVelCmd = 0.0;
    }

    // A difference at the limit, or a limit that is no number, stops the gantry.
    if (!(std::fabs(q.iGantryErrRecord * scale) < g.dMaxDiff)) p.iErrorCode = MC_ERROR_GANTRY_FOLLOWUP_ERROR;
    q.iLastMotorPosCmd = Cmd(s);
  }
  p.bGantryReset = false;
}

// A slave that no master lists any more (the lists rewritten under a running gantry) has nobody to
// power it or to watch it: its power request goes, and the master that listed it last is refused
// (46) for as long as the slave hangs on no master, rather than run without its other side.
void NC_GantrySlave_Module(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  if (!p.bGantryListed) {
    p.bGantryPowerCmd = false;
    const int m = p.iGantryMaster;
    if (NC_AxisConfigured(m) && m != n) NC_LatchError(m, MC_ERROR_AXIS_CONFIG_ERROR);
  }
  p.bGantryListed = false;
  NC_ClearSingleCmd(n, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE);
}

void NC_GantryResetSlaveDrives(int n) {
  int ids[GANTRY_SLAVE_MAX];
  int num = 0;
  SlaveList(n, ids, &num);
  for (int i = 0; i < num; ++i)
    if (NC_GetDriveIsFault(ids[i])) NC_Priv(ids[i]).bDriveReset = true;
}

bool NC_GantrySlaveDriveReset(int n) {
  int ids[GANTRY_SLAVE_MAX];
  int num = 0;
  SlaveList(n, ids, &num);
  for (int i = 0; i < num; ++i)
    if (NC_Priv(ids[i]).bDriveReset) return true;
  return false;
}

bool NC_GantrySlavesPowered(int n) {
  int ids[GANTRY_SLAVE_MAX];
  int num = 0;
  SlaveList(n, ids, &num);
  for (int i = 0; i < num; ++i)
    if (!NC_Priv(ids[i]).bPower) return false;
  return true;
}

bool NC_GantrySlaveDriveFault(int n) {
  int ids[GANTRY_SLAVE_MAX];
  int num = 0;
  SlaveList(n, ids, &num);
  for (int i = 0; i < num; ++i)
    if (SlaveDriveFault(ids[i])) return true;
  return false;
}
