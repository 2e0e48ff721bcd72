// Drive enabling, the power requests of the axis families, the power check and the drive monitor,
// scan by scan on a PLC memory segment.
#include "plc/program/axis/servo_drive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plc/program/auxiliary/auxiliary_listen.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// --- one drive's enabling sequence ---

struct Step {
  // Inputs of one stretch of scans and the outputs expected from them. The steps of a case run
  // back to back on the same block, so each step starts from the state the one before it left.
  bool enable;
  UDINT status;
  // Reset input for the scans of this step. The pulse on bit 7 shows only from the scan after it,
  // so a step with reset set still expects the plain control word, and the following step carries
  // the 50 scans with the bit.
  bool reset;
  long scans;  // the expectations hold after each of these scans (-n: after the last of n scans)
  // Expected control word in decimal: 6, 7, 15 and 31 are the enabling values, while 134 and 159
  // are 6 and 31 with bit 7 (128) added.
  UDINT control;
  // Expected state number. Dropping the request returns the control word to 6 but leaves this
  // number standing: 10 when dropped while stepping, 90 when dropped from enabled.
  INT state;
};

// A named script for one fresh block; the name goes into the failure message together with the
// step and scan index.
struct EnablingCase {
  const char* name;
  std::vector<Step> steps;
};

// The first three are cumulative bit patterns, not single bits: each contains the one before it.
// FAULT is bit 3 alone, so ENABLED | FAULT is 15.
constexpr UDINT READY = 1, ON = 3, ENABLED = 7, FAULT = 8;

