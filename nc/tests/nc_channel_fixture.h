// Interpolation channels in two sizes: ChannelFixture, one channel over axes 0 (x) and 1 (y) with its path
// settings as a Start leaves them, whose intake and path queue a test drives directly; and ChannelCycle,
// channels run whole by the control cycle over powered axes, fed through their rings.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "nc/NC_Channel.h"
#include "nc/NC_Ring.h"
#include "nc/tests/nc_kernel_fixture.h"
#include "nc/tests/nc_move_fixture.h"

// Move-ring entries: a line to (x, y), an arc to (x, y) about the centre (i, j) relative to its start.
inline Itp_Buf_t LineEntry(double x, double y, double vel) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_Line;
  e.CmdPara.Line = ItpLinePara{x, y, 0.0, vel};
  return e;
}
inline Itp_Buf_t CircleEntry(double x, double y, double i, double j, bool clockwise, double vel) {
  Itp_Buf_t e{};
  e.Type = ItpCmd_Circle;
  ItpCirclePara &c = e.CmdPara.Circle;
  c.x = x;
  c.y = y;
  c.i = i;
  c.j = j;
  c.ClockWise = clockwise;
  c.Velocity = vel;
  return e;
}

class ChannelFixture : public KernelFixture {
 public:
  explicit ChannelFixture(AxisLimits limits = {50.0, 1000.0, 1000.0, 10000.0}, int model = 0)
      : KernelFixture(2, 1) {
    for (int a = 0; a < 2; ++a) {
      MC_Axis_para &p = para(a);
      p.dData[AxisVeloMax] = limits.veloMax;
      p.dData[AxisAcc] = limits.acc;
      p.dData[AxisDcc] = limits.dcc;
      p.dData[AxisJerk] = limits.jerk;
      ManagePower_ctrl &pw = hal().Axis[a].Special[SpecialCmd_Power].Power;
      pw.EnablePositive = pw.EnableNegative = 1;
    }
    MC_Chan_para &cp = hal().Para.ChanPara[0];
    cp.MotionModel = model;
    cp.AxisNum = 2;
    cp.AxisID[0] = 0;
    cp.AxisID[1] = 1;
    start();
  }

  // The axes and kinematics the channel parameters name, and the path settings of a Start.
  void start() {
    NCI_TakeAxes(0);
    NCI_StartInit(0);
  }
  void corner(int type, double tolerance) {
    ch().bCornerEnable = tolerance > 0.0;
    ch().iCornerType = type;
    ch().fCornerError = tolerance;
  }
  // Set positions of the channel's axes.
  void at(double x, double y) {
    priv(0).fCurSetPos = x;
    priv(1).fCurSetPos = y;
  }

  int line(double x, double y, double vel = 0.0) {
    const Itp_Buf_t e = LineEntry(x, y, vel);
    return NCI_HandleMoveItp(0, &e);
  }
  int circle(double x, double y, double i, double j, bool clockwise, double vel = 0.0) {
    const Itp_Buf_t e = CircleEntry(x, y, i, j, clockwise, vel);
    return NCI_HandleMoveItp(0, &e);
  }

  NC_private_chan_t &ch() { return NCI_Priv(0); }
  MQ_ItpQueue &q() { return ch().stItpQueue; }
  int used() { return MQ_Itp_GetUsedQ(&q()); }
  // Segment k counted from the read index.
  MQ_ItpData &seg(int k) { return q().data[(q().rIdx + k) % MQ_ITP_QUEUE_LEN]; }
  void lookahead() { MQ_Itp_Lookahead(&q()); }
  PmCartesian point() { return PmCartesian{q().CurPoint[0], q().CurPoint[1], q().CurPoint[2]}; }
  void step(double feed = 1.0) { MQ_Itp_Cycle(&q(), feed); }
  // Runs the path to its end; the point of every cycle.
  std::vector<PmCartesian> run(int limit = 100000) {
    std::vector<PmCartesian> pts;
    step();
    for (int n = 0; n < limit && q().Active; ++n) {
      pts.push_back(point());
      step();
    }
    pts.push_back(point());
    return pts;
  }
};

