// The swing axis container against the NC kernel core run in-process (swing axis on NC axis 0):
// M129 and M130, homing and reset, relative steps with pause and resume, cancel and power errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/blocks/FB_SWINGAXISLISTEN.h"
#include "plc/runtime/plc_module_params.h"

namespace {

struct Swing : SegmentFixture {
  std::unique_ptr<FB_SWINGAXISLISTEN> owned{static_cast<FB_SWINGAXISLISTEN*>(::operator new(sizeof(FB_SWINGAXISLISTEN)))};
  FB_SWINGAXISLISTEN& block = *owned;
  KernelScan k{1};

  Swing() {
    NA_g_SwingAxis = 0;
    k.para(0).dData[AxisDefaultVel] = 25.0;
    std::memset(owned.get(), 0, sizeof(FB_SWINGAXISLISTEN));
    FB_SWINGAXISLISTEN_init__(owned.get(), 0);
    G(G_BSWINGAXIS_ENABLE) = 1;
  }
  ~Swing() override { NA_g_SwingAxis = 100; }

  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_SWINGAXISLISTEN_body__(&block);
      clock.tick();
      k.step();
    }
  }
  const NCTOPLC_AXIS_REF& axis() { return G(G_SWINGAXIS).NCTOPLC; }
  bool powered() { return CycleUntilPowered(*this, G(G_SWINGAXIS_POWER), axis()); }
  template <class F>
  double run_until(F done, int limit = 20000) {
    double vmax = 0.0;
    for (int i = 0; i < limit; ++i) {
      cycle();
      vmax = std::fmax(vmax, std::fabs(axis().SETVELO));
      if (done()) return vmax;
    }
    return -1.0;
  }
  void one_scan(BOOL& flag) {
    flag = 1;
    cycle();
    flag = 0;
  }
};

TEST_F(Swing, M129GoesToTheDefaultAngleAtDefaultVelocityAndM130BackToZero) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISABSPOS, 45.0);
  G(M).ENABLE[29] = 1;
  G(G_BSWINGENABLEM) = 1;
  const double vmax = run_until([&] { return G(G_BSWINGENABLEM) == 0; });
  ASSERT_GT(vmax, 0.0);
  EXPECT_NEAR(vmax, 25.0, 1e-6);
  EXPECT_NEAR(k.set_pos(0), 45.0, 1e-6);
  EXPECT_EQ(G(M).ENABLE[29], 0);

  G(M).ENABLE[30] = 1;
  G(G_BSWINGCLOSEM) = 1;
  ASSERT_GE(run_until([&] { return G(G_BSWINGCLOSEM) == 0; }), 0.0);
  EXPECT_NEAR(k.set_pos(0), 0.0, 1e-6);
  EXPECT_EQ(G(M).ENABLE[30], 0);
}

// A program stop during M129 ends the move and both requests; the next M130 is answered by its own
// move (to 0), and the next M129 starts and is answered.
TEST_F(Swing, AProgramStopDuringM129LeavesNoRequestBehind) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISABSPOS, 45.0);
  G(M).ENABLE[29] = 1;
  G(G_BSWINGENABLEM) = 1;
  cycle(300);
  ASSERT_GT(std::fabs(axis().SETVELO), 0.0);
  one_scan(G(G_BPLCSTOPBUFFER));
  ASSERT_GE(run_until([&] { return block.SWINGAXISABS.NSWINGAXISABSSTATE.value == 0 && axis().AXISSTATE == 2; }),
            0.0);
  EXPECT_EQ(G(G_BSWINGENABLEM), 0);
  EXPECT_EQ(G(G_BSWINGCLOSEM), 0);
  EXPECT_EQ(G(G_BUSERMCODESETANGLE), 0);
  G(M).ENABLE[29] = 0;  // withdrawn by the task controller

  G(M).ENABLE[30] = 1;
  G(G_BSWINGCLOSEM) = 1;
  ASSERT_GE(run_until([&] { return G(M).ENABLE[30] == 0; }), 0.0) << "M130 is answered";
  EXPECT_NEAR(k.set_pos(0), 0.0, 1e-6);
  G(M).ENABLE[29] = 1;
  G(G_BSWINGENABLEM) = 1;
  ASSERT_GE(run_until([&] { return G(M).ENABLE[29] == 0; }), 0.0) << "M129 starts and is answered";
  EXPECT_NEAR(k.set_pos(0), 45.0, 1e-6);
}

