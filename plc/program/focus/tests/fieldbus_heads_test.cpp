// The fieldbus cutting heads behind the focus dispatcher, scanned cycle by cycle (1 ms per scan):
// the test plays the head on its process-data words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"

namespace {

// How a model takes its set-point and reports its position.
struct Model {
  const char* name;
  // Value of G_NFAXISCONTROLTYPE that makes the dispatcher run this head.
  INT type;
  bool from_zero;  // the set-point counts from G_NZEROFACTPOSION
  // Widened to LINT so that the 16-bit word of type 4 and the 32-bit words of the others compare
  // alike.
  std::function<LINT()> set_point;
  // Writes the head's actual position in micrometres; the value must fit the word, as it is
  // narrowed by a cast.
  std::function<void(LINT)> report;
};

// The lambdas look the globals up on every call and capture nothing, so the list can be built once
// and shared by all tests. Six models share one set-point word, and types 5, 11 and 12 also share
// one actual-position word, so values carry over when a loop moves to the next model.
const std::vector<Model>& models() {
  static const std::vector<Model> m = {
      {"BM11X", 4, true, [] { return LINT{G(G_NOMOTO_POSITIONSET)}; },
       [](LINT v) { G(G_NIMOTO_POSITIONGET) = static_cast<UINT>(v); }},
      {"BS12K", 5, false, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBS12KACTUALFOCUS) = static_cast<DINT>(v); }},
      {"BM115E", 6, false, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBM115EACTUALFOCUS) = static_cast<DINT>(v); }},
      {"BM111E", 8, true, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBM111EACTUALFOCUS) = static_cast<DINT>(v); }},
      {"BM114E", 9, true, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBM114EACTUALFOCUS) = static_cast<DINT>(v); }},
      {"BS04K", 11, true, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBS12KACTUALFOCUS) = static_cast<DINT>(v); }},
      {"BS12KE", 12, false, [] { return LINT{G(G_NOPOSITIONSETFOCUS)}; },
       [](LINT v) { G(G_NIBS12KACTUALFOCUS) = static_cast<DINT>(v); }},
  };
  return m;
}

struct Heads : SegmentFixture {
  // Declared first because block and ctl refer into the object it owns.
  std::unique_ptr<FB_FAXISLISTEN> owned{static_cast<FB_FAXISLISTEN*>(::operator new(sizeof(FB_FAXISLISTEN)))};
  FB_FAXISLISTEN& block = *owned;
  FB_FAXISMOTIONCTRL& ctl = block.FBFAXISMOTIONCTL;

  Heads() {
    std::memset(owned.get(), 0, sizeof(FB_FAXISLISTEN));
    FB_FAXISLISTEN_init__(owned.get(), 0);
    // A zero reference of 20 mm; expected_set_point relies on this same number.
    SETL(G_NZEROFACTPOSION, 20.0);
    // Needed after zeroing, since 0 in many of the status words is itself an alarm condition.
    healthy();
  }
  // Every status word of every head reads healthy.
  void healthy() {
    // For these two heads 1 is the healthy value; the alarm rows raise slot 202 with 2 and with 0.
    G(G_NIBM111ESTATUSENABLE) = 1;
    G(G_NIBM114ESTATUSENABLE) = 1;
    for (INT* w : {&G(G_NIBM115ESTATUSENABLE), &G(G_NIBM115ETOPPROTECTIVEWINDOWTEMPERALARM),
                   &G(G_NIBM115ECAVITYTEMPERATUREALARM), &G(G_NIBM115EBOTTOMPROTECTIVEWINDOWTEMPERALARM),
                   &G(G_NIBM115ESTATUSWIFI), &G(G_NIBS12KSTATUSENABLE), &G(G_NIBS12KTOPPROTECTIVEWINDOWTEMPERALARM),
                   &G(G_NIBS12KCAVITYTEMPERATUREALARM), &G(G_NIBS12KFOCUSLENSTEMPERATUERALARM),
                   &G(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPERALARM), &G(G_NIBS12KCAVITYALARMPRESSURE),
                   &G(G_NIBS12KBOTTOMPROTECTIVEWINDOWINPOSITION), &G(G_NIBS12KSTATUSWIF)})
      *w = 1;
    // 1 means no status alarm and not yet homed. The homed state is 33, that is 32 + 1, and 32
    // alone raises the status alarm.
    G(G_NIBS12KEFOCUSSTATUS) = 1;
  }
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      FB_FAXISLISTEN_body__(&block);
      clock.tick();
    }
  }
  void request(double target) {
    G(G_BFOCUSDONE) = 0;
    // These heads take their target from G_DZOOMPOSITION, and the enable flag is set after it so
    // the target is in place when the request is seen.
    SETL(G_DZOOMPOSITION, target);
    G(G_BFOCUSENABLE) = 1;
  }
  INT alarm(int slot) { return G(G_ALARM).ALARMARRAY[slot]; }
  static LINT expected_set_point(const Model& m, double target) {
    // Millimetres become micrometres: 1.5 mm gives 18500 for a model that counts from the zero
    // reference and 1500 for the others. Not for targets that are no number or overflow a LINT.
    return std::llround((m.from_zero ? 20.0 - target : target) * 1000.0);
  }
  static const Model& model_of(INT type) {
    // The iterator is dereferenced unchecked, so type must be one of those in models().
    return *std::find_if(models().begin(), models().end(), [&](const Model& x) { return x.type == type; });
  }
  // Model m selected and its head standing at `target`, the request answered.
  void reached(const Model& m, double target) {
    G(G_NFAXISCONTROLTYPE) = m.type;
    request(target);
    scan(2);
    // The head is made to stand exactly on its set-point, so the next scan answers the request.
    m.report(m.set_point());
    scan();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(G(G_BFOCUSDONE), 1);
  }
};

