// The analog heads scanned cycle by cycle (1 ms per scan): the voltage count, the strobe timing, the
// arrival wait and its time-out, homing, the DA test and the focus-shift update.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <memory>

#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"

namespace {

// Drives one focus-head block against the shared PLC globals and checks its outputs after a chosen
// number of scans. Each test gets a fresh zero-filled block from the fixture, which takes the
// block's init and body functions as template parameters and so serves both head types. A test
// files a request through the globals, calls scan to run the body and advance the clock, then
// reads counts, strobe and done flag back. Expected counts of mapped targets are volts times 3276,
// so 5 V is 16380.
template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct Head : SegmentFixture {
  // Must stay declared before block, which is bound to the object it owns.
  std::unique_ptr<B> owned{static_cast<B*>(::operator new(sizeof(B)))};
  B& block = *owned;
  Head() {
    // The storage comes raw from operator new, so it is zeroed before Init runs; fields that Init
    // leaves alone then start at 0.
    std::memset(owned.get(), 0, sizeof(B));
    Init(owned.get(), 0);
    // The linear map: -10..10 mm over 10, 5, 0 V.
    SETL(G_DMAXVOLTAGE, 10.0);
    SETL(G_DZEROPOSITIONVOLTAGE, 5.0);
    SETL(G_DMINVOLTAGE, 0.0);
  }
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      Body(&block);
      clock.tick();
    }
  }
  // Scans until the strobe rises; the number of scans it took (capped).
  long scans_until_strobe(long cap = 100) {
    for (long i = 1; i <= cap; ++i) {
      scan();
      // The scan that raised the strobe is included in the count, so the result is at least 1; -1
      // means the cap was reached.
      if (G(G_BOVOLTAGEENABLE)) return i;
    }
    return -1;
  }
  long scans_while_strobe(long cap = 100) {
    long i = 0;
    // The strobe is tested before each scan, so the result is the number of further scans it took
    // to fall, or the cap.
    while (G(G_BOVOLTAGEENABLE) && i < cap) {
      scan();
      ++i;
    }
    return i;
  }
  void request(double target) {
    // Done is cleared first, so a 1 seen later can only be the answer to this request.
    G(G_BFOCUSDONE) = 0;
    SETL(G_DANALOGPOSITION, target);
    G(G_BANALOGENABLE) = 1;
    G(G_BFOCUSENABLE) = 1;
  }
};

using BS06K = Head<FB_FAXISBS06K, FB_FAXISBS06K_init__, FB_FAXISBS06K_body__>;
using Prester = Head<FB_PRESTERAUTOFOCUSCONTROL, FB_PRESTERAUTOFOCUSCONTROL_init__,
                     FB_PRESTERAUTOFOCUSCONTROL_body__>;

TEST_F(BS06K, MoveSettlesStrobesAndIsDoneWithoutArrivalWait) {
  request(2.5);
  scan();
  // 2.5 mm maps to 5 - 2.5 / 2 = 3.75 V, and 3.75 * 3276 = 12285. The count is out in the same
  // scan that clears both request flags.
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 12285);
  EXPECT_EQ(G(G_BANALOGENABLE), 0);
  EXPECT_EQ(G(G_BFOCUSENABLE), 0);
  const long settle = scans_until_strobe();
  EXPECT_GE(settle, 20);
  EXPECT_LE(settle, 22);
  const long strobe = scans_while_strobe();
  EXPECT_GE(strobe, 20);
  EXPECT_LE(strobe, 22);
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(GL(G_DFAXISANOAGEPOSFB), 2.5);
}

TEST_F(BS06K, UnchangedTargetIsDoneAtOnceThenShortStrobe) {
  request(0.0);  // DFPOSFB starts at 0: the same target
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 16380);
  // An unchanged target settles about 10 ms and strobes about 50 ms, against 20 ms and 20 ms for a
  // real move.
  const long settle = scans_until_strobe();
  EXPECT_GE(settle, 10);
  EXPECT_LE(settle, 12);
  const long strobe = scans_while_strobe();
  EXPECT_GE(strobe, 50);
  EXPECT_LE(strobe, 52);
}

TEST_F(BS06K, ArrivalWaitTimesOutAfterFiveSecondsWithoutDone) {
  G(G_BUSEVOLTAGEARRIVALSIGNAL) = 1;
  request(-5.0);
  scan(60);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 24570);
  // 4960 scans in all are still inside the 5 s wait; the next 150 pass it, even with the settling
  // and strobe times added in front.
  scan(4900);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
  scan(150);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
  EXPECT_EQ(block.NSTATE.value, 0);

  // After the time-out the block is back in state 0 and accepts a new move, which the arrival
  // signal then answers within one scan.
  G(G_BFOCUSOVERTIMEALARM) = 0;
  request(-2.0);
  scan(60);
  G(G_BIVOLTAGEARRIVAL) = 1;
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
}

// A target the map cannot output (outside -10..10, or no number) moves nothing and is not answered
// done: the head keeps its count and its position, and the overtime alarm says why.
TEST_F(BS06K, ATargetTheMapCannotOutputIsNotAnsweredDone) {
  for (double target : {12.0, std::nan("")}) {
    // Each turn starts from an answered move to 2.5 mm, so the count to be kept is known to be
    // 12285.
    request(2.5);
    scan(100);
    ASSERT_EQ(G(G_BFOCUSDONE), 1);
    G(G_BFOCUSOVERTIMEALARM) = 0;
    request(target);
    // 200 scans are far short of the 5 s arrival wait, so the alarm checked below comes from the
    // refusal itself.
    scan(200);
    EXPECT_EQ(G(G_NOVOLTAGEVALUE), 12285) << target;
    EXPECT_EQ(G(G_BFOCUSDONE), 0) << target;
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1) << target;
    EXPECT_EQ(GL(G_DFAXISANOAGEPOSFB), 2.5) << target << ": the head stays where it was";
  }
}

