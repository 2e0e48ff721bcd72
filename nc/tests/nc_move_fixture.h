// An axis with a drive that follows its command: powered through the power module, its
// feedback looped back from the motor position command every cycle.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"

// The limits an axis is configured with; 0 is an unset limit.
struct AxisLimits {
  double veloMax, acc, dcc, jerk;

  static AxisLimits Configured() { return {100.0, 1000.0, 1000.0, 1e5}; }
  // As the kernel starts: nothing set.
  static AxisLimits Unconfigured() { return {0.0, 0.0, 0.0, 0.0}; }
};

class MoveFixture : public KernelFixture {
 public:
  // n axes, m interpolation channels.
  explicit MoveFixture(int n = 1, AxisLimits limits = AxisLimits::Configured(), int m = 0) : KernelFixture(n, m) {
    for (int a = 0; a < n; ++a) {
      MC_Axis_para &p = para(a);
      p.bData[EncoderDir] = 1;
      p.dData[AxisOutPutScale] = 0.001;
      p.dData[AxisVeloMax] = limits.veloMax;
      p.dData[AxisAcc] = limits.acc;
      p.dData[AxisDcc] = limits.dcc;
      p.dData[AxisJerk] = limits.jerk;
      p.dData[VelocityScaleFactor] = 1.0;
      power(a);
    }
    step();
  }

  // One control cycle; the drive then takes its command as its new position.
  void step(int k = 1) {
    for (int i = 0; i < k; ++i) {
      cycle();
      for (int a = 0; a < g_NC.pri->Axis_num; ++a) pins(a).motorPosFb = pins(a).motorPosCmd;
    }
  }

  int post(int a, int type, double pos, int mode = MC_Buffered, double vel = 50.0) {
    Axis_Buf_t e{};
    e.Type = type;
    e.BufferMode = mode;
    e.BufData.MovePTP.pos = pos;
    e.BufData.MovePTP.vel = vel;
    return nc_ring::post(hal().Axis[a].BufQueue, e);
  }
  int post(int a, const Axis_Buf_t &e) { return nc_ring::post(hal().Axis[a].BufQueue, e); }
  Axis_Buf_t &entry(int a, int slot) { return hal().Axis[a].BufQueue.CmdBuf[slot]; }
  // A Stop in the immediate ring with its deceleration and jerk; its slot.
  int post_stop(int a, float dcc, float jerk = 0.0f) {
    Axis_Cmd_t stop{};
    stop.Type = AxisCmd_Stop;
    stop.CmdData.MoveStop.Dcc = dcc;
    stop.CmdData.MoveStop.Jerk = jerk;
    return nc_ring::post(hal().Axis[a].CmdQueue, stop);
  }
  Axis_Cmd_t &cmd(int a, int slot) { return hal().Axis[a].CmdQueue.CmdBuf[slot]; }
  double set_pos(int a) { return status(a).dState[NTP_SetPos]; }

  // Steps until the entry is answered (at most `limit` cycles); the cycles taken. A position
  // move answered Done stands at its target.
  int run_until_answered(int a, int slot, int limit = 5000) {
    int i = 0;
    for (; i < limit && !entry(a, slot).Done && !entry(a, slot).Error; ++i) step();
    const Axis_Buf_t &e = entry(a, slot);
    if (e.Done && !e.Active && EndsAtTarget(e)) {
      EXPECT_NEAR(set_pos(a), status(a).dState[NTP_TargetPos], 1e-6) << "Done short of the target";
    }
    return i;
  }

 private:
  static bool EndsAtTarget(const Axis_Buf_t &e) {
    switch (e.Type) {
      case AxisCmd_Absolute:
      case AxisCmd_Relative:
      case AxisCmd_Additive:
      case AxisCmd_Relative_SlowManual:
      case AxisCmd_Relative_FastManual:
      case AxisCmd_ContinousAbs:
      case AxisCmd_ContinousRel: return true;
      default: return false;
    }
  }
};
