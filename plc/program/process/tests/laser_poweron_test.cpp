/*
 * Drives the laser power-on blocks one 1 ms scan at a time on a segment in its start state and
 * checks the outputs they leave in the globals. A test writes the switch, source type and answers
 * as globals, scans, then reads the outputs or counts the scans until one rises. The type
 * sequences are nested in one control block that picks among them, while the EtherCAT blocks are
 * made and scanned on their own. Inputs have to be written before the scan that should see them,
 * and the expected counts depend on which scan starts a timer.
 */
#include "laser_fixture.h"
#include "plc/program/process/laser_poweron.h"

namespace {

// The base constructor has run config_init__ before this member is built, so the block is
// initialised on a segment that already holds its start values.
struct PowerOnTest : LaserFixture {
  std::unique_ptr<FB_LASERPOWERONCONTROL> control = make(FB_LASERPOWERONCONTROL_init__);
  void step(int n = 1) { scan(control.get(), FB_LASERPOWERONCONTROL_body__, n); }
  // Scans until `done` holds (at most `limit`); the number of scans run.
  template <class F>
  int until(F done, int limit) {
    // The condition is tested before each scan, so 0 means it already held. A result equal to the
    // limit can mean that it never came true, which is why callers compare with an exact count
    // below the limit.
    int n = 0;
    while (!done() && n < limit) {
      step();
      ++n;
    }
    return n;
  }
};

// Only the sequence of the configured type runs; 6 and above 10 run none.
TEST_F(PowerOnTest, TypeSelectsTheSequence) {
  // The order must match the ran array below, since the enum value is its index; none maps to the
  // constant false at index 0.
  enum Seq { none, ty, ipg, nl, tk, lj };
  const struct {
    UINT brand;
    Seq seq;
  } cases[] = {{0, ipg}, {1, ty}, {2, nl}, {3, ty}, {4, tk}, {5, ty}, {6, none}, {7, ty},
               {8, ty},  {9, ty}, {10, lj}, {11, none}, {65535, none}};
  for (const auto& c : cases) {
    // A new block per case keeps an edge memory set by the previous type from counting as a run.
    // The power-on output lives in the segment and survives the new block, so it is cleared
    // separately.
    control = make(FB_LASERPOWERONCONTROL_init__);
    GSET(G_BOLASERPOWERON, 0);
    GSET(G_NLASERBRAND, c.brand);
    GSET(G_BLASERPOWERONHMI, 1);
    step();
    GSET(G_BLASERPOWERONHMI, 0);
    // M is the rising-edge trigger's memory of its last input, so a nonzero value shows that this
    // sequence was scanned with the switch on.
    const bool ran[] = {false,
                        control->FBLASERPOWERONTY.RTRIGGERPOWERON.M.value != 0,
                        control->FBLASERPOWERONIPG.RTRIGGERPOWERON.M.value != 0,
                        control->FBLASERPOWERONNL.RTRIGGERPOWERON.M.value != 0,
                        control->FBLASERPOWERONTK.RTRIGGERPOWERON.M.value != 0,
                        control->FBLASERPOWERONLJ.RTRIGGERPOWERON.M.value != 0};
    for (int s = ty; s <= lj; ++s) EXPECT_EQ(ran[s], s == c.seq) << "type " << c.brand << " sequence " << s;
    EXPECT_EQ(GGET(G_BOLASERPOWERON), c.seq != none) << "type " << c.brand;
  }
}

TEST_F(PowerOnTest, TyFollowsEitherSwitch) {
  GSET(G_NLASERBRAND, 3);
  GSET(G_BLASERPOWERONENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1);
  // The second switch goes on before the first goes off, so there is no scan with both off.
  GSET(G_BLASERPOWERONHMI, 1);
  GSET(G_BLASERPOWERONENABLE, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1) << "the request stays TRUE";
  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 0);
}