TEST_F(Heads, EveryModelWritesItsSetPointAndAnswersInsideTheOpenWindow) {
  for (const Model& m : models()) {
    SCOPED_TRACE(m.name);
    G(G_NFAXISCONTROLTYPE) = m.type;
    request(1.5);
    scan();
    EXPECT_EQ(G(G_BFOCUSENABLE), 0) << "the request is taken";
    scan();
    const LINT sp = expected_set_point(m, 1.5);
    EXPECT_EQ(m.set_point(), sp);
    EXPECT_EQ(G(G_NOHEART_BEAT), 58);
    // The window is open at both ends: 50 um off on either side is refused, 49 um is accepted.
    for (LINT off : {LINT{50}, LINT{-50}}) {
      m.report(sp + off);
      scan(20);
      EXPECT_EQ(G(G_BFOCUSDONE), 0) << "50 um off is outside";
    }
    m.report(sp - 49);
    scan();
    EXPECT_EQ(G(G_BFOCUSDONE), 1);
    // The head was held outside the window for 2 * 20 scans of 1 ms, which is where the 0.040 s
    // comes from.
    EXPECT_NEAR(GL(G_FFOCUSDONETIME), 0.040, 0.002);
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
  }
}

TEST_F(Heads, EveryModelTimesOutAfterFiveSecondsAndARequestRestartsTheTime) {
  for (const Model& m : models()) {
    SCOPED_TRACE(m.name);
    G(G_NFAXISCONTROLTYPE) = m.type;
    G(G_BFOCUSOVERTIMEALARM) = 0;
    // Position 0 is far from both set-points (2000 and 3000, or 18000 and 17000), so the move
    // cannot be answered by chance.
    m.report(0);
    request(2.0);
    scan(4000);
    request(3.0);  // a new request during the move restarts it and its 5 s
    // 8500 scans after the first request but only 4500 after the second, so a missing alarm proves
    // that the time was restarted.
    scan(4500);
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
    EXPECT_EQ(m.set_point(), expected_set_point(m, 3.0));
    scan(600);
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
    EXPECT_EQ(G(G_BFOCUSDONE), 0);
    // Arriving late changes nothing, because the time-out has already ended the move.
    m.report(m.set_point());
    scan(10);
    EXPECT_EQ(G(G_BFOCUSDONE), 0) << "the request was dropped";
  }
}

