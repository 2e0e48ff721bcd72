#include <cmath>
#include <limits>

#include "laser_fixture.h"
#include "plc/program/process/laser.h"

namespace {

struct LaserCuttingTest : LaserFixture {
  std::unique_ptr<FB_LASERCUTTING> cutting = make(FB_LASERCUTTING_init__);

  LaserCuttingTest() {
    GSET(G_BLASERPOWERONHMI, 1);
    GSET(G_BGAS_ENABLE, 1);  // air at 0.8 bar
    GSET(G_DAIR_PRESSURE, 0.8);
    GSET(G_NPOWER, 1500);
    GSET(G_NMAXPOWER, 3000);
    GSET(G_NPWMFREQ, 5000);
    GSET(G_NPWMDUTY, 60.0);
  }
  void step(int n = 1) { scan(cutting.get(), FB_LASERCUTTING_body__, n); }
  void release() {
    GSET(G_BLASERCUTTINGENABLE, 1);
    step();
  }
};

TEST_F(LaserCuttingTest, ReleaseDrivesGateAndWords) {
  release();
  EXPECT_EQ(cutting->NCUTTINGSTATE.value, 20);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 16384);
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 16384u);
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 39321u);
  EXPECT_EQ(GGET(G_NONOTRACEMICRODUTY), 0u);

  GSET(G_NPWMDUTY, 30.0);  // set-points are taken every scan
  step();
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 19661u);

  GSET(G_DNOTRACEMICROENABLE, 1.0);  // no-trace duty, except on the fly-cut layer 5
  GSET(G_NNOTRACEMICRODUTY, 4242);
  GSET(G_NTOOLNUM, 4);
  step();
  EXPECT_EQ(GGET(G_NONOTRACEMICRODUTY), 4242u);
  GSET(G_NTOOLNUM, 5);
  step();
  EXPECT_EQ(GGET(G_NONOTRACEMICRODUTY), 0u);

  GSET(G_BMICROCONNECTENABLE, 1);  // micro-joint: gate stays, PWM words 0
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 0u);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 16384);
  GSET(G_BLASERCUTTINGENABLE, 0);
  step(2);
  release();
  EXPECT_EQ(GGET(G_BMICROCONNECTENABLE), 0) << "the next release clears the micro-joint";
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 16384u);
}

// A release edge with the source powered and a gas that cannot reach the head (off, no valve for its
// type, a pressure that is not a number above 0) is refused with alarm 943, unless in dry run, where
// no release opens the gate at all.
TEST_F(LaserCuttingTest, GasInterlockAndDryRun) {
  const LREAL nan = std::numeric_limits<LREAL>::quiet_NaN();
  const struct {
    BOOL powered, gas, dry;
    BOOL gate, refused;
    UINT type = 0;
    LREAL pressure = 0.8, feed = 1.0;
  } cases[] = {{1, 0, 0, 0, 1}, {1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 1, 0}, {1, 1, 0, 1, 0},
               // a gas that cannot reach the head: a type without a valve, a pressure that is not a
               // number above 0 (also through the feed factor)
               {1, 1, 0, 0, 1, 7}, {1, 1, 0, 0, 1, 1, nan}, {1, 1, 0, 0, 1, 1, -3.0}, {1, 1, 0, 0, 1, 2, 0.0},
               {1, 1, 0, 0, 1, 0, 0.8, 0.0}, {1, 1, 0, 0, 1, 0, 0.8, nan}, {1, 1, 0, 1, 0, 2, 12.0}};
  for (const auto& c : cases) {
    cutting = make(FB_LASERCUTTING_init__);
    GSET(G_BLASERCUTTINGENABLE, 0);
    GSET(G_BOLASERENABLE, 0);
    global_put(reinterpret_cast<INT*>(__GET_GLOBAL_G_ALARM()) + 217, INT{0});
    GSET(G_BLASERPOWERONHMI, c.powered);
    GSET(G_BGAS_ENABLE, c.gas);
    GSET(G_BDRYRUNENABLE, c.dry);
    GSET(G_UGAS_TYPE, c.type);
    GSET(G_DAIR_PRESSURE, c.type == 0 ? c.pressure : 0.0);
    GSET(G_DOXYGEN_PRESSURE, c.type == 1 ? c.pressure : 0.0);
    GSET(G_DNITOGEN_PRESSURE, c.type == 2 ? c.pressure : 0.0);
    GSET(G_DGAS_PRESSUREFEED, c.feed);
    step();
    release();
    SCOPED_TRACE(testing::Message() << "powered " << int(c.powered) << " gas " << int(c.gas) << " dry " << int(c.dry)
                                    << " type " << c.type << " pressure " << c.pressure << " feed " << c.feed);
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.gate);
    EXPECT_EQ(alarm_slot(217), c.refused ? 943 : 0);
    EXPECT_EQ(GGET(G_BLASERNOTGASERROR), c.refused);
    step();
    EXPECT_EQ(GGET(G_BLASERNOTGASERROR), 0) << "the refusal shows for its scan";
    EXPECT_EQ(alarm_slot(217), c.refused ? 943 : 0) << "the alarm stays until the table is cleared";
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.gate) << "the refused edge is not acted on later";
  }
}

