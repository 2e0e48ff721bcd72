#include "supervised_table.h"

namespace {

// The supervisor with the HE table (type 0) modelled: one carriage, the upper and lower cylinder and
// bolt answering their valves; brake delay 200 ms, cylinder and bolt times 300 ms.
struct SwitchboardTest : SupervisedTable {
  SwitchboardTest() {
    GSET(G_DTABLEBRAKEDELAY, ms_time(200));
    GSET(G_BCYLINDERDELAYTIME, 300.0);
    GSET(G_BBOLTIDELAYTIME, 300.0);
    table(0, false);  // at the rear: lower cylinder locked, upper open
  }
  void pulse_exchange() {
    GSET(G_BSWITCHONEKEYCHANGECMD, 1);
    step();
    GSET(G_BSWITCHONEKEYCHANGECMD, 0);
  }
  bool travelling() { return GON(G_BOTABLE_F) || GON(G_BOTABLE_R) || GON(G_BOTABLE_HS) || GON(G_BOTABLE_LS); }
};

// Not fitted, or the two-motor table: the supervisor writes nothing, its view included.
TEST_F(SwitchboardTest, NotFittedOrTwoMotorWritesNothing) {
  for (int variant = 0; variant < 2; ++variant) {
    top = make(FB_SWITCHBOARDLISTEN_init__);
    if (variant == 0)
      GSET(G_BSWITCHTABLEOPEN, 0);
    else
      GSET(G_TABLE_MODLE, 6);
    GSET(G_BOSWITCHREQ, 0);
    GSET(G_BTABLE_F, 0);
    GSET(G_BOTABLECNOTROLSTATE, 0);
    GSET(G_BITABLE_F, 1);
    GSET(G_BITABLEEMERG, 1);
    GSET(G_BITABLEENABLE, 1);
    step(50);
    EXPECT_EQ(GGET(G_BTABLE_F), 0);
    EXPECT_EQ(GGET(G_BOSWITCHREQ), 0);
    EXPECT_EQ(GGET(G_BTABLEENABLE), 0);
    EXPECT_EQ(top->SWITCHBOARDVIEW.value.BSWITCHESTOP, 0);
    EXPECT_EQ(top->SWITCHBOARDVIEW.value.BBACKOFFINPLACE, 0);
    EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), 0);
    GSET(G_BITABLE_F, 0);
    GSET(G_BITABLEEMERG, 0);
    GSET(G_BSWITCHTABLEOPEN, 1);
    GSET(G_TABLE_MODLE, 0);
  }
}

// The view: the case number, raw inputs and outputs, where the HMI reads them.
TEST_F(SwitchboardTest, ViewShowsTheTable) {
  const ST_SWITCHBOARDSIGNAL& v = top->SWITCHBOARDVIEW.value;
  EXPECT_EQ(v.BBACKOFFINPLACE, 1);
  EXPECT_EQ(v.BFORWARDINPLACE, 0);
  EXPECT_EQ(v.BTIGHTINPLACEDOWN, 1);
  EXPECT_EQ(v.BDOWNCYLINDEROUTPUT_B, 1);
  GSET(G_TABLE_STATE, 123);
  step();
  EXPECT_EQ(v.NSWITCHCASEID, 123);
}

// A request edge with Z exactly at the lift level minus 1.0 goes on without lifting; a held request
// raises the kept-pressed flag in every further scan.
TEST_F(SwitchboardTest, RequestAtTheLiftLevelSkipsTheLift) {
  GSET(G_FZCOORDINATE, 49.0);
  GSET(G_BSWITCHONEKEYCHANGECMD, 1);
  step();
  EXPECT_EQ(preparation(), 30);
  EXPECT_FALSE(GON(G_BZLIFTINGEXECUTE));
  EXPECT_TRUE(top->BTABLEEXCHANGE1.value);
  // Back to 10 by hand: the request is still held.
  top->NSWITCHSTATE.value = 10;
  for (int i = 0; i < 3; ++i) {
    step();
    EXPECT_TRUE(GON(G_BSWITCHBTNKEPTPRESSALARM));
  }
  GSET(G_BSWITCHONEKEYCHANGECMD, 0);
  step();
  EXPECT_FALSE(GON(G_BSWITCHBTNKEPTPRESSALARM));
}

