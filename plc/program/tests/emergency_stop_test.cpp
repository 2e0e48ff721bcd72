// The emergency-stop block in the warning scan: output, motion hold, dropped requests and the pause
// on a new stop, across operating modes.
#include <gtest/gtest.h>

#include <vector>

#include "program_fixture.h"

namespace {

// Inputs of one scan. A new stop shows only against an earlier scan, so a case is a sequence of
// these.
struct Step {
  LREAL mode;
  BOOL stop;
};

using EmergencyStop = ProgramFixture;

// The two cases held from 1.0 show that a scan in that mode leaves the remembered stop level
// alone: back in 4.0 with the stop on, the pause comes if 4.0 last saw 0 and stays away if it last
// saw 1.
TEST_F(EmergencyStop, ModesDecideBetweenMotionHoldAndPause) {
  const struct {
    const char* name;
    std::vector<Step> steps;  // task-2 scans; the pause flag is cleared before the last one
    BOOL hold, pause, output;
  } cases[] = {
      {"no stop", {{2.0, 0}}, 0, 0, 1},
      {"mode 3.0: hold, no pause", {{3.0, 1}}, 1, 0, 0},
      {"mode 5.0: hold, no pause", {{5.0, 0}, {5.0, 1}}, 1, 0, 0},
      {"mode 2.0: a new stop pauses", {{2.0, 0}, {2.0, 1}}, 0, 1, 0},
      {"mode 2.0: once only", {{2.0, 0}, {2.0, 1}, {2.0, 1}}, 0, 0, 0},
      {"mode 4.0: a stop from the start pauses", {{4.0, 1}}, 0, 1, 0},
      {"stop held from 1.0 into 4.0, last seen released", {{4.0, 0}, {1.0, 1}, {4.0, 1}}, 0, 1, 0},
      {"stop held from 1.0 into 4.0, last seen active", {{4.0, 1}, {1.0, 1}, {4.0, 1}}, 0, 0, 0},
      {"mode 2.5: neither", {{2.5, 0}, {2.5, 1}}, 0, 0, 0},
      {"mode 3.0000001: neither", {{3.0000001, 1}}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // gtest calls SetUp once per test, so each case repeats it to start from the initialised state
    // and not from the previous case's edge memory.
    SetUp();
    *G(G_BLASERCUTTINGENABLE) = 1;
    *G(G_BGAS_ENABLE) = 1;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // Leaves only the last scan's effect to check: in "once only" the second scan raises the
      // flag, and the third must not raise it again.
      if (i + 1 == c.steps.size()) *G(G_BPLCPAUSEBUFFER) = 0;
      put(G(G_DCURMODE), c.steps[i].mode);
      *G(G_BCONTROLPANELEMERGENCYSTOP) = c.steps[i].stop;
      task2();
    }
    // Both requests are set once, before the first scan, and the block never sets them again, so
    // !stop holds only for cases that do not release a stop after pressing it.
    const BOOL stop = c.steps.back().stop;
    EXPECT_EQ(*G(G_BOCNCMOVEDISABLE), c.hold) << c.name;
    EXPECT_EQ(*G(G_BPLCPAUSEBUFFER), c.pause) << c.name;
    EXPECT_EQ(*G(G_BOEMERGENCYSTOPOUT), c.output) << c.name;
    EXPECT_EQ(*G(G_BLASERCUTTINGENABLE), !stop) << c.name << ": the laser request drops under the stop";
    EXPECT_EQ(*G(G_BGAS_ENABLE), !stop) << c.name << ": the gas request drops under the stop";
  }
}

TEST_F(EmergencyStop, ServoWarningSlotsDropTheOutputAndTheHoldIsNeverReleasedHere) {
  for (int slot : {10, 11, 12, 13, 14, 15}) {
    SetUp();
    // Slots 10 and 15 lie just outside the servo range 11 to 14 and must leave the output on.
    G(G_ALARM)->ALARMARRAY[slot] = 2;
    task2();
    const bool warning = slot >= 11 && slot <= 14;
    EXPECT_EQ(*G(G_BOEMERGENCYSTOPOUT), !warning) << "slot " << slot;
  }

  *G(G_BOCNCMOVEDISABLE) = 1;  // held by some sequence
  task2();
  EXPECT_EQ(*G(G_BOCNCMOVEDISABLE), 1);
  EXPECT_EQ(*G(G_BLASERCUTTINGENABLE), 0) << "never set here";
}

TEST_F(EmergencyStop, KeptMembersAndForcedOutputsAreLeftAlone) {
  put(G(G_DCURMODE), 2.0);
  // A forced cell refuses the program's write, so the 1 put there below survives the stop.
  CONFIGURATION0__G_BOEMERGENCYSTOPOUT.flags = PLC_FLAG_FORCED;
  ext->WARNINGLISTEN.EMERGENCYSTOP.RTESTOP.CLK.flags = PLC_FLAG_KEEP;  // the edge detector never sees the stop
  *G(G_BOEMERGENCYSTOPOUT) = 1;
  *G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
  task2();
  EXPECT_EQ(*G(G_BOEMERGENCYSTOPOUT), 1);
  EXPECT_EQ(*G(G_BPLCPAUSEBUFFER), 0);
  EXPECT_EQ(*G(G_BGAS_ENABLE), 0) << "the block goes on after a skipped write";
  CONFIGURATION0__G_BOEMERGENCYSTOPOUT.flags = 0;  // module memory: outlives the test's segment
}

}  // namespace