// A lit laser whose gas goes away goes off in the same scan: the request withdrawn (M125 in the
// stop-light time after M105) silently, a gas still requested that stops being usable with alarm 943.
// Without the source powered or in dry run nothing changes.
TEST_F(LaserCuttingTest, GasGoingAwayTakesALitLaserOff) {
  const LREAL nan = std::numeric_limits<LREAL>::quiet_NaN();
  const struct {
    const char* name;
    BOOL powered, gas;
    UINT type;
    LREAL pressure;
    BOOL gate;
    INT alarm;
  } cases[] = {{"gas request withdrawn", 1, 0, 0, 0.8, 0, 0},
               {"pressure no number", 1, 1, 0, nan, 0, 943},
               {"pressure 0", 1, 1, 0, 0.0, 0, 943},
               {"type without a valve", 1, 1, 5, 0.8, 0, 943},
               {"gas unchanged", 1, 1, 0, 0.8, 1, 0},
               {"source not powered", 0, 0, 0, 0.8, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cutting = make(FB_LASERCUTTING_init__);
    global_put(reinterpret_cast<INT*>(__GET_GLOBAL_G_ALARM()) + 217, INT{0});
    GSET(G_BLASERPOWERONHMI, 1);
    GSET(G_BGAS_ENABLE, 1);
    GSET(G_UGAS_TYPE, UINT{0});
    GSET(G_DAIR_PRESSURE, 0.8);
    GSET(G_DCURPLCSTATE, 1.0);
    release();
    ASSERT_EQ(GGET(G_BOLASERENABLE), 1);
    GSET(G_BLASERPOWERONHMI, c.powered);
    GSET(G_BGAS_ENABLE, c.gas);
    GSET(G_UGAS_TYPE, c.type);
    GSET(G_DAIR_PRESSURE, c.pressure);
    step();
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.gate) << "in the scan the gas goes";
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), c.gate);
    EXPECT_EQ(GGET(G_NOUPWMDUTY), c.gate ? 39321u : 0u);
    EXPECT_EQ(alarm_slot(217), c.alarm);
    GSET(G_BLASERPOWERONHMI, 1);
    GSET(G_BGAS_ENABLE, 1);
    GSET(G_UGAS_TYPE, UINT{0});
    GSET(G_DAIR_PRESSURE, 0.8);
    step(3);
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.gate) << "the gas back does not light it again without a new request";
    GSET(G_BLASERCUTTINGENABLE, 0);
    step();
  }
  GSET(G_BDRYRUNENABLE, 1);  // dry run: the gate never opens, so nothing to drop
  cutting = make(FB_LASERCUTTING_init__);
  release();
  GSET(G_BGAS_ENABLE, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1) << "a dry run keeps its request";
}

// Request off: gate and PWM words 0 in that scan; the power word stays while the program runs.
TEST_F(LaserCuttingTest, RequestOffKeepsPowerOnlyWhileTheProgramRuns) {
  for (LREAL plc_state : {1.0, 2.0, 0.0}) {
    GSET(G_DCURPLCSTATE, plc_state);
    release();
    GSET(G_BLASERCUTTINGENABLE, 0);
    step();
    EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
    EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
    EXPECT_EQ(GGET(G_NOUPWMDUTY), 0u);
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), plc_state == 1.0 ? 16384 : 0) << "program state " << plc_state;
    EXPECT_EQ(cutting->NCUTTINGSTATE.value, 0);
  }
}