// IPG: the power-on output at once, then the four stages 200 ms apart (each stage's timer starts in
// the scan after the previous stage); off drops every stage at once.
TEST_F(PowerOnTest, IpgStagesFollowThePowerOn) {
  GSET(G_BLASERPOWERONHMI, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1);
  EXPECT_EQ(GGET(G_BOIPGLASERPOWERON1), 0);
  // The power-on scan at 0 ms starts the first timer, which is done in the scan at 200 ms, 200
  // scans later. The second timer starts at 201 ms and is done at 401 ms, hence 201.
  EXPECT_EQ(until([] { return GGET(G_BOIPGLASERPOWERON1) != 0; }, 1000), 200);
  EXPECT_EQ(until([] { return GGET(G_BOIPGLASERPOWERON2) != 0; }, 1000), 201);
  EXPECT_EQ(GGET(G_BOIPGLASERPOWERON3), 0);
  // Halfway through the 200 ms of stage 3, so its timer is running when the switch falls; the 1000
  // scans further down outlast whatever was left of it.
  step(100);
  GSET(G_BLASERPOWERONHMI, 0);  // off during stage 3
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 0);
  EXPECT_EQ(control->FBLASERPOWERONIPG.IPGPOWERONSTATAS.value, 100);
  for (auto* stage : {__GET_GLOBAL_G_BOIPGLASERPOWERON1(), __GET_GLOBAL_G_BOIPGLASERPOWERON2(),
                      __GET_GLOBAL_G_BOIPGLASERPOWERON3(), __GET_GLOBAL_G_BOIPGLASERPOWERON4()})
    EXPECT_EQ(*stage, 0);
  step(1000);
  EXPECT_EQ(GGET(G_BOIPGLASERPOWERON3), 0) << "no stage comes back while off";

  GSET(G_BLASERPOWERONHMI, 1);  // a reset copies the power-on onto all four stages at once
  step();
  // Only a scan or two after switching on, far less than one 200 ms stage, so stages that are up
  // now can come only from the copy.
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  EXPECT_EQ(GGET(G_BOIPGLASERPOWERON4), 1);
  EXPECT_EQ(GGET(G_BOIPGLASERPOWERON1), 1);
}

TEST_F(PowerOnTest, NlEnablesThreeSecondsAfterTheMains) {
  GSET(G_NLASERBRAND, 2);
  GSET(G_BLASERPOWERONHMI, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1);
  // 3000 ms plus one, because the timer starts in the scan after the power-on scan.
  EXPECT_EQ(until([] { return GGET(G_BOEXTENIN) != 0; }, 5000), 3001);
  EXPECT_EQ(GGET(G_BOMAINSON), 1);
  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON) | GGET(G_BOMAINSON) | GGET(G_BOEXTENIN), 0);
}

struct TkTest : PowerOnTest {
  // Refers into the block owned by control, so a test of this fixture must not replace control
  // with a new one.
  FB_LASERPOWERONTK& tk = control->FBLASERPOWERONTK;
  TkTest() {
    GSET(G_NLASERBRAND, 4);
    GSET(G_BLASERPOWERONHMI, 1);
    step(2);  // power-on, then the outputs cleared and the lamp blinking
  }
};

TEST_F(TkTest, HandshakeWithAnswersThenSteadyLamp) {
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1);
  EXPECT_EQ(tk.NTKLED.value, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERACTIVATE), 1);
  EXPECT_EQ(GGET(G_BOLASERPOWERSIG), 0);
  GSET(G_BILASERACTIVATEREPLY, 1);
  step(2);
  EXPECT_EQ(GGET(G_BOLASERPOWERSIG), 1);
  int blinks = 0;  // the lamp toggles every second while the ask answer is awaited
  // 3500 ms hold three one-second toggles, and the spare half second keeps a scan or two of timer
  // offset from changing the count. It is also far below the 60 s timeout, so no error ends the
  // wait.
  for (int i = 0; i < 3500; ++i) {
    const BOOL before = GGET(G_BOLASERPOWERLED);
    step();
    blinks += GGET(G_BOLASERPOWERLED) != before;
  }
  EXPECT_EQ(blinks, 3);
  // Both remaining answers are given together, and four scans are enough to pass the steps left.
  GSET(G_BILASERPOWERSIGREPLY, 1);
  GSET(G_BILASERASKSIGREPLY, 1);
  step(4);
  EXPECT_EQ(GGET(G_BOLASERASKSIG), 1);
  EXPECT_EQ(GGET(G_BOLASERPOWERLED), 1) << "steady when done";
  EXPECT_EQ(tk.NERRORID.value, 0);

  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON) | GGET(G_BOLASERACTIVATE) | GGET(G_BOLASERPOWERSIG) | GGET(G_BOLASERASKSIG) |
                GGET(G_BOLASERPOWERLED),
            0);
}