// Each row reads enable, status, reset, scans, control, state. The scan that sees a new request
// gives 6 and state 10 whatever the status; the status is answered from the next scan on. One scan
// stands for 1 ms. A fault in state 90 gives 201 scans in state 95 with 31 still out, one scan in
// 199 with 31, and then 6: the shutdown word arrives on scan 203, which is why some cases skip to
// it with -203.
std::vector<EnablingCase> enabling_cases() {
  return {
      {"status bits over three scans",
       {{1, 0, 0, 1, 6, 10},
        {1, READY, 0, 1, 7, 10},
        {1, ON, 0, 1, 15, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, ENABLED, 0, 100, 31, 90}}},
      {"all bits in one scan", {{1, 0, 0, 1, 6, 10}, {1, ENABLED, 0, 1, 31, 90}}},
      {"bits already there at the request", {{1, ENABLED, 0, 1, 6, 10}, {1, ENABLED, 0, 1, 31, 90}}},
      {"no answer times out after 6,000 ms",
       {{1, 0, 0, 1, 6, 10}, {1, READY, 0, 6000, 7, 10}, {1, READY, 0, 1, 7, 99}, {1, ENABLED, 0, 50, 6, 99}}},
      {"request dropped while stepping",
       {{1, READY, 0, 1, 6, 10}, {1, READY, 0, 1, 7, 10}, {0, READY, 0, 1, 6, 10}, {0, ON, 0, 1, 6, 10}}},
      {"request dropped when enabled",
       {{1, ENABLED, 0, 1, 6, 10}, {1, ENABLED, 0, 1, 31, 90}, {0, ENABLED, 0, 5, 6, 90}}},
      {"fault while enabled: 31 held 200 ms, then shut down",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, ENABLED | FAULT, 0, 1, 31, 95},
        {1, ENABLED | FAULT, 0, 200, 31, 95},
        {1, ENABLED | FAULT, 0, 1, 31, 199},
        {1, ENABLED | FAULT, 0, 1, 6, 199},
        {1, ON, 0, 20, 6, 199}}},
      // Operation enabled lost without the fault bit (a short safe torque off, the drive's own quick
      // stop): shut down at once, and a drive that comes back by itself is not enabled again; only a
      // new request enables it.
      {"operation enabled lost without a fault (0x27 to 0x23): shut down, only a new request enables",
       {{1, ENABLED | 0x20, 0, 1, 6, 10},
        {1, ENABLED | 0x20, 0, 1, 31, 90},
        {1, ON | 0x20, 0, 1, 6, 199},
        {1, ON | 0x20, 0, 500, 6, 199},
        {1, ENABLED | 0x20, 0, 100, 6, 199},
        {0, ENABLED | 0x20, 0, 1, 6, 199},
        {1, ENABLED | 0x20, 0, 1, 6, 10},
        {1, ENABLED | 0x20, 0, 1, 31, 90}}},
      {"every status without operation enabled ends the enabled state",
       {{1, ENABLED, 0, 1, 6, 10}, {1, ENABLED, 0, 1, 31, 90}, {1, 0, 0, 1, 6, 199}, {1, ENABLED, 0, 10, 6, 199}}},
      {"ready and switched on gone, the operation bit left: no longer enabled",
       {{1, ENABLED, 0, 1, 6, 10}, {1, ENABLED, 0, 1, 31, 90}, {1, 4, 0, 10, 6, 199}}},
      {"fault gone within the delay still shuts down",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, ENABLED | FAULT, 0, 1, 31, 95},
        {1, ENABLED, 0, 200, 31, 95},
        {1, ENABLED, 0, 1, 31, 199},
        {1, ENABLED, 0, 1, 6, 199}}},
      {"a new rising request leaves the fault state",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, FAULT, 0, -203, 6, 199},
        {0, 0, 0, 1, 6, 199},
        {1, 0, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90}}},
      {"hardware reset of a healthy enabled drive does nothing",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, ENABLED, 1, 1, 31, 90},
        {1, ENABLED, 0, 60, 31, 90}}},
      {"hardware reset of a faulted disabled drive pulses bit 7 for 50 ms",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, FAULT, 0, -203, 6, 199},
        {1, FAULT, 1, 1, 6, 199},
        {1, FAULT, 0, 50, 134, 199},
        {1, FAULT, 0, 1, 6, 199},
        {1, FAULT, 0, 10, 6, 199}}},
      {"hardware reset of a faulted enabled drive lays bit 7 over 31",
       {{1, ENABLED, 0, 1, 6, 10},
        {1, ENABLED, 0, 1, 31, 90},
        {1, ENABLED | FAULT, 1, 1, 31, 95},
        {1, ENABLED | FAULT, 0, 50, 159, 95},
        {1, ENABLED | FAULT, 0, 1, 31, 95}}},
      {"fault reaction active (0x0F) at the request: held shut down, timed out after 6,000 ms",
       {{1, ENABLED | FAULT, 0, 1, 6, 10},
        {1, ENABLED | FAULT, 0, 6000, 6, 10},
        {1, ENABLED | FAULT, 0, 1, 6, 99},
        {1, ENABLED, 0, 20, 6, 99}}},
      {"fault reset while stepping: the stepping goes on",
       {{1, ENABLED | FAULT, 0, 1, 6, 10},
        {1, ON | FAULT, 0, 100, 6, 10},
        {1, ON, 0, 1, 15, 10},
        {1, ENABLED, 0, 1, 31, 90}}},
      {"never requested", {{0, ENABLED, 0, 10, 6, 0}, {0, FAULT, 1, 1, 6, 0}, {0, FAULT, 0, 1, 134, 0}}},
  };
}

using EnableFixture = BlockFixture<FB_SERVOENABLECONTROL, FB_SERVOENABLECONTROL_init__, FB_SERVOENABLECONTROL_body__>;