// The external inputs: a release edge opens the gate, a laser-off edge closes it and clears the request.
TEST_F(LaserCuttingTest, ExternalReleaseAndLaserOffInputs) {
  GSET(G_BILASEREXPORTENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1);
  GSET(G_BICLOSELASERENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
}

// A scan that ends the process (a reset, a program stop, the emergency stop of a mode in which it
// does not pause) takes the request back and closes the gate with every word at 0 in that scan;
// nothing opens again without a new request. A pause leaves the laser to the sequence.
TEST_F(LaserCuttingTest, AStopEventEndsTheLaserInItsScan) {
  const struct {
    const char* name;
    BOOL* flag;
    LREAL mode;
    bool ends;
  } cases[] = {{"reset", __GET_GLOBAL_G_BPLCRESETBUFFER(), 0.0, true},
               {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER(), 0.0, true},
               {"emergency stop, mode 1", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 1.0, true},
               {"emergency stop, mode 3", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 3.0, true},
               {"emergency stop, mode 2", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 2.0, false},
               {"pause", __GET_GLOBAL_G_BPLCPAUSEBUFFER(), 0.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cutting = make(FB_LASERCUTTING_init__);
    GSET(G_DCURPLCSTATE, 1.0);
    GSET(G_DCURMODE, c.mode);
    release();
    ASSERT_EQ(GGET(G_BOLASERENABLE), 1);
    global_put(c.flag, BOOL{1});
    step();
    global_put(c.flag, BOOL{0});
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.ends ? 0 : 1);
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), c.ends ? 0 : 1);
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), c.ends ? 0 : 16384) << "the power word too, program running or not";
    EXPECT_EQ(GGET(G_NOUPWMDUTY), c.ends ? 0u : 39321u);
    step(5);
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.ends ? 0 : 1) << "nothing opens it again";
    GSET(G_BLASERCUTTINGENABLE, 0);
    step();
  }
}

// Layer 1 with a power curve y = x limited to 20..100 % at 6 m/min: the power word follows the path
// speed while the layer cuts with its cutting values; the factors are 1.0 outside layers 1..9.
TEST_F(LaserCuttingTest, PowerWordFollowsThePathSpeed) {
  ST_POWER_CONTROL& p = layer(1).POWER_DATA;
  linear_curve(p.DPOWERXPT, p.DPOWERYPT, p.DPOWERA, p.DPOWERB, 20.0, 100.0, 0.0, 1.0);
  p.BOPENPOWERCTL = 1;
  GSET(G_DCURCUTCMDSPEED, 6.0);
  GSET(G_NCURCUTSTATE, 1);
  GSET(G_NTOOLNUM, 1);
  const struct {
    INT tool;
    LREAL speed;  // mm/s
    DINT word;
    LREAL scale;
  } cases[] = {{1, 0.0, 3277, 0.2}, {1, 100.0, 16384, 1.0}, {1, 50.0, 8192, 0.5}, {1, 500.0, 16384, 1.0},
               {0, 50.0, 16384, 1.0}, {10, 50.0, 16384, 1.0}};
  release();
  for (const auto& c : cases) {
    GSET(G_NTOOLNUM, c.tool);
    GSET(G_FIXYCURRENTSPEEDBUFF, c.speed);
    step();
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), c.word) << "layer " << c.tool << " at " << c.speed << " mm/s";
    EXPECT_DOUBLE_EQ(GGET(DPOWERSCALE), c.scale);
    EXPECT_EQ(GGET(G_DDUTYSCALE), 1.0) << "duty curve off";
  }
  GSET(G_NTOOLNUM, 1);
  GSET(G_NCURCUTSTATE, 0);
  step();
  EXPECT_EQ(GGET(DPOWERSCALE), 1.0) << "not yet cutting with the layer's values";
}

