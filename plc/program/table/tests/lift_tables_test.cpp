/*
 * Drives the DE and ME lift-table blocks scan by scan against a small simulated table and checks
 * the order of their states and the outputs they leave on. A test places the carriage, lift and
 * clamps, raises a request or holds a manual command, and lets step() or until() run the block.
 * Each scan feeds the model's positions to the inputs, runs the block, and lets the outputs move
 * the model before the clock ticks. The blocks and the tests share the PLC globals, so loops that
 * reuse one rig reset what the previous pass left. The last test goes through the dispatcher block
 * instead.
 */
#include "plc/program/table/lift_tables.h"
#include "plc/program/table/switchboard.h"
#include "table_fixture.h"

#include <vector>

namespace {

// A DE or ME table modelled on the conditioned signals: the carriage, the lift, the main, upper and
// lower cylinders and the two pallet checks. Every scan checks the outputs that must never be on
// together.
template <class Auto, class Manual>
struct LiftRig : TableFixture {
  static constexpr bool me = std::is_same<Auto, FB_MEXTABLE_AUTO>::value;
  std::unique_ptr<Auto> automatic;
  std::unique_ptr<Manual> manual;
  // Selects both the block that step() runs and the state word that state() reads, so it has to be
  // set before the first scan of a manual test.
  bool run_manual = false;
  TableCarriage travel;
  TableLift lift;
  Clamp main, upper, lower;
  // With only the lower level loaded, an exchange takes the 510 branch; tests of the 550 branch
  // swap the two flags.
  bool upper_loaded = false, lower_loaded = true;
  // When false, step() neither writes the sensor inputs nor moves the parts, so inputs written by
  // the test stay put; the clock still ticks.
  bool model = true;
  // Only consecutive repeats are dropped, so a state entered again later is listed again. The list
  // starts with the state after the first scan, not with the idle state before it.
  std::vector<INT> states;  // every state word seen after a scan, without repeats