// Z below the lift level: the lift is requested and the preparation waits until Z passes it.
TEST_F(SwitchboardTest, RequestLiftsZFirst) {
  GSET(G_FZCOORDINATE, 10.0);
  pulse_exchange();
  EXPECT_EQ(preparation(), 20);
  EXPECT_TRUE(GON(G_BZLIFTINGEXECUTE));
  EXPECT_FALSE(GON(G_BOEXCHANGEPERMIS));
  GSET(G_FZVELOCITYFB, -5.0);  // moving down does not withdraw the permission
  GSET(G_FZCOORDINATE, 49.0);
  step();
  EXPECT_EQ(preparation(), 20) << "passes only above lift - 1.0";
  EXPECT_TRUE(GON(G_BOEXCHANGEPERMIS));
  GSET(G_FZCOORDINATE, 49.5);
  step();
  EXPECT_EQ(preparation(), 30);
}

// A Z axis in error stop when the request comes: the preparation aborts and withdraws the lift.
TEST_F(SwitchboardTest, ZInErrorAbortsTheRequest) {
  GSET(G_FZCOORDINATE, 10.0);
  __GET_GLOBAL_AXIS_Z()->NCTOPLC.AXISSTATE = 3;
  pulse_exchange();
  EXPECT_EQ(preparation(), 0);
  EXPECT_FALSE(GON(G_BZLIFTINGEXECUTE));
  EXPECT_TRUE(top->BTABLESTOP.value);
}

// With the enable interlock and no enable a request gives code 6 and the preparation stays in 0.
TEST_F(SwitchboardTest, RequestWithoutEnableAlarms) {
  top = make(FB_SWITCHBOARDLISTEN_init__);
  GSET(G_BUSETABLEENABLE, 1);
  GSET(G_BITABLEENABLE, 0);
  GSET(G_BOTABLEENABLE, 0);
  GSET(G_BSWITCHONEKEYCHANGECMD, 1);
  step(3);
  EXPECT_EQ(GGET(G_NLOWWAITALARM), 6);
  EXPECT_EQ(preparation(), 0);
  GSET(G_BSWITCHONEKEYCHANGECMD, 0);
  GSET(G_BITABLEENABLE, 1);
  set_alarm_slot(334, 1110);
  step(3);
  EXPECT_EQ(preparation(), 10);
  EXPECT_EQ(alarm_slot(334), 0);
}

// Either edge of the manual-mode lamp stops the preparation (it starts over at 0, then 10).
TEST_F(SwitchboardTest, ModeChangeStopsThePreparation) {
  for (bool to_manual : {true, false}) {
    GSET(G_BITABLESWITCH, !to_manual);
    step(3);
    GSET(G_FZCOORDINATE, 10.0);
    pulse_exchange();
    ASSERT_EQ(preparation(), 20);
    GSET(G_BITABLESWITCH, to_manual);
    step(2);
    EXPECT_LE(preparation(), 10) << to_manual;
    GSET(G_FZCOORDINATE, 55.0);
    step(5);
    EXPECT_FALSE(GON(G_BOSWITCHBACKLOADDONE)) << "the lifted Z finishes nothing";
    GSET(G_FZCOORDINATE, 60.0);
  }
}

