// The PLC program state, the parts counter and process timer, first-scan initialisation, cycle inputs,
// dust run signals and table lamps, and the container's order.
#include "auxiliary_fixture.h"
#include "plc/program/auxiliary/auxiliary_listen.h"

namespace {

using StateTest = BlockTest<FB_STATUSPLCUPDATE, FB_STATUSPLCUPDATE_init__, FB_STATUSPLCUPDATE_body__>;

// One scan of the state from idle with the commands of a case; later steps override earlier ones.
TEST_F(StateTest, CommandsOfOneScan) {
  const struct {
    const char* what;
    BOOL start, start_m, rollback, pause, reset, end_m;
    LREAL state;
    BOOL start_m_after;
  } cases[] = {
      {"HMI start", 1, 0, 0, 0, 0, 0, 1.0, 0},
      {"M102", 0, 1, 0, 0, 0, 0, 1.0, 0},
      {"start and pause", 1, 0, 0, 1, 0, 0, 2.0, 0},
      {"start and reset", 1, 0, 0, 0, 1, 0, 0.0, 0},
      {"pause and M103", 0, 0, 0, 1, 0, 1, 0.0, 0},
      {"M102 during rollback", 0, 1, 1, 0, 0, 0, 0.0, 1},
      {"pause alone", 0, 0, 0, 1, 0, 0, 2.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    block = make(FB_STATUSPLCUPDATE_init__);
    GSET(G_DCURPLCSTATE, 5.0);
    GSET(G_BPLCSTARTBUFFER, c.start);
    GSET(G_BPLCSTARTM, c.start_m);
    GSET(G_BROLLBACKSTATUSFB, c.rollback);
    GSET(G_BPLCPAUSEBUFFER, c.pause);
    GSET(G_BPLCRESETBUFFER, c.reset);
    GSET(G_BPLCENDM, c.end_m);
    step();
    EXPECT_EQ(GGET(G_DCURPLCSTATE), c.state);
    EXPECT_EQ(GGET(G_NOTEST9), c.state);
    EXPECT_EQ(GGET(G_BPLCSTARTM), c.start_m_after);
    EXPECT_EQ(GGET(G_NOTEST4), c.start_m_after) << "the diagnostic copy is taken after the start cleared it";
    EXPECT_EQ(GGET(G_BPLCENDM), 0);
    EXPECT_EQ(GGET(G_NOTEST5), !c.rollback);
  }
}

TEST_F(StateTest, StartWaitsForTheRollbackToEnd) {
  GSET(G_BROLLBACKSTATUSFB, 1);
  GSET(G_BPLCSTARTM, 1);
  step(3);
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 0.0);
  EXPECT_EQ(GGET(G_BPLCSTARTM), 1);
  GSET(G_BROLLBACKSTATUSFB, 0);
  step();
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0);
  EXPECT_EQ(GGET(G_BPLCSTARTM), 0);
}

// The end switches the laser gate and power word off and clears the current M code; a calibration
// that finishes ends the program too, except in mode 7.0.
TEST_F(StateTest, EndOfProgramAndOfACalibration) {
  const auto running_with_laser = [&] {
    GSET(G_BPLCSTARTBUFFER, 1);
    step();
    GSET(G_BPLCSTARTBUFFER, 0);
    GSET(G_BOLASERENABLE, 1);
    GSET(G_NOULASERPOWERVALUE, 16384);
    GSET(G_NCURMCODE, 108);
  };
  for (const LREAL mode : {0.0, 2.0, 7.0}) {
    SCOPED_TRACE(mode);
    block = make(FB_STATUSPLCUPDATE_init__);
    GSET(G_DCURMODE, mode);
    running_with_laser();
    GSET(G_NCALSTATUS, 1);
    step(2);
    EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0) << "a running calibration ends nothing";
    GSET(G_NCALSTATUS, 0);
    step();
    const bool ended = mode != 7.0;
    EXPECT_EQ(GGET(G_DCURPLCSTATE), ended ? 0.0 : 1.0);
    EXPECT_EQ(GGET(G_BOLASERENABLE), !ended);
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), ended ? 0 : 16384);
    EXPECT_EQ(GGET(G_NCURMCODE), ended ? 0 : 108);
  }
  GSET(G_NCALSTATUS, 2);  // another status falling to 0 is no finished calibration
  step();
  GSET(G_NCALSTATUS, 0);
  GSET(G_DCURMODE, 0.0);
  step();
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0);
}