  LiftRig() {
    if constexpr (me) {
      automatic = make(FB_MEXTABLE_AUTO_init__);
      manual = make(FB_MEXTABLE_MANUAL_init__);
    } else {
      automatic = make(FB_DEXTABLE_AUTO_init__);
      manual = make(FB_DEXTABLE_MANUAL_init__);
    }
    GSET(G_BCYLINDERDELAYTIME1, ms_time(50));
    GSET(G_BOSWITCHBACKLOADDONE, 1);
    travel.at_front();
    lift.position = lift.height;
    for (Clamp* c : {&main, &upper, &lower}) c->command_clamp = c->clamped = true, c->loose = false;
    // The valve outputs have to agree with the clamp models set just above, otherwise the model
    // would start from clamped cylinders that nothing is commanding to clamp.
    lock_outputs();
  }
  // Sets only the B outputs; the A outputs keep whatever the last sequence left in them.
  void lock_outputs() {
    GSET(G_BOCYLINDER_B, 1);
    GSET(G_BOUPCYLINDER_B, 1);
    GSET(G_BODOWNCYLINDER_B, 1);
  }
  // Both automatic blocks share one state word, while the manual blocks of ME and DE each have
  // their own.
  INT state() {
    if (!run_manual) return GGET(G_TABLE_STATE);
    return me ? GGET(G_BOMETABLE_STATE) : GGET(G_BODETABLE_STATE);
  }
  void sensors() {
    GSET(G_BTABLEF_INPLACE, travel.front());
    GSET(G_BTABLER_INPLACE, travel.rear());
    // The slow-down input is on only inside the zone before the end and drops once the end
    // position is reached. With a zone of zero length it therefore never comes on.
    GSET(G_BTABLE1SLOW, travel.front_slow() && !travel.front());
    GSET(G_BTABLE2SLOW, travel.rear_slow() && !travel.rear());
    GSET(G_BTABLEUPINPLACE, lift.up());
    GSET(G_BTABLEDOWNINPLACE, lift.down());
    GSET(G_BUPTABLE_CHECK, upper_loaded);
    GSET(G_BDOWNTABLE_CHECK, lower_loaded);
    GSET(G_BCYLINDEROPEN, main.loose);
    GSET(G_BCYLINDERLOCK, main.clamped);
    GSET(G_BCYLINDERUPOPEN, upper.loose);
    GSET(G_BCYLINDERUPLOCK, upper.clamped);
    GSET(G_BCYLINDERDOWNOPEN, lower.loose);
    GSET(G_BCYLINDERDOWNLOCK, lower.clamped);
  }
  // The block sees the positions left by the previous scan, because the sensors are written before
  // it runs and the parts move after it. A failed assertion leaves this function at once, before
  // the model moves or the clock ticks.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (model) sensors();
      if (run_manual) {
        if constexpr (me) FB_MEXTABLE_MANUAL_body__(manual.get());
        else FB_DEXTABLE_MANUAL_body__(manual.get());
      } else {
        if constexpr (me) FB_MEXTABLE_AUTO_body__(automatic.get());
        else FB_DEXTABLE_AUTO_body__(automatic.get());
        // Requests last one scan: clearing the flags here keeps a request from being accepted
        // again when the sequence returns to idle.
        for (auto* f : {&automatic->BTABLEFORWARTFLAG, &automatic->BTABLEBACKFORWARTFLAG,
                        &automatic->BTABLEEXCHANGEFLAG, &automatic->BTABLEUPFLAG, &automatic->BTABLEDOWNFLAG})
          f->value = 0;
      }
      // A fatal assertion only returns from step(), not from the test; until() checks for it to
      // stop its loop.
      ASSERT_FALSE(GON(G_BOTABLE_F) && GON(G_BOTABLE_R)) << "state " << state();
      ASSERT_FALSE(GON(G_BOTABLE_U) && GON(G_BOTABLE_D)) << "state " << state();
      ASSERT_FALSE(GON(G_BOFRONTBACKMOTOR) && GON(G_BOUPDOWNMOTOR)) << "state " << state();
      if (states.empty() || states.back() != state()) states.push_back(state());
      if (model) {
        // The DE table has no motor contactors in this model, so its travel and lift count as
        // powered all the time.
        const bool travel_power = me ? GON(G_BOFRONTBACKMOTOR) : true;
        const bool lift_power = me ? GON(G_BOUPDOWNMOTOR) : true;
        // On the ME table the lift uses the travel direction outputs as well: forward with up
        // raises, backward with down lowers. A direction paired with its lift output must
        // therefore not move the carriage.
        travel.step(GON(G_BOTABLE_F) && !GON(G_BOTABLE_U), GON(G_BOTABLE_R) && !GON(G_BOTABLE_D), GON(G_BOTABLE_HS),
                    GON(G_BOTABLE_LS), travel_power);
        const bool raise = me ? GON(G_BOTABLE_U) && GON(G_BOTABLE_F) : GON(G_BOTABLE_U);
        const bool lower_lift = me ? GON(G_BOTABLE_D) && GON(G_BOTABLE_R) : GON(G_BOTABLE_D);
        if (lift_power) lift.step(raise, lower_lift);
        main.step(GON(G_BOCYLINDER_B), GON(G_BOCYLINDER_A));
        upper.step(GON(G_BOUPCYLINDER_B), GON(G_BOUPCYLINDER_A));
        lower.step(GON(G_BODOWNCYLINDER_B), GON(G_BODOWNCYLINDER_A));
      }
      // One scan counts as 1 ms, which is why the tests compare scan counts with delays directly:
      // a settle of 1 s is expected to take about 1000 scans.
      clock.tick();
    }
  }
  // Returns the number of scans run, 0 if the condition already holds. Reaching the limit does not
  // fail the test by itself: the caller sees it from a return value equal to the limit or from the
  // expectations that follow.
  template <class F>
  int until(F done, int limit = 20000) {
    int n = 0;
    while (!done() && n < limit) {
      step();
      if (::testing::Test::HasFatalFailure()) return n;
      ++n;
    }
    return n;
  }
  // The accepting scan is run here, so the state checked right after the call is already the
  // block's answer to the request.
  void request(__IEC_BOOL_t Auto::*flag) {
    (automatic.get()->*flag).value = 1;
    step();
  }
  // Covers motion, speed, pump and motor outputs only. The cylinder valves and the machine lock
  // are left out, since a stop may leave cylinders open; tests check those separately.
  bool outputs_off() {
    for (bool b : {GON(G_BOTABLE_F), GON(G_BOTABLE_R), GON(G_BOTABLE_HS), GON(G_BOTABLE_LS), GON(G_BOTABLE_U),
                   GON(G_BOTABLE_D), GON(G_BOPUMENABLE), GON(G_BOFRONTBACKMOTOR), GON(G_BOUPDOWNMOTOR)})
      if (b) return false;
    return true;
  }
};

using DeTest = LiftRig<FB_DEXTABLE_AUTO, FB_DEXTABLE_MANUAL>;
using MeTest = LiftRig<FB_MEXTABLE_AUTO, FB_MEXTABLE_MANUAL>;

