/*
 * Drives the head cooling block and the head pressure supervision block through their globals, one
 * scan per simulated millisecond, and checks outputs, alarms and states scan by scan. Each fixture
 * owns one block on the heap; a test writes the input globals, calls step and reads the results,
 * so inputs must be set before the step that should see them. The head pressure is written
 * directly, without the valve model's lag. Because a scan is 1 ms, the step counts are the delays
 * under test, and the boundary cases check both the last scan before a delay ends and the next
 * one.
 */
#include <limits>

#include "gas_fixture.h"

namespace {

struct HeadCooling : GasFixture {
  std::unique_ptr<FB_CUTHEADCOOL> cool = make(FB_CUTHEADCOOL_init__);
  HeadCooling() {
    GSET(G_BCUTHEADCOOLENABLE, 1);
    // In seconds: 2.5 makes 2500 scans of run-on.
    GSET(G_FCUTHEADCOOLCLOSETIME, 2.5);
  }
  void step(int n = 1) { scan(cool.get(), FB_CUTHEADCOOL_body__, n); }
};

TEST_F(HeadCooling, OnWithTheLaserAndForItsRunOn) {
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0);
  GSET(G_BLASERCUTTINGENABLE, 1);
  GSET(G_NOUPWMDUTY, 30000u);
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 1);
  GSET(G_BLASERCUTTINGENABLE, 0);
  step(100);
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 1) << "the duty word alone keeps it on";
  GSET(G_NOUPWMDUTY, 0u);
  // The first scan after the drop is at 0 ms, so the 2500th is at 2499 ms and still on; the next
  // one reaches 2500 ms.
  step(2500);
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 1);
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0) << "2.5 s after request and duty word both dropped";
}

TEST_F(HeadCooling, LaserDotSwitchesItOffAndClearsTheDutyWord) {
  GSET(G_BLASERCUTTINGENABLE, 1);
  step();
  GSET(G_BLASERDOTENABLE, 1);
  GSET(G_NOUPWMDUTY, 30000u);
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0) << "off at once";
  step(50);  // the dot burns
  GSET(G_BLASERDOTENABLE, 0);
  GSET(G_BLASERCUTTINGENABLE, 0);
  step();
  // The block itself must zero the word: left at 30000 it would keep the cooling on without any
  // request, as in the test above.
  EXPECT_EQ(GGET(G_NOUPWMDUTY), 0u);
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0) << "no run-on after a dot";
}

TEST_F(HeadCooling, SettingsHeldWhileTheLayerCodeRuns) {
  GSET(G_BM162M101, 1);
  GSET(G_BCUTHEADCOOLENABLE, 0);
  GSET(G_BLASERCUTTINGENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0) << "the settings were never taken";
  GSET(G_BM162M101, 0);
  GSET(G_BCUTHEADCOOLENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 1);
  // From here the panel's 0 settings must not reach the block: a taken enable would switch off at
  // once, a taken time would end the run-on.
  GSET(G_BM162M101, 1);
  GSET(G_BCUTHEADCOOLENABLE, 0);
  GSET(G_FCUTHEADCOOLCLOSETIME, 0.0);
  GSET(G_BLASERCUTTINGENABLE, 0);
  step(2500);
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 1) << "held: on, with 2.5 s run-on";
  step();
  EXPECT_EQ(GGET(G_BOCUTHEADCOOL), 0);
}

// Head pressure supervision with both deviations 0 and the laser powered.
struct Baroceptor : GasFixture {
  // The base constructor has run config_init__ by now, so the block starts on initialised globals.
  std::unique_ptr<FB_BAROCEPTOR> baro = make(FB_BAROCEPTOR_init__);
  Baroceptor() {
    GSET(G_BBAROCEPTORENABLE, 1);
    GSET(G_UGAS_TYPE, 2);
    GSET(G_DNITOGEN_PRESSURE, 10.0);
    GSET(G_BLASERPOWERONHMI, 1);
    step();  // the block runs every scan: the request is settled before the gas opens
  }
  void step(int n = 1) { scan(baro.get(), FB_BAROCEPTOR_body__, n); }
  // As the tests see it: 0 gas off, 10 opening, 20 process, 30 request changed, 40 alarm latched.
  INT state() const { return baro->BAROCEPTORSTATE.value; }
  // Runs the opening scan only: the opening check comes later, but the third alarm can already
  // trip here.
  void open(double head) {
    GSET(G_NQUARNCUTGASPRESSUREACT, head);
    GSET(G_BGAS_ENABLE, 1);
    step();
  }
  std::array<BOOL, 3> alarms() { return {GGET(G_BBAROCEPTORALARM1), GGET(G_BBAROCEPTORALARM2), GGET(G_BBAROCEPTORALARM3)}; }
};

TEST_F(Baroceptor, OpeningCheckInTheScanAfterOpening) {
  open(9.9);
  EXPECT_EQ(state(), 10);
  EXPECT_EQ(alarms()[0], 0);
  step();
  EXPECT_EQ(alarms()[0], 1);
  EXPECT_EQ(state(), 40);
  GSET(G_NQUARNCUTGASPRESSUREACT, 10.0);
  step(100);
  EXPECT_EQ(state(), 40) << "latched until the gas goes off";
  GSET(G_BGAS_ENABLE, 0);
  step();
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(alarms(), (std::array<BOOL, 3>{0, 0, 0}));
}