// A missing power answer: error 502 after NTKTIMEOUT (60 s), the activate output still TRUE, the lamp off.
TEST_F(TkTest, MissingAnswerEndsWithItsError) {
  GSET(G_BILASERACTIVATEREPLY, 1);
  step(2);
  const int scans = until([&] { return tk.NERRORID.value != 0; }, 70000);
  // The second scan above already started the timer, so exactly 60000 more are needed. In the
  // timeout test below the first counted scan starts it, which gives 2000 + 1.
  EXPECT_EQ(scans, 60000);
  EXPECT_EQ(tk.NERRORID.value, 502);
  step();
  // This flag is 1 for the answer that failed to come and 0 for the one that arrived, despite its
  // name.
  EXPECT_EQ(tk.BLASERPOWERSIGREPLY.value, 1);
  EXPECT_EQ(tk.BLASERACTIVATEREPLY.value, 0);
  EXPECT_EQ(GGET(G_BOLASERACTIVATE), 1);
  EXPECT_EQ(GGET(G_BOLASERPOWERSIG), 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERLED), 0);

  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(tk.NERRORID.value, 0);
  EXPECT_EQ(tk.BLASERPOWERSIGREPLY.value, 0);
  EXPECT_EQ(GGET(G_BOLASERACTIVATE), 0);
}

// The HMI's timeout applies to each answer.
TEST_F(TkTest, TimeoutIsTheHmiSetting) {
  // Set in seconds on the block member itself. No answer is given here, so the first one awaited,
  // activate, fails with 501 rather than 502.
  tk.NTKTIMEOUT.value = 2;
  EXPECT_EQ(until([&] { return tk.NERRORID.value != 0; }, 70000), 2001);
  EXPECT_EQ(tk.NERRORID.value, 501);
}

// LJ waits for the activate answer without limit, then keeps its delays.
TEST_F(PowerOnTest, LjWaitsForTheAnswersWithoutLimit) {
  GSET(G_NLASERBRAND, 10);
  GSET(G_BLASERPOWERONHMI, 1);
  // 100 s, well past the 60 s after which TK would report an error.
  step(100000);
  EXPECT_EQ(GGET(G_BOLASERPOWERON), 1);
  EXPECT_EQ(GGET(G_BOLASERACTIVATE), 0);
  EXPECT_EQ(control->FBLASERPOWERONLJ.NLASERSTATE.value, 3);
  GSET(G_BILASERACTIVATEREPLY, 1);
  // Delays of 500, 1000 and 6000 ms, each plus the scan that starts the timer. The last output
  // rises without an ask answer having been set.
  EXPECT_EQ(until([] { return GGET(G_BOLASERACTIVATE) != 0; }, 10000), 501);
  GSET(G_BILASERPOWERSIGREPLY, 1);
  EXPECT_EQ(until([] { return GGET(G_BOLASERPOWERSIG) != 0; }, 10000), 1001);
  EXPECT_EQ(until([] { return GGET(G_BOLASERASKSIG) != 0; }, 10000), 6001);
  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERPOWERON) | GGET(G_BOLASERACTIVATE) | GGET(G_BOLASERPOWERSIG) | GGET(G_BOLASERASKSIG), 0);
}

TEST_F(PowerOnTest, DelayedPowerOnOutput) {
  // Type 6 runs no sequence, so the switch acts here on the delayed output alone.
  GSET(G_NLASERBRAND, 6);
  GSET(G_BOLASERENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLEDELAYPOWERON), 1) << "without synchronisation: a copy of the gate";
  GSET(G_BLASERENABLEPOWERONSYNCHRONIZATION, 1);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLEDELAYPOWERON), 0);
  GSET(G_BLASERPOWERONHMI, 1);
  EXPECT_EQ(until([] { return GGET(G_BOLASERENABLEDELAYPOWERON) != 0; }, 2000), 501);
  GSET(G_BLASERPOWERONHMI, 0);
  step();
  EXPECT_EQ(GGET(G_BOLASERENABLEDELAYPOWERON), 0) << "falls with the switch";
}

