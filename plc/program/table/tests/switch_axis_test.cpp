// The switch axis and the AE table against the NC kernel core run in-process (the switch axis is NC
// axis 0, one kernel cycle per scan), and the blocks' own logic on a zeroed NC segment.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/table/ae_table.h"
#include "plc/runtime/plc_module_params.h"
#include "supervised_table.h"

namespace {

MC_MOVEABSOLUTE& abs_block() { return *__GET_GLOBAL_G_SWITCHAXIS_ABS(); }

// The AE table's ends 200 (forward) and 20 (back), slow zones of 30 before each, 100 fast, 20 slow.
void ae_ends() {
  GSET(G_DSWITCHBOARDFOWARDDIS, 200.0);
  GSET(G_DSWITCHBOARDBACKDIS, 20.0);
  GSET(G_DSWITCHBOARDSLOWDIS_F, 30.0);
  GSET(G_DSWITCHBOARDSLOWDIS_R, 30.0);
  GSET(G_DSWITCHAXISFASTVEL, 100.0);
  GSET(G_DSWITCHAXISSLOWVEL, 20.0);
}
MC_STOP& stop_block() { return *__GET_GLOBAL_G_SWITCHAXIS_STOP(); }

// The container (and the AE block in front of it when `ae` is set) with the kernel behind it.
struct SwitchAxisKernel : TableFixture {
  KernelScan k{1};
  std::unique_ptr<FB_SWITCHAXISLISTEN> axis;
  std::unique_ptr<FB_AEXTABLE_AUTO> ae;
  SwitchAxisKernel() {
    NA_g_SwitchAxis = 0;
    k.para(0).dData[AxisDefaultVel] = 100.0;
    axis = make(FB_SWITCHAXISLISTEN_init__);
    ae = make(FB_AEXTABLE_AUTO_init__);
    ae->EN.value = 0;
  }
  ~SwitchAxisKernel() override { NA_g_SwitchAxis = 100; }
  virtual void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.tick();
      FB_AEXTABLE_AUTO_body__(ae.get());
      plc_set_member(ae->BTABLEFORWARTFLAG, 0);
      plc_set_member(ae->BTABLEBACKFORWARTFLAG, 0);
      plc_set_member(ae->BTABLEEXCHANGEFLAG, 0);
      FB_SWITCHAXISLISTEN_body__(axis.get());
      k.step();
    }
  }
  template <class Pred>
  int cycle_until(Pred done, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      cycle();
    }
    return -1;
  }
  bool power_up() {
    GSET(G_BSWITCHAXIS_ENABLE, 1);
    return cycle_until([&] {
             return __GET_GLOBAL_G_SWITCHAXIS_POWER()->STATUS.value && __GET_GLOBAL_G_SWITCHAXIS()->NCTOPLC.AXISSTATE == 2;
           }, 500) >= 0;
  }
  double act() { return GGET(G_FSWITCHAXISACTPOS); }
  const Axis_Buf_t& last_entry() {
    const auto& q = k.hal().Axis[0].BufQueue;
    return q.CmdBuf[(q.WdIdx + AXIS_BUF_QUEUE_NUM - 1) % AXIS_BUF_QUEUE_NUM];
  }
};

TEST_F(SwitchAxisKernel, M523MovesAtTheKernelsDefaultVelocityAndM524WaitsForDone) {
  ASSERT_TRUE(power_up());
  const uint32_t before = k.hal().Axis[0].BufQueue.WdIdx;
  GSET(G_BSWITCHAXISPOSM523, 350.0);
  GSET(G_BSWITCHAXISABSM523, 1);
  GSET(G_FSWITCHAXISABSVEL, 40.0);  // a panel velocity left over: not an M523 move's
  cycle();
  EXPECT_FALSE(GON(G_BSWITCHAXISABSM523));
  cycle();
  ASSERT_EQ(k.hal().Axis[0].BufQueue.WdIdx, before + 1);
  EXPECT_EQ(last_entry().BufData.MovePTP.vel, 0.0);
  EXPECT_EQ(last_entry().BufData.MovePTP.pos, 350.0);
  cycle(500);
  EXPECT_FALSE(GON(G_BM524CLOSE)) << "answered while the axis still moves";
  EXPECT_NEAR(std::fabs(GGET(G_FSWITCHAXISACTVEL)), 100.0, 1e-6);
  ASSERT_GE(cycle_until([&] { return GON(G_BM524CLOSE); }), 0);
  EXPECT_NEAR(k.set_pos(0), 350.0, 1e-6);
  EXPECT_TRUE(GON(G_BSWITCHAXISABSDONE));
}

