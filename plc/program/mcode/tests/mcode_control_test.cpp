/*
 * Checks how the M-code service answers requests: a test builds a McodeScan, presets globals,
 * posts a code with its words, scans, and reads back what changed. An entry that is no longer
 * pending was acknowledged, G_NCURMCODE holds the code recorded last, and the NUMM counters tell
 * how often a code acted. Other blocks, the panel and the hardware inputs are played by writing
 * their flags or entries directly. Where a code acts on a rising edge, repeating it needs a scan
 * with its entry at 0 in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "mcode_fixture.h"

namespace {

TEST(McodeControl, PanelSetMembersLieWhereThePanelWritesThem) {
  McodeScan m;
  // The panel addresses these members by their byte offset in the segment, not by name. A member
  // added, removed or resized ahead of them would send its writes to another place, so the offsets
  // must stay as they are.
  EXPECT_EQ(m.seg_offset(&m.ctl.BROTATEOPENDONE), 1491060u);
  EXPECT_EQ(m.seg_offset(&m.ctl.BROTATECLOSEDONE), 1491080u);
  EXPECT_EQ(m.seg_offset(&m.ctl.M599CLOSE), 1505924u);
  // The initialisation binds every reference to its global, located ones included.
  EXPECT_EQ(m.ctl.M.value.get(), &G(M));
  EXPECT_EQ(m.ctl.G_NCURMCODE.value.get(), __GET_GLOBAL_G_NCURMCODE());
  // R142 refers to a whole global edge detector instead of a value, because its Q is also read
  // outside this block.
  EXPECT_EQ(m.ctl.R142.get(), __GET_GLOBAL_R142());
  EXPECT_EQ(m.ctl.NUMM206.value.get(), __GET_GLOBAL_NUMM206());
  // These two members start at 1, not 0; the layer-end test relies on it when it expects
  // TEMPLAYERNUM to be 2 after one M105.
  EXPECT_EQ(m.ctl.TEST.value, 1);
  EXPECT_EQ(m.ctl.TEMPLAYERNUM.value, 1);
}

// One request each, from the start state plus a setup: whether this block acknowledged it in the
// scan of the request, and what it recorded.
TEST(McodeControl, EachCodeIsAcknowledgedAsItsKindSays) {
  struct Case {
    const char* what;
    int code;
    McodeWords words;
    std::function<void()> setup;
    // True when the entry is back at 0 after the one scan. False means that another block, an
    // input, a later condition or the PLC reset has to end the request.
    bool cleared;
    int recorded;  // G_NCURMCODE afterwards
  };
  // Cases without a setup still need something callable, since calling an empty std::function
  // throws.
  const auto none = [] {};
  // Acknowledging and recording are independent: M304 with H 0 is cleared but leaves 0 recorded,
  // while M109 is recorded and stays pending. Where a code appears twice, the rows differ in the
  // one condition that changes the outcome. For the fly-cut codes, the wrong machine type leaves
  // the request waiting, but an unsuitable fly-cut type answers it without serving it. M119 with P
  // 0.4 is treated as state 0, so the word does not have to be a whole number.
  const Case cases[] = {
      {"layer selection", 101, {.P = 2}, none, true, 101},
      {"program start", 102, {}, none, true, 102},
      {"program end", 103, {.P = 1}, none, true, 103},
      {"layer start", 104, {}, none, true, 104},
      {"layer end", 105, {.P = 3}, none, true, 105},
      {"lift: left to the lift block", 106, {.P = 0}, none, false, 106},
      {"lift in a frame run: no motion", 106, {.P = 0}, [] { G(G_BRUNFRAMESTATUSFB) = 1; }, true, 106},
      {"process state", 108, {.P = 1}, none, true, 108},
      {"open following: left to the following block", 109, {.P = 1}, none, false, 109},
      {"open following without following", 109, {.P = 1}, [] { G(G_BHMICLOSEFOLLOW) = 1; }, true, 109},
      {"close following", 110, {}, none, false, 110},
      {"Z relative move", 111, {.P = 5, .Q = 10}, none, false, 111},
      {"Z absolute move", 112, {.P = 5, .Q = 10}, none, false, 112},
      {"automatic crop", 113, {.P = 4}, none, true, 113},
      {"edge points", 114, {.P = 3, .Q = 2}, none, false, 114},
      {"edge calculation", 115, {.Q = 1}, none, false, 115},
      {"cycle start: until the panel clears it", 116, {}, none, false, 116},
      {"pre-punching: left to the piercing blocks", 117, {}, none, false, 117},
      {"pre-punching in a dry run", 117, {}, [] { G(G_BDRYRUNENABLE) = 1; }, true, 117},
      {"layer cutting", 118, {}, none, true, 118},
      {"controller calibration state 0", 119, {.P = 0.4}, none, true, 119},
      {"controller calibration state 3", 119, {.P = 3}, none, false, 119},
      {"Z velocity move", 120, {.P = 2}, none, false, 120},
      {"sensor calibration", 128, {}, none, false, 128},
      {"height check", 135, {}, none, true, 135},
      {"off-board edge search", 142, {.P = 1, .H = 1}, none, true, 142},
      {"lift: left to the lift block", 143, {.P = 2}, none, false, 143},
      {"lift in a dry run", 143, {.P = 2}, [] { G(G_BDRYRUNENABLE) = 1; }, true, 143},
      {"following at layer 3's height", 144, {}, [] { G(G_NTOOLNUM) = 3; }, true, 144},
      {"following at a layer without record: unserved, waits for the reset", 144, {}, [] { G(G_NTOOLNUM) = 10; },
       false, 0},
      {"following at layer 0: unserved", 144, {}, [] { G(G_NTOOLNUM) = 0; }, false, 0},
      {"following at layer 10 in a dry run", 144, {}, [] {
         // A dry run needs no following height, so the missing record of layer 10 no longer holds
         // the request back, unlike in the same case without a dry run above.
         G(G_NTOOLNUM) = 10;
         G(G_BDRYRUNENABLE) = 1;
       }, true, 144},
      {"off-board crop start", 145, {}, none, true, 145},
      {"cyclic Z move", 150, {.P = 1, .Q = 2}, none, true, 150},
      {"active layer without power step", 162, {.P = 4}, none, true, 162},
      {"slag: close laser", 163, {}, none, true, 163},
      {"cooling: left to the cooling block", 121, {}, none, false, 121},
      {"rotation on: until the panel confirms", 122, {}, none, false, 122},
      {"rotation off: until the panel confirms", 123, {}, none, false, 123},
      {"gas enable on", 124, {}, none, true, 124},
      {"gas enable off", 125, {}, none, true, 125},
      {"ignore the touch panel", 126, {}, none, true, 126},
      {"watch the touch panel", 127, {}, none, true, 127},
      {"swing axis enable: left to the swing block", 129, {}, none, false, 129},
      {"swing axis close: left to the swing block", 130, {}, none, false, 130},
      {"swing axis angle", 131, {.Q = 30}, none, true, 131},
      {"output on, P3: nothing switched", 132, {.P = 3}, none, true, 132},
      {"output off", 133, {.P = 1}, none, true, 133},
      {"open until closed: until a close input", 134, {.P = 1}, none, false, 134},
      {"lead-in off", 147, {}, none, true, 147},
      {"no action", 148, {}, none, true, 148},
      {"slag off", 149, {}, none, true, 149},
      {"lead circle off", 152, {}, none, true, 152},
      {"technique options", 153, {.P = 2, .H = 1}, none, true, 153},
      {"auxiliary output on", 154, {.P = 3}, none, true, 154},
      {"auxiliary output off", 155, {.P = 3}, none, true, 155},
      {"no action: waits for the reset", 156, {}, none, false, 156},
      {"zero signal present", 157, {.H = 2}, [] { G(G_BAXISZEROSINGELARR).table[2] = 1; }, true, 157},
      {"zero signal missing", 157, {.H = 2}, none, false, 157},
      {"zero-focus test", 160, {.P = 1}, none, true, 160},
      {"ball-bar test state", 161, {.P = 2}, none, true, 161},
      {"frame-run protection", 165, {.P = 1}, none, true, 165},
      {"vibration suppression", 166, {.P = 1, .H = 3}, none, true, 166},
      {"MDI run times", 167, {.P = 4}, none, true, 167},
      {"jog enable", 200, {.H = 1, .I = 1, .J = 1}, none, true, 200},
      {"relative move, K0", 201, {.P = 1, .H = 1}, none, true, 201},
      {"relative move, K1: left to the axis block", 201, {.P = 1, .H = 1, .K = 1}, none, false, 201},
      {"absolute move, K0", 202, {.P = 1, .H = 1}, none, true, 202},
      {"clamp, K1", 203, {.P = 1, .H = 1, .K = 1}, none, false, 203},
      {"release, K0", 204, {.P = 1, .H = 1}, none, true, 204},
      {"axis switch as expected", 205, {.H = 0, .I = 0, .J = 0}, none, true, 205},
      {"axis switch as expected, K1", 205, {.H = 0, .I = 0, .J = 0, .K = 1}, none, false, 205},
      {"homing check, not homed", 206, {}, none, false, 206},
      {"save record", 300, {.P = 1}, none, true, 300},
      {"input wait, H0", 302, {.P = 3, .H = 0}, none, true, 302},
      {"input wait, H1: left to the input wait", 302, {.P = 3, .H = 1}, none, false, 302},
      {"user output, H0: not recorded", 304, {.P = 3, .H = 0}, none, true, 0},
      {"user output, H1: left to the output block", 304, {.P = 3, .H = 1}, none, false, 0},
      {"fly-cut gear in on another machine: waits", 500, {}, none, false, 0},
      {"fly-cut gear in", 500, {}, [] { G(G_NMACHINETYPE) = 1; G(G_DFLYCUTTYPE) = 0; }, false, 500},
      {"fly-cut type 1: gear in unserved", 500, {}, [] { G(G_NMACHINETYPE) = 1; G(G_DFLYCUTTYPE) = 1; }, true, 0},
      {"fly-cut type 2: next frame unserved", 505, {}, [] { G(G_NMACHINETYPE) = 1; G(G_DFLYCUTTYPE) = 2; }, true, 0},
      {"fly-cut type 3: next frame served", 505, {.P = 1}, [] { G(G_NMACHINETYPE) = 1; G(G_DFLYCUTTYPE) = 3; }, false,
       505},
      {"master velocity", 503, {.H = 1}, [] { G(G_NMACHINETYPE) = 1; G(G_DFLYCUTTYPE) = 0; }, true, 503},
      {"slave move, P0", 504, {}, [] { G(G_NMACHINETYPE) = 1; }, true, 504},
      {"fly-cut end on any machine", 506, {}, none, true, 506},
      {"master relative move", 507, {.P = 5}, [] { G(G_NMACHINETYPE) = 1; }, true, 507},
      {"speed move without the option: unserved", 508, {.P = 1}, none, true, 0},
      {"speed move start", 508, {.P = 1}, [] { G(G_BOPENVBMOVEVEL) = 1; }, true, 508},
      {"speed move stop: until standstill", 509, {.P = 1}, [] { G(G_BOPENVBMOVEVEL) = 1; }, false, 509},
      {"gear in: until synchronized", 510, {.P = 2}, [] { G(G_BOPENVBMOVEVEL) = 1; }, false, 510},
      {"gear out: done when not synchronized", 511, {.P = 3}, [] { G(G_BOPENVBMOVEVEL) = 1; }, true, 511},
      {"feeding 513", 513, {}, none, false, 513},
      {"feeding 516", 516, {}, none, false, 516},
      {"interval start", 519, {}, none, true, 519},
      {"interval end", 520, {}, none, true, 520},
      {"open until closed 521", 521, {.P = 1}, none, false, 521},
      {"open until closed 522", 522, {.P = 2}, none, false, 522},
      {"switch axis move", 523, {.Q = 40}, none, true, 523},
      {"switch axis confirmation: until the switch axis confirms", 524, {}, none, false, 524},
      {"operator confirmation", 599, {}, none, false, 599},
      {"no handler: 107", 107, {}, none, false, 0},
      {"no handler: 600", 600, {}, none, false, 0},
      {"no handler: 899", 899, {}, none, false, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own fixture, so no flag, detector state or recorded code carries over.
    // The setup has to follow the construction, which provides the start state.
    McodeScan m;
    c.setup();
    m.request(c.code, c.words);
    // Exactly one scan: a code that needs a reply from elsewhere must still be pending after it,
    // and a second scan could blur that difference.
    m.scan();
    EXPECT_EQ(m.pending(c.code), !c.cleared) << c.code << " " << c.what;
    EXPECT_EQ(G(G_NCURMCODE), c.recorded) << c.code << " " << c.what;
  }
}

TEST(McodeControl, ActsOnceOnTheRisingEdgeOfItsEntryAndAgainAfterANewRequest) {
  McodeScan m;
  m.request(112, {.P = 5, .Q = 10});
  m.scan();
  EXPECT_TRUE(G(G_BZAXISABSMOVEM));
  EXPECT_EQ(G(G_DZAXISABSMOVEPOSM), 5.0);
  EXPECT_EQ(G(G_DZAXISABSMOVEVELM), 10.0);
  // Clearing the flag plays the Z block taking the command. If the code acted on the level of its
  // entry, one of the next 50 scans would set the flag again and raise NUMM112 above 1.
  G(G_BZAXISABSMOVEM) = 0;  // taken by the Z block, which is still moving
  m.scan(50);
  EXPECT_FALSE(G(G_BZAXISABSMOVEM)) << "a held request acts once";
  EXPECT_EQ(G(NUMM112), 1.0);
  m.entry(112) = 0;  // the Z block is done
  // The detector has to sample the entry at 0 here. Without this scan it would go from 1 to 1, and
  // the second request would be no edge.
  m.scan();
  m.request(112, {.P = 7, .Q = 10});
  m.scan();
  EXPECT_TRUE(G(G_BZAXISABSMOVEM));
  EXPECT_EQ(G(G_DZAXISABSMOVEPOSM), 7.0);
  EXPECT_EQ(G(NUMM112), 2.0);
}

TEST(McodeControl, LayerEndActsWhileItsEntryIsOne) {
  McodeScan m;
  m.request(105, {.P = 12.5});
  m.scan();
  EXPECT_FALSE(m.pending(105));
  EXPECT_EQ(G(G_DNESTINGDISTANCETOGO), 12.5);
  EXPECT_TRUE(G(G_BLAYERENDM));
  EXPECT_TRUE(G(G_BABHOMEWITHOUTZ));
  EXPECT_EQ(m.ctl.TEMPLAYERNUM.value, 2);
  // The acknowledgement has set the entry to 0, so further scans add nothing, although this code
  // acts on the level of its entry and not on its edge.
  m.scan(3);
  EXPECT_EQ(G(NUMM105), 1.0);

  // Only the value 1 counts as a request; a test for nonzero would serve the layer end here and
  // raise NUMM105 to 2.
  m.entry(105) = 2;  // not a request of the handshake
  m.scan();
  EXPECT_EQ(G(NUMM105), 1.0);

  // With M forced the entry stays 1 and the layer end is served in every scan.
  m.entry(105) = 1;
  // The forced flag stops the block from writing its acknowledgement into the entry. Three scans
  // therefore serve three layer ends: NUMM105 goes from 1 to 4 and TEMPLAYERNUM from 2 to 5.
  GLOBAL__M->flags = PLC_FLAG_FORCED;
  m.scan(3);
  EXPECT_TRUE(m.pending(105));
  EXPECT_EQ(G(NUMM105), 4.0);
  EXPECT_EQ(m.ctl.TEMPLAYERNUM.value, 5);
}

// M105 with a distance that is not a number: the layer end still runs (it is what switches the laser
// off), the distance is taken as none (-1: the gas closes, the full lift, no leapfrog), and the
// refusal alarm shows the code. The located output of the distance never holds a value that is no
// number.
TEST(McodeControl, LayerEndWithADistanceThatIsNoNumberRunsWithoutOne) {
  // Both infinities are refused like NaN, so a check for NaN alone would not be enough.
  for (double p : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(p);
    McodeScan m;
    // A valid distance from before, so that the -1 below proves the value was overwritten and not
    // merely left alone.
    G(G_DNESTINGDISTANCETOGO) = 3.0;
    m.request(105, {.P = p});
    m.scan();
    EXPECT_FALSE(m.pending(105)) << "served";
    EXPECT_TRUE(G(G_BLAYERENDM));
    EXPECT_EQ(G(G_DNESTINGDISTANCETOGO), -1.0);
    EXPECT_EQ(G(G_ALARM).ALARMARRAY[236], 955);
    // The alarm's value field carries the number of the refused code, here 105 as a float.
    EXPECT_EQ(G(G_ALARM).ALARMVALUEARRAY[236], 105.0f);
  }
  McodeScan m;  // a number, also a large one, passes as it stands
  m.request(105, {.P = 1e300});
  m.scan();
  EXPECT_EQ(G(G_DNESTINGDISTANCETOGO), 1e300);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[236], 0);
}

TEST(McodeControl, ProgramStartPulsesTheStartOutputFor1000Scans) {
  McodeScan m;
  // Both presets differ from what the program start leaves behind. Layer 4 becomes 10, which lies
  // outside the records 1 to 9, so no layer record is selected until an M101 names one; the point
  // index goes from 17 to 0.
  G(G_NTOOLNUM) = 4;
  m.ctl.NCYLEPOINT.value = 17;
  m.request(102);
  m.scan();
  EXPECT_TRUE(G(G_BPLCSTARTM));
  EXPECT_TRUE(G(G_BOCURCUTSTATE));
  EXPECT_EQ(G(G_NTOOLNUM), 10);
  EXPECT_EQ(m.ctl.NCYLEPOINT.value, 0);
  EXPECT_EQ(m.scans_while_true(G(G_BOPROCESSSTART)), 1000);
}

TEST(McodeControl, ProgramEndPulsesEnd2AtOnceAndEnd1OnceYIsBelowTheSafePosition) {
  {
    McodeScan m;
    // Set beforehand so that the checks below see the program end clear them, not just find them
    // at their start values.
    G(G_BOCURCUTSTATE) = 1;
    G(G_BDRYRUNENABLE) = 1;
    G(G_NOULASERPOWERVALUE) = 20000;
    m.request(103, {.P = 2});
    m.scan();
    EXPECT_FALSE(G(G_BOCURCUTSTATE));
    EXPECT_FALSE(G(G_BDRYRUNENABLE));
    EXPECT_EQ(G(G_NOULASERPOWERVALUE), 0);
    EXPECT_TRUE(G(G_BPLCENDM));
    // The pulse begins in the scan that serves the request; no position condition is switched on
    // in this part.
    EXPECT_EQ(m.scans_while_true(G(G_BOPROCESSEND2)), 1000);
    EXPECT_FALSE(G(G_BOPROCESSEND1));
  }
  {
    // With G_BUSEYAXISSAFEPOS on, M103 with P 1 only arms the pulse: G_BTEMPPROCESSEND1 stays set
    // while Y is at 250, above the limit of 100. The first scan with Y at 99 starts the output,
    // and the armed flag is gone afterwards.
    McodeScan m;
    G(G_BUSEYAXISSAFEPOS) = 1;
    G(G_DYAXISSAFEPOS) = 100.0;
    G(G_FICURRENTCOORDY) = 250.0;
    m.request(103, {.P = 1});
    // The wait does not shorten the pulse: after these 300 scans the output still gets its full
    // 1000.
    m.scan(300);
    EXPECT_FALSE(G(G_BOPROCESSEND1)) << "Y above the safe position";
    EXPECT_TRUE(G(G_BTEMPPROCESSEND1));
    G(G_FICURRENTCOORDY) = 99.0;
    m.scan();
    EXPECT_EQ(m.scans_while_true(G(G_BOPROCESSEND1)), 1000);
    EXPECT_FALSE(G(G_BTEMPPROCESSEND1));
  }
}

TEST(McodeControl, LayerStartPointsFillRows0To1998AndKeepOverwriting1999) {
  McodeScan m;
  // The program start sets the point index to 0, so the first layer start writes row 0.
  m.request(102);
  m.scan();
  // The 2001 layer starts run from i = 0 to 2000. Rows 0 to 1998 each keep their own i; i = 1999
  // goes into row 1999 and i = 2000 overwrites it, which is why X reads 2000 there. Y is the
  // negative of X so that swapped columns would be noticed.
  for (int i = 0; i < 2001; ++i) {
    G(G_FICURRENTCOORDX) = i;
    G(G_FICURRENTCOORDY) = -i;
    m.request(104);
    m.scan();
    ASSERT_FALSE(m.pending(104));
    m.scan();  // the handshake sees the acknowledgement before it passes the next request
  }
  EXPECT_EQ(m.start_point('X', 0), 0.0);
  EXPECT_EQ(m.start_point('X', 1998), 1998.0);
  EXPECT_EQ(m.start_point('Y', 1998), -1998.0);
  EXPECT_EQ(m.start_point('X', 1999), 2000.0);
  EXPECT_EQ(m.start_point('Y', 1999), -2000.0);
  EXPECT_EQ(m.start_point('X', 2000), 0.0) << "row 2000 is never written";
  EXPECT_EQ(G(NUMM104), 2001.0);

  // The index is written from outside: a negative one counts as 0, a held one stays inside the table.
  m.ctl.NCYLEPOINT.value = -40;
  G(G_FICURRENTCOORDX) = 7.5;
  // M105 stores a point as well. The index -40 is taken as 0, so row 0 receives 7.5 and the index
  // moves on to 1, not to -39.
  m.request(105);
  m.scan();
  EXPECT_EQ(m.start_point('X', 0), 7.5);
  EXPECT_EQ(m.ctl.NCYLEPOINT.value, 1);
  m.ctl.NCYLEPOINT.value = 30000;
  // The keep flag stops the block from correcting the index, which stays at 30000. The row must
  // therefore be limited where it is used, and the point lands in row 1999.
  m.ctl.NCYLEPOINT.flags = PLC_FLAG_KEEP;
  G(G_FICURRENTCOORDX) = 8.5;
  m.request(104);
  m.scan();
  EXPECT_EQ(m.start_point('X', 1999), 8.5);
  EXPECT_EQ(m.start_point('X', 2000), 0.0);
}

TEST(McodeControl, ResetAcknowledgesEveryRequestAndClearsTheProcessFlags) {
  McodeScan m;
  // Codes 100 and 899 are the two ends of the entry table, so a reset loop that is one short at
  // either end leaves a request pending. Of these codes only 112 is recorded.
  for (int code : {100, 112, 518, 600, 750, 899}) m.request(code);
  m.scan();
  EXPECT_EQ(G(G_NCURMCODE), 112);
  G(G_BGAS_ENABLE) = 1;
  G(G_BOCURCUTSTATE) = 1;
  G(G_BM162M101) = 1;
  G(G_BOM132M133OUT1) = 1;
  G(G_BPLCRESETBUFFER) = 1;
  m.scan();
  for (int code : {100, 112, 518, 600, 750, 899}) EXPECT_FALSE(m.pending(code)) << code;
  EXPECT_EQ(G(G_NCURMCODE), 0);
  EXPECT_FALSE(G(G_BGAS_ENABLE));
  EXPECT_FALSE(G(G_BOCURCUTSTATE));
  EXPECT_FALSE(G(G_BM162M101));
  EXPECT_TRUE(G(G_BOM132M133OUT1)) << "outputs of M132 keep their state";
  // The loop counter ends one past the last code, 899 + 1 = 900, which shows that the loop ran to
  // its end.
  EXPECT_EQ(m.ctl.NCYCLE.value, 900);
}

// A request posted in the scan of a reset is answered by the reset and acts on nothing: no process
// or command flag it would set outlives the reset, and the next scan does not take it as new.
TEST(McodeControl, RequestInTheResetScanIsAnsweredAndActsOnNothing) {
  // The table holds the getter functions, not addresses, so each flag is looked up while the
  // fixture of its own case exists.
  const struct {
    int code;
    BOOL* (*flag)();
  } cases[] = {{117, &__GET_GLOBAL_G_BPREPUNCHINGM}, {117, &__GET_GLOBAL_G_BISPREPUNCHINGSTATE},
               {104, &__GET_GLOBAL_G_BLAYERSTARTM},  {118, &__GET_GLOBAL_G_BLAYERCUTM},
               {102, &__GET_GLOBAL_G_BPLCSTARTM},    {102, &__GET_GLOBAL_G_BOPROCESSSTART},
               {116, &__GET_GLOBAL_G_BCYCLESTART},   {105, &__GET_GLOBAL_G_BLAYERENDM},
               {124, &__GET_GLOBAL_G_BGAS_ENABLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    McodeScan m;
    // An idle scan first, so that the detectors have sampled 0 and the request below is a genuine
    // rising edge.
    m.scan();
    m.request(c.code);
    G(G_BPLCRESETBUFFER) = 1;
    m.scan();
    G(G_BPLCRESETBUFFER) = 0;
    EXPECT_FALSE(m.pending(c.code)) << "answered by the reset";
    EXPECT_FALSE(*c.flag());
    // With the reset gone, these scans would expose an edge that was only postponed: a detector
    // not run in the reset scan, or an entry left at 1, would set the flag now.
    m.scan(3);
    EXPECT_FALSE(*c.flag()) << "not taken as a new request after the reset";
    EXPECT_EQ(G(G_NCURMCODE), 0);
  }
}

TEST(McodeControl, M599WaitsForTheOperatorsConfirmation) {
  McodeScan m;
  m.request(599);
  m.scan();
  EXPECT_TRUE(G(G_BM599ENABLE));
  m.scan(20);
  EXPECT_TRUE(m.pending(599));
  EXPECT_TRUE(G(G_BM599ENABLE));
  // Written by segment offset, as the panel does it, so this also depends on the position of
  // M599CLOSE that the first test pins down.
  m.seg.put<uint8_t>(1505924, 1);  // the panel
  m.scan();
  EXPECT_FALSE(m.pending(599));
  // The confirmation is consumed with the request; if it stayed set, it could answer the next M599
  // before the operator does.
  EXPECT_FALSE(m.ctl.M599CLOSE.value);
  EXPECT_FALSE(G(G_BM599ENABLE));
}

TEST(McodeControl, LayerSelectionRunsThePowerStepUnlessHighPowerDataIsOn) {
  for (const bool high_power : {false, true}) {
    McodeScan m;
    G(G_BHIGHPOWERLAYERDATA) = high_power;
    G(G_NTOOLNUM) = 2;
    // ENO serves as a marker: running the power block sets it to 1, so a 0 after the scan means
    // that the block was not called.
    m.ctl.FBLASERPOWERADVANCE.ENO.value = 0;
    m.request(101, {.P = 3});
    m.scan();
    EXPECT_EQ(G(G_NTOOLNUMPREV), 2);
    EXPECT_EQ(G(G_NTOOLNUM), 3);
    EXPECT_EQ(G(G_NTOOLNUMPREVM101), 3) << "no earlier M101: the new layer";
    EXPECT_EQ(m.ctl.TOOLNUMM101.value, 3);
    EXPECT_EQ(m.ctl.FBLASERPOWERADVANCE.ENO.value, !high_power) << "the power step ran in this scan";
    EXPECT_FALSE(G(G_BM101CHANGEPOWER)) << "the power step consumes its request";
    EXPECT_EQ(G(NUMM101), 1.0);
  }
  // Zero-focus test on layer 1: the test's focus goes into the active layer record.
  McodeScan m;
  // With this flag on, the H word of M101 is taken as the focus: -1.25 goes into both the test
  // value and the record of the active layer.
  G(G_BISZEROFTESTFLAG) = 1;
  m.request(101, {.P = 1, .H = -1.25});
  m.scan();
  EXPECT_EQ(G(G_DFOCUSPOSFORZEROFTEST), -1.25);
  EXPECT_EQ(m.active_layer_focus(), -1.25);
  EXPECT_EQ(G(G_NTOOLNUMPREV), 1) << "no layer before: the new one";
}

TEST(McodeControl, HeightCodesFollowDryRunFollowingAndFrameRun) {
  {
    McodeScan m;
    m.set_active_layer_height(1.2);
    // Q decides where the height comes from: with Q 1 the 1.2 of the active layer is used and P
    // 2.5 is ignored, with Q 0 further down P itself is used.
    m.request(109, {.P = 2.5, .Q = 1});
    m.scan();
    EXPECT_EQ(G(G_DFOLLOWHEIGHTM), 1.2);
    EXPECT_TRUE(G(G_BFOLLOWOPENM));
    m.entry(109) = 0;
    m.scan();
    m.request(109, {.P = 2.5, .Q = 0});
    m.scan();
    EXPECT_EQ(G(G_DFOLLOWHEIGHTM), 2.5);
    EXPECT_TRUE(m.pending(109));
  }
  {
    McodeScan m;
    // In a dry run M109 is acknowledged at once, and neither the following command nor the height
    // is written.
    G(G_BDRYRUNENABLE) = 1;
    m.request(109, {.P = 2.5});
    m.scan();
    EXPECT_FALSE(m.pending(109));
    EXPECT_FALSE(G(G_BFOLLOWOPENM));
    EXPECT_EQ(G(G_DFOLLOWHEIGHTM), 0.0);
  }
  {
    McodeScan m;
    G(G_BHMICLOSEFOLLOW) = 1;
    G(G_FLIFTCOORD) = 30.0;
    // With following closed, P 1 asks for no lift, while P 0 below lifts to G_FLIFTCOORD, 30. The
    // scan between the two requests lets the second one count as a new edge.
    m.request(106, {.P = 1});
    m.scan();
    EXPECT_FALSE(G(G_BZAXISUPLIFTM143));
    m.scan();
    m.request(106, {.P = 0});
    m.scan();
    EXPECT_TRUE(G(G_BZAXISUPLIFTM143));
    EXPECT_EQ(G(G_DM143POS), 30.0);
    EXPECT_TRUE(m.pending(106));
  }
  {
    McodeScan m;
    // Two different positions tell the sources apart: M143 with P 3 lifts to the 12 already in
    // G_DM143POS and does not load the 30, as M106 did above.
    G(G_DM143POS) = 12.0;
    G(G_FLIFTCOORD) = 30.0;
    m.request(143, {.P = 3});
    m.scan();
    EXPECT_TRUE(G(G_BZAXISUPLIFTM143));
    EXPECT_EQ(G(G_DM143POS), 12.0);
  }
  {
    McodeScan m;  // following at the active layer's height, from the standard layer table
    m.set_layer_height(3, 0.8);
    G(G_NTOOLNUM) = 3;
    // Set so that the check below shows M144 switching it off as well as opening the following.
    G(G_BOFFBOARDCROPENABLE) = 1;
    m.request(144);
    m.scan();
    EXPECT_TRUE(G(G_BFOLLOWOPENM));
    EXPECT_EQ(G(G_DFOLLOWHEIGHTM), 0.8);
    EXPECT_FALSE(G(G_BOFFBOARDCROPENABLE));
  }
}

TEST(McodeControl, HardwareInputsRunTheEdgeSearchAndFollowingLikeARequest) {
  McodeScan m;
  m.request(142, {.P = 6.5, .H = 1});
  m.scan();
  EXPECT_TRUE(G(G_OFFBOARDCROPFINDEAGEA));
  EXPECT_EQ(G(G_DBORDERFORCUTEDGE), 6.5);
  // The result is wiped but the words of entry 142 are not, so 6.5 can only return if the input
  // makes the block read P again.
  G(G_DBORDERFORCUTEDGE) = 0;
  m.scan();
  G(G_BISTARTCHEKCEDGEFORCUTEDGE) = 1;
  m.scan();
  EXPECT_EQ(G(G_DBORDERFORCUTEDGE), 6.5) << "the last P of entry 142";
  EXPECT_EQ(G(NUMM142), 2.0);
  EXPECT_TRUE(__GET_GLOBAL_R142()->Q.value) << "the piercing sequences see the edge";
  // The input stays at 1, and only its rising edge counts: one for the request and one for the
  // input make 2, however long it is held.
  m.scan(5);
  EXPECT_EQ(G(NUMM142), 2.0);

  m.set_layer_height(2, 1.5);
  G(G_NTOOLNUM) = 2;
  G(G_BIOPENFOLLOWFORCUTEDGE) = 1;
  m.scan();
  EXPECT_TRUE(G(G_BFOLLOWOPENM));
  EXPECT_EQ(G(G_DFOLLOWHEIGHTM), 1.5);
  EXPECT_EQ(G(NUMM144), 1.0);
}

// M144 on a layer without a record (outside 1 to 9) is not served: nothing opens, the code is neither
// shown nor counted, and the request waits for the reset; the following input does the same.
TEST(McodeControl, FollowingAtALayerWithoutRecordIsNeitherShownNorCounted) {
  McodeScan m;
  // M101 selects layer 10, which has no record, and also leaves 101 in G_NCURMCODE as a marker: if
  // M144 were recorded by mistake, the marker would change to 144.
  m.request(101, {.P = 10});
  m.scan();
  ASSERT_EQ(G(G_NCURMCODE), 101);
  m.request(144);
  m.scan(3);
  EXPECT_TRUE(m.pending(144));
  EXPECT_FALSE(G(G_BFOLLOWOPENM));
  EXPECT_EQ(G(G_NCURMCODE), 101);
  EXPECT_EQ(G(NUMM144), 0.0);
  G(G_BPLCRESETBUFFER) = 1;
  m.scan();
  EXPECT_FALSE(m.pending(144));
  G(G_BPLCRESETBUFFER) = 0;
  // The reset put G_NCURMCODE back to 0, so M101 runs again to restore the marker before the input
  // is tried.
  m.request(101, {.P = 10});
  m.scan();
  G(G_BIOPENFOLLOWFORCUTEDGE) = 1;
  m.scan();
  EXPECT_FALSE(G(G_BFOLLOWOPENM));
  EXPECT_EQ(G(G_NCURMCODE), 101);
  EXPECT_EQ(G(NUMM144), 0.0);
}

TEST(McodeControl, EdgeCalculationWaitsForItsCloseFlag) {
  McodeScan m;
  m.request(115, {.Q = 2});
  m.scan();
  EXPECT_TRUE(G(G_BAUTOFINDEDGECALENABLE));
  EXPECT_EQ(G(G_BAUTOFINDEDGETYPE), 2);
  m.scan(10);
  EXPECT_TRUE(m.pending(115));
  // The calculation reports its end through this flag. The block then acknowledges M115 and clears
  // both the enable and the flag, so that a leftover one does not end the next request early.
  G(G_BAUTOFINDEDGECALCLOSE) = 1;
  m.scan();
  EXPECT_FALSE(m.pending(115));
  EXPECT_FALSE(G(G_BAUTOFINDEDGECALENABLE));
  EXPECT_FALSE(G(G_BAUTOFINDEDGECALCLOSE));
}

TEST(McodeControl, CycleStartIsAcknowledgedWhenThePanelClearsIt) {
  McodeScan m;
  m.request(116);
  m.scan(5);
  EXPECT_TRUE(G(G_BCYCLESTART));
  EXPECT_TRUE(m.pending(116));
  // Here the command flag is itself the reply: the block sets it at the request and keeps M116
  // pending until it reads 0 again.
  m.seg.put<uint8_t>(3620616, 0);  // the panel, through the cell
  m.scan();
  EXPECT_FALSE(m.pending(116));
}

TEST(McodeControl, HeightCheckRaisesTheAlarmOnlyWithTheCheckOn) {
  struct Case {
    bool check_on;
    double height;
    bool alarm;
  } cases[] = {{false, 0.1, false}, {true, 0.1, true}, {true, 0.9, false}};
  // The first two cases share the height 0.1, so the check switch alone decides between them; the
  // last two share the switch, so the height decides. The sensor value is copied and the request
  // acknowledged in all three, with or without the alarm.
  for (const Case& c : cases) {
    McodeScan m;
    G(G_BOPENCHECKZAXISHEIGHTABNORMALERROR) = c.check_on;
    G(G_DCALIBRATEHEIGHT) = 1.0;
    G(G_DZAXISCALHEIGHTCOEFFICIENT) = 0.5;
    G(G_FZAXISHEIGHT) = c.height;
    G(G_NIZSENSORVALUE) = 4711;
    m.request(135);
    m.scan();
    EXPECT_EQ(G(G_BZAXISHEIGHTABNORMALERROR), c.alarm) << c.check_on << " " << c.height;
    EXPECT_EQ(G(G_NZLIFTSENSOR), 4711u);
    EXPECT_FALSE(m.pending(135));
  }
}

TEST(McodeControl, ForcedTargetsAndDisabledBlockAreLeftAlone) {
  McodeScan m;
  // Two separate locks are tried: the forced flag sits on the global, the keep flag on this
  // block's reference to it, and either one stops the write. The velocity has neither and still
  // receives 10, so the guard works per target and not per request.
  GLOBAL__G_BZAXISABSMOVEM->flags = PLC_FLAG_FORCED;
  m.ctl.G_DZAXISABSMOVEPOSM.flags = PLC_FLAG_KEEP;
  m.request(112, {.P = 5, .Q = 10});
  m.scan();
  EXPECT_FALSE(G(G_BZAXISABSMOVEM));
  EXPECT_EQ(G(G_DZAXISABSMOVEPOSM), 0.0);
  EXPECT_EQ(G(G_DZAXISABSMOVEVELM), 10.0);

  // A disabled block reports ENO 0 and touches nothing else: M113 stays pending and the recorded
  // code remains the 112 from before.
  m.ctl.EN.value = 0;
  m.request(113, {.P = 4});
  m.scan();
  EXPECT_FALSE(m.ctl.ENO.value);
  EXPECT_TRUE(m.pending(113));
  EXPECT_EQ(G(G_NCURMCODE), 112);
}

}  // namespace
