// Touch probe, trigger abort and probing move: the positions they latch and when, against a stand-in
// whose axis position the test sets, and the probing move on the kernel core.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "plc/interface/MC_Probe.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

Out refused(uint16_t code) { return out(false, false, false, false, true, code); }
const Out kIdle = out(false, false, false, false, false, 0);

struct TouchProbe : Block {
  using Block::Block;
  MC_TRIGGER_REF* trigger = nullptr;
  double recorded = -1.0;
  bool window = true;
  double first = 10.0, last = 20.0;
  void call(bool x) {
    MC_TouchProbe(&axis, trigger, x, &fs, window, first, last, &out.Done, &out.Busy, &out.CommandAborted, &out.Error,
                  &out.ErrorID, &recorded);
  }
};

void SetActPos(NcStandIn& nc, double pos) { nc.axis(0).NcToPlc.dState[NTP_ActPos] = pos; }

TEST(TouchProbe, RecordsInsideTheWindowIncludingItsBounds) {
  struct Case {
    double pos;
    Out shown;
    double recorded;
  } cases[] = {
      {10.0, out(true, false, false, false, false, 0), 10.0},
      {20.0, out(true, false, false, false, false, 0), 20.0},
      {15.5, out(true, false, false, false, false, 0), 15.5},
      {20.001, refused(MC_ERROR_PROBETRIGGER_NOTIN_LOCATION), 0.0},
      {9.999, refused(MC_ERROR_PROBETRIGGER_NOTIN_LOCATION), 0.0},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MC_TRIGGER_REF trig{};
    TouchProbe p;
    p.trigger = &trig;
    p.call(false);
    EXPECT_EQ(p.recorded, 0.0);
    p.call(true);
    EXPECT_EQ(p.fs.iTouchProbe, 1) << c.pos;
    p.call(true);
    EXPECT_EQ(p.out, out(false, true, false, false, false, 0)) << c.pos;
    SetActPos(nc, c.pos);
    trig.PROBE = 1;
    p.call(true);
    EXPECT_EQ(p.out, c.shown) << c.pos;
    EXPECT_EQ(p.recorded, c.recorded) << c.pos;
    SetActPos(nc, 50.0);  // held: the latched result, not the position now
    p.call(true);
    EXPECT_EQ(p.out, c.shown) << c.pos;
    EXPECT_EQ(p.recorded, c.recorded) << c.pos;
    p.call(false);
    EXPECT_EQ(p.out, kIdle);
    EXPECT_EQ(p.recorded, 0.0);
  }
}

TEST(TouchProbe, WindowIsTakenAtTheEdge) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MC_TRIGGER_REF trig{};
  TouchProbe p;
  p.trigger = &trig;
  // A reversed window is refused only when it is asked for.
  p.first = 20.0;
  p.last = 10.0;
  p.call(true);
  EXPECT_EQ(p.out, refused(MC_ERROR_LOCATION_RANGE_ERROR));
  EXPECT_EQ(p.fs.iTouchProbe, 0);
  p.call(false);
  // So is a window with a bound that is no number: it holds no position.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [first, last] : {std::pair{nan, 20.0}, std::pair{10.0, nan}, std::pair{nan, nan}}) {
    p.first = first;
    p.last = last;
    p.call(true);
    EXPECT_EQ(p.out, refused(MC_ERROR_LOCATION_RANGE_ERROR)) << first << " " << last;
    EXPECT_EQ(p.fs.iTouchProbe, 0);
    p.call(false);
  }
  p.window = false;
  p.call(true);
  EXPECT_EQ(p.fs.iTouchProbe, 1);
  SetActPos(nc, 99.0);
  trig.PROBE = 1;
  p.call(true);
  EXPECT_EQ(p.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(p.recorded, 99.0);
  p.call(false);

  // Changed while armed: the window of the edge counts. The probe already TRUE at the edge arms
  // and records at the next call.
  p.window = true;
  p.first = 10.0;
  p.last = 20.0;
  p.call(true);
  p.first = 0.0;
  p.last = 100.0;
  SetActPos(nc, 50.0);
  p.call(true);
  EXPECT_EQ(p.out, refused(MC_ERROR_PROBETRIGGER_NOTIN_LOCATION));
  EXPECT_EQ(p.recorded, 0.0);

  // An axis reference outside the table cannot be probed.
  TouchProbe stray;
  stray.trigger = &trig;
  stray.axis.NCADDR = -3;
  stray.call(true);
  EXPECT_EQ(stray.out, refused(MC_ERROR_AXIS_CONFIG_ERROR));
  EXPECT_EQ(stray.fs.iTouchProbe, 0);
}