TEST_F(SwitchAxisKernel, RelativeMovePausedAndResumedEndsAtItsLatchedTarget) {
  ASSERT_TRUE(power_up());
  GSET(G_FSWITCHAXISRELDIS, 80.0);
  GSET(G_FSWITCHAXISRELVEL, 50.0);
  GSET(G_BSWITCHAXISRELOPEN, 1);
  cycle(300);
  GSET(G_BPLCPAUSEBUFFER, 1);
  cycle();
  GSET(G_BPLCPAUSEBUFFER, 0);
  EXPECT_EQ(axis->FBSWITCHAXISREL.NRELSTATE.value, 30);
  ASSERT_GE(cycle_until([&] { return stop_block().DONE.value != 0; }, 2000), 0);
  const double paused_at = act();
  EXPECT_GT(paused_at, 5.0);
  EXPECT_LT(paused_at, 70.0);
  GSET(G_BPLCSTARTBUFFER, 1);
  cycle();
  GSET(G_BPLCSTARTBUFFER, 0);
  ASSERT_GE(cycle_until([&] { return GON(G_BSWITCHAXISRELDONE); }), 0);
  EXPECT_NEAR(k.set_pos(0), 80.0, 1e-6);
}

// A sequence that drops to 0 while its move runs (stop button, released hold-to-run button, mode
// change) stops the carrier; a panel move started with no sequence runs on.
TEST_F(SwitchAxisKernel, AMoveOfADroppedSequenceStopsAndAPanelMoveRunsOn) {
  ASSERT_TRUE(power_up());
  GSET(G_NAETABLE_STATE, 152);  // a manual travel, its button held
  GSET(G_FSWITCHAXISABSPOS, 300.0);
  GSET(G_FSWITCHAXISABSVEL, 100.0);
  GSET(G_BSWITCHAXISABSOPEN, 1);
  cycle(200);
  GSET(G_NAETABLE_STATE, 0);  // released
  ASSERT_GE(cycle_until([&] { return GON(G_BSWITCHAXISABS_DONEBACK); }, 3000), 0);
  cycle(200);
  EXPECT_LT(act(), 100.0);
  EXPECT_EQ(axis->FBSWITCHAXISABS.NSWITCHAXISABSSTATE.value, 0);
  EXPECT_FALSE(GON(G_BSWITCHAXISABSDONE));

  GSET(G_BSWITCHAXISABS_DONEBACK, 0);
  GSET(G_FSWITCHAXISABSPOS, 150.0);
  GSET(G_BSWITCHAXISABSOPEN, 1);
  ASSERT_GE(cycle_until([&] { return GON(G_BSWITCHAXISABSDONE); }), 0);
  EXPECT_NEAR(k.set_pos(0), 150.0, 1e-6);
}

// A stop of the carrier that the kernel refuses, in each block that stops it and waits: the stop
// instance shows the refusal at every scan and posts the stop again; the block waits in its stop
// step until the carrier stands, then goes on as after a finished stop.
using SwitchStopCase = StopSequence<SwitchAxisKernel>;
void pause_then_start(SwitchAxisKernel& f) {
  GSET(G_BPLCPAUSEBUFFER, 1);
  f.cycle();
  GSET(G_BPLCPAUSEBUFFER, 0);
  GSET(G_BPLCSTARTBUFFER, 1);
}
void panel_move(SwitchAxisKernel& f) {
  GSET(G_FSWITCHAXISABSPOS, 800.0);
  GSET(G_FSWITCHAXISABSVEL, 50.0);
  GSET(G_BSWITCHAXISABSOPEN, 1);
  f.cycle(100);
}
INT abs_step(SwitchAxisKernel& f) { return f.axis->FBSWITCHAXISABS.NSWITCHAXISABSSTATE.value; }
INT rel_step(SwitchAxisKernel& f) { return f.axis->FBSWITCHAXISREL.NRELSTATE.value; }
const SwitchStopCase kSwitchStopCases[] = {
    {"a relative move paused, the start held",
     [](SwitchAxisKernel& f) {
       GSET(G_FSWITCHAXISRELDIS, 800.0);
       GSET(G_FSWITCHAXISRELVEL, 50.0);
       GSET(G_BSWITCHAXISRELOPEN, 1);
       f.cycle(100);
     },
     pause_then_start, [](SwitchAxisKernel& f) { return rel_step(f) == 30; },
     [](SwitchAxisKernel& f) { return rel_step(f) == 20; }},
    {"an absolute move paused, the start held", panel_move, pause_then_start,
     [](SwitchAxisKernel& f) { return abs_step(f) == 20; }, [](SwitchAxisKernel& f) { return abs_step(f) == 10; }},
    {"the move of a sequence that drops",
     [](SwitchAxisKernel& f) {
       GSET(G_NAETABLE_STATE, 152);
       panel_move(f);
     },
     [](SwitchAxisKernel& f) {
       GSET(G_NAETABLE_STATE, 0);
       f.cycle();
     },
     [](SwitchAxisKernel& f) {
       return abs_step(f) == 40 && GON(G_BSWITCHAXISABS_LOCALDONE) && !GON(G_BSWITCHAXISABS_DONEBACK);
     },
     [](SwitchAxisKernel& f) { return GON(G_BSWITCHAXISABS_DONEBACK) && !GON(G_BSWITCHAXISABS_LOCALDONE); }},
};

