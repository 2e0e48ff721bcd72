// The blocks that end a motion with a stop of their own: the continuous jog on release, the probing
// move at its probe, the reset of a moving axis. A stop whose braking values do not fit the kernel's
// single-precision fields still stops the axis; a stop that is refused or fails is shown as an error
// and posted again until one is in force, never taken for done.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Probe.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One stopping block behind one interface: start its motion, ask for the stop, and the state in
// which it stops.
struct Stopper {
  const char* name;
  Block b;
  double dcc = 300.0;
  bool probe = false;
  double probe_pos = -1.0;
  enum Kind { kJog, kProbe, kReset } kind;

  // One call while the motion runs (`stop` FALSE) or once the stop is asked for (TRUE).
  void call(bool stop) {
    Out& o = b.out;
    switch (kind) {
      case kJog:
        MC_Jog(&b.axis, !stop, false, &b.fs, MC_Jogmode_Continous, 0.0, 30.0, 0.0, dcc, 0.0, &o.Done, &o.Busy,
               &o.Active, &o.CommandAborted, &o.Error, &o.ErrorID);
        break;
      case kProbe:
        MC_MoveProbe(&b.axis, true, &b.fs, stop, 30.0, 0.0, dcc, 0.0, MC_Positive_Direction, MC_Aborting, &o.Done,
                     &o.Busy, &o.Active, &o.CommandAborted, &o.Error, &o.ErrorID, &probe_pos);
        break;
      case kReset:
        MC_Reset2(&b.axis, stop, &b.fs, dcc, 0.0, &o.Done, &o.Busy, &o.Error, &o.ErrorID);
        break;
    }
  }
  // The block is in the phase of its own stop.
  bool stopping() const { return kind == kJog ? b.fs.iJogState == 2 : b.fs.iMoveProbe == 2; }
  // The block has finished: the jog idle, the probe's or the reset's outcome latched.
  bool finished() const {
    if (kind == kJog) return b.fs.iJogState == 0;
    return kind == kProbe ? b.fs.iMoveProbe == 3 : b.fs.iResetDccState == 4;
  }
};

Stopper jog() { return Stopper{"jog", Block{}, 300.0, false, -1.0, Stopper::kJog}; }
Stopper probe() { return Stopper{"probing move", Block{}, 300.0, false, -1.0, Stopper::kProbe}; }
Stopper reset() { return Stopper{"reset", Block{}, 300.0, false, -1.0, Stopper::kReset}; }

// Braking values beyond the float range (finite as doubles, so the move itself is taken) or, for
// the reset of an axis another block moves, no number at all: the stop still goes out and the axis
// comes to rest with the axis's own deceleration; the block ends without an error.
TEST(RefusedStop, BrakingValuesThatDoNotFitAFloatStillStopTheAxis) {
  struct Case {
    Stopper s;
    double dcc;
  };
  const Case cases[] = {{jog(), 3.5e38},  {jog(), 1e40},   {jog(), -1e300},  {probe(), 3.5e38}, {probe(), 1e40},
                        {reset(), 3.5e38}, {reset(), 1e40}, {reset(), kInf}, {reset(), kNaN}};
  for (Case c : cases) {
    Stopper& s = c.s;
    SCOPED_TRACE(::testing::Message() << s.name << ", deceleration " << c.dcc);
    KernelScan k;
    s.dcc = c.dcc;
    Block move;  // the reset stops an axis that another block moves
    auto run = [&](bool stop) {
      if (s.kind == Stopper::kReset && !stop) {
        MC_MoveVelocity(&move.axis, true, &move.fs, 0.0, 30.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                        &move.out.Done, &move.out.Busy, &move.out.Active, &move.out.CommandAborted, &move.out.Error,
                        &move.out.ErrorID);
      } else {
        s.call(stop);
      }
    };
    ASSERT_GE(ScanUntil(
                  k, [&] { run(false); }, [&] { return std::fabs(k.status(0).dState[NTP_SetVelo] - 30.0) < 1e-6; }),
              0);
    const double asked_at = k.set_pos(0);
    ASSERT_GE(ScanUntil(
                  k, [&] { run(true); },
                  [&] {
                    return k.status(0).iState[NTP_AxisState] == MC_Axis_StandStill &&
                           k.status(0).dState[NTP_SetVelo] == 0.0;
                  },
                  500),
              0)
        << "the axis keeps running";
    EXPECT_LT(k.set_pos(0) - asked_at, 1.0) << "braked with the axis's own deceleration";
    ASSERT_GE(ScanUntil(
                  k, [&] { run(true); }, [&] { return s.finished(); }, 300),
              0);
    run(true);
    const bool done = s.kind != Stopper::kJog;
    EXPECT_EQ(s.b.out, out(done, false, false, false, false, 0));
  }
}

// What keeps the stop from being in force, played on a stand-in of the NC segment.
struct Refusal {
  const char* name;
  uint16_t code;
  std::function<void(NcStandIn&)> apply;  // before the stop is asked for
  std::function<void(NcStandIn&)> lift;   // the cause goes away
  bool kernel_fails = false;              // the kernel answers every stop it takes with an error
};