// Runs every script scan by scan. The control word must already be 6 after initialisation, before
// the first scan, so a drive is given the shutdown word from the start.
TEST_F(EnableFixture, ControlWordAndStateFollowTheScriptedStatusWord) {
  for (const EnablingCase& c : enabling_cases()) {
    // A new block per case, because the state, the running times and the remembered request of the
    // last case would otherwise decide how the next one begins.
    block = fresh(FB_SERVOENABLECONTROL_init__);
    EXPECT_EQ(block.NCONTROLWORD.value, 6u) << c.name;
    int step = 0;
    for (const Step& s : c.steps) {
      const long n = s.scans < 0 ? -s.scans : s.scans;
      for (long i = 0; i < n; ++i) {
        // The inputs are written again before every scan, so a step does not depend on the block
        // leaving them unchanged.
        block.BENABLE.value = s.enable;
        block.NSTATUSWORD.value = s.status;
        block.BDRIVERESET.value = s.reset;
        scan();
        // With -203 the first 202 scans pass unchecked and only the last one is compared, since
        // the outputs change on the way.
        if (s.scans < 0 && i + 1 < n) continue;
        // ASSERT ends the whole test at the first mismatch: later steps build on this state and
        // would only add follow-on failures. The cases after it are not run either.
        ASSERT_EQ(block.NCONTROLWORD.value, s.control) << c.name << ", step " << step << ", scan " << i;
        ASSERT_EQ(block.NENABLESTATES.value, s.state) << c.name << ", step " << step << ", scan " << i;
      }
      ++step;
    }
  }
}

// Enabled needs bits 0 to 2 set and bit 3 clear; error is bit 3 by itself. So 15 is an error and
// not enabled, and 0xFFFFFFF7, which lacks only bit 3, is enabled: the higher bits do not count.
// The test does not set the request, as the decoding does not wait for one.
TEST_F(EnableFixture, StatusBitsAreDecodedEveryScan) {
  const struct {
    UDINT status;
    BOOL enabled, error;
  } rows[] = {{0, 0, 0}, {3, 0, 0}, {7, 1, 0}, {15, 0, 1}, {8, 0, 1}, {0xFFFFFFF7u, 1, 0}, {0xFFFFFFFFu, 0, 1}};
  for (const auto& r : rows) {
    block.NSTATUSWORD.value = r.status;
    scan();
    EXPECT_EQ(block.BAXISENABLESTATUS.value, r.enabled) << r.status;
    EXPECT_EQ(block.BDRIVEERROR.value, r.error) << r.status;
  }
}

// The keep flag blocks only the write to the control word. The state still reaches 90, so the
// sequence advances on the status word and not on reading back its own output.
TEST_F(EnableFixture, KeptControlWordIsLeftAlone) {
  block.NCONTROLWORD.value = 99;
  block.NCONTROLWORD.flags = PLC_FLAG_KEEP;
  block.BENABLE.value = 1;
  block.NSTATUSWORD.value = ENABLED;
  scan(3);
  EXPECT_EQ(block.NCONTROLWORD.value, 99u);
  EXPECT_EQ(block.NENABLESTATES.value, 90);
}

TEST_F(EnableFixture, ENFalseFreezesTheBlock) { expect_frozen(block, FB_SERVOENABLECONTROL_body__, clock, 7000); }

// --- the machine's drive enable and the families' power requests ---

struct ServoControlFixture : BlockFixture<FB_SERVOCONTROL, FB_SERVOCONTROL_init__, FB_SERVOCONTROL_body__> {
  // These flags belong to global objects outside the fixture. A forced flag set by one test would
  // otherwise survive it and block the control word in the tests that follow.
  ~ServoControlFixture() override {
    CONFIGURATION0__G_NOCONTROLWORD_X.flags = 0;
    CONFIGURATION0__G_NISTATUSWORD_Y.flags = 0;
  }
  // The seven requests that follow every edge of the drive enable, in one vector for a single
  // comparison. The focus request is left out because it follows only with focus type 2, and the
  // general axes because they are rewritten every scan.
  std::vector<BOOL> family_requests() {
    return {G(G_BYAXISPOWERENABLE),  G(G_BXAXISPOWERENABLE),  G(G_BY1AXISPOWERENABLE), G(G_ZPOWERENABLE),
            G(G_BFLYCUTPOWERENABLE), G(G_BSWITCHAXIS_ENABLE), G(G_BSWINGAXIS_ENABLE)};
  }
};