struct SwitchRefusedStop : SwitchAxisKernel,
                           ::testing::WithParamInterface<std::tuple<StopRefusalCase, SwitchStopCase>> {};

TEST_P(SwitchRefusedStop, IsShownPostedAgainAndWaitedOn) {
  ASSERT_TRUE(power_up());
  PlayRefusedStop(*this, k, 0, GetParam(), stop_block());
}

INSTANTIATE_REFUSED_STOP_TESTS(Blocks, SwitchRefusedStop, kSwitchStopCases);

// Forward from the back end: release, fast then slow travel, the in-place sensor ends the move,
// settle, lock; then back with a back-off move that settles and locks at the back end too.
TEST_F(SwitchAxisKernel, AeTableRunsForwardAndBackWithBackOff) {
  ASSERT_TRUE(power_up());
  ae->EN.value = 1;
  ae_ends();
  GSET(G_DSWITCHBOARDSLOWBACKDIS, 2.0);
  GSET(G_BBOLT, 1);
  GSET(G_BBOLTIDELAYTIME1, ms_time(50));
  GSET(G_BCYLINDERDELAYTIME1, ms_time(50));
  GSET(G_BBACKDONEFLAG, 1);
  plc_set_member(ae->BTABLEFORWARTFLAG, 1);
  cycle();
  EXPECT_EQ(GGET(G_TABLE_STATE), 100);
  ASSERT_GE(cycle_until([&] { return GGET(G_TABLE_STATE) == 212; }, 500), 0);
  EXPECT_TRUE(GON(G_BOUPBOLT_A) && GON(G_BODOWNBOLT_A) && GON(G_BOUPCYLINDER_A) && GON(G_BODOWNCYLINDER_A));
  EXPECT_FALSE(GON(G_BBACKDONEFLAG));
  // The in-place sensor comes on 3 mm short of the end.
  ASSERT_GE(cycle_until([&] { return act() > 197.0; }), 0);
  GSET(G_BTABLEF_INPLACE, 1);
  ASSERT_GE(cycle_until([&] { return GGET(G_TABLE_STATE) == 220; }, 3000), 0);
  EXPECT_LT(k.set_pos(0), 200.0);
  EXPECT_NEAR(GGET(G_DFORWARDFINALPOS), act(), 1e-6);
  ASSERT_GE(cycle_until([&] { return GGET(G_TABLE_STATE) == 0; }, 3000), 0);
  EXPECT_TRUE(GON(G_BFORWARDDONEFLAG));
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B) && GON(G_BODOWNCYLINDER_B) && GON(G_BOUPBOLT_B) && GON(G_BODOWNBOLT_B));
  GSET(G_BTABLEF_INPLACE, 0);

  plc_set_member(ae->BTABLEEXCHANGEFLAG, 1);
  cycle();
  EXPECT_EQ(GGET(G_TABLE_STATE), 100);
  ASSERT_GE(cycle_until([&] { return GGET(G_TABLE_STATE) == 330; }, 10000), 0);
  ASSERT_GE(cycle_until([&] { return GGET(G_TABLE_STATE) == 0; }, 5000), 0) << "the back end never settles";
  EXPECT_TRUE(GON(G_BBACKDONEFLAG));
  EXPECT_FALSE(GON(G_BFORWARDDONEFLAG));
  EXPECT_NEAR(act(), 18.0, 1e-3);
  EXPECT_NEAR(GGET(G_DBACKFINALPOS), 18.0, 1e-3);
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B) && GON(G_BOUPBOLT_B));
}