// A set-point beyond its word's range is refused like a target that is not a number: nothing is
// written (no wrap, no clamp to an end of the range that the head then reports as reached), and the
// move ends in the 5 s time-out with alarm 1077.
TEST_F(Heads, SetPointOutsideItsWordOrNotANumberIsNeverWrittenNorReached) {
  // For the 32-bit words 3.0e6 mm is 3e9 um, beyond the limit of 2147483647. Models counting from
  // the zero reference flip the sign, so -3.0e6 overflows upwards there. Each head stands at the
  // end of the range where a clamped set-point would land, so clamping would show up as a false
  // done.
  struct Case {
    INT type;
    double target;
    LINT head_at;  // where the head stands meanwhile
  } cases[] = {
      {4, 23.0, 0},       // zero reference 20 mm: -3,000 um, below the 16-bit word
      {4, -70.0, 65535},  // (20 + 70) mm is 90,000 um, above it
      {5, 3.0e6, std::numeric_limits<DINT>::max()},
      {5, -3.0e6, std::numeric_limits<DINT>::min()},
      {6, 3.0e6, std::numeric_limits<DINT>::max()},
      {8, -3.0e6, std::numeric_limits<DINT>::max()},
      {9, 3.0e6, std::numeric_limits<DINT>::min()},
      {11, -3.0e6, std::numeric_limits<DINT>::max()},
      {12, 3.0e6, std::numeric_limits<DINT>::max()},
  };
  for (const Case& c : cases) {
    const Model& m = model_of(c.type);
    SCOPED_TRACE(testing::Message() << m.name << " " << c.target);
    // A completed move puts a known valid value in the word, which the refused target must leave
    // alone.
    reached(m, 1.0);
    const LINT before = m.set_point();
    m.report(c.head_at);
    G(G_BFOCUSOVERTIMEALARM) = 0;
    request(c.target);
    // 10 ms short of the 5 s time-out; the 20 scans below go past it.
    scan(4990);
    EXPECT_EQ(m.set_point(), before) << "the word keeps its value";
    EXPECT_EQ(G(G_BFOCUSDONE), 0) << "never reported reached";
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
    scan(20);
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
    EXPECT_EQ(G(G_BFOCUSDONE), 0);
  }

  for (const Model& m : models()) {
    SCOPED_TRACE(m.name);
    reached(m, 1.0);
    const LINT before = m.set_point();
    G(G_BFOCUSOVERTIMEALARM) = 0;
    // The head still stands on the old set-point here, so the kept word must not count as this
    // request's target.
    request(std::nan(""));
    scan(5100);
    EXPECT_EQ(m.set_point(), before) << "the word keeps its value";
    EXPECT_EQ(G(G_BFOCUSDONE), 0);
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
  }
}

// A homing request during a move: the move ends without "done" (with the time-out alarm), however
// the head's word is rewritten for the homing and wherever the head then stands.
TEST_F(Heads, HomingRequestDuringAMoveEndsItWithoutDone) {
  for (const Model& m : models()) {
    SCOPED_TRACE(m.name);
    G(G_NFAXISCONTROLTYPE) = m.type;
    // Clears the homed bit that the end of the loop sets, so the BS12KE stays in its homing during
    // the long scan below.
    G(G_NIBS12KEFOCUSSTATUS) = 1;
    // The head already stands at home. Once homing rewrites the set-point to that position, a move
    // still being watched would look finished.
    m.report(expected_set_point(m, 0.0));
    request(5.0);
    scan();
    ASSERT_EQ(m.set_point(), expected_set_point(m, 5.0));
    G(G_BFOCUSOVERTIMEALARM) = 0;
    G(G_BF050HOME) = 1;  // one scan later
    scan();
    EXPECT_EQ(G(G_BFOCUSDONE), 0) << "not answered at the home position";
    EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1) << "the move did not reach its target";
    m.report(m.set_point());  // the head goes home
    // Longer than the 5 s move time-out, so a late answer from the abandoned move would show.
    scan(6000);
    EXPECT_EQ(G(G_BFOCUSDONE), 0);
    G(G_NIBS12KEFOCUSSTATUS) = 33;  // the BS12KE's homing ends
    scan(2);
  }
}

// The home set-point of the models that count from the zero reference: a reference that is not a
// number or puts the home beyond the word is not written, with the time-out alarm.
TEST_F(Heads, HomeSetPointOutsideItsWordIsNotWritten) {
  // 3e6 mm is 3e9 um and just exceeds the 32-bit word; the other values are no number or far
  // beyond it.
  for (const double zero : {std::nan(""), 1e30, -1e30, 3e6}) {
    // The models whose home is the zero reference; for the others home is 0 whatever the
    // reference.
    for (INT type : {INT(4), INT(8), INT(9), INT(11)}) {
      const Model& m = model_of(type);
      SCOPED_TRACE(testing::Message() << m.name << " zero " << zero);
      // The previous turn left a bad reference behind, and reached needs a valid one to complete
      // its move.
      SETL(G_NZEROFACTPOSION, 20.0);
      reached(m, 1.0);
      const LINT before = m.set_point();
      SETL(G_NZEROFACTPOSION, zero);
      G(G_BFOCUSOVERTIMEALARM) = 0;
      G(G_BF050HOME) = 1;
      scan();
      EXPECT_EQ(m.set_point(), before);
      // Raised in the very scan that takes the homing request, without waiting for a time-out.
      EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
    }
  }
}