// A focus shift that is no number counts as none: the target alone is put out and answered.
TEST_F(BS06K, AShiftThatIsNoNumberCountsAsNone) {
  SETL(G_FFOCUSSHIFTVALUE, std::nan(""));
  request(2.5);
  scan(100);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 12285);
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  request(-4.0);
  scan(100);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 22932);  // 7 V
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
}

TEST_F(BS06K, RangeEndTooCloseToZeroHoldsTheHeadInStateTen) {
  SETL(G_DMAXPOSITION, 0.005);
  // The target lies inside the range, but the positive end is only 0.005 mm from zero, so the
  // block waits in state 10 without strobing or answering.
  request(0.003);
  scan(50);
  EXPECT_EQ(block.NSTATE.value, 10);
  EXPECT_EQ(G(G_BOVOLTAGEENABLE), 0);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
}

TEST_F(BS06K, CalibrationTableReplacesTheMap) {
  G(G_BCHECKFOCUSDA) = 1;
  G(G_FOCUSDAGROUPNUM) = 3;
  ST_DAARRAY& t = G(G_FOCUSDAOUTPUTARR);
  // 2.5 lies halfway between the points 5 (1 V) and 0 (5 V), giving 3 V. The table scales by 32767
  // / 10 per volt, hence 9830 instead of the map's 12285.
  const LREAL p[3] = {5, 0, -5}, v[3] = {1, 5, 9};
  std::memcpy(t.ACTUALPRESSURE, p, sizeof p);
  std::memcpy(t.DAOUTPUTVOL, v, sizeof v);
  request(2.5);
  scan();
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 9830);
}

TEST_F(BS06K, HomingPulseEndsAtFocusZero) {
  // The head first leaves zero, so the final count of 16380 (5 V) shows that homing brought it
  // back.
  request(2.5);
  scan(100);
  G(G_BF050HOME) = 1;
  scan();
  EXPECT_EQ(G(G_BF050HOME), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  scan();
  EXPECT_EQ(G(G_BOPRESTERHOME), 1);
  scan(3005);
  EXPECT_EQ(G(G_BOPRESTERHOME), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 16380);
}

TEST_F(BS06K, ShiftDriftRestrobesWithoutTouchingDone) {
  G(G_FFOCUSSHIFTENABLE) = 1;
  request(2.0);
  scan(100);
  ASSERT_EQ(G(G_BFOCUSDONE), 1);
  G(G_BFOCUSDONE) = 0;  // a requester's clear: the shift update must not answer it
  SETL(G_FFOCUSSHIFTVALUE, -0.005);
  scan(100);
  EXPECT_EQ(GL(G_DFAXISANOAGEPOSFB), 2.0) << "within the dead band";
  SETL(G_FFOCUSSHIFTVALUE, -0.5);
  scan(2);
  // The drift of 0.5 mm is followed: 2.0 - 0.5 = 1.5 mm, which is 4.25 V or 13923 counts.
  EXPECT_EQ(GL(G_DFAXISANOAGEPOSFB), 1.5);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 13923);
  EXPECT_GT(scans_until_strobe(), 0);
  scan(100);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
}

TEST_F(BS06K, DaTestPutsTheTestVoltageOut) {
  SETL(G_FOCUSDAVOL, 10.0);
  G(G_FOCUSDAENABLE) = 1;
  scan(3);
  EXPECT_EQ(G(G_FOCUSDAENABLE), 0);
  // The test voltage uses the full-scale factor, so 10 V gives 32767 and not the 32760 of the
  // linear map.
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 32767);
  EXPECT_GT(scans_until_strobe(), 0);
  scan(60);
  EXPECT_EQ(block.STATE1.value, 0);
  EXPECT_EQ(G(G_BOVOLTAGEENABLE), 0);
}

TEST_F(Prester, NoTargetBeforeHomingThenTheHomingPulse) {
  request(2.5);
  scan(100);
  EXPECT_EQ(G(G_BANALOGENABLE), 1) << "no target before homing";
  EXPECT_EQ(G(G_BOVOLTAGEENABLE), 0);
  G(G_BF050HOME) = 1;
  scan();
  EXPECT_EQ(G(G_BOPRESTERHOME), 1);
  // 2991 scans are just short of the 3 s pulse and the next 20 go past its end.
  scan(2990);
  EXPECT_EQ(G(G_BOPRESTERHOME), 1);
  scan(20);
  EXPECT_EQ(G(G_BOPRESTERHOME), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);
  scan(100);
  // The request filed before homing stayed pending and is carried out now without being repeated.
  EXPECT_EQ(G(G_BANALOGENABLE), 0);
  EXPECT_EQ(G(G_NOVOLTAGEVALUE), 12285);
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
}

TEST_F(Prester, CuttingHeadAlarmAsTheServoAxis) {
  G(G_BPRECIETCCUTQUARNALARM) = 1;
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[220], 946);
  G(G_BCLOSECUTQUARNALARM) = 1;
  // The suppression flag empties the slot although the alarm input is still set.
  scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[220], 0);
}

}  // namespace