TEST_F(ServoControlFixture, AllAxesPowerEdgesReachEveryFamily) {
  // Each pass ends with the power switch scanned at 0, so setting it to 1 in the next pass is a
  // rising edge again.
  for (INT focus_type : {0, 1, 2, 3}) {
    G(G_NFAXISCONTROLTYPE) = focus_type;
    // Preset to the opposite of what a type-2 edge writes, so that an untouched request can be
    // told from a written one.
    G(G_BFPOWERENABLE) = 0;
    G(G_BALLAXISPOWER) = 1;
    scan();
    EXPECT_EQ(G(BDRIVEENABLE), 1);
    EXPECT_EQ(family_requests(), std::vector<BOOL>(7, 1));
    EXPECT_EQ(G(G_BFPOWERENABLE), focus_type == 2 ? 1 : 0) << focus_type;
    G(G_BALLAXISPOWER) = 0;
    G(G_BFPOWERENABLE) = 1;  // set by the focus blocks; only a type-2 edge clears it here
    scan();
    EXPECT_EQ(G(BDRIVEENABLE), 0);
    EXPECT_EQ(family_requests(), std::vector<BOOL>(7, 0));
    EXPECT_EQ(G(G_BFPOWERENABLE), focus_type == 2 ? 0 : 1) << focus_type;
  }
}

TEST_F(ServoControlFixture, BetweenEdgesAxesKeepTheirOwnRequestButGeneralAxesFollowEveryScan) {
  G(G_BALLAXISPOWER) = 1;
  scan();
  G(G_ZPOWERENABLE) = 0;  // the Z block switches its own axis off
  G(G_BSWINGAXIS_ENABLE) = 0;
  // One element in each of two general axis tables is cleared by hand. Both must be back at 1
  // after the scans, whereas the Z and swing requests cleared above must stay 0.
  __GET_GLOBAL_G_BAXISPOWERENABLEARR()->table[4] = 0;
  __GET_GLOBAL_G_BAXISPOWEENABLENEGATIVEARR()->table[10] = 0;
  scan(5);
  EXPECT_EQ(G(G_ZPOWERENABLE), 0);
  EXPECT_EQ(G(G_BSWINGAXIS_ENABLE), 0);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(__GET_GLOBAL_G_BAXISPOWERENABLEARR()->table[i], 1) << i;
    EXPECT_EQ(__GET_GLOBAL_G_BAXISPOWEENABLENEGATIVEARR()->table[i], 1) << i;
    EXPECT_EQ(__GET_GLOBAL_G_BAXISPOWERENABLEPOSITIONARR()->table[i], 1) << i;
  }
  // The alarm handling drops the drive enable: the families follow its edge.
  G(BDRIVEENABLE) = 0;
  scan();
  EXPECT_EQ(family_requests(), std::vector<BOOL>(7, 0));
  EXPECT_EQ(__GET_GLOBAL_G_BAXISPOWERENABLEARR()->table[0], 0);
  // Power held on does not bring it back; only a new rising switch does.
  scan(10);
  EXPECT_EQ(G(BDRIVEENABLE), 0);
  // The switch has to be scanned once at 0; going straight on with 1 would give no rising edge.
  G(G_BALLAXISPOWER) = 0;
  scan();
  G(G_BALLAXISPOWER) = 1;
  scan();
  EXPECT_EQ(family_requests(), std::vector<BOOL>(7, 1));
}