// A paused M129 that a program stop, a reset or an emergency stop ends resumes nothing at the next
// start.
TEST_F(Swing, APausedM129EndsForGoodOnAStopAResetOrAnEmergencyStop) {
  BOOL* ends[] = {&G(G_BPLCSTOPBUFFER), &G(G_BPLCRESETBUFFER), &G(G_BCONTROLPANELEMERGENCYSTOP)};
  ASSERT_TRUE(powered());
  for (BOOL* end : ends) {
    SETL(G_FSWINGAXISABSPOS, k.set_pos(0) + 45.0);
    G(M).ENABLE[29] = 1;
    G(G_BSWINGENABLEM) = 1;
    cycle(300);
    one_scan(G(G_BPLCPAUSEBUFFER));
    ASSERT_GE(run_until([&] { return block.SWINGAXISABS.NSWINGAXISABSSTATE.value == 20 && axis().AXISSTATE == 2; }),
              0.0);
    *end = 1;
    cycle(20);
    *end = 0;
    cycle(500);
    const double at = k.set_pos(0);
    one_scan(G(G_BPLCSTARTBUFFER));
    cycle(1000);
    EXPECT_EQ(k.set_pos(0), at) << "nothing resumes";
    EXPECT_EQ(G(M).ENABLE[29], 1) << "not answered";
    EXPECT_EQ(G(G_BSWINGENABLEM), 0);
    G(M).ENABLE[29] = 0;
  }
}

TEST_F(Swing, M129WithAnAngleUsesItOnce) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISABSPOS, 45.0);
  SETL(G_DMCODESETANGLE, -12.5);
  G(G_BUSERMCODESETANGLE) = 1;
  G(G_BSWINGENABLEM) = 1;
  ASSERT_GE(run_until([&] { return G(G_BSWINGENABLEM) == 0; }), 0.0);
  EXPECT_NEAR(k.set_pos(0), -12.5, 1e-6);
  EXPECT_EQ(G(G_BUSERMCODESETANGLE), 0);
}

TEST_F(Swing, PausedStepResumesToTheTargetSetWhenItBegan) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISRELDIS, 40.0);
  SETL(G_FSWINGAXISRELVEL, 20.0);
  G(G_BFORWARDDONEFLAG) = G(G_BBACKDONEFLAG) = 1;
  G(G_BSWINGAXISRELOPEN) = 1;
  cycle(300);
  EXPECT_EQ(G(G_BFORWARDDONEFLAG), 0);
  EXPECT_EQ(G(G_BBACKDONEFLAG), 0);
  one_scan(G(G_BPLCPAUSEBUFFER));
  ASSERT_GE(run_until([&] { return G(G_SWINGAXIS_STOP).DONE.value && axis().AXISSTATE == 2; }), 0.0);
  EXPECT_LT(k.set_pos(0), 40.0);
  // A cancel does not stop a step.
  one_scan(G(G_BSWINGAXISRELCLOSE));
  one_scan(G(G_BPLCSTARTBUFFER));
  ASSERT_GE(run_until([&] { return G(G_BSWINGAXISRELDONE) != 0; }), 0.0);
  EXPECT_NEAR(k.set_pos(0), 40.0, 1e-6);
}

TEST_F(Swing, StepCancelDoesNotStopARunningStep) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISRELDIS, 10.0);
  SETL(G_FSWINGAXISRELVEL, 20.0);
  G(G_BSWINGAXISRELOPEN) = 1;
  cycle(50);
  one_scan(G(G_BSWINGAXISRELCLOSE));
  ASSERT_GE(run_until([&] { return G(G_BSWINGAXISRELDONE) != 0; }), 0.0);
  EXPECT_NEAR(k.set_pos(0), 10.0, 1e-6);
}

// A reset drops the M-code requests and ends a homing, but reports no axis homed that was not.
TEST_F(Swing, ResetDropsTheMCodeRequestsAndReportsNoHomingDone) {
  ASSERT_TRUE(powered());
  G(G_BSWINGENABLEM) = 1;
  G(G_BSWINGAXISHOMEOPEN) = 1;
  cycle(5);
  ASSERT_EQ(G(G_BSWINGAXISHOMEDONE), 0);
  one_scan(G(G_BPLCRESETBUFFER));
  EXPECT_EQ(G(G_BSWINGAXISHOMEDONE), 0);
  EXPECT_EQ(G(G_BSWINGENABLEM), 0);
  EXPECT_EQ(block.SWINGAXISABS.NSWINGAXISABSSTATE.value, 0);
  EXPECT_EQ(block.SWINGAXISHOME.NSWITCHSTATE.value, 0);
  EXPECT_EQ(G(G_SWINGAXIS_HOME).EXECUTE.value, 0);
}