// ---- DE, automatic ----

// A request checked against the position in its accepting scan.
TEST_F(DeTest, RequestAtItsTargetOrWithoutPositionEndsInTheAcceptingScan) {
  // A table already at its target ends without an alarm; one with neither end sensor on, or an
  // exchange asked for at the rear, ends with it.
  struct Case {
    bool front, rear;
    __IEC_BOOL_t FB_DEXTABLE_AUTO::*flag;
    bool alarm;
  } cases[] = {
      {true, false, &LiftTableAuto::BTABLEFORWARTFLAG, false},
      {false, true, &LiftTableAuto::BTABLEBACKFORWARTFLAG, false},
      {false, false, &LiftTableAuto::BTABLEFORWARTFLAG, true},
      {false, false, &LiftTableAuto::BTABLEBACKFORWARTFLAG, true},
      {false, true, &LiftTableAuto::BTABLEEXCHANGEFLAG, true},  // exchange only from the front
  };
  model = false;
  for (const Case& c : cases) {
    // Cleared for each case so that an alarm raised by an earlier one cannot pass for this one's.
    GSET(G_BTABLENOINPLACESENSOR_ALRAM, 0);
    GSET(G_BTABLEF_INPLACE, c.front);
    GSET(G_BTABLER_INPLACE, c.rear);
    GSET(G_BTABLEUPINPLACE, 1);
    request(c.flag);
    EXPECT_EQ(GGET(G_TABLE_STATE), 0);
    EXPECT_EQ(GON(G_BTABLENOINPLACESENSOR_ALRAM), c.alarm);
    EXPECT_TRUE(outputs_off());
    EXPECT_TRUE(GON(G_BOCYLINDER_B) && GON(G_BOUPCYLINDER_B) && GON(G_BODOWNCYLINDER_B));
  }
}

TEST_F(DeTest, ForwardWinsOverBackwardInOneScan) {
  travel.at_rear();
  lift.position = 0;
  // At the rear a backward request alone would end at once in state 0, so reaching 101 shows that
  // the forward request was the one taken.
  automatic->BTABLEBACKFORWARTFLAG.value = 1;
  request(&LiftTableAuto::BTABLEFORWARTFLAG);
  EXPECT_EQ(GGET(G_TABLE_STATE), 101);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_TRUE(travel.front());
  EXPECT_EQ(states, (std::vector<INT>{101, 103, 104, 105, 106, 107, 108, 0}));
  EXPECT_TRUE(main.clamped);
  EXPECT_TRUE(upper.loose) << "the upper cylinder stays open";
}

TEST_F(DeTest, SlowDownDuringOpeningGoesStraightToLowSpeed) {
  travel.position = travel.length - travel.slow_zone - 1;  // just outside the slow zone
  lift.position = 0;
  travel.at_rear();
  request(&LiftTableAuto::BTABLEFORWARTFLAG);
  ASSERT_EQ(GGET(G_TABLE_STATE), 101);
  step();
  ASSERT_EQ(GGET(G_TABLE_STATE), 103);
  // From here the inputs are frozen: sensors() writes them once more, then the slow-down input is
  // raised by hand and no later scan overwrites it.
  model = false;
  sensors();
  GSET(G_BTABLE1SLOW, 1);  // the slow-down sensor rises while the cylinders open
  until([&] { return GGET(G_TABLE_STATE) == 104; }, 200);
  step();
  // A normal forward run goes from 104 to 105; with the slow-down input already on, 105 is
  // skipped. The outputs of 106 are checked one scan later.
  EXPECT_EQ(GGET(G_TABLE_STATE), 106);
  step();
  EXPECT_TRUE(GON(G_BOTABLE_LS) && GON(G_BOTABLE_F) && !GON(G_BOTABLE_HS));
}

TEST_F(DeTest, DelayOfZeroConfirmsInTwoScans) {
  GSET(G_BCYLINDERDELAYTIME1, ms_time(0));
  travel.at_rear();
  lift.position = 0;
  request(&LiftTableAuto::BTABLEFORWARTFLAG);
  // The request leaves 101, this scan enters 103, the next one still shows 103 and the one after
  // shows 104: even a zero delay costs a scan of waiting.
  step();
  ASSERT_EQ(GGET(G_TABLE_STATE), 103);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 103);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 104);
}