// Dispatcher: the case of the type; an unknown type selects none and runs nothing. The supervisor
// runs the dispatcher for types up to 3 (negative ones too), for the AE table except in mode 5.0.
TEST_F(SwitchboardTest, TypeSelectsTheCase) {
  const struct {
    INT type, case_id;
  } cases[] = {{0, 20}, {1, 30}, {2, 40}, {3, 50}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    GSET(G_TABLE_MODLE, c.type);
    FB_SWITCHBOARDCONTROL_body__(&control());
    EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), c.case_id) << c.type;
  }
  GSET(G_TABLE_MODLE, 5);
  GSET(G_TABLE_STATE, 0);
  GSET(G_BSWITCHONEKEYCHANGECMD, 1);
  step(200);
  EXPECT_EQ(GGET(G_TABLE_STATE), 0) << "no table block runs";
  GSET(G_TABLE_MODLE, -1);
  step();
  EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), 0);
  // The AE table reaches the dispatcher except in mode 5.0, where the supervisor runs its switch axis.
  GSET(G_TABLE_MODLE, 3);
  GSET(G_DCURMODE, 5.0);
  GSET(G_BOTABLECNOTROLSTATE, 99);
  step();
  EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), 99) << "type 3 in mode 5.0 reached the dispatcher";
  GSET(G_DCURMODE, 0.0);
  step();
  EXPECT_EQ(GGET(G_BOTABLECNOTROLSTATE), 50);
  // There the AE blocks act only with the supervisor's permission, as the other types' blocks do: a
  // program started and Z below the lift level, a held forward button in manual (a request in
  // automatic) opens no cylinder, starts no switch-axis move and locks nothing.
  GSET(G_DCURMODE, 2.0);
  GSET(G_FZCOORDINATE, 5.0);
  GSET(G_BTABLEMOVEFORBID, 1);
  GSET(G_BOUPCYLINDER_A, 0);
  GSET(G_BODOWNCYLINDER_A, 0);
  for (bool manual : {true, false}) {
    GSET(G_BITABLESWITCH, manual);
    step(3);
    GSET(G_BSWITCHFORWARDCMD, 1);
    for (int i = 0; i < 100; ++i) {
      step();
      if (!manual) GSET(G_BSWITCHFORWARDCMD, 0);
      ASSERT_FALSE(GON(G_BOUPCYLINDER_A) || GON(G_BODOWNCYLINDER_A)) << manual;
      ASSERT_FALSE(GON(G_BSWITCHAXISABSOPEN) || GON(G_BOMACHINELOCK)) << manual;
      ASSERT_EQ(GGET(G_TABLE_STATE), 0) << manual;
      ASSERT_TRUE(GGET(G_NAETABLE_STATE) == 0 || GGET(G_NAETABLE_STATE) == 10) << "at most waiting";
    }
    GSET(G_BSWITCHFORWARDCMD, 0);
  }
}

// Manual mode: push-button selector toggles once per press; the HMI mode ignores the selector.
TEST_F(SwitchboardTest, ManualModeSources) {
  GSET(G_BUSENOLOCKSWITCH, 1);
  GSET(G_BITABLESWITCH, 1);
  step(50);
  EXPECT_TRUE(GON(G_BOSWITCHBOARDMANULLIGHT));
  GSET(G_BITABLESWITCH, 0);
  step(5);
  EXPECT_TRUE(GON(G_BOSWITCHBOARDMANULLIGHT));
  GSET(G_BITABLESWITCH, 1);
  step();
  EXPECT_FALSE(GON(G_BOSWITCHBOARDMANULLIGHT));
  GSET(G_NSWITCHMODECHANGEDUSEDHMI, 1);
  GSET(G_BSWITCHJOGMODECMD, 1);
  GSET(G_BITABLESWITCH, 0);
  step();
  GSET(G_BITABLESWITCH, 1);
  step();
  EXPECT_TRUE(GON(G_BOSWITCHBOARDMANULLIGHT));
}