TEST_F(LaserCuttingTest, PowerFeedbackInTheUnitOfTheMaximumPower) {
  GSET(G_NILASERPOWERFB, 16384);
  step();
  EXPECT_DOUBLE_EQ(GGET(G_DLASERPOWERFB), 16384.0 * 3000.0 / 32767.0);
  GSET(G_NMAXVOLTAGE, 0.0);
  step();
  EXPECT_EQ(GGET(G_DLASERPOWERFB), 0.0);
}

struct LaserDotTest : LaserFixture {
  std::unique_ptr<FB_LASERDOT> dot = make(FB_LASERDOT_init__);
  LaserDotTest() {
    GSET(G_NMAXPOWER, 3000);
    dot->NPOWER.value = 1500;
    dot->NPWMFREQ.value = 5000;
    dot->NPWMDUTY.value = 60.0;
    GSET(G_BLASERDOTENABLE, 1);
  }
  void step(int n = 1) { scan(dot.get(), FB_LASERDOT_body__, n); }
};

// Pre-set for G_NLASEROPENLIGHTDELAYTIME (50 ms), open for NOPENLASERTIME, then off and the request
// cleared. With NOPENLASERTIME 0 the gate is open only in the scan its timer starts.
TEST_F(LaserDotTest, PresetThenOneShotThenOff) {
  step();
  EXPECT_EQ(GGET(G_NDOTSWSTATE), 2);
  EXPECT_EQ(GGET(G_NPOWER), 1500);
  EXPECT_EQ(GGET(G_NPWMFREQ), 5000);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 16384);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  step(50);
  EXPECT_EQ(GGET(G_NDOTSWSTATE), 3) << "pre-set over";
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 16384u);
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 39321u);
  step();
  EXPECT_EQ(GGET(G_NDOTSWSTATE), 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0);
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 0u);
  EXPECT_EQ(GGET(G_NDOTSWSTATE), 0);
  EXPECT_EQ(GGET(G_BLASERDOTENABLE), 0);
}

TEST_F(LaserDotTest, DroppingTheRequestEndsTheDot) {
  dot->NOPENLASERTIME.value = 1000;
  dot->NPOWER.value = -5;
  step();
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0) << "negative power";
  step(60);
  EXPECT_EQ(GGET(G_BOLASERENABLE), 1);
  GSET(G_BLASERDOTENABLE, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLE), 0) << "off in the scan the request falls";
  EXPECT_EQ(GGET(G_NOUPWMFREQ), 0u);
  EXPECT_EQ(GGET(G_NDOTSWSTATE), 0);
}

struct LaserListenTest : LaserFixture {
  // The container at its place in the main program, where the HMI reaches its members.
  FB_LASERLISTEN* listen = reinterpret_cast<FB_LASERLISTEN*>(seg.bytes() + PLC_LASER_PLACES::LASERLISTEN);
  LaserListenTest() {
    std::memset(static_cast<void*>(listen), 0, sizeof *listen);
    FB_LASERLISTEN_init__(listen, 0);
  }
  void step(int n = 1) { scan(listen, FB_LASERLISTEN_body__, n); }
};

TEST_F(LaserListenTest, ResetCommandGivesA150msPulse) {
  GSET(G_NLASERBRAND, 3);
  GSET(G_NOULASERPOWERVALUE, 999);
  GSET(G_BLASERRESETHMI, 1);
  int pulse = 0;
  for (int i = 0; i < 200 && GGET(G_BLASERRESETHMI); ++i) {
    step();
    pulse += GGET(G_BOLASERRESET);
  }
  EXPECT_EQ(pulse, 150);
  EXPECT_EQ(GGET(G_BOLASERRESET), 0);
  EXPECT_EQ(GGET(G_BLASERRESETHMI), 0);
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0) << "type 3 holds the power word at 0 during the reset";
}

// The path speed reaches the speed factors 8 scans late (the machine parameter's default).
TEST_F(LaserListenTest, PathSpeedIsBufferedByTheCommunicationCycle) {
  GSET(G_FIXYCURRENTSPEEDFILTER, -100.0);
  int scans = 0;
  while (GGET(G_FIXYCURRENTSPEEDBUFF) == 0.0 && scans < 50) {
    step();
    ++scans;
  }
  EXPECT_EQ(scans, 9);
  EXPECT_EQ(GGET(G_FIXYCURRENTSPEEDBUFF), 100.0);
}