// Table at the front, lift up, upper level empty: the lower pallet goes back, the upper level comes.
TEST_F(DeTest, ExchangeWithUpperLevelEmpty) {
  // The first pass runs without the cylinder signals and the second with them; both must go
  // through the same states.
  for (bool sensors_confirm : {false, true}) {
    SCOPED_TRACE(sensors_confirm);
    GSET(G_BUSECYLINDERSIGNAL, sensors_confirm);
    GSET(G_BUSECYLINDERSIGNAL2, sensors_confirm);
    states.clear();
    travel.at_front();
    // The first pass ends with the lift down, so it has to be raised again before the second.
    lift.position = lift.height;
    request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
    EXPECT_TRUE(GON(G_TABLE_C));
    until([&] { return GGET(G_TABLE_STATE) == 0; });
    EXPECT_TRUE(GON(G_TABLE_C)) << "until the first idle scan";
    step();
    EXPECT_EQ(states, (std::vector<INT>{501, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523, 524,
                                        525, 0}));
    EXPECT_TRUE(travel.front());
    EXPECT_TRUE(lift.down());
    EXPECT_TRUE(main.clamped && upper.clamped && lower.loose);
    EXPECT_TRUE(outputs_off());
    EXPECT_FALSE(GON(G_TABLE_C));
    // The sequence leaves the lower cylinder open; valves and clamp models are locked again so
    // that the next pass starts like the first.
    lock_outputs();
    for (Clamp* c : {&main, &upper, &lower}) c->command_clamp = c->clamped = true, c->loose = false;
  }
}

TEST_F(DeTest, ExchangeWithLowerLevelEmpty) {
  upper_loaded = true;
  lower_loaded = false;
  lift.position = 0;
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{501, 550, 551, 552, 553, 554, 555, 556, 557, 558, 559, 560, 561, 562, 563, 564, 0}));
  EXPECT_TRUE(travel.front() && lift.down());
  EXPECT_TRUE(GON(G_BOPUMENABLE)) << "the pump runs until the idle state";
  step();
  EXPECT_TRUE(outputs_off());
}

// The settle of 511 counts from the first confirmed scan: a lock that takes long still waits 1 s after it.
TEST_F(DeTest, LockSettleCountsFromTheConfirmation) {
  GSET(G_BUSECYLINDERSIGNAL2, 1);
  // The lower cylinder starts open and needs 400 ms to lock, so the confirmation comes long after
  // 511 is entered.
  lower.command_clamp = false;
  lower.clamped = false;
  lower.loose = true;
  lower.delay_ms = 400;
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) != 501 && GGET(G_TABLE_STATE) != 510; }, 5);
  ASSERT_EQ(GGET(G_TABLE_STATE), 511);
  const int confirm = until([&] { return lower.clamped; });
  const int settle = until([&] { return GGET(G_TABLE_STATE) != 511; });
  // The bound is a little under 400 because some scans of the locking time have passed before the
  // count starts.
  EXPECT_GE(confirm, 390);
  // Were the settle counted from entering 511, only about 600 of its 1000 scans would remain after
  // the 400 ms lock.
  EXPECT_NEAR(settle, 1000, 3);
  EXPECT_TRUE(GON(G_BOPUMENABLE));
}

TEST_F(DeTest, ExchangeAlarmExits) {
  // Two loaded levels leave no free one for the exchange; in the other two cases one level is free
  // but the lift stands at 50, between its ends.
  struct Case {
    bool upper_loaded, lower_loaded;
    double lift;
  } cases[] = {{true, true, 100.0}, {false, true, 50.0}, {true, false, 50.0}};
  for (const Case& c : cases) {
    upper_loaded = c.upper_loaded;
    lower_loaded = c.lower_loaded;
    lift.position = c.lift;
    GSET(G_BTABLENOINPLACESENSOR_ALRAM, 0);
    request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
    until([&] { return GGET(G_TABLE_STATE) == 0; }, 5);
    EXPECT_EQ(GGET(G_TABLE_STATE), 0);
    EXPECT_TRUE(GON(G_BTABLENOINPLACESENSOR_ALRAM));
    EXPECT_TRUE(outputs_off());
  }
  // Lift reading up and down at once.
  model = false;
  GSET(G_BTABLENOINPLACESENSOR_ALRAM, 0);
  GSET(G_BUPTABLE_CHECK, 0);
  GSET(G_BTABLEUPINPLACE, 1);
  GSET(G_BTABLEDOWNINPLACE, 1);
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  step(2);
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_TRUE(GON(G_BTABLENOINPLACESENSOR_ALRAM));
}