// Full command ring, an axis state that admits no stop, a kernel that fails the stop: the block shows
// Error with the code on every call, stays in its stop phase, posts the stop again once it can, and
// ends only when a stop has finished.
TEST(RefusedStop, ShownAndPostedAgainUntilAStopIsInForce) {
  const Refusal refusals[] = {
      {"full command ring", MC_ERROR_BUFFERMOD_IS_FULL,
       [](NcStandIn& nc) {
         for (int i = 0; i < AXIS_CMD_QUEUE_NUM - 1; ++i) nc_ring::post(nc.axis(0).CmdQueue, Axis_Cmd_t{});
       },
       [](NcStandIn& nc) { nc.axis(0).CmdQueue.RdIdx = nc.axis(0).CmdQueue.WdIdx; }},
      {"axis coupled", MC_ERROR_AXIS_IS_COUPLING, [](NcStandIn& nc) { nc.set_state(0, MC_Axis_SynchronizedMotion); },
       [](NcStandIn& nc) { nc.set_state(0, MC_Axis_ContinousMotion); }},
      {"kernel fails the stop", MC_ERROR_PARAMETER_NOT_CORRECT, [](NcStandIn&) {}, [](NcStandIn&) {}, true},
  };
  for (const Refusal& r : refusals) {
    for (Stopper s : {jog(), probe()}) {
      SCOPED_TRACE(::testing::Message() << s.name << ", " << r.name);
      NcStandIn nc;
      nc.set_state(0, MC_Axis_StandStill);
      s.call(false);
      ASSERT_EQ(nc_ring::count(nc.axis(0).BufQueue), 1);
      nc.set_state(0, MC_Axis_ContinousMotion);
      s.call(false);
      r.apply(nc);
      const int32_t posted_before = nc.axis(0).CmdQueue.WdIdx;
      int fails = 0;
      // The kernel's answer to each stop it took: an error while the cause lasts.
      auto kernel = [&](bool failing) {
        MC_Axis_CmdQueue& q = nc.axis(0).CmdQueue;
        while (q.RdIdx != q.WdIdx) {
          Axis_Cmd_t& e = q.CmdBuf[q.RdIdx];
          if (e.Type == AxisCmd_Stop && failing) {
            nc_ring::finish_error(e, r.code);
            ++fails;
          }
          if (e.Type == AxisCmd_Stop && !failing) return;  // left running for the test to answer
          q.RdIdx = (q.RdIdx + 1) % AXIS_CMD_QUEUE_NUM;
        }
      };
      for (int i = 0; i < 6; ++i) {
        s.call(true);
        if (r.kernel_fails) kernel(true);
        if (i == 0 && r.kernel_fails) continue;  // the failure shows from the call after the post
        EXPECT_TRUE(s.stopping()) << i;
        EXPECT_EQ(s.b.out.Error, 1) << i << " " << s.b.out;
        EXPECT_EQ(s.b.out.ErrorID, r.code) << i;
        EXPECT_EQ(s.b.out.Done, 0) << i;
      }
      if (r.kernel_fails) {
        EXPECT_GE(fails, 3) << "posted again after each failure";
      } else {
        EXPECT_EQ(nc.axis(0).CmdQueue.WdIdx, posted_before) << "nothing posted while refused";
      }
      // The cause goes away: the next stop is posted and runs; its end ends the phase.
      r.lift(nc);
      if (r.kernel_fails) nc.axis(0).CmdQueue.RdIdx = nc.axis(0).CmdQueue.WdIdx;
      const int32_t before = nc.axis(0).CmdQueue.WdIdx;
      for (int i = 0; i < 3 && nc.axis(0).CmdQueue.WdIdx == before; ++i) s.call(true);
      ASSERT_NE(nc.axis(0).CmdQueue.WdIdx, before) << "no stop posted once it could be";
      Axis_Cmd_t& stop = nc.cmd(0, before);
      EXPECT_EQ(stop.Type, AxisCmd_Stop);
      EXPECT_EQ(stop.CmdData.MoveStop.Dcc, 300.0f);
      s.call(true);
      EXPECT_TRUE(s.stopping());
      EXPECT_EQ(s.b.out.Error, 1) << "still shown while the stop runs";
      nc_ring::finish_done(stop);
      for (int i = 0; i < 3 && !s.finished(); ++i) s.call(true);
      EXPECT_TRUE(s.finished());
      s.call(true);
      if (s.kind == Stopper::kProbe) {
        EXPECT_EQ(s.b.out, out(true, false, false, false, false, 0));
      } else {
        EXPECT_EQ(s.b.out, out(false, false, false, false, false, 0));
      }
    }
  }
}

// A stop that stays refused while the axis comes to rest without it (the drive switched off): the
// phase ends, and it ends with the error, not as done.
TEST(RefusedStop, AnAxisAtRestWithoutTheStopEndsThePhaseWithTheError) {
  for (Stopper s : {jog(), probe()}) {
    SCOPED_TRACE(s.name);
    NcStandIn nc;
    nc.set_state(0, MC_Axis_StandStill);
    s.call(false);
    nc.set_state(0, MC_Axis_SynchronizedMotion);
    for (int i = 0; i < 4; ++i) s.call(true);
    EXPECT_TRUE(s.stopping());
    nc.set_state(0, MC_Axis_Disabled);  // a stop is refused with 50 now, and nothing moves
    s.call(true);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.b.out.Done, 0);
    if (s.kind == Stopper::kProbe) {
      s.call(true);
      EXPECT_EQ(s.b.out, out(false, false, false, false, true, MC_ERROR_AXIS_NO_POWER)) << "held while Execute is";
    }
  }
}

}  // namespace