// A manual travel reversed at once (forward released and back pressed in one scan, the supervisor's
// permission standing) goes through idle; the back move starts only once the carrier stands, as a
// start while the switch axis still stops the forward move would be lost.
TEST_F(SwitchAxisKernel, AeManualRestartWaitsUntilTheCarrierStands) {
  ASSERT_TRUE(power_up());
  auto manual = make(FB_AEXTABLE_MANUAL_init__);
  ae_ends();
  GSET(G_DSWITCHBOARDFOWARDDIS, 300.0);
  GSET(G_BSWITCHBOARDFAST, 1);
  GSET(G_BCYLINDERDELAYTIME1, ms_time(5));
  GSET(G_BOSWITCHBACKLOADDONE, 1);
  const auto scan = [&] {
    clock.tick();
    FB_AEXTABLE_MANUAL_body__(manual.get());
    FB_SWITCHAXISLISTEN_body__(axis.get());
    k.step();
  };
  GSET(G_BSWITCHFORWARDCMD, 1);
  for (int i = 0; i < 5000 && act() < 100.0; ++i) scan();
  ASSERT_GE(act(), 100.0);
  GSET(G_BSWITCHFORWARDCMD, 0);
  GSET(G_BSWITCHBACKWARDCMD, 1);
  scan();
  EXPECT_EQ(GGET(G_NAETABLE_STATE), 0);
  bool back_started = false;
  for (int i = 0; i < 5000 && !back_started; ++i) {
    const bool moving_forward = GGET(G_FSWITCHAXISACTVEL) > 0.0;
    scan();
    back_started = abs_block().EXECUTE.value && abs_block().POSITION.value == 20.0;
    ASSERT_FALSE(back_started && moving_forward) << "scan " << i;
  }
  ASSERT_TRUE(back_started);
  for (int i = 0; i < 500 && GGET(G_FSWITCHAXISACTVEL) > -1.0; ++i) scan();
  EXPECT_LT(GGET(G_FSWITCHAXISACTVEL), -1.0) << "travels back";
}

// The AE table (type 3, mode 2.0) under its supervisor, with the switch axis in the kernel core: the
// supervisor prepares each motion, its stops end it, and the dispatcher's AE case runs the AE blocks
// and their container. Forward end 200, back end 20; the in-place sensors follow the carrier.
struct AeSupervised : SwitchAxisKernel {
  std::unique_ptr<FB_SWITCHBOARDLISTEN> top = make(FB_SWITCHBOARDLISTEN_init__);
  AeSupervised() {
    supervisor_ready(*this);
    GSET(G_TABLE_MODLE, 3);
    GSET(G_DCURMODE, 2.0);
    ae_ends();
    GSET(G_BSWITCHBOARDFAST, 1);
    GSET(G_BCYLINDERDELAYTIME, 50.0);
    GSET(G_BSWITCHAXIS_ENABLE, 1);
    cycle(200);
  }
  double vel() { return GGET(G_FSWITCHAXISACTVEL); }
  // The supervisor in place of the container alone.
  void cycle(int n = 1) override {
    for (int i = 0; i < n; ++i) {
      GSET(G_BITABLEF_INPLACE, std::fabs(act() - 200.0) <= 0.5);
      GSET(G_BITABLER_INPLACE, std::fabs(act() - 20.0) <= 0.5);
      FB_SWITCHBOARDLISTEN_body__(top.get());
      clear_command_buffers();
      k.step();
      clock.tick();
    }
  }
  // Forward: a pulse of the HMI command in automatic operation, held in manual; true once the
  // carrier travels beyond 60.
  bool travel_forward(bool manual) {
    GSET(G_BITABLESWITCH, manual);
    cycle(5);
    GSET(G_BSWITCHFORWARDCMD, 1);
    if (!manual) {
      cycle();
      GSET(G_BSWITCHFORWARDCMD, 0);
    }
    return cycle_until([&] { return act() > 60.0 && std::fabs(vel()) > 1.0; }) >= 0;
  }
  // The carrier comes to a stand short of the forward end and stays; the machine is not locked and no
  // AE sequence runs.
  void expect_stopped(const std::string& what) {
    EXPECT_GE(cycle_until([&] { return vel() == 0.0; }, 2000), 0) << what << ": the carrier still moves";
    cycle(20);  // the last feedback
    EXPECT_LT(act(), 190.0) << what;
    EXPECT_FALSE(GON(G_BOMACHINELOCK)) << what << ": machine locked";
    EXPECT_EQ(GGET(G_NAETABLE_STATE), 0) << what;
    EXPECT_EQ(GGET(G_TABLE_STATE), 0) << what;
  }
};