// Two scans are enough because the switch reaches the drives in the scan that sees it: the first
// scan starts the sequence, the second answers the status. Status 0, 7 and 3 then give 6, 31 and
// 15, so each drive follows its own words.
TEST_F(ServoControlFixture, TheThreeDrivesAreEnabledThroughTheirWords) {
  G(G_NISTATUSWORD_X) = 0;
  G(G_NISTATUSWORD_Y) = ENABLED;
  G(G_NISTATUSWORD_Y1) = ON;
  G(G_BALLAXISPOWER) = 1;
  scan(2);
  EXPECT_EQ(G(G_NOCONTROLWORD_X), 6u);
  EXPECT_EQ(G(G_NOCONTROLWORD_Y), 31u);
  EXPECT_EQ(G(G_NOCONTROLWORD_Y1), 15u);
  EXPECT_EQ(G(G_BYAXISENABLESTATUS), 1);
  EXPECT_EQ(G(G_BXAXISENABLESTATUS), 0);
  EXPECT_EQ(G(G_BY1AXISENABLESTATUS), 0);

  // A Y fault: warning at once, shutdown after 200 ms; the hardware reset pulses bit 7.
  G(G_NISTATUSWORD_Y) = ENABLED | FAULT;
  scan();
  EXPECT_EQ(G(G_BYAXISSERVOWARNING), 1);
  // Together with the scan above this makes 203 scans since the fault: 201 holding 31, one in
  // state 199 still with 31, and the one that writes 6.
  scan(202);
  EXPECT_EQ(block.SERVOENABLECONTROL_Y.NENABLESTATES.value, 199);
  EXPECT_EQ(G(G_NOCONTROLWORD_Y), 6u);
  G(G_NISTATUSWORD_Y) = FAULT;
  G(G_BPLCHARDWARERESETBUFFER) = 1;
  scan();
  G(G_BPLCHARDWARERESETBUFFER) = 0;
  scan();
  EXPECT_EQ(G(G_NOCONTROLWORD_Y), 134u);
  EXPECT_EQ(G(G_NOCONTROLWORD_X), 6u);  // X reports no fault: no reset bit
  G(G_NISTATUSWORD_Y) = 0;
  // The pulse shows for 50 scans and one has already passed, so the last of these 50 is the first
  // without bit 7.
  scan(50);
  EXPECT_EQ(G(G_NOCONTROLWORD_Y), 6u);
  EXPECT_EQ(G(G_BYAXISSERVOWARNING), 0);

  // Power off and on enables it again.
  G(G_BALLAXISPOWER) = 0;
  scan();
  G(G_BALLAXISPOWER) = 1;
  G(G_NISTATUSWORD_Y) = ENABLED;
  scan(2);
  EXPECT_EQ(G(G_NOCONTROLWORD_Y), 31u);
}

TEST_F(ServoControlFixture, ForcedGlobalsAreNotWritten) {
  FORCE_CELL(G_BYAXISPOWERENABLE);
  FORCE_CELL(BDRIVEENABLE);
  // This word is forced through the flag of its own global object, unlike the two cells above,
  // which use FORCE_CELL.
  CONFIGURATION0__G_NOCONTROLWORD_X.flags = PLC_FLAG_FORCED;
  G(G_NOCONTROLWORD_X) = 77;
  G(G_BALLAXISPOWER) = 1;
  scan(3);
  EXPECT_EQ(G(BDRIVEENABLE), 0);
  EXPECT_EQ(G(G_BYAXISPOWERENABLE), 0);
  EXPECT_EQ(G(G_NOCONTROLWORD_X), 77u);
  // The forced drive enable still steers: set from outside, its edge reaches the families.
  G(BDRIVEENABLE) = 1;
  scan();
  EXPECT_EQ(G(G_BYAXISPOWERENABLE), 0);
  EXPECT_EQ(G(G_BXAXISPOWERENABLE), 1);
}

// --- the power check ---

struct JudgeFixture : SegmentFixture {
  FB_AXISENABLEJUDGE block;
  DT_ALARM& alarm() { return G(G_ALARM); }
  JudgeFixture() {
    block = fresh(FB_AXISENABLEJUDGE_init__);
    // A check writes 0 where its condition is false, so 0 could not be told from a slot that was
    // not checked; -1 can.
    for (int s = 0; s < 400; ++s) alarm().ALARMARRAY[s] = -1;  // "untouched" marker
  }
  // The clock moves after the body, so the first scan sees 0 ms and the 401st is the first to see
  // 400 ms. Hence the pairs of 400 and 401 scans in these tests.
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      FB_AXISENABLEJUDGE_body__(&block);
      clock.tick();
    }
  }
};

