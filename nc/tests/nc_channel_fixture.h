// A kernel with one interpolation channel over axes 0 (x) and 1 (y), its path settings as a Start leaves
// them, and helpers that feed path elements to the channel's intake and run its path queue cycle by cycle.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "nc/NC_Channel.h"
#include "nc/tests/nc_kernel_fixture.h"
#include "nc/tests/nc_move_fixture.h"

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

  // The path settings of a Start: absolute coordinates, no blending, no feed, and the smallest non-zero
  // acceleration, deceleration and jerk of the channel's axes.
  void start() {
    NC_private_chan_t &c = ch();
    c.bCoordSizeType = false;
    c.bCornerEnable = false;
    c.fFeedVel = c.fFeedAcc = c.fFeedDcc = c.fFeedJerk = 0.0;
    for (int i = 0; i < NCI_ChanAxisNum(0); ++i) {
      const MC_Axis_para &p = para(hal().Para.ChanPara[0].AxisID[i]);
      c.fFeedAcc = PM_Min_Nonzero(c.fFeedAcc, p.dData[AxisAcc]);
      c.fFeedDcc = PM_Min_Nonzero(c.fFeedDcc, p.dData[AxisDcc]);
      c.fFeedJerk = PM_Min_Nonzero(c.fFeedJerk, p.dData[AxisJerk]);
    }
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
    Itp_Buf_t e{};
    e.Type = ItpCmd_Line;
    e.CmdPara.Line = ItpLinePara{x, y, 0.0, vel};
    return NCI_HandleMoveItp(0, &e);
  }
  int circle(double x, double y, double i, double j, bool clockwise, double vel = 0.0) {
    Itp_Buf_t e{};
    e.Type = ItpCmd_Circle;
    ItpCirclePara &c = e.CmdPara.Circle;
    c.x = x;
    c.y = y;
    c.i = i;
    c.j = j;
    c.ClockWise = clockwise;
    c.Velocity = vel;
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