TEST_F(Heads, ManualMoveAndDisplays) {
  G(G_NFAXISCONTROLTYPE) = 4;
  G(G_NITEMPERATURE) = 2599;
  SETL(G_NMNUALANALOGPOSITION, 1.5);
  G(G_BMNUALANALOGENABLE) = 1;
  scan(2);
  EXPECT_EQ(G(G_BMNUALANALOGENABLE), 0);
  // (20 - 1.5) mm is 18500 um, the same conversion as for an automatic move.
  EXPECT_EQ(G(G_NOMOTO_POSITIONSET), 18500);
  EXPECT_EQ(GL(MOTO_POSITIONSET), 18500.0);
  EXPECT_EQ(GL(G_DFAXISANOAGEPOSFB), 1.5);
  // Hundredths of a degree, cut to whole degrees: 2599 shows as 25.0.
  EXPECT_EQ(GL(BM11XTEMPERATURE), 25.0);

  G(G_NFAXISCONTROLTYPE) = 8;
  G(G_NIBM111EACTUALFOCUS) = 18250;
  scan();
  // Taken from the reported word and the zero reference: 20 - 18.250 = 1.75 mm.
  EXPECT_DOUBLE_EQ(GL(G_DFAXISANOAGEPOSFB), 1.75);

  G(G_NFAXISCONTROLTYPE) = 6;
  G(G_NIBM115EACTUALFOCUS) = -1250;
  G(G_NIBM115ECUTTINGGASPRESSURE) = 125;
  scan();
  EXPECT_DOUBLE_EQ(GL(G_DFAXISANOAGEPOSFB), -1.25);
  // The BM115E reports gas pressure in tenths, 125 for 12.5; the BS12KE below reports hundredths,
  // 1250 for the same 12.5.
  EXPECT_DOUBLE_EQ(GL(G_NQUARNCUTGASPRESSUREACT), 12.5);

  G(G_NFAXISCONTROLTYPE) = 12;
  G(G_NIBS12KACTUALFOCUS) = 2500;
  G(G_NIBS12KCUTTINGGASPRESSURE) = 1250;
  scan();
  EXPECT_DOUBLE_EQ(GL(G_DFAXISANOAGEPOSFB), 2.5);
  EXPECT_DOUBLE_EQ(GL(G_NQUARNCUTGASPRESSUREACT), 12.5);
}

TEST_F(Heads, HomingRequestOfTheModelsWithoutHandshakeIsOneSetPointWrite) {
  struct Case {
    // Type 12 is left out because it homes through a handshake. Home is 20000 for the models
    // counting from the 20 mm reference and 0 for types 5 and 6.
    INT type;
    LINT expected;
  } cases[] = {{4, 20000}, {5, 0}, {6, 0}, {8, 20000}, {9, 20000}, {11, 20000}};
  for (const Case& c : cases) {
    const Model& m = model_of(c.type);
    SCOPED_TRACE(m.name);
    G(G_NFAXISCONTROLTYPE) = c.type;
    // Moves the word to 19000 or 1000 first, so that the home value can only come from the homing
    // request.
    request(1.0);
    scan(2);
    // Preset to 1 to show that these heads do not clear it, unlike the BS12KE.
    G(G_BOFHOMEDONE) = 1;
    G(G_BF050HOME) = 1;
    scan();
    EXPECT_EQ(G(G_BF050HOME), 0);
    EXPECT_EQ(m.set_point(), c.expected);
    EXPECT_EQ(G(G_BOFHOMEDONE), 1) << "left alone";
    EXPECT_EQ(G(G_NOHEART_BEAT), 58);
  }
}

TEST_F(Heads, BS12KEHomingHandshakeWaitsForTheHomedBitAMinuteAtMost) {
  G(G_NFAXISCONTROLTYPE) = 12;
  // An arbitrary value, so that the 0 read after the first scan is a real write.
  G(G_NOPOSITIONSETFOCUS) = 777;
  G(G_BOFHOMEDONE) = 1;
  G(G_BF050HOME) = 1;
  scan();
  EXPECT_EQ(G(G_BF050HOME), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  EXPECT_EQ(G(G_NOHEART_BEAT), 0);
  EXPECT_EQ(G(G_NOPOSITIONSETFOCUS), 0);
  scan();
  // The command word follows one scan after the heartbeat and set-point have gone to 0.
  EXPECT_EQ(G(G_NOBS12KEHOMING), 58);
  scan(20000);
  EXPECT_EQ(G(G_NOBS12KEHOMING), 58);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  // The heartbeat stays 0 for the whole homing and returns one scan after it ends.
  EXPECT_EQ(G(G_NOHEART_BEAT), 0);
  G(G_NIBS12KEFOCUSSTATUS) = 33;
  scan();
  EXPECT_EQ(G(G_NOBS12KEHOMING), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);
  scan();
  EXPECT_EQ(G(G_NOHEART_BEAT), 58);

  // A new request restarts the homing; the homed bit counts only after the 500 ms command.
  G(G_BF050HOME) = 1;
  scan(2);
  // 402 scans into the 500 ms command: the status still reads 33 from the previous homing but does
  // not count yet.
  scan(400);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  EXPECT_EQ(G(G_NOBS12KEHOMING), 58);
  scan(110);
  EXPECT_EQ(G(G_BOFHOMEDONE), 1);

  // A head that never reports homed: a minute after the command the homing ends with the time-out
  // alarm, not homed, and the heartbeat is back.
  G(G_NIBS12KEFOCUSSTATUS) = 1;
  G(G_BFOCUSOVERTIMEALARM) = 0;
  G(G_BF050HOME) = 1;
  // The 500 ms command and the 60 s wait add up to 60500 ms. This stops about 10 ms before that
  // and the next 20 scans cross it.
  scan(501 + 59990);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
  EXPECT_EQ(G(G_NOBS12KEHOMING), 58);
  scan(20);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 1);
  EXPECT_EQ(G(G_NOBS12KEHOMING), 0);
  EXPECT_EQ(G(G_BOFHOMEDONE), 0);
  scan();
  EXPECT_EQ(G(G_NOHEART_BEAT), 58);
}