// A forced start flag is not cleared: the start still takes effect.
TEST_F(StateTest, ForcedGlobalsAreNotWritten) {
  GFLAGS(G_BPLCSTARTM) = 1;
  GSET(G_BPLCSTARTM, 1);
  step();
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0);
  EXPECT_EQ(GGET(G_BPLCSTARTM), 1);
  GFLAGS(G_BPLCSTARTM) = 0;
  step();
  EXPECT_EQ(GGET(G_BPLCSTARTM), 0);
}

using InitTest = BlockTest<FB_INIT, FB_INIT_init__, FB_INIT_body__>;

TEST_F(InitTest, FirstScanClearsTheMachineAlarmSlotsOnly) {
  alarm_slot(0) = 7;
  alarm_slot(99) = 9;
  alarm_slot(100) = 10;
  GSET(G_DANALOGPOSITION, 3.5);
  step();
  EXPECT_EQ(alarm_slot(0), 0);
  EXPECT_EQ(alarm_slot(99), 0);
  EXPECT_EQ(alarm_slot(100), 10);
  EXPECT_EQ(GGET(G_BANALOGENABLE), 1);
  EXPECT_EQ(GGET(G_DANALOGPOSITION), 0.0);
  alarm_slot(5) = 5;
  GSET(G_BANALOGENABLE, 0);
  step(3);
  EXPECT_EQ(alarm_slot(5), 5) << "only the first scan";
  EXPECT_EQ(GGET(G_BANALOGENABLE), 0);
}

using InputTest = BlockTest<FB_INPUTCONTROL, FB_INPUTCONTROL_init__, FB_INPUTCONTROL_body__>;

TEST_F(InputTest, CycleInputsLatchOnTheirRisingEdge) {
  step();
  GSET(G_BICYCLESIGNAL2, 1);
  step();
  GSET(G_BICYCLESIGNAL2, 0);
  step();
  EXPECT_EQ(GGET(G_BCYCLESIGNAL1), 0);
  EXPECT_EQ(GGET(G_BCYCLESIGNAL2), 1) << "kept after the input fell";
  GSET(G_BCYCLESIGNAL2, 0);  // cleared from outside, stays clear without a new edge
  step(2);
  EXPECT_EQ(GGET(G_BCYCLESIGNAL2), 0);
}

using OutputTest = BlockTest<FB_OUTPUTCONTROL, FB_OUTPUTCONTROL_init__, FB_OUTPUTCONTROL_body__>;

TEST_F(OutputTest, DustSignalsFollowTheRunStateOfACuttingProgram) {
  GSET(G_DCURPLCSTATE, 1.0);
  GSET(G_BTABLEF_INPLACE, 1);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0) << "no cutting program";
  EXPECT_EQ(GGET(G_BOUPPTABLEINPLACEINDICATOR), 1);
  EXPECT_EQ(GGET(G_BOLOWERTABLEINPLACEINDICATOR), 0);

  GSET(G_BCUTTINGPROGRAM, 1);
  GSET(G_BDRYRUNENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0) << "dry run";
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL2), 1);
  GSET(G_BDRYRUNENABLE, 0);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 1);
  GSET(G_DCURPLCSTATE, 2.0);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0) << "paused";
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL2), 0);

  // A frame run: this scan still follows the state, then both off until the next program.
  GSET(G_DCURPLCSTATE, 1.0);
  GSET(G_BRUNFRAMESTATUSFB, 1);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 1);
  GSET(G_BRUNFRAMESTATUSFB, 0);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0);
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL2), 0);
  EXPECT_EQ(block->ISTATE.value, 0);

  GSET(G_BCUTTINGPROGRAM, 0);
  step();
  GSET(G_BCUTTINGPROGRAM, 1);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 1) << "the next program";
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0) << "reset";
}