// The stops of the machine, and the AE case no longer run (mode 5.0, another type, the tables
// switched off, the two-motor table), each from automatic and from manual travel.
std::vector<StopCondition> ae_stops() {
  std::vector<StopCondition> stops = machine_stops();
  stops.insert(stops.end(), {{"mode 5.0", [] { GSET(G_DCURMODE, 5.0); }, [] { GSET(G_DCURMODE, 2.0); }},
                             {"HE table", [] { GSET(G_TABLE_MODLE, 0); }, [] { GSET(G_TABLE_MODLE, 3); }},
                             {"two-motor table", [] { GSET(G_TABLE_MODLE, 6); }, [] { GSET(G_TABLE_MODLE, 3); }},
                             {"tables switched off", [] { GSET(G_BSWITCHTABLEOPEN, 0); },
                              [] { GSET(G_BSWITCHTABLEOPEN, 1); }}});
  return stops;
}

struct AeSupervisedStop : AeSupervised, ::testing::WithParamInterface<std::tuple<size_t, bool>> {};

TEST_P(AeSupervisedStop, EndsTheTravel) {
  const StopCondition stop = ae_stops()[std::get<0>(GetParam())];
  const bool manual = std::get<1>(GetParam());
  const std::string what = std::string(manual ? "manual, " : "automatic, ") + stop.name;
  ASSERT_TRUE(travel_forward(manual)) << what;
  stop.apply();
  cycle();
  expect_stopped(what);
  stop.clear();
  const double at = act();
  cycle(1000);
  EXPECT_EQ(act(), at) << what << ": moved again, the button still held";
  EXPECT_FALSE(GON(G_BOMACHINELOCK)) << what;
}

INSTANTIATE_TEST_SUITE_P(Stops, AeSupervisedStop,
                         ::testing::Combine(::testing::Range(size_t{0}, ae_stops().size()), ::testing::Bool()));

// Without the supervisor's permission the AE table does nothing: a program started and Z below the
// lift level, the forward button held in manual (or a request in automatic) opens no cylinder, moves
// no carrier and locks nothing.
TEST_F(AeSupervised, NothingMovesWithoutThePermission) {
  for (bool manual : {true, false}) {
    GSET(G_FZCOORDINATE, 5.0);
    GSET(G_BTABLEMOVEFORBID, 1);
    GSET(G_BOUPCYLINDER_A, 0);
    GSET(G_BODOWNCYLINDER_A, 0);
    const double at = act();
    GSET(G_BITABLESWITCH, manual);
    cycle(5);
    GSET(G_BSWITCHFORWARDCMD, 1);
    for (int i = 0; i < 2000; ++i) {
      cycle();
      ASSERT_FALSE(GON(G_BOUPCYLINDER_A) || GON(G_BODOWNCYLINDER_A)) << manual << " scan " << i;
      ASSERT_FALSE(GON(G_BOMACHINELOCK) || GON(G_BSWITCHAXISABSOPEN)) << manual << " scan " << i;
      if (!manual) GSET(G_BSWITCHFORWARDCMD, 0);
    }
    EXPECT_EQ(act(), at);
    EXPECT_FALSE(GON(G_BOSWITCHBACKLOADDONE));
    GSET(G_BSWITCHFORWARDCMD, 0);
    GSET(G_BTABLEMOVEFORBID, 0);
    GSET(G_FZCOORDINATE, 60.0);
  }
  // With the permission the same manual travel runs.
  ASSERT_TRUE(travel_forward(true));
  EXPECT_TRUE(GON(G_BOMACHINELOCK));
}

// A manual travel reversed (forward released and back pressed in one scan) first stops the carrier:
// no move back is started before the forward move stands, and the carrier then travels back.
TEST_F(AeSupervised, ManualReversalStopsFirst) {
  ASSERT_TRUE(travel_forward(true));
  GSET(G_BSWITCHFORWARDCMD, 0);
  GSET(G_BSWITCHBACKWARDCMD, 1);
  cycle();
  EXPECT_EQ(GGET(G_NAETABLE_STATE), 0);
  double peak = act();
  int started_back = -1;
  for (int i = 0; i < 5000 && started_back < 0; ++i) {
    cycle();
    peak = std::max(peak, act());
    if (vel() < -1.0) started_back = i;
    // A new request prepares the back travel once the operator presses again.
    if (i == 200) {
      GSET(G_BSWITCHBACKWARDCMD, 0);
      cycle(2);
      GSET(G_BSWITCHBACKWARDCMD, 1);
    }
  }
  ASSERT_GE(started_back, 0) << "never travelled back";
  EXPECT_LT(act(), peak);
}