// While the BS12KE homes it takes no set-point: a focus request waits for the homing's end.
TEST_F(Heads, BS12KEFocusRequestWaitsForTheHoming) {
  G(G_NFAXISCONTROLTYPE) = 12;
  G(G_BF050HOME) = 1;
  // Past the 500 ms command and into the wait for the homed bit.
  scan(600);
  request(2.0);
  G(G_NIBS12KACTUALFOCUS) = 0;
  scan(1000);
  EXPECT_EQ(G(G_BFOCUSENABLE), 1) << "not taken";
  EXPECT_EQ(G(G_NOPOSITIONSETFOCUS), 0);
  EXPECT_EQ(G(G_BFOCUSDONE), 0);
  G(G_NIBS12KEFOCUSSTATUS) = 33;
  // Two scans, because the homing has to end before the pending request is taken.
  scan(2);
  EXPECT_EQ(G(G_BFOCUSENABLE), 0);
  EXPECT_EQ(G(G_NOPOSITIONSETFOCUS), 2000);
  G(G_NIBS12KACTUALFOCUS) = 2000;
  scan();
  EXPECT_EQ(G(G_BFOCUSDONE), 1);
}

TEST_F(Heads, BS12KEShiftUpdateMovesTheLensWithoutAnsweringAndTheZeroFocusTestStopsTheShift) {
  G(G_NFAXISCONTROLTYPE) = 12;
  G(G_FFOCUSSHIFTENABLE) = 1;
  // Full power and full duty, with the amplitude and time settings below, give the shift something
  // to build up from.
  G(G_NPOWER) = 3000;
  G(G_NMAXPOWER) = 3000;
  SETL(G_NPWMDUTY, 100.0);
  SETL(G_FSHIFTAMPADJUSTHMI, 1.0);
  SETL(G_FSHIFTTIMEADJUSTHMI, 300.0);
  request(1.0);
  scan(2);
  const LINT first = G(G_NOPOSITIONSETFOCUS);
  G(G_NIBS12KACTUALFOCUS) = static_cast<DINT>(first);
  scan();
  ASSERT_EQ(G(G_BFOCUSDONE), 1);
  // Plays a requester clearing the flag, so that any later 1 would have to come from the shift
  // update.
  G(G_BFOCUSDONE) = 0;

  G(G_NOUPWMDUTY) = 1;  // the laser heats the lens: the shift drifts
  long n = 0;
  // Scans until the set-point word moves; the cap of 60000 scans, one minute, keeps a shift that
  // never drifts from hanging the test.
  while (G(G_NOPOSITIONSETFOCUS) == first && n < 60000) {
    scan();
    ++n;
  }
  ASSERT_NE(G(G_NOPOSITIONSETFOCUS), first) << "the shift re-strobes the head";
  EXPECT_LT(G(G_NOPOSITIONSETFOCUS), first) << "negative by default";
  // The head follows the new set-point, so the update can finish and the block returns to state 0
  // without setting done.
  G(G_NIBS12KACTUALFOCUS) = G(G_NOPOSITIONSETFOCUS);
  scan(2);
  EXPECT_EQ(G(G_BFOCUSDONE), 0) << "a shift update answers nothing";
  EXPECT_EQ(ctl.FBFAXISBS06KE.NSTATE.value, 0);

  G(G_BISZEROFTESTFLAG) = 1;
  scan();
  // The test flag clears the accumulated shift within one scan.
  EXPECT_EQ(GL(G_FFOCUSSHIFTVALUE), 0.0);
}

// ---- alarm rows ----

struct AlarmCase {
  INT type;
  // Index into ALARMARRAY; several models use the same slot for the same code.
  int slot;
  INT code;
  std::function<void(bool)> fault;  // true: raise the head's condition, false: clear it
  BOOL* switch_flag;                // suppression (TRUE = off) or nullptr
};