// The HMI writes the dot parameters and the close command at their published places.
TEST_F(LaserListenTest, HmiWritesMembersAtTheirPlaces) {
  EXPECT_EQ(seg.get<DINT>(PLC_LASER_PLACES::LASERDOT_NPWMFREQ), 1) << "initial dot frequency";
  EXPECT_EQ(seg.get<INT>(PLC_LASER_PLACES::TK_NTKTIMEOUT), 60);
  seg.put<DINT>(PLC_LASER_PLACES::LASERDOT_NPOWER, 700);
  seg.put<DINT>(PLC_LASER_PLACES::LASERDOT_NPWMFREQ, 2000);
  seg.put<LREAL>(PLC_LASER_PLACES::LASERDOT_NPWMDUTY, 25.0);
  seg.put<DINT>(PLC_LASER_PLACES::LASERDOT_NOPENLASERTIME, 30);
  GSET(G_BLASERDOTENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_NPOWER), 700);
  EXPECT_EQ(GGET(G_NPWMFREQ), 2000);
  EXPECT_EQ(GGET(G_NPWMDUTY), 25.0);
  EXPECT_EQ(listen->LASERDOT.NOPENLASERTIME.value, 30);

  GSET(G_BLASERCUTTINGENABLE, 1);
  GSET(G_BGAS_ENABLE, 1);
  GSET(G_BCHANGEFLAG, 1);
  GSET(G_FIXYCURRENTSPEEDFILTER, 10.0);
  seg.put<BOOL>(PLC_LASER_PLACES::CLOSELASER_BLASERCLOSE, 1);
  step(3);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 1) << "the close command waits for standstill";
  GSET(G_FIXYCURRENTSPEEDFILTER, 0.005);
  step();
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  EXPECT_EQ(GGET(G_BGAS_ENABLE), 0);
  EXPECT_EQ(GGET(G_BCHANGEFLAG), 0);
  EXPECT_EQ(listen->CLOSELASER.BLASERFLAG.value, 0);
}

TEST_F(LaserListenTest, PilotLightAndVkt300Copies) {
  GSET(G_BHMIREDGUIDE, 1);
  GSET(G_NOUPWMFREQ, 11);
  GSET(G_NOQTRLASERDATA3, 0xFFFFFFC0u);
  step();
  EXPECT_EQ(GGET(G_BOLASERREDLIGHT), 1);
  EXPECT_EQ(GGET(G_NOUPWMFREQ_VKT300), 11u);
  EXPECT_EQ(GGET(G_NOQTRLASERDATA3_VKT300), 0xFFFFFFC0u);
}

}  // namespace

namespace {

// The laser goes off only for the listed numbers, each in its own slot, and only while it stands.
TEST_F(LaserFixture, ListedAlarmsSwitchTheLaserOff) {
  auto shutoff = make(FB_ALARMCLOSELASER_init__);
  const struct {
    int slot;
    INT number;
    bool off;
  } cases[] = {{49, 66, true},   {49, 876, false}, {205, 930, true},  {206, 931, true},   {318, 1092, false},
               {318, 1091, true}, {213, 939, false}, {50, 66, false}, {347, 1127, true}, {321, 1097, true}};
  INT* table = reinterpret_cast<INT*>(__GET_GLOBAL_G_ALARM());
  for (const auto& c : cases) {
    global_put(table + c.slot, c.number);
    GSET(G_BLASERCUTTINGENABLE, 1);
    GSET(G_BOLASERENABLE, 1);
    GSET(G_NOUPWMFREQ, 5);
    GSET(G_NOUPWMDUTY, 6);
    GSET(G_NONOTRACEMICRODUTY, 7);
    GSET(G_NOULASERPOWERVALUE, 8);
    FB_ALARMCLOSELASER_body__(shutoff.get());
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " number " << c.number);
    EXPECT_EQ(GGET(G_BOLASERENABLE), c.off ? 0 : 1);
    EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), c.off ? 0 : 1);
    EXPECT_EQ(GGET(G_NOUPWMFREQ) + GGET(G_NOUPWMDUTY) + GGET(G_NONOTRACEMICRODUTY), c.off ? 0u : 18u);
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), c.off ? 0 : 8);
    global_put(table + c.slot, INT{0});
  }
}

}  // namespace