TEST_F(Baroceptor, ProcessAlarmAfterTheDuration) {
  baro->OPENGASTIME.value = 200;
  baro->DURATIONTIME.value = 300;
  open(10.0);
  step(200);
  EXPECT_EQ(state(), 20);
  GSET(G_NQUARNCUTGASPRESSUREACT, 9.0);
  // The low pressure is first seen at 0 ms, so 300 scans end at 299 ms; the alarm is due in the
  // 301st.
  step(300);
  EXPECT_EQ(alarms()[1], 0);
  step();
  EXPECT_EQ(alarms()[1], 1);
  EXPECT_EQ(state(), 40);
}

TEST_F(Baroceptor, PulsingLaserWithFarTooLittlePressure) {
  // Against a 10 bar request 2.9 bar trips and 3.0 does not; the two middle rows each remove one
  // other condition, duty word or laser power.
  const struct {
    UDINT duty;
    BOOL powered;
    double head;
    bool alarm;
  } cases[] = {{30000, 1, 2.9, true}, {0, 1, 2.9, false}, {30000, 0, 2.9, false}, {30000, 1, 3.0, false}};
  for (const auto& c : cases) {
    baro = make(FB_BAROCEPTOR_init__);
    // Long enough that the ordinary opening check cannot latch state 40 first.
    baro->OPENGASTIME.value = 1000;
    GSET(G_BGAS_ENABLE, 0);
    // The flag is a global and outlives the replaced block.
    GSET(G_BBAROCEPTORALARM3, 0);
    step();
    GSET(G_NOUPWMDUTY, c.duty);
    GSET(G_BLASERPOWERONHMI, c.powered);
    open(c.head);
    SCOPED_TRACE(testing::Message() << "duty " << c.duty << " powered " << int(c.powered) << " head " << c.head);
    EXPECT_EQ(alarms()[2], c.alarm);
    EXPECT_EQ(state(), c.alarm ? 40 : 10);
  }
}

TEST_F(Baroceptor, NewRequestIsJudgedLikeANewOpening) {
  baro->OPENGASTIME.value = 100;
  open(10.0);
  step(100);
  ASSERT_EQ(state(), 20);
  GSET(G_DNITOGEN_PRESSURE, 12.0);
  step();
  EXPECT_EQ(state(), 30);
  step();
  EXPECT_EQ(state(), 10);
  // The opening time runs again in full from the return to state 10.
  step(101);
  EXPECT_EQ(alarms()[0], 1) << "10 bar in the head for a 12 bar request";
}

// A head pressure or a request that is not a number is a failed sensor: the alarm of the phase at
// once and latched, even at 0 bar and however long it lasts.
TEST_F(Baroceptor, PressureOrRequestNotANumberIsASensorAlarm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double head, request;
    bool in_process;  // judged during the process, else while opening
    int alarm;        // index of the flag
  } cases[] = {
      {"head pressure NaN while opening", nan, 10.0, false, 0},
      {"head pressure NaN in the process", nan, 10.0, true, 1},
      {"head pressure infinite in the process", inf, 10.0, true, 1},
      {"request NaN while opening", 10.0, nan, false, 0},
      {"request NaN in the process, head at 0 bar", 0.0, nan, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    baro = make(FB_BAROCEPTOR_init__);
    baro->OPENGASTIME.value = 100;
    baro->DURATIONTIME.value = 100;
    GSET(G_BGAS_ENABLE, 0);
    // The case before may have left NaN here.
    GSET(G_DNITOGEN_PRESSURE, 10.0);
    step();
    open(10.0);
    if (c.in_process) step(101);
    ASSERT_EQ(state(), c.in_process ? 20 : 10);
    // NaN compares false with everything and infinity lies above any limit, so a plain "too low"
    // comparison would miss these.
    GSET(G_NQUARNCUTGASPRESSUREACT, c.head);
    GSET(G_DNITOGEN_PRESSURE, c.request);
    // A single scan, although DURATIONTIME is 100: the alarm does not wait.
    step();
    EXPECT_EQ(state(), 40);
    EXPECT_EQ(alarms()[c.alarm], 1);
    step(5000);
    EXPECT_EQ(state(), 40) << "held 5 s: latched, no bouncing between 10 and 30";
    EXPECT_EQ(alarms()[c.alarm], 1);
  }
}

// A deviation the panel set to a value that is not a number allows none.
TEST_F(Baroceptor, DeviationNotANumberAllowsNone) {
  // A limit computed with NaN would be NaN and never undercut; counted as 0, it leaves 9.9 bar too
  // low for 10.
  baro->OPENGASDEVIATION.value = std::numeric_limits<double>::quiet_NaN();
  open(9.9);
  step();
  EXPECT_EQ(alarms()[0], 1);
}

TEST_F(Baroceptor, ResetClearsTheFlagsNotTheState) {
  open(5.0);
  step();
  ASSERT_EQ(alarms()[0], 1);
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  EXPECT_EQ(alarms()[0], 0);
  EXPECT_EQ(state(), 40);
  // The head is still at 5 bar, but state 40 judges nothing, so the cleared flag stays down.
  step(10);
  EXPECT_EQ(alarms()[0], 0);

  // Raised by hand, with the gas still on, to show that switching the supervision off clears the
  // flags.
  GSET(G_BBAROCEPTORALARM2, 1);
  GSET(G_BBAROCEPTORENABLE, 0);
  step();
  EXPECT_EQ(alarms(), (std::array<BOOL, 3>{0, 0, 0})) << "supervision off";
}

}  // namespace