// Channels run by the control cycle: powered axes whose drives follow their commands, and channel c over the
// axes channel() gives it. Commands and path elements go through the channel's rings as the PLC posts them.
class ChannelCycle : public MoveFixture {
 public:
  static AxisLimits Limits() { return {50.0, 1000.0, 1000.0, 10000.0}; }

  // n axes and m channels; channel 0 over axes 0 (x) and 1 (y).
  explicit ChannelCycle(int n = 2, int m = 1, AxisLimits limits = Limits()) : MoveFixture(n, limits, m) {
    if (n >= 2 && m >= 1) channel(0, {0, 1});
  }

  void channel(int c, std::initializer_list<int> axes, int model = 0, double inner = 0.0, double outer = 0.0) {
    MC_Chan_para &p = hal().Para.ChanPara[c];
    p.AxisNum = static_cast<int32_t>(axes.size());
    int i = 0;
    for (int a : axes) p.AxisID[i++] = a;
    p.MotionModel = model;
    p.InnerArmLen = inner;
    p.OuterArmLen = outer;
  }

  // Posts a channel command; its slot, -1 when the ring is full.
  int command(int type, int mode = 0, int c = 0) {
    Itp_Cmd_t e{};
    e.Type = type;
    e.Mode = mode;
    return nc_ring::post(hal().Chan[c].CmdQueue, e);
  }
  // Posts an entry of the move ring; its slot, -1 when the ring is full.
  int element(const Itp_Buf_t &e, int c = 0) { return nc_ring::post(hal().Chan[c].BufQueue, e); }
  int line(double x, double y, double vel = 0.0, int c = 0) { return element(LineEntry(x, y, vel), c); }
  int circle(double x, double y, double i, double j, bool clockwise, double vel = 0.0, int c = 0) {
    return element(CircleEntry(x, y, i, j, clockwise, vel), c);
  }
  int feed(double v, int c = 0) {
    Itp_Buf_t e{};
    e.Type = ItpCmd_FeedVel;
    e.CmdPara.FeedVel = v;
    return element(e, c);
  }
  int corner(int type, double tolerance, int c = 0) {
    Itp_Buf_t e{};
    e.Type = ItpCmd_Corner;
    e.CmdPara.Corner = ItpCornerPara{type, tolerance};
    return element(e, c);
  }
  int relative(bool on, int c = 0) {
    Itp_Buf_t e{};
    e.Type = ItpCmd_CoordSize;
    e.CmdPara.CoordSize = on ? 1 : 0;
    return element(e, c);
  }

  // Mode request, then cycles until the channel's state has settled.
  void mode(int m, int c = 0) {
    command(ItpCmd_Mode, m, c);
    step(5);
  }
  void start(int c = 0) { command(ItpCmd_Start, 0, c); }
  // One lap of a closed contour from (0, 0): a line, a tangent arc, and three corners blended between
  // lines.
  void lap(int c = 0) {
    line(10, 0, 0.0, c);
    circle(12, 2, 0, 2, false, 0.0, c);
    line(12, 10, 0.0, c);
    line(0, 10, 0.0, c);
    line(0, 0, 0.0, c);
  }

  // Steps until cond holds (at most limit cycles); the cycles taken, -1 when it never held.
  template <typename F>
  int step_until(F cond, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return i;
      step();
    }
    return cond() ? limit : -1;
  }

  Itp_Status &st(int c = 0) { return hal().Chan[c].Status; }
  NC_private_chan_t &chan(int c = 0) { return NCI_Priv(c); }
  int state(int c = 0) { return st(c).State; }
  int error(int c = 0) { return st(c).ErrorCode; }
  // Set position of axis a in the PLC's coordinates.
  double pos(int a) { return status(a).dState[NTP_SetPos]; }
};
