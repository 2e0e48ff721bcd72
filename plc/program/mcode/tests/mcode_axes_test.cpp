/*
 * Checks the M codes that command axes: each test presets globals, posts a request with its words,
 * scans, and reads the command globals, the alarms and whether the request is still pending. Axis
 * blocks are played by the tests, which write axis states, positions and confirmation flags by
 * hand. A pending request therefore means that the block is still waiting for such a reply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mcode_fixture.h"

namespace {

// Copied bytewise because an LREAL may lie on a 4-byte boundary, where a direct double read could
// be misaligned.
double at(const __ARRAY_OF_LREAL_11& a, int h) {
  double v;
  std::memcpy(&v, &a.table[h], sizeof v);
  return v;
}

TEST(McodeAxes, MovesOfAGeneralAxisGoToItsElementOfTheCommandArrays) {
  McodeScan m;
  G(G_GENERALAXIS3).NCTOPLC.ACTPOS = 25.0;
  // M201 is relative: P is added to the actual position of axis H, 25 + 10 = 35, and the sum goes
  // to element 3.
  m.request(201, {.P = 10, .H = 3, .Q = 500, .K = 0});
  m.scan();
  EXPECT_EQ(at(G(G_DAXISABSPOSITIONARR), 3), 35.0);
  EXPECT_EQ(at(G(G_DAXISABSVELOCITYARR), 3), 500.0);
  EXPECT_TRUE(G(G_BAXISABSEXECUTEARR).table[3]);
  EXPECT_FALSE(m.pending(201));
  // This scan sees entry 201 back at 0, so that the next request makes a new rising edge.
  m.scan();
  m.request(201, {.P = 10, .H = 10, .Q = 20});
  m.scan();
  EXPECT_EQ(at(G(G_DAXISABSPOSITIONARR), 10), 10.0) << "axis 10 has no actual position";

  // The words all differ, so a value that lands in the wrong array shows up.
  m.request(203, {.P = 4, .H = 5, .Q = 6, .I = 7, .J = 8, .K = 1});
  m.scan();
  EXPECT_TRUE(G(G_BCLAMPEXECUTEARR).table[5]);
  EXPECT_EQ(at(G(G_DTORQUEARR), 5), 7.0);
  EXPECT_EQ(at(G(G_DTORQUERAMPARR), 5), 8.0);
  EXPECT_EQ(at(G(G_DCLAMPPOSARR), 5), 4.0);
  EXPECT_EQ(at(G(G_DVELOCITYARR), 5), 6.0);
  EXPECT_TRUE(m.pending(203)) << "K1: the axis block acknowledges";

  m.request(200, {.H = 0, .I = 0, .J = 1});
  m.scan();
  EXPECT_TRUE(G(G_BAXISJOGBACKWARDENABLEARR).table[0]);
  EXPECT_FALSE(G(G_BAXISJOGFORWARDENABLEARR).table[0]);
}

TEST(McodeAxes, ASwitchInTheWrongStateRaisesItsAlarmAndTheRequestWaits) {
  struct Case {
    double I;
    int slot, number;
  };
  for (const Case& c : {Case{0, 233, 971}, Case{1, 234, 981}, Case{2, 235, 991}}) {
    McodeScan m;
    m.request(205, {.H = 2, .I = c.I, .J = 1});
    m.scan();
    EXPECT_EQ(G(G_ALARM).ALARMARRAY[c.slot], c.number) << c.I;
    EXPECT_TRUE(m.pending(205));
    EXPECT_EQ(G(NUMM205), 1.0);
  }
  McodeScan m;
  G(G_BAXISPOSLIMITFILTERARR).table[2] = 1;
  m.request(205, {.H = 2, .I = 1, .J = 1, .K = 0});
  m.scan();
  EXPECT_FALSE(m.pending(205));
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[234], 0);
}

TEST(McodeAxes, AHomingCheckWithAnAxisNotHomedRaises1012AndWaits) {
  McodeScan m;
  G(G_GENERALAXIS1).NCTOPLC.HOMINGSTATE = 1;
  m.request(206);
  m.scan();
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[239], 1012);
  EXPECT_TRUE(m.pending(206));
  EXPECT_EQ(G(G_NCURMCODE), 206);
}

TEST(McodeAxes, TheFlyCutTypeGatesItsCodesOnAFlyCutLineOnly) {
  McodeScan m;
  G(G_NMACHINETYPE) = 1;
  G(G_DFLYCUTTYPE) = 0;
  m.request(505, {.P = 1});
  m.request(504, {.P = 0, .H = 600, .Q = 80});
  m.scan();
  EXPECT_FALSE(m.pending(505));
  EXPECT_FALSE(G(G_BFLYCUTMASTERABSEXECUTE)) << "unserved";
  EXPECT_FALSE(m.pending(504));
  EXPECT_TRUE(G(G_BFLYCUTSLAVEABSEXECUTE));
  EXPECT_EQ(G(G_FFLYCUTSLAVEABSPOSITION), 80.0);
  // Q reaches the position unchanged, while H 600 comes out as a sixtieth, 10.
  EXPECT_EQ(G(G_FFLYCUTSLAVEABSVELOCITY), 10.0);

  G(G_NMACHINETYPE) = 0;
  m.scan();
  m.request(500);
  m.scan(5);
  EXPECT_TRUE(m.pending(500)) << "not a fly-cut line: waits for the reset";
  EXPECT_FALSE(G(G_BFLYCUTGEARINEXECUTE));
}

TEST(McodeAxes, SpeedMovesWithoutTheOptionAreAcknowledgedUnservedAndOtherwiseWaitForTheirAxes) {
  {
    McodeScan m;
    for (int code : {508, 509, 510, 511}) m.request(code, {.P = 3});
    m.scan();
    for (int code : {508, 509, 510, 511}) EXPECT_FALSE(m.pending(code)) << code;
    EXPECT_FALSE(G(G_BVMOVEVELEXECUTE) || G(G_BBMOVEVELEXECUTE) || G(G_BVMOVEVELSTOPEXECUTE) ||
                 G(G_BFLYCUTLOADGEARINEXECUTE) || G(G_BFLYCUTBGEAROUTEXECUTE));
  }
  // P = 1: the load axis, 2: the B axis, 3: both.
  struct Case {
    double P;
    int32_t load, b;
    bool done;
  };
  // The stop waits for state 2 on the axes P names: P 1 ignores the B axis, so load 0 with B 2
  // still waits, and P 3 needs both.
  for (const Case& c : {Case{1, 2, 0, true}, Case{1, 0, 2, false}, Case{2, 0, 2, true}, Case{3, 2, 0, false},
                        Case{3, 2, 2, true}}) {
    McodeScan m;
    G(G_BOPENVBMOVEVEL) = 1;
    m.request(509, {.P = c.P});
    m.scan();
    EXPECT_EQ(G(G_BVMOVEVELSTOPEXECUTE), c.P != 2);
    EXPECT_EQ(G(G_BBMOVEVELSTOPEXECUTE), c.P != 1);
    EXPECT_TRUE(m.pending(509));
    G(AXIS_FLYCUTLOAD).NCTOPLC.AXISSTATE = c.load;
    G(G_BAXIS).NCTOPLC.AXISSTATE = c.b;
    m.scan();
    EXPECT_EQ(m.pending(509), !c.done) << c.P << " " << c.load << " " << c.b;
  }
  McodeScan m;
  G(G_BOPENVBMOVEVEL) = 1;
  m.request(510, {.P = 1});
  m.scan();
  EXPECT_TRUE(G(G_BFLYCUTLOADGEARINEXECUTE));
  // Gear-in waits for state 8, not for the state 2 that ends a stop.
  G(AXIS_FLYCUTLOAD).NCTOPLC.AXISSTATE = 8;
  m.scan();
  EXPECT_FALSE(m.pending(510));
}

TEST(McodeAxes, TheIntervalCountsRunningScansBetweenM519AndM520) {
  McodeScan m;
  G(G_DCURPLCSTATE) = 1.0;
  m.request(519);
  m.scan(1500);
  G(G_DCURPLCSTATE) = 2.0;
  m.scan(300);
  G(AXIS_FLYCUTSLAVE).NCTOPLC.ACTPOS = 12.0;
  m.request(520);
  m.scan();
  // Only the 1500 scans with state 1.0 count, at 0.001 each, giving 1.5; the 300 scans with state
  // 2.0 add nothing.
  EXPECT_DOUBLE_EQ(G(G_DTIMEM520), 1.5);
  EXPECT_TRUE(G(G_BPIDMASTERVEL));
  EXPECT_EQ(G(G_DFLYCUTGEARSLAVEPOS2), 12.0);
  EXPECT_FALSE(m.ctl.BTON519ENABLE.value);
}

TEST(McodeAxes, TheSwitchAxisConfirmationClearsM524) {
  McodeScan m;
  G(G_BM524CLOSE) = 1;
  m.request(524);
  m.scan();
  EXPECT_FALSE(m.pending(524));
  EXPECT_FALSE(G(G_BM524CLOSE));

  // The first request consumed the flag, so this one has to wait for a new confirmation.
  m.request(524);
  m.scan(5);
  EXPECT_TRUE(m.pending(524));
  G(G_BM524CLOSE) = 1;  // the switch axis block
  m.scan();
  EXPECT_FALSE(m.pending(524));
}

}  // namespace