// The wait starts again after each check, so slots change only every 401 scans while power is
// requested. In between they keep the last result, even if the drives have come up meanwhile.
TEST_F(JudgeFixture, ChecksOnlyAfter400MsOfRequestedPower) {
  G(G_BALLAXISPOWER) = 1;
  scan(400);
  EXPECT_EQ(alarm().ALARMARRAY[73], -1);
  scan();
  EXPECT_EQ(alarm().ALARMARRAY[73], 786);
  EXPECT_EQ(alarm().ALARMARRAY[74], 787);
  EXPECT_EQ(alarm().ALARMARRAY[75], 788);
  EXPECT_EQ(alarm().ALARMARRAY[77], 789);
  EXPECT_EQ(alarm().ALARMARRAY[78], 0);
  EXPECT_EQ(alarm().ALARMARRAY[76], -1);  // no servo focus axis
  EXPECT_EQ(block.BYHAVEPOWER.value, 0);

  // The drives come up: the next check, 401 scans later, clears the slots.
  G(G_BYAXISENABLESTATUS) = G(G_BXAXISENABLESTATUS) = G(G_BY1AXISENABLESTATUS) = 1;
  // The three drives above report through their enable status flags, but Z is judged by the drive
  // state in its axis data, which also shows up in NTEST1.
  G(AXIS_Z).NCTOPLC.DRIVESTATE = 0x27;
  scan(400);
  EXPECT_EQ(alarm().ALARMARRAY[73], 786);
  scan();
  for (int s : {73, 74, 75, 77}) EXPECT_EQ(alarm().ALARMARRAY[s], 0) << s;
  EXPECT_EQ(block.BYHAVEPOWER.value, 1);
  EXPECT_EQ(block.BZHAVEPOWER.value, 1);
  EXPECT_EQ(block.NTEST1.value, 0x27);

  // Power dropped: no more checks, slots stay as written.
  G(G_BYAXISENABLESTATUS) = 0;
  G(G_BALLAXISPOWER) = 0;
  // Long enough for four checks if power were still requested. The Y status was cleared above, so
  // a check would have put 786 back into slot 73.
  scan(2000);
  EXPECT_EQ(alarm().ALARMARRAY[73], 0);
  // Power requested for less than 400 ms: still nothing.
  G(G_BALLAXISPOWER) = 1;
  scan(399);
  G(G_BALLAXISPOWER) = 0;
  scan(5);
  EXPECT_EQ(alarm().ALARMARRAY[73], 0);
}