TEST_F(DeTest, StopInTheSettleKeepsTheCylindersAndSwitchesThePumpOff) {
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 516; });
  step(5);
  ASSERT_TRUE(GON(G_BOPUMENABLE));
  // The stop is never released in this test, so the second request below meets it still active.
  GSET(G_BTABLESTOP, 1);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_TRUE(outputs_off());
  EXPECT_TRUE(GON(G_BOUPCYLINDER_A) && GON(G_BOCYLINDER_A)) << "upper and main stay open";
  // A request while the stop is held is lost.
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
}

TEST_F(DeTest, UnknownStateDoesNothingUntilAStop) {
  model = false;
  sensors();
  // 150 is a number the block has no step for. The forward output is switched on by hand to show
  // that neither the state nor an output is touched until the stop resets both.
  GSET(G_TABLE_STATE, 150);
  GSET(G_BOTABLE_F, 1);
  step(100);
  EXPECT_EQ(GGET(G_TABLE_STATE), 150);
  EXPECT_TRUE(GON(G_BOTABLE_F));
  GSET(G_BSWITCHSTOPCMD, 1);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_FALSE(GON(G_BOTABLE_F));
}

TEST_F(DeTest, LiftUpAndDown) {
  travel.at_rear();
  lift.position = 0;
  // At the rear the lift is accepted with both levels loaded; the last part of the test removes
  // the upper pallet and expects the alarm instead.
  upper_loaded = true;
  request(&LiftTableAuto::BTABLEUPFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{301, 302, 303, 304, 0}));
  EXPECT_TRUE(lift.up());
  states.clear();
  request(&LiftTableAuto::BTABLEDOWNFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{401, 402, 403, 404, 0}));
  EXPECT_TRUE(lift.down());
  // One loaded level at the rear: no lift.
  upper_loaded = false;
  request(&LiftTableAuto::BTABLEUPFLAG);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_TRUE(GON(G_BTABLENOINPLACESENSOR_ALRAM));
}

// ---- DE, manual ----

TEST_F(DeTest, ManualForwardReleasedLeavesCylindersOpen) {
  run_manual = true;
  travel.at_rear();
  GSET(G_BTABLE_F, 1);
  until([&] { return state() == 15 && GON(G_BOTABLE_F); }, 500);
  EXPECT_TRUE(GON(G_BOTABLE_LS) && !GON(G_BOTABLE_HS));
  EXPECT_TRUE(GON(G_BOMACHINELOCK));
  step(50);
  EXPECT_TRUE(GON(G_BOCYLINDER_A) && GON(G_BODOWNCYLINDER_A));
  // Releasing the command ends the motion in the same scan, but the cylinders opened for it are
  // not locked again.
  GSET(G_BTABLE_F, 0);
  step();
  EXPECT_EQ(state(), 0);
  EXPECT_TRUE(outputs_off());
  EXPECT_FALSE(GON(G_BOMACHINELOCK));
  EXPECT_TRUE(GON(G_BOCYLINDER_A) && GON(G_BODOWNCYLINDER_A));
}

TEST_F(DeTest, ManualSecondCommandWhileOneIsHeldDoesNothing) {
  run_manual = true;
  travel.at_rear();
  GSET(G_BSWITCHFORWARDCMD, 1);
  step(3);
  const INT s = state();
  // The second command uses the other input: the manual block takes motions from the
  // G_BSWITCH...CMD commands as well as from G_BTABLE_F and G_BTABLE_R.
  GSET(G_BTABLE_R, 1);
  step();
  EXPECT_NE(state(), 20);
  EXPECT_FALSE(GON(G_BOTABLE_R));
  (void)s;
}

TEST_F(DeTest, ManualWithoutPermissionMovesNothing) {
  run_manual = true;
  GSET(G_BOSWITCHBACKLOADDONE, 0);
  travel.at_rear();
  GSET(G_BTABLE_F, 1);
  GSET(G_BCYLINDEROPEN_HMI, 1);
  step(200);
  // The held forward command gets as far as 10 and waits there, with no output on and the main
  // cylinder still locked.
  EXPECT_EQ(state(), 10);
  EXPECT_TRUE(outputs_off());
  EXPECT_TRUE(GON(G_BOCYLINDER_B));
  EXPECT_TRUE(GON(G_BCYLINDEROPEN_HMI)) << "kept for the first scan with permission";
  // Forward is released before the permission returns, so that only the kept cylinder request can
  // act in the next scan.
  GSET(G_BTABLE_F, 0);
  GSET(G_BOSWITCHBACKLOADDONE, 1);
  step();
  EXPECT_TRUE(GON(G_BOCYLINDER_A));
}