// The blocks' own logic on a zeroed NC segment.
struct SwitchAxisScripted : TableFixture {
  NcStandIn nc;
};

TEST_F(SwitchAxisScripted, FeedRateBecomesTheVelocityFactor) {
  auto power = make(FB_SWITCHAXISPOWER_init__);
  const struct {
    double percent, factor;
  } cases[] = {{100.0, 1.0}, {50.0, 0.5}, {0.0, 0.0}, {150.0, 1.0}, {-1.0, 1.0},
               {std::numeric_limits<double>::quiet_NaN(), 1.0}};
  for (const auto& c : cases) {
    GSET(G_DFEEDRATE, c.percent);
    FB_SWITCHAXISPOWER_body__(power.get());
    EXPECT_EQ(__GET_GLOBAL_G_SWITCHAXIS_OVERRIDE()->VELFACTOR.value, c.factor) << c.percent;
  }
}

// The following error against its limit: above it, or either not a number, raises the alarm.
TEST_F(SwitchAxisScripted, FollowingErrorAlarmsAboveItsLimitOrWithoutNumbers) {
  auto power = make(FB_SWITCHAXISPOWER_init__);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double act, limit;
    bool alarm;
  } cases[] = {{10.5, 1.0, false}, {12.0, 1.0, true}, {10.0, nan, true}, {nan, 1.0, true}};
  NCTOPLC_AXIS_REF& nc = __GET_GLOBAL_G_SWITCHAXIS()->NCTOPLC;
  for (const auto& c : cases) {
    nc.SETPOS = 10.0;
    nc.ACTPOS = c.act;
    GSET(G_FSWITCHAXISMAXPOSERROR, c.limit);
    FB_SWITCHAXISPOWER_body__(power.get());
    EXPECT_EQ(GON(G_BSWITCHAXISPOSERRORALARM), c.alarm) << c.act << " " << c.limit;
  }
  nc.ACTPOS = nc.SETPOS = 0.0;
}

TEST_F(SwitchAxisScripted, StartAndCancelInOneScanStartTheMoveWithTheDoneFlagsCleared) {
  auto b = make(FB_SWITCHAXISABS_init__);
  GSET(G_BSWITCHAXISABSDONE, 1);
  GSET(G_BOSWITCHAXISABSDONE, 1);
  GSET(G_FSWITCHAXISABSPOS, 10.0);
  GSET(G_FSWITCHAXISABSVEL, 5.0);
  GSET(G_BSWITCHAXISABSOPEN, 1);
  GSET(G_BSWITCHAXISABSCLOSE, 1);
  FB_SWITCHAXISABS_body__(b.get());
  EXPECT_EQ(b->NSWITCHAXISABSSTATE.value, 10);
  EXPECT_EQ(abs_block().EXECUTE.value, 1);
  EXPECT_EQ(abs_block().POSITION.value, 10.0);
  EXPECT_FALSE(GON(G_BSWITCHAXISABSDONE) || GON(G_BOSWITCHAXISABSDONE) || GON(G_BSWITCHAXISABSCLOSE));
}

TEST_F(SwitchAxisScripted, HomingPausedRestartsFromTheHomingStepAndResetCountsAsHomed) {
  auto b = make(FB_SWITCHAXISHOME_init__);
  MC_HOME& home = *__GET_GLOBAL_G_SWITCHAXIS_HOME();
  GSET(G_NSWITCHAXISHOMINGMODE, 2);
  GSET(G_BSWITCHAXISHOMEOPEN, 1);
  FB_SWITCHAXISHOME_body__(b.get());
  EXPECT_EQ(home.HOMINGMODE.value, 4);
  EXPECT_EQ(home.EXECUTE.value, 1);
  home.DONE.value = 1;
  FB_SWITCHAXISHOME_body__(b.get());  // 10 -> 20
  home.DONE.value = 0;
  FB_SWITCHAXISHOME_body__(b.get());  // the offset move, -> 30
  EXPECT_EQ(b->NSWITCHSTATE.value, 30);
  EXPECT_EQ(abs_block().EXECUTE.value, 1);
  GSET(G_BPLCPAUSEBUFFER, 1);
  FB_SWITCHAXISHOME_body__(b.get());
  GSET(G_BPLCPAUSEBUFFER, 0);
  FB_SWITCHAXISHOME_body__(b.get());
  EXPECT_EQ(b->NSWITCHSTATE.value, 40);
  EXPECT_EQ(abs_block().EXECUTE.value, 0) << "the offset move must start anew after the restart";
  stop_block().DONE.value = 1;
  GSET(G_BPLCSTARTBUFFER, 1);
  FB_SWITCHAXISHOME_body__(b.get());
  EXPECT_EQ(b->NSWITCHSTATE.value, 10);
  EXPECT_FALSE(GON(G_BSWITCHAXISHOMEDONE));
  GSET(G_BPLCRESETBUFFER, 1);
  FB_SWITCHAXISHOME_body__(b.get());
  EXPECT_EQ(b->NSWITCHSTATE.value, 0);
  EXPECT_TRUE(GON(G_BSWITCHAXISHOMEDONE)) << "reset counts as homed";
}