// The homing abort withdraws the homing command and stops the axis, so that the next homing start
// is a rising edge again.
TEST_F(Swing, TheHomingAbortWithdrawsTheHomingAndTheNextStartHomesAgain) {
  ASSERT_TRUE(powered());
  G(G_BSWINGAXISHOMEOPEN) = 1;
  cycle();
  ASSERT_EQ(G(G_SWINGAXIS_HOME).EXECUTE.value, 1);
  one_scan(G(G_BSWINGAXISHOMECLOSE));
  EXPECT_EQ(G(G_SWINGAXIS_HOME).EXECUTE.value, 0) << "withdrawn";
  ASSERT_GE(run_until([&] { return block.SWINGAXISHOME.NSWITCHSTATE.value == 0; }, 5000), 0.0);
  EXPECT_EQ(G(G_SWINGAXIS_STOP).EXECUTE.value, 0);
  EXPECT_EQ(G(G_BSWINGAXISHOMEDONE), 0);
  cycle(5);
  G(G_BSWINGAXISHOMEOPEN) = 1;
  cycle(3);
  EXPECT_EQ(block.SWINGAXISHOME.NSWITCHSTATE.value, 10);
  EXPECT_EQ(G(G_SWINGAXIS_HOME).EXECUTE.value, 1) << "a new homing";
}

// A program stop ends a paused step for good: the next start resumes nothing.
TEST_F(Swing, AProgramStopEndsAPausedStep) {
  ASSERT_TRUE(powered());
  SETL(G_FSWINGAXISRELDIS, 40.0);
  SETL(G_FSWINGAXISRELVEL, 10.0);
  one_scan(G(G_BSWINGAXISRELOPEN));
  cycle(100);
  one_scan(G(G_BPLCPAUSEBUFFER));
  ASSERT_GE(run_until([&] { return axis().AXISSTATE == 2 && G(G_SWINGAXIS_STOP).DONE.value; }), 0.0);
  one_scan(G(G_BPLCSTOPBUFFER));
  ASSERT_GE(run_until([&] { return block.SWINGAXISREL.NRELSTATE.value == 0; }, 100), 0.0);
  const double stopped = axis().ACTPOS;
  one_scan(G(G_BPLCSTARTBUFFER));
  cycle(300);
  EXPECT_NEAR(axis().ACTPOS, stopped, 1e-9);
  EXPECT_EQ(G(G_BSWINGAXISRELDONE), 0);
}

// A stop of the swing axis that the kernel refuses, in each sequence that a pause or a program stop
// stops: the stop shows the refusal at every scan and is posted again; the sequence waits in its
// stop step until the axis stands, then goes on as after a finished stop.
using SwingStopCase = StopSequence<Swing>;
void long_step(Swing& f) {
  SETL(G_FSWINGAXISRELDIS, 400.0);
  SETL(G_FSWINGAXISRELVEL, 20.0);
  f.one_scan(G(G_BSWINGAXISRELOPEN));
  f.cycle(100);
}
void pause_then_start(Swing& f) {
  f.one_scan(G(G_BPLCPAUSEBUFFER));
  G(G_BPLCSTARTBUFFER) = 1;
}
const SwingStopCase kSwingStopCases[] = {
    {"a step paused, the start held", long_step, pause_then_start,
     [](Swing& f) { return f.block.SWINGAXISREL.NRELSTATE.value == 30; },
     [](Swing& f) { return f.block.SWINGAXISREL.NRELSTATE.value == 20; }},
    {"an M129 move paused, the start held",
     [](Swing& f) {
       SETL(G_FSWINGAXISABSPOS, 400.0);
       G(G_BSWINGENABLEM) = 1;
       f.cycle(100);
     },
     pause_then_start, [](Swing& f) { return f.block.SWINGAXISABS.NSWINGAXISABSSTATE.value == 20; },
     [](Swing& f) { return f.block.SWINGAXISABS.NSWINGAXISABSSTATE.value == 10; }},
};

struct SwingRefusedStop : Swing, ::testing::WithParamInterface<std::tuple<StopRefusalCase, SwingStopCase>> {};

TEST_P(SwingRefusedStop, IsShownPostedAgainAndWaitedOn) {
  ASSERT_TRUE(powered());
  PlayRefusedStop(*this, k, 0, GetParam(), G(G_SWINGAXIS_STOP));
}

INSTANTIATE_REFUSED_STOP_TESTS(Sequences, SwingRefusedStop, kSwingStopCases);

TEST_F(Swing, OverrideFollowsTheFeedRateWithinZeroToHundred) {
  struct {
    double feed, factor;
  } cases[] = {{50.0, 0.5}, {0.0, 0.0}, {100.0, 1.0}, {150.0, 1.0}, {-5.0, 1.0}, {NAN, 1.0}};
  for (const auto& c : cases) {
    SETL(G_DFEEDRATE, c.feed);
    cycle();
    EXPECT_DOUBLE_EQ(G(G_SWINGAXIS_OVERRIDE).VELFACTOR.value, c.factor) << c.feed;
  }
}

TEST_F(Swing, PowerErrorWithdrawsThePowerRequest) {
  NA_g_SwingAxis = 100;  // no axis behind the reference: the power block reports an error
  FB_SWINGAXISLISTEN_init__(owned.get(), 0);
  G(G_BSWINGAXIS_ENABLE) = 1;
  cycle(3);
  EXPECT_EQ(G(G_BSWINGAXIS_ENABLE), 0);
}

}  // namespace