TEST_F(DeTest, ManualCylinderPairsInOneScan) {
  run_manual = true;
  GSET(G_BCYLINDEROPEN_HMI, 1);
  GSET(G_BCYLINDERLOCK_HMI, 1);
  GSET(G_BCYLINDERUPOPEN_HMI, 1);
  GSET(G_BCYLINDERUPLOCK_HMI, 1);
  step();
  // With both requests of a pair set, lock wins for the main cylinder but open wins for the upper
  // one, and both requests are used up.
  EXPECT_TRUE(GON(G_BOCYLINDER_B) && !GON(G_BOCYLINDER_A)) << "main locked";
  EXPECT_TRUE(GON(G_BOUPCYLINDER_A) && !GON(G_BOUPCYLINDER_B)) << "upper open";
  EXPECT_FALSE(GON(G_BCYLINDEROPEN_HMI) || GON(G_BCYLINDERLOCK_HMI));
  EXPECT_FALSE(GON(G_BCYLINDERUPOPEN_HMI) || GON(G_BCYLINDERUPLOCK_HMI));
  // A single command with delay confirmation is acknowledged after the cylinder delay.
  GSET(G_BCYLINDERDOWNOPEN_HMI, 1);
  step();
  EXPECT_TRUE(GON(G_BODOWNCYLINDER_A) && !GON(G_BODOWNCYLINDER_B));
  const int n = until([&] { return !GON(G_BCYLINDERDOWNOPEN_HMI); }, 200);
  // The delay is 50 ms and one scan has already run in step(), which leaves about 49.
  EXPECT_NEAR(n, 49, 2);
}

// ---- ME, automatic ----

TEST_F(MeTest, ForwardChangesOverToTheTravelMotor) {
  travel.at_rear();
  lift.position = 0;
  // The lift motor starts on to force a change-over: 1000 switches it off, and the travel motor
  // follows about 500 scans later, so the two are never on together.
  GSET(G_BOUPDOWNMOTOR, 1);
  request(&LiftTableAuto::BTABLEFORWARTFLAG);
  EXPECT_EQ(GGET(G_TABLE_STATE), 1000);
  step();
  EXPECT_FALSE(GON(G_BOUPDOWNMOTOR));
  const int n = until([&] { return GON(G_BOFRONTBACKMOTOR); }, 1000);
  EXPECT_NEAR(n, 500, 2);
  EXPECT_EQ(GGET(G_TABLE_STATE), 101);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{1000, 101, 103, 104, 105, 106, 107, 108, 0}));
  EXPECT_TRUE(travel.front());
}

TEST_F(MeTest, UpWithBothLevelsLoaded) {
  travel.at_rear();
  lift.position = 0;
  upper_loaded = true;
  request(&LiftTableAuto::BTABLEUPFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 303; });
  // The outputs of 303 are checked one scan after the state is first seen.
  step();
  EXPECT_TRUE(GON(G_BOTABLE_F) && GON(G_BOTABLE_U) && GON(G_BOUPDOWNMOTOR));
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{3000, 301, 302, 303, 304, 0}));
  EXPECT_TRUE(lift.up());
  EXPECT_TRUE(travel.rear()) << "the lift's forward output does not move the table";
}

TEST_F(MeTest, ExchangeWithUpperLevelEmpty) {
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 512; });
  // The lift motor comes on about 500 scans after 512 is first seen, the same pause as in the
  // change-over before a forward travel.
  const int after_lock = until([&] { return GON(G_BOUPDOWNMOTOR); }, 1000);
  EXPECT_NEAR(after_lock, 500, 2);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{501, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522, 523, 524, 0}));
  EXPECT_TRUE(travel.front() && lift.up());
  EXPECT_TRUE(GON(G_BOUPDOWNMOTOR)) << "switched on in 523, off in the idle state";
  step();
  EXPECT_TRUE(outputs_off());
}

TEST_F(MeTest, ExchangeWithLowerLevelEmptyAndLiftDown) {
  upper_loaded = true;
  lower_loaded = false;
  lift.position = 0;
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{501, 550, 551, 552, 553, 554, 555, 556, 557, 558, 559, 560, 561, 562, 563, 564, 0}));
  EXPECT_TRUE(travel.front() && lift.down());
}