// For words where 0 is the fault and 1 is healthy.
std::function<void(bool)> word_zero(INT* w) {
  return [w](bool on) { *w = on ? 0 : 1; };
}
// For words where v is the fault. The healthy value is 0 for error codes and is passed as 1 for
// the status words of types 8 and 9.
std::function<void(bool)> word_set(INT* w, INT v, INT healthy = 0) {
  return [w, v, healthy](bool on) { *w = on ? v : healthy; };
}
std::function<void(bool)> bit(BOOL* b) {
  return [b](bool on) { *b = on; };
}

// Each row is run through raise, suppress, release and clear. Rising and suppression act in one
// scan; only the loss of the fault itself is delayed by 1 s.
TEST_F(Heads, AlarmRowsAreLevelAlarmsHeldOneSecondAndSuppressible) {
  const AlarmCase cases[] = {
      {8, 202, 936, word_set(&G(G_NIBM111ESTATUSENABLE), 2, 1), nullptr},
      {9, 202, 936, word_set(&G(G_NIBM114ESTATUSENABLE), 0, 1), nullptr},
      {6, 202, 936, word_zero(&G(G_NIBM115ESTATUSENABLE)), nullptr},
      {6, 203, 928, word_zero(&G(G_NIBM115ETOPPROTECTIVEWINDOWTEMPERALARM)), nullptr},
      {6, 204, 929, word_zero(&G(G_NIBM115ECAVITYTEMPERATUREALARM)), nullptr},
      {6, 206, 931, word_zero(&G(G_NIBM115EBOTTOMPROTECTIVEWINDOWTEMPERALARM)), nullptr},
      {6, 210, 935, word_set(&G(G_NIBM115EFOCUSMOTORERRORCODE), 7), nullptr},
      {6, 213, 939, word_zero(&G(G_NIBM115ESTATUSWIFI)), nullptr},
      {5, 202, 936, word_zero(&G(G_NIBS12KSTATUSENABLE)), &G(G_BCLOSEENABLEALARM_BS12K)},
      {5, 203, 928, word_zero(&G(G_NIBS12KTOPPROTECTIVEWINDOWTEMPERALARM)), &G(G_BCLOSEUPPROTECTWINDOWALARM_BS12K)},
      {5, 204, 929, word_zero(&G(G_NIBS12KCAVITYTEMPERATUREALARM)), &G(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)},
      {5, 205, 930, word_zero(&G(G_NIBS12KFOCUSLENSTEMPERATUERALARM)), &G(G_BCLOSEFOCUSLENSALARM_BS12K)},
      {5, 206, 931, word_zero(&G(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPERALARM)),
       &G(G_BCLOSEDOWNPROTECTWINDOWALARM_BS12K)},
      {5, 207, 932, word_zero(&G(G_NIBS12KCAVITYALARMPRESSURE)), &G(G_BCLOSECAVITYPRESSUREALARM_BS12K)},
      {5, 209, 934, word_zero(&G(G_NIBS12KBOTTOMPROTECTIVEWINDOWINPOSITION)),
       &G(G_BCLOSEDOWNPROTECTWINDOWINPOSALARM_BS12K)},
      {5, 210, 935, word_set(&G(G_NIBS12KFOCUSMOTORERRORCODE), 3), nullptr},
      {5, 213, 939, word_zero(&G(G_NIBS12KSTATUSWIF)), &G(G_BCLOSEWIFIALARM_BS12K)},
      {11, 202, 936, word_zero(&G(G_NIBS12KSTATUSENABLE)), &G(G_BCLOSEENABLEALARM_BS12K)},
      {11, 209, 934, word_zero(&G(G_NIBS12KBOTTOMPROTECTIVEWINDOWINPOSITION)),
       &G(G_BCLOSEDOWNPROTECTWINDOWINPOSALARM_BS12K)},
      {12, 202, 936, [](bool on) { G(G_NIBS12KEFOCUSSTATUS) = on ? 32 : 33; }, &G(G_BCLOSEENABLEALARM_BS12K)},
      {12, 204, 929, bit(&G(G_BIBS12KEERR_COL)), &G(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)},
      {12, 207, 932, bit(&G(G_BIBS12KEERR_CAV)), &G(G_BCLOSECAVITYPRESSUREALARM_BS12K)},
      {12, 208, 933, bit(&G(G_BIBS12KEERR_CUT)), &G(G_BCLOSEERR_CUTALARM_BS12K)},
      {12, 209, 934, bit(&G(G_BIBS12KELENSE)), &G(G_BCLOSEDOWNPROTECTWINDOWINPOSALARM_BS12K)},
      {12, 210, 935, word_set(&G(G_NIBS12KFOCUSMOTORERRORCODE), 1), nullptr},
      {12, 213, 939, bit(&G(G_BIBS12KEERR_RS485)), &G(G_BCLOSEWIFIALARM_BS12K)},
      {12, 219, 945, word_set(&G(G_NIBS12KECOERRCODE), 5), nullptr},
      {12, 223, 949, bit(&G(G_BIBS12KELINK_UP)), &G(G_BCLOSEUPPROTECTWINDOWALARM_BS12K)},
      {12, 224, 950, bit(&G(G_BIBS12KELINK_DOWN)), &G(G_BCLOSEDOWNPROTECTWINDOWALARM_BS12K)},
      {12, 225, 951, bit(&G(G_BIBS12KEBODY)), &G(G_BCLOSEBODYALARM_BS12K)},
      {12, 294, 1067, bit(&G(G_BIBS12KELINK_FCS)), &G(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)},
      {12, 295, 1068, bit(&G(G_BIBS12KELINK_COL)), &G(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)},
      {12, 296, 1069, bit(&G(G_BIBS12KELINK_CAV)), &G(G_BCLOSECAVITYPRESSUREALARM_BS12K)},
      {12, 297, 1070, bit(&G(G_BIBS12KELINK_CUT)), &G(G_BCLOSEERR_CUTALARM_BS12K)},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " slot " << c.slot);
    G(G_NFAXISCONTROLTYPE) = c.type;
    // Longer than the 1 s hold, so an alarm left by the previous row, often in the same slot, has
    // gone before this one starts.
    scan(1100);
    ASSERT_EQ(alarm(c.slot), 0) << "healthy head";
    c.fault(true);
    scan();
    EXPECT_EQ(alarm(c.slot), c.code);
    if (c.switch_flag) {
      *c.switch_flag = 1;
      // Suppression empties the slot at once, without the 1 s hold, and lifting it brings the code
      // back while the fault persists.
      scan();
      EXPECT_EQ(alarm(c.slot), 0) << "suppressed";
      *c.switch_flag = 0;
      scan();
      EXPECT_EQ(alarm(c.slot), c.code);
    }
    c.fault(false);
    // 990 scans are inside the 1 s hold and the next 20 pass its end.
    scan(990);
    EXPECT_EQ(alarm(c.slot), c.code) << "held";
    scan(20);
    EXPECT_EQ(alarm(c.slot), 0);
  }
}