// The machine lock follows a running automatic state only (negative counts as idle).
TEST_F(SwitchboardTest, MachineLockOnlyForARunningState) {
  model = false;
  GSET(G_BITABLER_INPLACE, 0);
  GSET(G_BITABLEF_INPLACE, 0);
  for (INT s : {-1, 0}) {
    GSET(G_TABLE_STATE, s);
    GSET(G_BTABLESTOP_HMI, 0);
    FB_SWITCHBOARDCONTROL_body__(&control());
    EXPECT_FALSE(GON(G_BOMACHINELOCK)) << s;
  }
}

// Lamps: at the front while moving back, the forward lamp keeps its value and the back lamp blinks.
TEST_F(SwitchboardTest, LampsBlinkWhileMoving) {
  GSET(G_TABLE_MODLE, 5);  // no table block clears the moving flags
  GSET(G_BTABLEF_INPLACE, 1);
  GSET(G_BTABLER_INPLACE, 0);
  GSET(G_BSWITCHINBACK, 1);
  GSET(G_BSWITCHINFORWARD, 0);
  GSET(G_BOSWITCHFORWARDSTATELAMP, 1);
  int lit = 0;
  for (int i = 0; i < 2000; ++i) {
    FB_SWITCHBOARDCONTROL_body__(&control());
    clock.tick();
    lit += GON(G_BOSWITCHBACKSTATELAMP);
    EXPECT_TRUE(GON(G_BOSWITCHFORWARDSTATELAMP));
  }
  EXPECT_NEAR(lit, 1000, 10);
}