// Two levels of configuration are told apart. The machine type or option can skip a row, leaving
// its slot untouched; on a fly-cut machine the slave and B axis options are part of the condition
// instead, so without them the slot is written 0.
TEST_F(JudgeFixture, RowsAreCheckedOnlyWhereTheMachineHasTheAxis) {
  const struct {
    const char* name;
    // Sets only the globals that bring this row's axis into play. Nothing undoes them, so the
    // configurations add up from row to row and each pass looks at its own slot only.
    void (*configure)();
    int slot;
    INT number;
  } rows[] = {
      {"servo focus", [] { G(G_NFAXISCONTROLTYPE) = 2; }, 76, 790},
      {"fly-cut master", [] { G(G_NMACHINETYPE) = 1; }, 95, 809},
      {"fly-cut slave",
       [] {
         G(G_NMACHINETYPE) = 1;
         G(G_BFLYCUTSLAVEAXISOPEN) = 1;
       },
       96, 810},
      {"fly-cut load", [] { G(G_NMACHINETYPE) = 1; }, 97, 811},
      {"B axis",
       [] {
         G(G_NMACHINETYPE) = 1;
         G(G_BAXISOPEN) = 1;
       },
       195, 916},
      {"switch axis", [] { G(G_TABLE_MODLE) = 3; }, 167, 888},
      {"swing axis", [] { G(G_BSWINGAXISOPEN) = 1; }, 175, 896},
  };
  AXIS_REF* axes[] = {&G(G_FAXIS), &G(AXIS_FLYCUTMASTER), &G(AXIS_FLYCUTSLAVE), &G(AXIS_FLYCUTLOAD),
                      &G(G_BAXIS), &G(G_SWITCHAXIS),      &G(G_SWINGAXIS)};
  G(G_BALLAXISPOWER) = 1;
  // Not configured: every slot untouched, whatever the axis state.
  for (AXIS_REF* a : axes) a->NCTOPLC.AXISSTATE = 1;
  G(G_NMACHINETYPE) = 1;  // fly-cut line, but no slave and no B axis
  scan(401);
  EXPECT_EQ(alarm().ALARMARRAY[96], 0);  // tested: condition false, so 0
  EXPECT_EQ(alarm().ALARMARRAY[195], 0);
  G(G_NMACHINETYPE) = 0;
  // The fly-cut pass above has written some of these slots, so the marker is restored before the
  // type 0 pass.
  for (const auto& r : rows) alarm().ALARMARRAY[r.slot] = -1;
  scan(401);
  for (const auto& r : rows) EXPECT_EQ(alarm().ALARMARRAY[r.slot], -1) << r.name;

  for (const auto& r : rows) {
    r.configure();
    for (AXIS_REF* a : axes) a->NCTOPLC.AXISSTATE = 1;
    // One check falls on the last of these 401 scans and restarts the wait, so each such block of
    // scans ends with exactly one check of the axis state set before it.
    scan(401);
    EXPECT_EQ(alarm().ALARMARRAY[r.slot], r.number) << r.name;
    for (AXIS_REF* a : axes) a->NCTOPLC.AXISSTATE = 2;
    scan(401);
    EXPECT_EQ(alarm().ALARMARRAY[r.slot], 0) << r.name;
  }
}

TEST_F(JudgeFixture, InitialisationAssignsTheWatchedAxesUnlessForced) {
  NA_Axis_Z = 3;
  NA_g_FAxis = 7;
  NA_Axis_FlyCutMaster = 11;
  NA_g_SwingAxis = 12;
  FORCE_CELL(G_SWINGAXIS);
  G(G_SWINGAXIS).NCADDR = 55;
  // The fixture has already initialised a block with the old addresses; the numbers set above only
  // reach the axes through this second initialisation. The forced swing axis must keep 55 instead
  // of taking 12.
  block = fresh(FB_AXISENABLEJUDGE_init__);
  EXPECT_EQ(G(AXIS_Z).NCADDR, 3);
  EXPECT_EQ(G(G_FAXIS).NCADDR, 7);
  EXPECT_EQ(G(AXIS_FLYCUTMASTER).NCADDR, 11);
  EXPECT_EQ(G(G_SWINGAXIS).NCADDR, 55);
  EXPECT_EQ(G(AXIS_FLYCUTLOAD).NCADDR, 100);
  // These numbers are global and outlive the test. Left at 3, 7, 11 and 12, they would be assigned
  // by the initialisation in the next fixture.
  NA_Axis_Z = NA_g_FAxis = NA_Axis_FlyCutMaster = NA_g_SwingAxis = 100;
}

// One force on the whole alarm structure covers each slot: neither the alarm 786 in slot 73 nor
// the 0 otherwise written to slot 78 gets through.
TEST_F(JudgeFixture, ForcedAlarmTableIsNotWritten) {
  FORCE_CELL(G_ALARM);
  G(G_BALLAXISPOWER) = 1;
  scan(401);
  EXPECT_EQ(alarm().ALARMARRAY[73], -1);
  EXPECT_EQ(alarm().ALARMARRAY[78], -1);
}