TEST_F(Heads, BM111EWindowAndMotorWordsFollowEveryScan) {
  G(G_NFAXISCONTROLTYPE) = 8;
  G(G_NIBM111EBOTTOMPROTECWINDOWTEMPERALARM) = 2;
  G(G_NITEMPERATURE_ERRORCODE) = 3;
  G(G_NIBM111EFOCUSMOTORERRORCODE) = 4;
  scan();
  // The window and temperature words share slot 168; 20015 of the temperature word appears only
  // once the window word is 0.
  EXPECT_EQ(alarm(168), 20014) << "the window word comes first";
  EXPECT_EQ(alarm(169), 20016);
  G(G_NIBM111EBOTTOMPROTECWINDOWTEMPERALARM) = 0;
  G(G_NIBM111EFOCUSMOTORERRORCODE) = 0;
  scan();
  EXPECT_EQ(alarm(168), 20015);
  // Cleared in the scan after its word goes to 0, unlike the rows that are held for 1 s.
  EXPECT_EQ(alarm(169), 0) << "no off-delay";
  G(G_NITEMPERATURE_ERRORCODE) = 0;
  scan();
  EXPECT_EQ(alarm(168), 0);
}

TEST_F(Heads, BS12KEAlarmSwitchesHeartbeatAndClimateAlarms) {
  G(G_NFAXISCONTROLTYPE) = 12;
  // The lens-temperature rows need their enable flag.
  for (BOOL* b : {&G(G_BIBS12KEERR_UP), &G(G_BIBS12KEERR_FCS), &G(G_BIBS12KEERR_DOWN)}) *b = 1;
  // The three error bits are set, yet their slots stay empty until the enable flag is given.
  scan(3);
  EXPECT_EQ(alarm(203), 0);
  EXPECT_EQ(alarm(205), 0);
  EXPECT_EQ(alarm(206), 0);
  G(G_BBSKEPROTECTLENSTEMPERALARMENABLE) = 1;
  scan();
  EXPECT_EQ(alarm(203), 928);
  EXPECT_EQ(alarm(205), 930);
  EXPECT_EQ(alarm(206), 931);

  // While the homing command is given (heartbeat 0, 500 ms) the status slot keeps its value and the
  // communication slot reads 0; while the head then homes both watch it again.
  G(G_NIBS12KEFOCUSSTATUS) = 0;
  G(G_NIBS12KECOERRCODE) = 9;
  // Both alarms are raised before homing starts, so that the two slots can be seen to behave
  // differently during the command.
  scan();
  ASSERT_EQ(alarm(202), 936);
  ASSERT_EQ(alarm(219), 945);
  G(G_BF050HOME) = 1;
  G(G_NIBS12KEFOCUSSTATUS) = 1;
  scan(400);
  EXPECT_EQ(alarm(202), 936) << "kept";
  // Empty although the error word still holds 9, and without the usual 1 s hold.
  EXPECT_EQ(alarm(219), 0);
  G(G_NIBS12KEFOCUSSTATUS) = 0;
  G(G_NIBS12KECOERRCODE) = 7;
  // Still inside the 60 s wait for the homed bit, so the homing is running when both slots are
  // checked.
  scan(30000);  // half a minute of a homing that does not end
  EXPECT_EQ(alarm(202), 936) << "not masked while the head homes";
  EXPECT_EQ(alarm(219), 945);
  G(G_NIBS12KEFOCUSSTATUS) = 1;
  G(G_NIBS12KECOERRCODE) = 0;

  // The head's climate alarms run inside the block, only for this head.
  G(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER) = 5000;
  G(G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER) = 4999;
  // The same two words raise nothing while type 5 is selected and raise slot 308 once type 12 is.
  G(G_NFAXISCONTROLTYPE) = 5;
  scan();
  EXPECT_EQ(alarm(308), 0);
  G(G_NFAXISCONTROLTYPE) = 12;
  scan();
  EXPECT_EQ(alarm(308), 1081);
}