TEST(TouchProbe, AbortedByItsTriggerBeforeAndWhileArmed) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MC_TRIGGER_REF trig{};
  TouchProbe p;
  p.trigger = &trig;
  Block abort_block;
  Out& ab = abort_block.out;
  auto abort = [&](bool x) {
    MC_AbortTrigger(&abort_block.axis, &trig, x, &abort_block.fs, &ab.Done, &ab.Busy, &ab.Error, &ab.ErrorID);
  };

  p.call(true);
  abort(true);
  EXPECT_EQ(trig.ABORT, 1);
  EXPECT_EQ(ab, out(true, false, false, false, false, 0));
  trig.PROBE = 1;  // seen in the same call as the abort: aborted
  p.call(true);
  EXPECT_EQ(p.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(p.recorded, -1.0);  // not written in the aborting call
  p.call(true);
  EXPECT_EQ(p.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(p.recorded, 0.0);
  p.call(false);
  EXPECT_EQ(p.out, kIdle);

  // ABORT stays: the next edge is refused as aborted and the block stays idle.
  p.call(true);
  EXPECT_EQ(p.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(p.fs.iTouchProbe, 0);
  p.call(false);

  // The program clears ABORT; the abort held TRUE keeps Done and sets nothing again; a new edge does.
  trig.ABORT = 0;
  trig.PROBE = 0;
  abort(true);
  EXPECT_EQ(ab, out(true, false, false, false, false, 0));
  EXPECT_EQ(trig.ABORT, 0);
  abort(false);
  EXPECT_EQ(ab, kIdle);
  // Armed with Execute already FALSE: the abort takes it straight to idle.
  p.call(true);
  p.call(false);
  EXPECT_EQ(p.out.Busy, 1);
  abort(true);
  EXPECT_EQ(trig.ABORT, 1);
  p.call(false);
  EXPECT_EQ(p.out, kIdle);
  EXPECT_EQ(p.fs.iTouchProbe, 0);
}

TEST(TouchProbe, ProbeSeenAfterExecuteFellShowsNothing) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MC_TRIGGER_REF trig{};
  TouchProbe p;
  p.trigger = &trig;
  p.call(true);
  p.call(false);
  SetActPos(nc, 12.0);
  trig.PROBE = 1;
  p.call(false);
  EXPECT_EQ(p.out, kIdle);
  EXPECT_EQ(p.recorded, 12.0);  // written in that call, cleared in the next
  EXPECT_EQ(p.fs.iTouchProbe, 0);
  p.call(false);
  EXPECT_EQ(p.recorded, 0.0);
}

// ---- probing move ------------------------------------------------------------------------------

struct MoveProbe : Block {
  using Block::Block;
  bool probe = false;
  double velocity = 20.0;
  int32_t direction = MC_Positive_Direction;
  double probe_pos = -1.0;
  void call(bool x) {
    MC_MoveProbe(&axis, x, &fs, probe, velocity, 1000.0, 500.0, 0.0, direction, MC_Aborting, &out.Done, &out.Busy,
                 &out.Active, &out.CommandAborted, &out.Error, &out.ErrorID, &probe_pos);
  }
};

TEST(MoveProbe, RefusesAnEarlyProbeAndADirectionItCannotMoveIn) {
  struct Case {
    int32_t direction;
    bool probe;
    Out at_edge;
  } cases[] = {
      {MC_Positive_Direction, true, out(false, true, false, false, true, MC_ERROR_PROBE_TRIGGER_BEFORE_MOVE)},
      {MC_Shortest_Direction, false, refused(MC_ERROR_PARAMETER_NOT_CORRECT)},
      {MC_Current_Direction, false, refused(MC_ERROR_PARAMETER_NOT_CORRECT)},
      {0, false, refused(MC_ERROR_PARAMETER_NOT_CORRECT)},
      {-1, false, refused(MC_ERROR_PARAMETER_NOT_CORRECT)},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MoveProbe m;
    m.direction = c.direction;
    m.probe = c.probe;
    m.call(true);
    EXPECT_EQ(m.out, c.at_edge) << c.direction;
    for (int i = 0; i < 3; ++i) {
      m.call(true);
      Out held = c.at_edge;
      held.Busy = 0;
      EXPECT_EQ(m.out, held) << c.direction;
    }
    EXPECT_EQ(m.fs.iMoveProbe, 0) << c.direction;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue)) << c.direction;
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue)) << c.direction;
    m.call(false);
    EXPECT_EQ(m.out, kIdle) << c.direction;
  }
}