// Without slow-down sensors the fast states reach the end themselves: direction and speed off there.
TEST_F(MeTest, FastTravelArrivingWithoutSlowDownSwitchesOff) {
  // With no slow zone, 515 and 522 drop out of the list: 514 goes straight to 516 and 521 to 523.
  travel.slow_zone = 0.0;
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 0; });
  EXPECT_EQ(states, (std::vector<INT>{501, 510, 511, 512, 513, 514, 516, 517, 518, 519, 520, 521, 523, 524, 0}));
  states.clear();
  upper_loaded = true;
  lower_loaded = false;
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 563; });
  step();
  EXPECT_FALSE(GON(G_BOTABLE_F) || GON(G_BOTABLE_HS));
}

TEST_F(MeTest, StopWhileLifting) {
  request(&LiftTableAuto::BTABLEEXCHANGEFLAG);
  until([&] { return GGET(G_TABLE_STATE) == 519; });
  step(10);
  ASSERT_TRUE(GON(G_BOTABLE_U) && GON(G_BOUPDOWNMOTOR));
  // Raised ten scans into the lifting state 519, with the lift motor running, so that there is a
  // real motion to end in one scan.
  GSET(G_BTABLEEMERG, 1);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_TRUE(outputs_off());
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B)) << "upper stays locked";
}

// ---- ME, manual ----

TEST_F(MeTest, ManualDownEndsThroughTheUpperLock) {
  run_manual = true;
  GSET(G_BSWITCHDOWNCMD, 1);
  // The state is already 0 before the first scan, so the lift position is needed as well to keep
  // the loop from ending at once. The command stays held throughout.
  until([&] { return state() == 0 && lift.down(); }, 5000);
  EXPECT_EQ(states, (std::vector<INT>{41, 42, 43, 44, 26, 28, 0}));
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B));
}

TEST_F(MeTest, ManualBackwardWaitsWhileUpIsHeld) {
  run_manual = true;
  lift.position = 0;
  GSET(G_BTABLE_R, 1);
  step(2);
  ASSERT_EQ(state(), 21);
  GSET(G_BTABLE_U, 1);
  // 2000 scans are far more than the roughly 500 of a motor change-over, so staying in 21 is due
  // to the held up command and not to a pause still running.
  step(2000);
  EXPECT_EQ(state(), 21);
  EXPECT_TRUE(outputs_off());
  GSET(G_BTABLE_U, 0);
  until([&] { return state() == 22; }, 2000);
  EXPECT_TRUE(GON(G_BOFRONTBACKMOTOR));
}

// ---- DE and ME, manual: a motion switched to another ----

// One motion switched to another in one scan (backward released and down pressed, forward released
// and up pressed) passes the idle state: the travel outputs and the travel motor are off in that
// scan, and while the lift prepares (change-over, lift check, locking) no travel or lift output is on;
// the lift moves only once its cylinders are locked.
template <class Rig>
void switch_in_one_scan(Rig& r, bool backward_to_down) {
  SCOPED_TRACE(backward_to_down ? "backward to down" : "forward to up");
  r.run_manual = true;
  r.upper_loaded = r.lower_loaded = true;
  // The lift starts at the end away from its coming motion, so that it has a way to go once the
  // travel has been switched to it.
  r.lift.position = backward_to_down ? r.lift.height : 0.0;
  if (!backward_to_down) r.travel.at_rear();
  // The first argument picks the button: true is the travel being left, false the lift motion that
  // replaces it.
  const auto set = [backward_to_down](bool first, BOOL v) {
    if (backward_to_down) {
      if (first) GSET(G_BSWITCHBACKWARDCMD, v); else GSET(G_BSWITCHDOWNCMD, v);
    } else {
      if (first) GSET(G_BSWITCHFORWARDCMD, v); else GSET(G_BSWITCHUPCMD, v);
    }
  };
  const auto travelling = [] { return (GON(G_BOTABLE_F) || GON(G_BOTABLE_R)) && GON(G_BOTABLE_LS); };
  set(true, 1);
  ASSERT_LT(r.until(travelling, 5000), 5000);
  r.step(20);
  set(true, 0);
  set(false, 1);
  // Both buttons changed before this single scan, so the block never sees a scan with neither
  // pressed.
  r.step();
  EXPECT_FALSE(travelling() || GON(G_BOFRONTBACKMOTOR)) << "the switching scan, state " << r.state();
  // The locking states of the two lift motions, 43 for down and 33 for up; higher numbers within a
  // motion come after the locks.
  const INT lock = backward_to_down ? 43 : 33;
  bool locked = false;
  // Ends as soon as a lift output comes on, so the last value of the flag describes the scan just
  // before the lift starts. The limit keeps a lift that never starts from hanging the test.
  for (int i = 0; i < 20000 && !(GON(G_BOTABLE_U) || GON(G_BOTABLE_D)); ++i) {
    const INT s = r.state();
    ASSERT_FALSE(GON(G_BOTABLE_F) || GON(G_BOTABLE_R) || GON(G_BOTABLE_HS) || GON(G_BOTABLE_LS)) << "state " << s;
    locked = s > lock || (s == lock && r.main.clamped && r.upper.clamped && r.lower.clamped);
    r.step();
  }
  EXPECT_TRUE(GON(G_BOTABLE_U) || GON(G_BOTABLE_D)) << "the lift moves";
  EXPECT_TRUE(locked) << "after the locks";
  set(false, 0);
  // Two scans with both buttons released let the block return to idle before the rig is used for
  // the other direction.
  r.step(2);
}