using PlanTest = BlockTest<FB_PLANPROCESS, FB_PLANPROCESS_init__, FB_PLANPROCESS_body__>;

// M108 starts the timer from zero; it counts running scans only and stops at the process-done edge
// whether parts are counted or not.
TEST_F(PlanTest, ProcessTimerAndPartsCounter) {
  GSET(G_DPROCESSTIMERS, 55.0);
  GSET(G_BSTARTCOUNTTIME, 1);
  step();
  EXPECT_EQ(GGET(G_DPROCESSTIMERS), 0.0);
  EXPECT_EQ(GGET(G_BSTARTCOUNTTIME), 0);
  GSET(G_DCURPLCSTATE, 1.0);
  step(10);
  GSET(G_DCURPLCSTATE, 2.0);
  step(5);
  EXPECT_EQ(GGET(G_DPROCESSTIMERS), 10.0);
  GSET(G_DCURPLCSTATE, 1.0);
  GSET(G_BPROCESSDONE, 1);
  step(3);
  EXPECT_EQ(GGET(G_DPROCESSTIMERS), 10.0) << "stopped in the scan of the edge";
  EXPECT_EQ(GGET(G_NPROCESSEDPART), 0) << "counting is off";

  const struct {
    BOOL enabled, dry;
    DINT parts;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    block = make(FB_PLANPROCESS_init__);
    GSET(G_NPROCESSEDPART, 0);
    GSET(G_BPROCESSDONE, 0);
    block->BPLANENABLE.value = c.enabled;
    GSET(G_BDRYRUNENABLE, c.dry);
    step();
    GSET(G_BPROCESSDONE, 1);
    step(2);
    EXPECT_EQ(GGET(G_NPROCESSEDPART), c.parts) << int(c.enabled) << int(c.dry);
  }

  GSET(G_BSTARTCOUNTTIME, 1);  // the reset stops the timer too
  step();
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  step(4);
  EXPECT_EQ(GGET(G_DPROCESSTIMERS), 1.0);
}

TEST_F(PlanTest, PlanDoneOutputEndsAfter300Ms) {
  GSET(G_BOMULITYPLANPROCESSDONE, 1);
  step(300);
  EXPECT_EQ(GGET(G_BOMULITYPLANPROCESSDONE), 1);
  step();
  EXPECT_EQ(GGET(G_BOMULITYPLANPROCESSDONE), 0);
  GSET(G_BOMULITYPLANPROCESSDONE, 1);  // the timer started again from zero
  step(300);
  EXPECT_EQ(GGET(G_BOMULITYPLANPROCESSDONE), 1);
  step();
  EXPECT_EQ(GGET(G_BOMULITYPLANPROCESSDONE), 0);
}

using ContainerTest = BlockTest<FB_AUXILIARYLISTEN, FB_AUXILIARYLISTEN_init__, FB_AUXILIARYLISTEN_body__>;

// The state is written last: the dust signal sees a start one scan late; the timer counts from the
// scan after the state turned 1.0.
TEST_F(ContainerTest, MembersSeeTheStateOfThePreviousScan) {
  GSET(G_BCUTTINGPROGRAM, 1);
  GSET(G_BSTARTCOUNTTIME, 1);
  GSET(G_BPLCSTARTBUFFER, 1);
  step();
  GSET(G_BPLCSTARTBUFFER, 0);
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0);
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 0);
  step();
  EXPECT_EQ(GGET(G_BODUSTCONTROLSIGNAL), 1);
  EXPECT_EQ(GGET(G_DPROCESSTIMERS), 1.0);
  block->EN.value = 0;  // EN FALSE: nothing but ENO
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  EXPECT_EQ(block->ENO.value, 0);
  EXPECT_EQ(GGET(G_DCURPLCSTATE), 1.0);
}

}  // namespace