TEST_F(SwitchAxisScripted, EndFlagsNeedBothRecordedEndsNonZero) {
  auto b = make(FB_SWITCHAXISLISTEN_init__);
  __GET_GLOBAL_G_SWITCHAXIS()->NCTOPLC.ACTPOS = 0.0;
  GSET(G_DBACKFINALPOS, 300.0);
  GSET(G_DFORWARDFINALPOS, 0.0);
  FB_SWITCHAXISLISTEN_body__(b.get());
  EXPECT_FALSE(GON(G_BFORWARDDONEFLAG) || GON(G_BBACKDONEFLAG));
  GSET(G_DFORWARDFINALPOS, 3.0);
  FB_SWITCHAXISLISTEN_body__(b.get());
  EXPECT_TRUE(GON(G_BFORWARDDONEFLAG));
  EXPECT_FALSE(GON(G_BBACKDONEFLAG));
}

// The AE blocks alone: the test answers the switch axis's handshake.
TEST_F(SwitchAxisScripted, AeExchangeNeedsExactlyOneEndFlag) {
  auto b = make(FB_AEXTABLE_AUTO_init__);
  const struct {
    bool forward, back;
    INT after;
  } cases[] = {{false, false, 0}, {true, true, 30}, {true, false, 100}, {false, true, 100}};
  for (const auto& c : cases) {
    GSET(G_TABLE_STATE, 0);
    GSET(G_BFORWARDDONEFLAG, c.forward);
    GSET(G_BBACKDONEFLAG, c.back);
    plc_set_member(b->BTABLEEXCHANGEFLAG, 1);
    FB_AEXTABLE_AUTO_body__(b.get());
    plc_set_member(b->BTABLEEXCHANGEFLAG, 0);
    EXPECT_EQ(GGET(G_TABLE_STATE), c.after) << c.forward << c.back;
    FB_AEXTABLE_AUTO_body__(b.get());
    if (c.forward && c.back) {
      EXPECT_EQ(GGET(G_TABLE_STATE), 30) << "waits while both flags are set";
    }
  }
}

TEST_F(SwitchAxisScripted, AeManualTravelsSlowWithoutFastAndSharesTheCylinderTimer) {
  auto b = make(FB_AEXTABLE_MANUAL_init__);
  GSET(G_DSWITCHBOARDFOWARDDIS, 500.0);
  GSET(G_DSWITCHAXISFASTVEL, 100.0);
  GSET(G_DSWITCHAXISSLOWVEL, 20.0);
  GSET(G_BCYLINDERDELAYTIME1, ms_time(10));
  GSET(G_BOSWITCHBACKLOADDONE, 1);  // the supervisor's permission
  GSET(G_BSWITCHFORWARDCMD, 1);
  for (int i = 0; i < 50 && GGET(G_NAETABLE_STATE) != 152; ++i) {
    clock.tick();
    FB_AEXTABLE_MANUAL_body__(b.get());
  }
  ASSERT_EQ(GGET(G_NAETABLE_STATE), 152);
  EXPECT_TRUE(GON(G_BOMACHINELOCK));
  EXPECT_EQ(GGET(G_FSWITCHAXISABSVEL), 20.0);
  GSET(G_BSWITCHFORWARDCMD, 0);  // released
  FB_AEXTABLE_MANUAL_body__(b.get());
  EXPECT_EQ(GGET(G_NAETABLE_STATE), 0);
  EXPECT_FALSE(GON(G_BOMACHINELOCK));

  GSET(G_BCYLINDERUPLOCK_HMI, 1);
  GSET(G_BCYLINDERDOWNLOCK_HMI, 1);
  int scans = 0;
  for (; scans < 50 && (GON(G_BCYLINDERUPLOCK_HMI) || GON(G_BCYLINDERDOWNLOCK_HMI)); ++scans) {
    clock.tick();
    FB_AEXTABLE_MANUAL_body__(b.get());
    EXPECT_EQ(GON(G_BCYLINDERUPLOCK_HMI), GON(G_BCYLINDERDOWNLOCK_HMI)) << "both complete at once";
  }
  EXPECT_LT(scans, 20);
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B) && GON(G_BODOWNCYLINDER_B));
  EXPECT_FALSE(GON(G_BOUPCYLINDER_A) || GON(G_BODOWNCYLINDER_A));
}