// --- the drive monitor ---

using MonitorFixture = BlockFixture<FB_SERVOMONITOR, FB_SERVOMONITOR_init__, FB_SERVOMONITOR_body__>;

// The Y, X and Y1 codes pass only while alarm slot 11, 12 or 13 is non-zero; the values 1, 2 and 3
// used here show that the number itself does not matter. Torque and velocity are copied without
// any alarm.
TEST_F(MonitorFixture, ErrorCodesStandWhileTheDriveAlarmStands) {
  G(G_NIDRIVERERRORY) = 0x7311;
  G(G_NIDRIVERERRORX) = 0x2310;
  G(G_NIDRIVERERRORY1) = 0xFF01;
  G(G_NIDRIVERERRORZ) = 12;
  G(G_NIDRIVERERRORF) = 13;
  G(G_FIDRIVERTORQUE_Y) = -250;
  G(G_FIDRIVERTORQUE_X) = 32767;
  G(G_FIDRIVERVELCITY_Y1) = -1.5f;
  G(G_ALARM).ALARMARRAY[12] = 2;  // only X's fault alarm stands
  scan();
  EXPECT_EQ(G(G_NSERVOERRORY), 0);
  EXPECT_EQ(G(G_NSERVOERRORX), 0x2310);
  EXPECT_EQ(G(G_NSERVOERRORY1), 0);
  // Entry 1 is X, whose alarm stands. Entries 3 and 4 carry the Z and F codes although no alarm
  // was set for them, and the last five stay 0.
  const UINT expected[10] = {0, 0x2310, 0, 12, 13, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(G(G_ALARM).DRIVERARRAY[i], expected[i]) << i;
  EXPECT_EQ(G(G_FSERVOTORQUE_Y), -250.0f);
  EXPECT_EQ(G(G_FSERVOTORQUE_X), 32767.0f);
  EXPECT_EQ(G(G_FSERVOVELCITY_Y1), -1.5f);

  // The raw X code is still 0x2310, so entry 1 falling to 0 below comes from the alarm slot alone.
  // Y and Y1 appear in the same scan.
  G(G_ALARM).ALARMARRAY[12] = 0;
  G(G_ALARM).ALARMARRAY[11] = 1;
  G(G_ALARM).ALARMARRAY[13] = 3;
  scan();
  EXPECT_EQ(G(G_ALARM).DRIVERARRAY[0], 0x7311);
  EXPECT_EQ(G(G_ALARM).DRIVERARRAY[1], 0);
  EXPECT_EQ(G(G_ALARM).DRIVERARRAY[2], 0xFF01);
}

// --- the container ---

TEST_F(SegmentFixture, AuxiliaryContainerRunsMonitorControlAndJudgeInOrder) {
  FB_AUXILIARYLISTEN aux = fresh(FB_AUXILIARYLISTEN_init__);
  G(G_BALLAXISPOWER) = 1;
  G(G_NISTATUSWORD_Y) = ENABLED | FAULT;
  G(G_NIDRIVERERRORY) = 42;
  // Without this alarm the monitor would hold back the Y code 42 and report 0.
  G(G_ALARM).ALARMARRAY[11] = 1;
  FB_AUXILIARYLISTEN_body__(&aux);
  // The monitor ran before the control: the error code is there, from the alarm that stands.
  EXPECT_EQ(G(G_NSERVOERRORY), 42);
  EXPECT_EQ(G(BDRIVEENABLE), 1);
  EXPECT_EQ(G(G_BYAXISSERVOWARNING), 1);
  expect_frozen(aux, FB_AUXILIARYLISTEN_body__, clock, 500);
  // Y is faulted and not enabled, so a completed power check would have put 786 here; the single
  // live scan is far short of the 400 ms wait.
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[73], 0);
}

}  // namespace