TEST_F(LaserFixture, EtherCatSourceWords) {
  auto ecat = make(FB_LASERPOWERONTKETHERCAT_init__);
  auto step = [&](int n = 1) { scan(ecat.get(), FB_LASERPOWERONTKETHERCAT_body__, n); };
  GSET(G_NMAXPOWER, 3000);
  GSET(G_NPOWER, 1500);
  GSET(G_NPWMFREQ, 5000);
  // The duty word counts tenths of a percent: 60.04 gives 600.4 and is stored as 600. The power
  // level is in thousandths of the maximum, 1500 of 3000 giving 500.
  GSET(G_NPWMDUTY, 60.04);
  GSET(G_BLASERPOWERONHMI, 1);
  step();
  EXPECT_EQ(GGET(G_OUTDMODULE_ENABLE_BITS), 7u);
  EXPECT_EQ(GGET(G_OUTDRAL_SOURCE_SELECT), 1u);
  EXPECT_EQ(GGET(G_OUTDANB_CONTROL_BITS), 0x41u);
  EXPECT_EQ(GGET(G_OUTDPOWER_LEVEL), 0u) << "gate closed";

  GSET(G_BOLASERENABLE, 1);
  GSET(G_BOLASERREDLIGHT, 1);
  GSET(G_BLASERRESETHMI, 1);
  step();
  // Adds bits 1, 7 and 8 to the 0x41 seen before, for the gate, the red light and the reset
  // together. Bit 6 was already up with just the power switch on.
  EXPECT_EQ(GGET(G_OUTDANB_CONTROL_BITS), 0x1C3u);
  EXPECT_EQ(GGET(G_OUTDMODULATION_DUTY_CYCLE), 600u);
  EXPECT_EQ(GGET(G_OUTDPOWER_LEVEL), 500u);
  EXPECT_EQ(GGET(G_OUTDMODULATION_FREQUENCY), 5000u);
  // Power above the maximum is limited to 1000, and a maximum of 0 gives level 0 instead of a
  // division by zero.
  const struct {
    UINT power, maxpower;
    DWORD level;
  } levels[] = {{4000, 3000, 1000}, {5, 0, 0}, {0, 0, 0}};
  for (const auto& l : levels) {
    GSET(G_NPOWER, l.power);
    GSET(G_NMAXPOWER, l.maxpower);
    step();
    EXPECT_EQ(GGET(G_OUTDPOWER_LEVEL), l.level) << l.power << " of " << l.maxpower;
  }
  // Far beyond the word's range, so the duty is held at the largest 16-bit value instead of
  // wrapping.
  GSET(G_NPWMDUTY, 1e9);
  step();
  EXPECT_EQ(GGET(G_OUTDMODULATION_DUTY_CYCLE), 65535u);

  GSET(G_BOLASERENABLE, 0);
  GSET(G_BOLASERREDLIGHT, 0);
  GSET(G_BLASERRESETHMI, 0);
  GSET(G_BLASERPOWERONHMI, 0);
  step();
  GSET(G_OUTDMODULE_ENABLE_BITS, 99);  // written again on every scan
  step();
  EXPECT_EQ(GGET(G_OUTDMODULE_ENABLE_BITS), 0u);
  EXPECT_EQ(GGET(G_OUTDRAL_SOURCE_SELECT), 0u);
  EXPECT_EQ(GGET(G_OUTDANB_CONTROL_BITS), 0x01u) << "bit 0 stays";
  EXPECT_EQ(GGET(G_OUTDMODULATION_FREQUENCY), 0u);
}

TEST_F(LaserFixture, EtherCatStatusBitsAsAlarmNumbers) {
  auto alarms = make(FB_ETHERCATTKALARMOP_init__);
  auto warnings = make(FB_ETHERCATTKWARNOP_init__);
  // Short-cut bits go before status bits, and the lower bit wins: 0x04 is bit 2 and gives 1138, so
  // 1136 for 0x81 comes from bit 0, not from bit 7 or status bit 26. Status bit 11 raises no alarm
  // because it belongs to the warnings.
  const struct {
    DWORD status;
    DINT short_bits;
    INT alarm;
  } cases[] = {{0, 0, 0},           {1u << 10, 0, 1135},         {(1u << 10) | (1u << 26), 0, 1158},
               {1u << 19, 0, 1153}, {1u << 11, 0, 0},            {1u << 26, 0x81, 1136},
               {0, 0x04, 1138},     {0, 0x100, 0}};
  // One block serves all cases, so a row expecting 0 after a nonzero one also proves that the slot
  // is cleared once its bit is gone.
  for (const auto& c : cases) {
    alarms->G_INSTATUS_BITSTEST.value = c.status;
    alarms->G_INALARM_SHORT_CUT_BITSFORUITEST.value = c.short_bits;
    FB_ETHERCATTKALARMOP_body__(alarms.get());
    EXPECT_EQ(alarm_slot(353), c.alarm) << std::hex << c.status << " " << c.short_bits;
  }
  // Warnings have their own slot and numbering: short-cut bit 1 gives 1146 and bit 7 gives 1152,
  // that is 1145 plus the bit.
  const struct {
    DWORD status;
    DINT short_bits;
    INT warning;
  } warning_cases[] = {{0, 0, 0}, {1u << 11, 0, 1144}, {1u << 11, 0x02, 1146}, {1u << 10, 0x80, 1152}};
  for (const auto& c : warning_cases) {
    warnings->G_INSTATUS_BITSTEST1.value = c.status;
    warnings->G_INWARNING_SHORT_CUT_BITSFORUITEST2.value = c.short_bits;
    FB_ETHERCATTKWARNOP_body__(warnings.get());
    EXPECT_EQ(alarm_slot(354), c.warning) << std::hex << c.status << " " << c.short_bits;
  }
}

}  // namespace