// A request of either AE block whose end, carrier position or velocity (or, automatic, back-off) is
// not a number ends before anything is released; a slow-zone width that is not a number makes the
// travel slow.
TEST_F(SwitchAxisScripted, AeRequestWithoutItsNumbersReleasesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto numbers = [] {
    ae_ends();
    GSET(G_DSWITCHBOARDSLOWBACKDIS, 0.0);
    GSET(G_FSWITCHAXISACTPOS, 100.0);
  };
  LREAL* const inputs[] = {__GET_GLOBAL_G_DSWITCHBOARDFOWARDDIS(), __GET_GLOBAL_G_DSWITCHBOARDBACKDIS(),
                           __GET_GLOBAL_G_DSWITCHAXISFASTVEL(), __GET_GLOBAL_G_DSWITCHAXISSLOWVEL(),
                           __GET_GLOBAL_G_FSWITCHAXISACTPOS(), __GET_GLOBAL_G_DSWITCHBOARDSLOWBACKDIS()};
  GSET(G_BOSWITCHBACKLOADDONE, 1);
  for (size_t i = 0; i < std::size(inputs); ++i) {
    for (bool manual : {false, true}) {
      if (manual && i == 5) continue;  // the manual travel backs off nowhere
      numbers();
      global_put(inputs[i], nan);
      GSET(G_BOUPCYLINDER_A, 0);
      GSET(G_TABLE_STATE, 0);
      GSET(G_NAETABLE_STATE, 0);
      auto a = make(FB_AEXTABLE_AUTO_init__);
      auto m = make(FB_AEXTABLE_MANUAL_init__);
      GSET(G_BSWITCHFORWARDCMD, manual);
      plc_set_member(a->BTABLEFORWARTFLAG, !manual);
      for (int n = 0; n < 20; ++n) {
        if (manual)
          FB_AEXTABLE_MANUAL_body__(m.get());
        else
          FB_AEXTABLE_AUTO_body__(a.get());
        plc_set_member(a->BTABLEFORWARTFLAG, 0);
      }
      EXPECT_EQ(manual ? GGET(G_NAETABLE_STATE) : GGET(G_TABLE_STATE), 0) << i << manual;
      EXPECT_FALSE(GON(G_BOUPCYLINDER_A)) << i << manual;
      GSET(G_BSWITCHFORWARDCMD, 0);
    }
  }
  numbers();
  GSET(G_DSWITCHBOARDSLOWDIS_F, nan);
  auto a = make(FB_AEXTABLE_AUTO_init__);
  GSET(G_TABLE_STATE, 200);
  FB_AEXTABLE_AUTO_body__(a.get());
  EXPECT_EQ(GGET(G_TABLE_STATE), 214);
  EXPECT_EQ(GGET(G_FSWITCHAXISABSVEL), 20.0);
}

// A switch-axis move that fails ends the AE sequence waiting for it, which would otherwise hold the
// machine lock for ever: the absolute-move block withdraws the start as it does on done.
TEST_F(SwitchAxisScripted, AFailedMoveEndsTheAeSequence) {
  auto abs = make(FB_SWITCHAXISABS_init__);
  auto a = make(FB_AEXTABLE_AUTO_init__);
  ae_ends();
  GSET(G_FSWITCHAXISACTPOS, 100.0);
  GSET(G_TABLE_STATE, 210);
  FB_AEXTABLE_AUTO_body__(a.get());
  FB_SWITCHAXISABS_body__(abs.get());
  ASSERT_EQ(GGET(G_TABLE_STATE), 212);
  ASSERT_EQ(abs->NSWITCHAXISABSSTATE.value, 10);
  FB_AEXTABLE_AUTO_body__(a.get());
  EXPECT_EQ(GGET(G_TABLE_STATE), 212) << "the move runs";
  abs_block().ERROR.value = 1;
  FB_SWITCHAXISABS_body__(abs.get());
  EXPECT_FALSE(GON(G_BSWITCHAXISABSOPEN));
  FB_AEXTABLE_AUTO_body__(a.get());
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  abs_block().ERROR.value = 0;
}

}  // namespace