TEST_F(Heads, BottomWindowRiseIsTakenFromTheReferenceAtTheCutStart) {
  struct Case {
    INT type;
    // Whether the reference is kept in the global (type 5) or inside the block (type 11).
    bool global_reference;
  } cases[] = {{5, true}, {11, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Zeroing the global makes type 5 take the current temperature as its new reference.
    G(G_NBOTTOMPROTECTIVEWINDOWTEMPER1) = 0;
    G(G_NFAXISCONTROLTYPE) = c.type;
    G(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER) = 2500;
    scan();
    EXPECT_EQ(GL(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE), 0.0) << "a reference of 0 takes the current";
    if (c.global_reference) {
      EXPECT_EQ(G(G_NBOTTOMPROTECTIVEWINDOWTEMPER1), 2500);
    }
    G(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER) = 2700;
    scan();
    // Hundredths of a degree: (2700 - 2500) / 100 = 2.0.
    EXPECT_DOUBLE_EQ(GL(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE), 2.0);

    // A one-scan start pulse is remembered: the reference stays at 2500 until the laser has been
    // cutting for 100 ms.
    G(G_BOPROCESSSTART) = 1;
    scan();
    G(G_BOPROCESSSTART) = 0;
    scan(200);
    EXPECT_DOUBLE_EQ(GL(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE), 2.0) << "waits for the cut";
    G(G_BLASERCUTTINGENABLE) = 1;
    // Two scans more than the 100 ms delay; the reference becomes 2700 and the rise drops to 0.
    scan(102);
    G(G_BLASERCUTTINGENABLE) = 0;
    EXPECT_EQ(GL(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE), 0.0) << "new reference 100 ms into the cut";
    G(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER) = 2650;
    scan();
    // Measured from the new reference, (2650 - 2700) / 100 = -0.5, so the rise may be negative.
    EXPECT_DOUBLE_EQ(GL(G_DBS12KBOTTOMPROTECTWINDOWTEMPERRISE), -0.5);
    if (!c.global_reference) {
      EXPECT_EQ(G(G_NBOTTOMPROTECTIVEWINDOWTEMPER1), 0) << "the BS04K keeps its reference in the block";
    }
  }
}

TEST_F(Heads, ChangingTheTypeFreezesTheOldHead) {
  G(G_NFAXISCONTROLTYPE) = 5;
  request(1.0);
  scan(2);
  // State 10 is the move still waiting for the head to arrive.
  EXPECT_EQ(ctl.FBFAXISBS12KCTL.NSTATE.value, 10);
  G(G_NFAXISCONTROLTYPE) = 6;
  // Longer than the 5 s time-out, yet the unselected block neither changes state nor raises the
  // alarm.
  scan(6000);
  EXPECT_EQ(ctl.FBFAXISBS12KCTL.NSTATE.value, 10);
  EXPECT_EQ(G(G_BFOCUSOVERTIMEALARM), 0);
}

}  // namespace