// HE: a forward request with the table at the front only asks for the door closed.
TEST_F(SwitchboardTest, ForwardAtTheFrontOnlyClosesTheDoor) {
  carriage.at_front();
  step(3);
  GSET(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
  GSET(G_BSWITCHFORWARDCMD, 1);
  step(2);
  GSET(G_BSWITCHFORWARDCMD, 0);
  step(10);
  EXPECT_TRUE(GON(G_BSWITCHTSAFEDOORCLOSECTRL));
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  EXPECT_FALSE(travelling());
}

// The one-key exchange from the rear: unclamp, brake, fast, slow, stop at the front, lock upper.
TEST_F(SwitchboardTest, OneKeyExchangeFromTheRear) {
  GSET(G_BBOLT, 1);
  GSET(G_BUSEBOLTSIGNAL, 1);
  GSET(G_BUSEBOLTSIGNAL2, 1);
  GSET(G_BUSECYLINDERSIGNAL, 1);
  GSET(G_BUSECYLINDERSIGNAL2, 1);
  GSET(G_FZCOORDINATE, 10.0);
  pulse_exchange();
  step(100);
  EXPECT_FALSE(GON(G_BOSWITCHBACKLOADDONE));
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
  GSET(G_FZCOORDINATE, 49.5);
  bool fast = false, slow = false, lamp_off = false, state_seen[4] = {};
  for (int i = 0; i < 20000 && !GON(G_BOEXTABLEOK); ++i) {
    step();
    const INT s = GGET(G_TABLE_STATE);
    state_seen[0] |= s == 110;
    state_seen[1] |= s == 120;
    state_seen[2] |= s == 130;
    state_seen[3] |= s == 210;
    fast |= GON(G_BOTABLE_HS) && GON(G_BOTABLE_F);
    slow |= GON(G_BOTABLE_LS) && GON(G_BOTABLE_F);
    lamp_off |= GON(G_BSWITCHINFORWARD) && !GON(G_BOSWITCHFORWARDSTATELAMP);
    if (travelling()) {
      EXPECT_TRUE(GON(G_BOHIGHTTABLEBRAKE));
    }
  }
  ASSERT_TRUE(GON(G_BOEXTABLEOK));
  for (bool seen : state_seen) EXPECT_TRUE(seen);
  EXPECT_TRUE(fast && slow);
  EXPECT_TRUE(lamp_off) << "the forward lamp blinked";
  EXPECT_TRUE(carriage.front());
  ASSERT_LT(until([] { return GGET(G_TABLE_STATE) == 0; }, 2000), 2000);
  step(3);
  EXPECT_TRUE(upper.clamped && up_bolt.clamped);
  EXPECT_FALSE(GON(G_BOMACHINELOCK));
  EXPECT_TRUE(GON(G_BOSWITCHFORWARDSTATELAMP));
  EXPECT_EQ(top->SWITCHBOARDVIEW.value.NSWITCHCASEID, 0);
  EXPECT_EQ(preparation(), 10) << "the sequence's end closed the preparation";
  EXPECT_EQ(alarm_slot(342), 0);
}

// The back ending with two cylinders leaves the exchange-done output FALSE.
TEST_F(SwitchboardTest, BackEndingLeavesExchangeOkFalse) {
  carriage.at_front();
  upper.command_clamp = true, upper.clamped = true, upper.loose = false;
  lower.command_clamp = false, lower.clamped = false, lower.loose = true;
  GSET(G_BOUPCYLINDER_B, 1);
  GSET(G_BOUPCYLINDER_A, 0);
  GSET(G_BODOWNCYLINDER_B, 0);
  GSET(G_BODOWNCYLINDER_A, 1);
  step(3);
  pulse_exchange();
  bool ok = false;
  ASSERT_LT(until([&] { ok |= GON(G_BOEXTABLEOK); return GGET(G_TABLE_STATE) == 334; }, 20000), 20000);
  ASSERT_LT(until([&] { ok |= GON(G_BOEXTABLEOK); return GGET(G_TABLE_STATE) == 0; }, 5000), 5000);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(carriage.rear());
  EXPECT_TRUE(GON(G_BODOWNCYLINDER_B));
}

// An exchange with both in-place sensors on stays in 30 until a stop.
TEST_F(SwitchboardTest, ExchangeWithBothSensorsWaits) {
  model = false;
  GSET(G_BITABLEF_INPLACE, 1);
  GSET(G_BITABLER_INPLACE, 1);
  step(2);
  pulse_exchange();
  step(500);
  EXPECT_EQ(GGET(G_TABLE_STATE), 30);
  EXPECT_FALSE(travelling());
  GSET(G_BSWITCHSTOPCMD, 1);
  step();
  EXPECT_EQ(GGET(G_TABLE_STATE), 0);
}

// A slow-down sensor seen while unclamping makes the travel start slow.
TEST_F(SwitchboardTest, SlowSensorSeenEarlyStartsSlow) {
  carriage.slow_zone = 2000;  // the front slow-down sensor is on all the way
  pulse_exchange();
  ASSERT_LT(until([this] { return travelling(); }, 5000), 5000);
  EXPECT_TRUE(GON(G_BOTABLE_LS));
  EXPECT_FALSE(GON(G_BOTABLE_HS));
}

// Door fitted and still reported in place after arrival: the sequence waits in 221 and asks for the
// door every second.
TEST_F(SwitchboardTest, DoorStillInPlaceWaitsAfterArrival) {
  GSET(G_BUSESWITCHTSAFEDOOR, 1);
  GSET(G_BSWITCHTSAFEDOORINPLACELOGIC, 1);
  GSET(G_BISWITCHTSAFEDOORINPLACE, 1);
  pulse_exchange();
  ASSERT_LT(until([] { return GGET(G_TABLE_STATE) == 221; }, 20000), 20000);
  int requests = 0;
  for (int i = 0; i < 3000; ++i) {
    GSET(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
    step();
    requests += GON(G_BSWITCHTSAFEDOORCLOSECTRL);
  }
  EXPECT_EQ(GGET(G_TABLE_STATE), 221);
  EXPECT_GE(requests, 2);
  EXPECT_LE(requests, 3);
}

// In-place supervision: without the alarm option arrival comes the supervision time after the motor
// started; with it code 2.
TEST_F(SwitchboardTest, InPlaceTimeoutArrivesOrAlarms) {
  for (bool alarm : {false, true}) {
    top = make(FB_SWITCHBOARDLISTEN_init__);
    carriage.at_rear();
    carriage.fast = carriage.slow = 0.0;
    GSET(G_NHIGHTWAITALARM, 0);
    GSET(G_TABLE_STATE, 0);
    GSET(G_BHIGHTWAITINPLACESIGNAL, 1);
    GSET(G_BHIGHT_USEINPLACEALARM, alarm);
    GSET(G_THIGHTWAITINPLACETIME, ms_time(400));
    step(3);
    pulse_exchange();
    ASSERT_LT(until([this] { return travelling(); }, 5000), 5000);
    const int scans = until([] { return GGET(G_TABLE_STATE) == 221 || GGET(G_TABLE_STATE) == 0; }, 5000);
    EXPECT_NEAR(scans, 401, 2) << alarm;
    EXPECT_EQ(GGET(G_NHIGHTWAITALARM), alarm ? 2 : 0);
  }
}

// Manual: while the preparation waits for Z, a held button sets the state but nothing moves.
TEST_F(SwitchboardTest, ManualNeedsThePreparation) {
  GSET(G_BITABLESWITCH, 1);
  GSET(G_FZCOORDINATE, 10.0);
  step(3);
  GSET(G_BTABLE_F, 0);
  GSET(G_BITABLE_F, 1);
  step(2000);
  EXPECT_EQ(preparation(), 20);
  EXPECT_NE(GGET(G_BOHETABLE_STATE), 0);
  EXPECT_FALSE(travelling() || GON(G_BOHIGHTTABLEBRAKE));
  EXPECT_FALSE(GON(G_BOUPCYLINDER_A) && GON(G_BODOWNCYLINDER_A)) << "no unclamping";
}

// Safe limit away from both ends: lock and clamp commands are dropped at once, open and loose act.
TEST_F(SwitchboardTest, SafeLimitDropsLockingAwayFromTheEnds) {
  GSET(G_BITABLESWITCH, 1);
  carriage.position = 500;
  GSET(G_BTABLESAFELIMIT, 1);
  step(3);
  top->NSWITCHSTATE.value = 50;
  step();
  GSET(G_BCYLINDERUPLOCK_HMI, 1);
  GSET(G_BDOWNBOLTCLAMP_HMI, 1);
  GSET(G_BCYLINDERDOWNOPEN_HMI, 1);
  GSET(G_BODOWNCYLINDER_A, 0);
  step();
  EXPECT_FALSE(GON(G_BCYLINDERUPLOCK_HMI));
  EXPECT_FALSE(GON(G_BDOWNBOLTCLAMP_HMI));
  EXPECT_TRUE(GON(G_BODOWNCYLINDER_A)) << "opening acts";
}

// A reset drops every pending panel valve command, the upper cylinder's opening included, without
// touching the valves; nothing opens later when the manual block runs.
TEST_F(SwitchboardTest, ResetDropsPendingPanelCommands) {
  GSET(G_BITABLESWITCH, 1);
  step(3);
  GSET(G_BOUPCYLINDER_A, 0);
  GSET(G_BOUPCYLINDER_B, 1);
  GSET(G_BCYLINDERUPOPEN_HMI, 1);
  GSET(G_BCYLINDERDOWNLOCK_HMI, 1);
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  EXPECT_FALSE(GON(G_BCYLINDERUPOPEN_HMI));
  EXPECT_FALSE(GON(G_BCYLINDERDOWNLOCK_HMI));
  EXPECT_TRUE(GON(G_BODOWNCYLINDER_B));
  top->NSWITCHSTATE.value = 50;
  step(100);
  ASSERT_TRUE(GON(G_BOSWITCHBACKLOADDONE));
  EXPECT_FALSE(GON(G_BOUPCYLINDER_A));
  EXPECT_TRUE(GON(G_BOUPCYLINDER_B));
}

}  // namespace