TEST(MoveProbe, MovesUntilTheProbeThenStopsAndShowsThePosition) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MoveProbe m;
  m.direction = MC_Negative_Direction;
  m.call(true);
  ASSERT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);
  Axis_Buf_t& move = nc.buf(0, m.fs.bufId);
  EXPECT_EQ(move.Type, AxisCmd_Endless_Minus);
  EXPECT_EQ(move.BufData.MovePTP.vel, 20.0);
  EXPECT_EQ(move.BufData.MovePTP.dir, 0);
  nc_ring::mark_active(move);
  nc_ring::store_flag(move.Done, true);  // at velocity: not an outcome of the probing
  m.velocity = 25.0;
  m.call(true);
  EXPECT_EQ(m.out, out(false, true, true, false, false, 0));
  EXPECT_EQ(move.BufData.MovePTP.vel, 25.0);  // the endless move follows Velocity
  EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue));

  SetActPos(nc, -7.25);
  m.probe = true;
  m.call(true);
  EXPECT_EQ(m.fs.iMoveProbe, 2);
  EXPECT_EQ(m.fs.iMoveState, STATE_INIT);
  ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
  Axis_Cmd_t& stop = nc.cmd(0, m.fs.bufId);
  EXPECT_EQ(stop.Type, AxisCmd_Stop);
  EXPECT_EQ(stop.CmdData.MoveStop.Dcc, 500.0f);
  EXPECT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);  // the endless move is left to the stop
  SetActPos(nc, -9.0);
  m.call(true);
  EXPECT_EQ(m.out, out(false, true, false, false, false, 0));
  nc_ring::finish_done(stop);
  m.call(true);
  EXPECT_EQ(m.out, kIdle);  // the call the stop ends in shows nothing yet
  EXPECT_EQ(m.probe_pos, -7.25);
  m.call(true);
  EXPECT_EQ(m.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(m.probe_pos, -7.25);
  m.call(false);
  EXPECT_EQ(m.out, kIdle);
  EXPECT_EQ(m.probe_pos, -7.25);
  EXPECT_EQ(m.fs.iMoveProbe, 0);
}

TEST(MoveProbe, FailuresOfTheMoveAndTheStop) {
  // A move refused by the admission table is shown until Execute falls; nothing moves.
  {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_Disabled);
    MoveProbe m;
    for (int i = 0; i < 3; ++i) {
      m.call(true);
      EXPECT_EQ(m.out, refused(MC_ERROR_AXIS_NO_POWER)) << i;
      EXPECT_EQ(m.fs.iMoveProbe, 1);
    }
    nc.set_state(0, MC_Axis_StandStill);
    m.call(true);
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).BufQueue));
    m.call(false);
    EXPECT_EQ(m.out, kIdle);
    EXPECT_EQ(m.fs.iMoveProbe, 0);
  }
  // The move aborted while Execute is already FALSE: back to idle at once.
  {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MoveProbe m;
    m.call(true);
    m.call(false);
    nc_ring::finish_error(nc.buf(0, m.fs.bufId), MC_ERROR_COMMANDABORT);
    m.call(false);
    EXPECT_EQ(m.out, kIdle);
    EXPECT_EQ(m.fs.iMoveProbe, 0);
  }
  // The stop aborted: CommandAborted from the next call, with the position the probe was seen at.
  {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MoveProbe m;
    m.call(true);
    SetActPos(nc, 3.5);
    m.probe = true;
    m.call(true);
    nc_ring::finish_error(nc.cmd(0, m.fs.bufId), MC_ERROR_COMMANDABORT);
    m.call(true);
    EXPECT_EQ(m.out, kIdle);
    m.call(true);
    EXPECT_EQ(m.out, out(false, false, false, true, false, 0));
    EXPECT_EQ(m.probe_pos, 3.5);
  }
  // Probe after Execute fell: the axis is still stopped, the block goes idle showing nothing.
  {
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    MoveProbe m;
    m.call(true);
    m.call(false);
    m.probe = true;
    m.call(false);
    ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);
    nc_ring::finish_done(nc.cmd(0, m.fs.bufId));
    m.call(false);
    EXPECT_EQ(m.out, kIdle);
    EXPECT_EQ(m.fs.iMoveProbe, 0);
  }
}

TEST(KernelMoveProbe, StopsPastTheProbeAndReportsWhereItWas) {
  for (int32_t direction : {int32_t{MC_Positive_Direction}, int32_t{MC_Negative_Direction}}) {
    KernelScan k;
    MoveProbe m;
    m.direction = direction;
    const double sign = direction == MC_Positive_Direction ? 1.0 : -1.0;
    double seen = 0.0;
    ASSERT_GE(ScanUntil(
                  k,
                  [&] {
                    const double x = k.status(0).dState[NTP_ActPos];
                    if (!m.probe && sign * x >= 12.0) {
                      m.probe = true;
                      seen = x;
                    }
                    m.call(true);
                  },
                  [&] { return m.out.Done || m.out.Error || m.out.CommandAborted; }),
              1)
        << direction;
    EXPECT_EQ(m.out, out(true, false, false, false, false, 0)) << direction;
    EXPECT_EQ(m.probe_pos, seen) << direction;
    k.step(2);
    EXPECT_EQ(k.status(0).dState[NTP_SetVelo], 0.0) << direction;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill) << direction;
    EXPECT_GE(sign * k.set_pos(0), sign * seen) << direction;
  }
}

TEST(KernelMoveProbe, UnpoweredAxisNeverMoves) {
  KernelScan k;
  k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
  k.step(2);
  MoveProbe m;
  for (int i = 0; i < 50; ++i) {
    m.call(true);
    k.step();
  }
  EXPECT_EQ(m.out, refused(MC_ERROR_AXIS_NO_POWER));
  EXPECT_EQ(k.set_pos(0), 0.0);
}

}  // namespace