TEST_F(MeTest, ManualSwitchGoesThroughIdle) {
  switch_in_one_scan(*this, true);
  travel.at_front();
  switch_in_one_scan(*this, false);
}

TEST_F(DeTest, ManualSwitchGoesThroughIdle) {
  switch_in_one_scan(*this, true);
  travel.at_front();
  switch_in_one_scan(*this, false);
}

// Without the supervisor's permission (the back-load flag dropped by a stop) the manual block stands
// in idle: no output on and the machine lock dropped, whatever state it was in.
TEST_F(MeTest, ManualWithoutPermissionDropsTheLock) {
  run_manual = true;
  lift.position = 0;  // the lower level at travel height: its travel locks the machine
  GSET(G_BSWITCHBACKWARDCMD, 1);
  ASSERT_LT(until([] { return GON(G_BOTABLE_R); }, 5000), 5000);
  ASSERT_TRUE(GON(G_BOMACHINELOCK));
  // Dropped in mid-travel with the backward command still held, so the 1000 scans that follow also
  // show that the held command does not restart the motion.
  GSET(G_BOSWITCHBACKLOADDONE, 0);
  step();
  EXPECT_TRUE(outputs_off());
  EXPECT_FALSE(GON(G_BOMACHINELOCK));
  EXPECT_EQ(state(), 0);
  step(1000);
  EXPECT_TRUE(outputs_off());
}

// ---- the dispatcher ----

// Types 1 and 2 run their own automatic block on the request edges, or their manual block.
TEST_F(DeTest, DispatcherRunsTheConfiguredLiftTable) {
  struct Case {
    INT type;
    bool manual;
    INT case_id;
  } cases[] = {{2, false, 40}, {1, false, 30}, {2, true, 40}, {1, true, 30}};
  model = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.manual);
    // A new dispatcher for each case starts without a remembered request, so setting the input
    // counts as an edge again.
    auto control = make(FB_SWITCHBOARDCONTROL_init__);
    GSET(G_BOEMERGENCYSTOPOUT, 1);
    GSET(G_BSWITCHTABLEOPEN, 1);
    GSET(G_TABLE_MODLE, c.type);
    GSET(G_BTABLESWITCH, c.manual);
    // The state words are globals and outlive the new block; a value left from the previous case
    // would be carried on instead of starting from idle.
    GSET(G_TABLE_STATE, 0);
    GSET(G_BODETABLE_STATE, 0);
    GSET(G_BOMETABLE_STATE, 0);
    // Rear position with the lift up gives the forward request a travel to make; at the front it
    // would end at once in state 0.
    GSET(G_BTABLEF_INPLACE, 0);
    GSET(G_BTABLER_INPLACE, 1);
    GSET(G_BTABLEUPINPLACE, 1);
    GSET(G_BTABLE_F, c.manual);
    control->BTABLE_F.value = 1;
    FB_SWITCHBOARDCONTROL_body__(control.get());
    EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), c.case_id);
    const INT automatic = c.type == 1 ? 1000 : 101;
    EXPECT_EQ(GGET(G_TABLE_STATE), c.manual ? 0 : automatic);
    // The permission set in the rig's constructor still holds, so the first manual scan gets past
    // 10, where it would otherwise wait, and shows 11. The other table's state word must stay 0.
    EXPECT_EQ(GGET(G_BODETABLE_STATE), c.manual && c.type == 2 ? 11 : 0);
    EXPECT_EQ(GGET(G_BOMETABLE_STATE), c.manual && c.type == 1 ? 11 : 0);
    // The request is an edge: held on, it starts nothing new.
    GSET(G_TABLE_STATE, 0);
    FB_SWITCHBOARDCONTROL_body__(control.get());
    if (!c.manual) {
      EXPECT_EQ(GGET(G_TABLE_STATE), 0);
    }
  }
}

}  // namespace
