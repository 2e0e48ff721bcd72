// The edge detector and the three edge-finding blocks, scan by scan. The test plays Z (measured gap,
// position, following) and the motion controller (XY speed and position).
#include <gtest/gtest.h>

#include "plc/program/protection/tests/protection_fixture.h"

namespace {

using DetectorBlock = ProtectionBlock<FC_FINDEDGE, FC_FINDEDGE_init__, FC_FINDEDGE_body__>;
struct Detector : DetectorBlock {
  Detector() { setup(1); }
  void setup(INT type) {
    restart();
    SETL(G_FZFOLLOWHEIGHT, 1.0);
    block.EXECUTE.value = 1;
    block.FINEDGETYPE.value = type;
    block.FINEDGTONTIME.value = 30;
    block.BODEREDGE.value = 2.0;
    block.BODEREDGETIME.value = 5;
  }
  // One scan with the gap and Z position fed as the owning blocks feed them.
  void sample(LREAL gap, LREAL z) {
    height(gap);
    block.ZAXISCAPHEIGHT.value = gap;
    block.ZCOORDINATE.value = z;
    scan();
  }
  // Scans with the given gap and Z until the edge is found; the scans it took, or -1.
  template <class Z>
  int scans_to_edge(LREAL gap, Z z_of, int limit) {
    for (int i = 1; i <= limit; ++i) {
      sample(gap, z_of(i));
      if (block.BFINEDG.value) return i;
    }
    return -1;
  }
};

TEST_F(Detector, ThresholdFindsTheEdgeAfterItsTimeAndIgnoresTheTrend) {
  const auto still = [](int) { return -5.0; };
  EXPECT_EQ(scans_to_edge(3.0, still, 50), -1) << "at border + set height exactly";
  EXPECT_EQ(scans_to_edge(3.1, still, 50), 6) << "5 ms above, found in the scan after";
  EXPECT_TRUE(block.FINEDGTEST1.value);
  EXPECT_FALSE(block.FINEDGTEST0.value);
  EXPECT_TRUE(G(G_BFINEDGTEST1));

  // Type 1 ignores a falling Z and a rising gap below the threshold.
  setup(1);
  int n = 0;
  EXPECT_EQ(scans_to_edge(2.9, [&](int i) { return -5.0 - 0.1 * (n = i); }, 100), -1);

  // EXECUTE falling clears the latch.
  setup(1);
  ASSERT_GT(scans_to_edge(4.0, still, 50), 0);
  block.EXECUTE.value = 0;
  scan();
  EXPECT_FALSE(block.BFINEDG.value);
  EXPECT_FALSE(block.FINEDGTEST1.value);
}

TEST_F(Detector, TrendNeedsItsTimeInFiveMsWindows) {
  setup(0);
  // Z falls and the gap grows window by window: the trend holds from the second window on.
  int found = -1;
  for (int i = 1; i <= 100 && found < 0; ++i) {
    sample(1.0 + 0.01 * i, -5.0 - 0.01 * i);
    if (block.BFINEDG.value) found = i;
  }
  ASSERT_GT(found, 30);
  EXPECT_LE(found, 42);
  EXPECT_TRUE(block.FINEDGTEST0.value);
  EXPECT_TRUE(G(G_BFINEDGECAPHIGHTRISE));
  EXPECT_TRUE(G(G_BFINEDGEZCOORDINATEDOWN));

  // A steady gap and Z at the set height: no trend, no edge even far above the threshold time.
  setup(0);
  EXPECT_EQ(scans_to_edge(1.0, [](int) { return -5.0; }, 200), -1);
}

TEST_F(Detector, InvalidSamplesCountAsRiseAndFall) {
  setup(0);
  sample(1.0, -5.0);
  // Gap samples below 0.2 (lost contact) while Z stands still.
  const int n = scans_to_edge(0.1, [](int) { return -5.0; }, 60);
  EXPECT_GE(n, 30);
  EXPECT_LE(n, 40);
  EXPECT_TRUE(block.CAPHIGHTRISE.value);
  EXPECT_TRUE(block.ZCOORDINATEDOWN.value);
  EXPECT_GE(block.CAPHEIGHTDATAAVE.value, 0.2) << "the invalid samples were replaced by the previous mean";
}

TEST_F(Detector, AGapJumpingFromZeroIsAnEdgeOnlyWithinTheWindow) {
  setup(0);
  sample(0.0, -5.0);
  EXPECT_EQ(scans_to_edge(1.6, [](int) { return -5.0; }, 5), -1);
  // Held 5 ms above set height + 0.5 right after leaving 0.0.
  setup(0);
  sample(0.0, -5.0);
  sample(1.6, -5.0);
  const int n = scans_to_edge(1.6, [](int) { return -5.0; }, 20);
  EXPECT_GE(n, 4);
  EXPECT_LE(n, 6);
  EXPECT_TRUE(G(G_BFINEDGEZ0));
  // Not above set height + 0.5, or too late: nothing from the watcher.
  setup(0);
  sample(0.0, -5.0);
  sample(1.5, -5.0);
  EXPECT_EQ(scans_to_edge(1.5, [](int) { return -5.0; }, 10), -1);
  setup(0);
  sample(0.0, -5.0);
  for (int i = 0; i < 100; ++i) sample(1.2, -5.0);
  EXPECT_EQ(scans_to_edge(1.6, [](int) { return -5.0; }, 10), -1);
}

TEST_F(Detector, ACorruptedWindowIndexStaysInTheWindow) {
  block.HEADIDX.value = 32000;
  sample(1.0, -5.0);
  EXPECT_EQ(block.HEADIDX.value, 0);
  block.HEADIDX.value = -200;
  sample(1.0, -5.0);
  EXPECT_EQ(block.HEADIDX.value, 0);
}

// --- the M-code blocks ---

template <class B, void (*Init)(B*, BOOL), void (*Body)(B*)>
struct Search : ProtectionBlock<B, Init, Body> {
  using Base = ProtectionBlock<B, Init, Body>;
  Search() { following(); }
  // Following at 1.0 with the program running, on the sheet at XY speed 20.0 at X 100.0, Y 50.0.
  void following() {
    SETL(G_FZFOLLOWHEIGHT, 1.0);
    SETL(G_DFOLLOWHEIGHTM, 1.0);
    SETL(G_DCURPLCSTATE, 1.0);
    SETL(G_FLIFTCOORD, -2.0);
    SETL(G_FICURRENTCOORDX, 100.0);
    SETL(G_FICURRENTCOORDY, 50.0);
    this->xy_speed(20.0);
    this->height(1.0);
    this->axis_state(kAxisFollowing);
    G(G_ZEDGEVIBRATIONSUPPRESSION).ENABLE.value = 1;
  }
  bool detecting() const { return this->block.FINDEDGE.EXECUTE.value && G(G_ZFOLLOWIN).DISABLENEGATIVE.value; }
  bool lift_requested() const { return G(G_BZAXISUPLIFTM143) && GL(G_DM143POS) == -2.0; }
  // Runs off the sheet: the gap grows past the border; the scans until the edge output pulses, or -1.
  int run_off(LREAL gap, int limit = 100) {
    this->height(gap);
    for (int i = 1; i <= limit; ++i) {
      this->scan();
      if (G(G_BOFINDEAGE)) return i;
    }
    return -1;
  }
};

using AutoCropBlock = Search<FB_AUTOCROP, FB_AUTOCROP_init__, FB_AUTOCROP_body__>;
struct AutoCrop : AutoCropBlock {
  void m113(LREAL border) {
    SETL(G_DBODER, border);
    G(G_AUTOCROPTRIG) = 1;
    scan();
  }
};

TEST_F(AutoCrop, CutsToTheEdgeThenLiftsAndSwitchesLaserOff) {
  G(G_BLASERCUTTINGENABLE) = 1;
  m113(2.0);
  EXPECT_FALSE(G(G_AUTOCROPTRIG)) << "the request is taken";
  scan(2);
  EXPECT_TRUE(detecting());
  EXPECT_EQ(G(G_ZEDGEVIBRATIONSUPPRESSION).ENABLE.value, 0);
  EXPECT_FALSE(G(G_BFINDEAGEFOLLOWALARM));

  EXPECT_GT(run_off(3.5), 0);
  EXPECT_TRUE(lift_requested());
  scan();
  EXPECT_FALSE(G(G_BOFINDEAGE)) << "a one-scan pulse";
  EXPECT_FALSE(G(G_BLASERCUTTINGENABLE));
  EXPECT_FALSE(detecting());
  EXPECT_EQ(G(G_ZFOLLOWIN).DISABLENEGATIVE.value, 0);
  scan(2);
  EXPECT_EQ(block.G_AUTOCROPSTATUS.value, 0);
}

TEST_F(AutoCrop, SearchStallsAtSpeedTwoOrWhenTheProgramIsNotRunning) {
  m113(2.0);
  scan(2);
  for (const LREAL speed : {2.0, 0.0}) {
    xy_speed(speed);
    EXPECT_EQ(run_off(5.0, 50), -1) << speed;
    EXPECT_FALSE(detecting());
  }
  xy_speed(20.0);
  SETL(G_DCURPLCSTATE, 2.0);
  EXPECT_EQ(run_off(5.0, 50), -1);
  SETL(G_DCURPLCSTATE, 1.0);
  EXPECT_GT(run_off(5.0, 50), 0) << "resumes when the speed rises";
}

TEST_F(AutoCrop, NotFollowingRaisesTheAlarmAfter100MsAndSearchesAnyway) {
  height(10.0);  // far above the border: not following
  m113(2.0);
  scan(98);
  EXPECT_FALSE(G(G_BFINDEAGEFOLLOWALARM));
  scan(2);
  EXPECT_TRUE(G(G_BFINDEAGEFOLLOWALARM));
  EXPECT_EQ(block.G_AUTOCROPSTATUS.value, 10);
}

TEST_F(AutoCrop, AResetEndsTheSearch) {
  m113(2.0);
  scan(2);
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  G(G_BPLCRESETBUFFER) = 0;
  EXPECT_EQ(run_off(5.0, 50), -1);
  EXPECT_EQ(block.G_AUTOCROPSTATUS.value, 0);
}

// A program stop, an emergency stop and a reset end a crop for good: a later edge pulses nothing and
// raises no lift.
TEST_F(AutoCrop, AStopOrAnEmergencyStopEndsTheSearchAsTheResetDoes) {
  for (BOOL* end : {&G(G_BPLCSTOPBUFFER), &G(G_BCONTROLPANELEMERGENCYSTOP)}) {
    height(1.0);
    m113(2.0);
    scan(2);
    ASSERT_TRUE(detecting());
    *end = 1;
    scan();
    *end = 0;
    EXPECT_EQ(run_off(5.0, 50), -1);
    EXPECT_FALSE(G(G_BZAXISUPLIFTM143));
    EXPECT_EQ(block.G_AUTOCROPSTATUS.value, 0);
  }
}

using PointsBlock = Search<FB_AUTOPARALLE, FB_AUTOPARALLE_init__, FB_AUTOPARALLE_body__>;
struct EdgePoints : PointsBlock {
  void m114(INT point, LREAL border) {
    G(G_NAUTOFINDEDGEPOINTNUM) = point;
    SETL(G_DAUTOFINDEDGEBORDER, border);
    G(M).ENABLE[14] = 1;
    G(G_BAUTOFINDEDGEENABLE) = 1;
    scan();
  }
  // One M114 point at X, Y: search, edge, back on the sheet.
  void point(INT n, LREAL x, LREAL y) {
    height(1.0);
    m114(n, 2.0);
    scan(2);
    SETL(G_FICURRENTCOORDX, x);
    SETL(G_FICURRENTCOORDY, y);
    ASSERT_GT(run_off(4.0), 0);
    height(1.0);
    scan(5);
  }
};

TEST_F(EdgePoints, M114RecordsPointNAndM115PublishesAllSix) {
  // Four points of an earlier run.
  for (int n = 3; n <= 6; ++n) point(static_cast<INT>(n), 10.0 * n, -10.0 * n);
  point(1, 100.0, 50.0);
  EXPECT_TRUE(lift_requested());
  EXPECT_EQ(G(M).ENABLE[14], 0) << "acknowledged once following";
  EXPECT_EQ(G(G_ZFOLLOWIN).DISABLENEGATIVE.value, 1) << "left on after the point";
  point(2, 200.0, 60.0);
  point(7, 999.0, 999.0);  // searches and lifts, records nothing
  EXPECT_EQ(GL(G_X1), 0.0) << "nothing published before M115";

  G(G_BAUTOFINDEDGECALENABLE) = 1;
  scan();
  const LREAL xs[] = {GL(G_X1), GL(G_X2), GL(G_X3), GL(G_X4), GL(G_X5), GL(G_X6)};
  const LREAL ys[] = {GL(G_Y1), GL(G_Y2), GL(G_Y3), GL(G_Y4), GL(G_Y5), GL(G_Y6)};
  const LREAL want_x[] = {100.0, 200.0, 30.0, 40.0, 50.0, 60.0};
  const LREAL want_y[] = {50.0, 60.0, -30.0, -40.0, -50.0, -60.0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(xs[i], want_x[i]) << i;
    EXPECT_EQ(ys[i], want_y[i]) << i;
  }
  EXPECT_TRUE(G(G_BAUTOFINDEDGECALENABLE)) << "M115 is answered from outside the program";

  // A reset clears the requests, not the points.
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  G(G_BPLCRESETBUFFER) = 0;
  EXPECT_FALSE(G(G_BAUTOFINDEDGECALENABLE));
  EXPECT_EQ(block.DX[0].value, 100.0);
  EXPECT_EQ(block.DY[5].value, -60.0);
}

// A program stop, an emergency stop and a reset end an M114 search: nothing of it lives on into a
// later program (no edge pulse, no lift, no point recorded).
TEST_F(EdgePoints, AStopAnEmergencyStopOrAResetEndsTheSearch) {
  for (BOOL* end : {&G(G_BPLCSTOPBUFFER), &G(G_BCONTROLPANELEMERGENCYSTOP), &G(G_BPLCRESETBUFFER)}) {
    height(1.0);
    m114(1, 2.0);
    scan(2);
    ASSERT_TRUE(detecting());
    *end = 1;
    scan();
    *end = 0;
    scan(5);
    EXPECT_EQ(block.NMOVESTATE.value, 0);
    EXPECT_EQ(run_off(5.0, 50), -1) << "no edge pulse";
    EXPECT_FALSE(G(G_BZAXISUPLIFTM143)) << "no lift";
    EXPECT_EQ(block.DX[0].value, 0.0) << "no point";
  }
}

TEST_F(EdgePoints, NotFollowingAbandonsThePointAfter500Ms) {
  height(10.0);
  m114(1, 2.0);
  scan(498);
  EXPECT_EQ(G(M).ENABLE[14], 1);
  scan(2);
  EXPECT_EQ(G(M).ENABLE[14], 0);
  EXPECT_TRUE(G(G_BFINDEAGEFOLLOWALARM));
  EXPECT_EQ(block.NMOVESTATE.value, 0);
  EXPECT_EQ(run_off(10.0, 50), -1);
  EXPECT_EQ(block.DX[0].value, 0.0);
}

TEST_F(EdgePoints, SearchStallsAtSpeedFive) {
  m114(1, 2.0);
  scan(2);
  xy_speed(5.0);
  EXPECT_EQ(run_off(4.0, 50), -1);
  EXPECT_EQ(G(G_ZFOLLOWIN).DISABLENEGATIVE.value, 0);
  xy_speed(5.1);
  EXPECT_GT(run_off(4.0, 50), 0);
}

TEST_F(EdgePoints, APauseDuringASearchLiftsAndFollowsAgainOnStart) {
  G(G_BFINDEDEGESTATUSFB) = 1;
  G(G_NIMOTIONTYPE) = 5;
  m114(1, 2.0);
  scan(2);
  G(G_BPLCPAUSEBUFFER) = 1;
  scan();
  G(G_BPLCPAUSEBUFFER) = 0;
  EXPECT_TRUE(G(G_BOCNCMOVEDISABLE));
  scan(3);
  EXPECT_FALSE(G(G_BZLIFTINGEXECUTE)) << "waits for Z to stand still";
  axis_state(kAxisStandstill);
  scan(2);
  EXPECT_TRUE(G(G_BZLIFTINGEXECUTE));
  G(G_BZLIFTINGDONE) = 1;
  scan(2);
  EXPECT_FALSE(G(G_BZLIFTINGEXECUTE));
  scan(5);
  EXPECT_FALSE(G(G_BZFOLLOWEXECUTE)) << "waits for the start";
  SETL(G_DFOLLOWHEIGHTM, 1.5);
  G(G_BPLCSTARTBUFFER) = 1;
  scan();
  G(G_BPLCSTARTBUFFER) = 0;
  scan();
  EXPECT_TRUE(G(G_BZFOLLOWEXECUTE));
  EXPECT_EQ(GL(G_FZFOLLOWHEIGHT), 1.5);
  G(G_BZFOLLOWDONE) = 1;
  scan(2);
  EXPECT_FALSE(G(G_BOCNCMOVEDISABLE));
  EXPECT_EQ(block.NPLCPAUSESTATE.value, 0);
}

using OffBoardBlock = Search<FB_OFFBOARDCROP, FB_OFFBOARDCROP_init__, FB_OFFBOARDCROP_body__>;
struct OffBoard : OffBoardBlock {
  void m142(bool a, LREAL cutting_speed = 1000.0) {
    SETL(G_FOCUTTINGSPEED, cutting_speed);
    SETL(G_DBORDERFORCUTEDGE, 2.0);
    (a ? G(G_OFFBOARDCROPFINDEAGEA) : G(G_OFFBOARDCROPFINDEAGEB)) = 1;
    scan();
  }
};

TEST_F(OffBoard, ASlowCuttingSpeedRefusesTheRequest) {
  G(G_BLASERCUTTINGENABLE) = 1;
  m142(true, 99.0);
  EXPECT_TRUE(G(G_OFFBOARDCROPSPEEDERROR));
  EXPECT_EQ(run_off(5.0, 50), -1);
  EXPECT_TRUE(G(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(block.AUTOCROPSTATUS.value, 0);
}

TEST_F(OffBoard, VariantAFindsTheBoardEdgeAndTracksTheHighestZ) {
  SETL(G_FZCOORDINATE, -8.0);
  m142(true);
  scan(2);
  SETL(G_FZCOORDINATE, -3.0);
  scan();
  SETL(G_FZCOORDINATE, -6.0);
  ASSERT_GT(run_off(4.0), 0);
  EXPECT_TRUE(lift_requested());
  EXPECT_EQ(GL(G_DXBOARDPOS), 100.0);
  EXPECT_EQ(GL(G_DYBOARDPOS), 50.0);
  EXPECT_EQ(GL(G_FMAXZCOORDINATEAUTOCROP), -3.0);
  scan();
  EXPECT_FALSE(G(G_BOFINDEAGE));
  EXPECT_FALSE(detecting());
}

TEST_F(OffBoard, VariantASearchesSlowOnlyAfterFiveMm) {
  m142(true);
  scan(2);
  xy_speed(2.0);  // 2 mm of path per 1000 scans
  scan(2000);
  EXPECT_FALSE(detecting()) << "4 mm travelled";
  scan(600);
  EXPECT_TRUE(detecting()) << "past 5 mm";
}

TEST_F(OffBoard, VariantBSearchesWhileFollowingAndSwitchesLaserOff) {
  G(G_BLASERCUTTINGENABLE) = 1;
  m142(false);
  EXPECT_EQ(run_off(4.0, 50), -1) << "not before following is done";
  G(G_BZFOLLOWDONE) = 1;
  height(1.0);
  scan(2);
  ASSERT_GT(run_off(4.0), 0);
  scan();
  EXPECT_FALSE(G(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(G(G_ZFOLLOWIN).DISABLENEGATIVE.value, 0);
}

TEST_F(OffBoard, FollowingStartsFiftyMmAfterPiercingOffTheBoard) {
  __GET_GLOBAL_CURUSELAYEROBJ()->DIRECUT_CUTTING.FCUTTING_HEIGHT = 0.8;
  height(0.0);
  xy_speed(1000.0);  // 1 mm a scan
  G(G_BOFFBOARDCROPENABLE) = 1;
  scan(50);
  EXPECT_FALSE(G(G_BZFOLLOWEXECUTE));
  height(8.0);  // not above the sheet yet
  scan(5);
  EXPECT_FALSE(G(G_BZFOLLOWEXECUTE));
  height(7.0);
  scan();
  EXPECT_TRUE(G(G_BZFOLLOWEXECUTE));
  EXPECT_EQ(GL(G_FZFOLLOWHEIGHT), 0.8);

  // Dry run: no follow start.
  G(G_BZFOLLOWEXECUTE) = 0;
  G(G_BOFFBOARDCROPENABLE) = 0;
  scan();
  G(G_BDRYRUNENABLE) = 1;
  G(G_BOFFBOARDCROPENABLE) = 1;
  scan(100);
  EXPECT_FALSE(G(G_BZFOLLOWEXECUTE));
}

// --- the photoelectric edge points (a block type no program runs) ---

using PhotoBlock =
    ProtectionBlock<FB_PHOTOELECTRICITYFINDEDGE, FB_PHOTOELECTRICITYFINDEDGE_init__, FB_PHOTOELECTRICITYFINDEDGE_body__>;
struct Photo : PhotoBlock {
  Photo() {
    SETL(G_DCURPLCSTATE, 1.0);
    SETL(G_FLIFTCOORD, -2.0);
    xy_speed(20.0);
  }
  void m114(INT point) {
    G(G_NAUTOFINDEDGEPOINTNUM) = point;
    G(M).ENABLE[14] = 1;
    G(G_BAUTOFINDEDGEENABLE) = 1;
    scan();
  }
  void sensor(bool on) { G(G_BIPHOTOELECTRICITYFINDEDGEFILTER) = on; }
  // The sensor sees the edge at X, Y: the scans until the edge output pulses, or -1.
  int edge_at(LREAL x, LREAL y, int limit = 20) {
    SETL(G_FICURRENTCOORDX, x);
    SETL(G_FICURRENTCOORDY, y);
    sensor(true);
    for (int i = 1; i <= limit; ++i) {
      scan();
      if (G(G_BOFINDEAGE)) return i;
    }
    return -1;
  }
};

TEST_F(Photo, M114IsAnsweredAtOnceAndTheSensorRecordsThePoint) {
  m114(2);
  EXPECT_EQ(G(M).ENABLE[14], 0);
  EXPECT_FALSE(G(G_BAUTOFINDEDGEENABLE));
  EXPECT_EQ(block.NMOVESTATE.value, 15);

  // The search waits while slow, with the program not running, or with the sensor dark.
  struct Stall {
    const char* what;
    LREAL speed, plc_state;
  };
  for (const Stall& c : {Stall{"speed 5.0", 5.0, 1.0}, Stall{"program not running", 20.0, 2.0}}) {
    xy_speed(c.speed);
    SETL(G_DCURPLCSTATE, c.plc_state);
    EXPECT_EQ(edge_at(70.0, 80.0), -1) << c.what;
  }
  xy_speed(20.0);
  SETL(G_DCURPLCSTATE, 1.0);
  sensor(false);
  scan(20);
  EXPECT_FALSE(G(G_BOFINDEAGE)) << "sensor dark";
  EXPECT_EQ(block.NMOVESTATE.value, 15);
  ASSERT_EQ(edge_at(100.0, 50.0), 1);
  EXPECT_EQ(block.DX[1].value, 100.0);
  EXPECT_EQ(block.DY[1].value, 50.0);
  EXPECT_FALSE(G(G_BZAXISUPLIFTM143)) << "the lift follows in the end state";
  scan();
  EXPECT_FALSE(G(G_BOFINDEAGE)) << "a one-scan pulse";
  EXPECT_TRUE(G(G_BZAXISUPLIFTM143));
  EXPECT_EQ(GL(G_DM143POS), -2.0);
  scan(2);
  EXPECT_EQ(block.NMOVESTATE.value, 0);
  EXPECT_EQ(edge_at(1.0, 1.0), -1) << "one point per M114";

  // P7 searches and lifts but records nothing; M115 publishes all six.
  sensor(false);
  G(G_BZAXISUPLIFTM143) = 0;
  m114(7);
  ASSERT_GT(edge_at(999.0, 999.0), 0);
  scan();
  EXPECT_TRUE(G(G_BZAXISUPLIFTM143));
  G(G_BAUTOFINDEDGECALENABLE) = 1;
  scan();
  EXPECT_EQ(GL(G_X2), 100.0);
  EXPECT_EQ(GL(G_Y2), 50.0);
  EXPECT_EQ(GL(G_X1), 0.0);
  EXPECT_EQ(GL(G_X6), 0.0);

  // A reset clears the requests, not the points.
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  EXPECT_FALSE(G(G_BAUTOFINDEDGECALENABLE));
  EXPECT_EQ(block.DX[1].value, 100.0);
}

TEST_F(Photo, APauseDuringASearchResumesWithTheAbsoluteMove) {
  G(G_BFINDEDEGESTATUSFB) = 1;
  G(G_NIMOTIONTYPE) = 5;
  axis_state(kAxisStandstill);
  m114(1);
  G(G_BPLCPAUSEBUFFER) = 1;
  scan();
  G(G_BPLCPAUSEBUFFER) = 0;
  EXPECT_TRUE(G(G_BOCNCMOVEDISABLE));
  scan(2);
  ASSERT_TRUE(G(G_BZLIFTINGEXECUTE));
  G(G_BZLIFTINGDONE) = 1;
  scan(5);
  EXPECT_FALSE(G(G_BZAXISABSMOVEM)) << "waits for the start";
  G(G_BPLCSTARTBUFFER) = 1;
  scan();
  G(G_BPLCSTARTBUFFER) = 0;
  scan();
  EXPECT_TRUE(G(G_BZAXISABSMOVEM));
  EXPECT_FALSE(G(G_BZFOLLOWEXECUTE)) << "no following without a height detector";
  scan(5);
  EXPECT_TRUE(G(G_BOCNCMOVEDISABLE)) << "until the move is done";
  G(G_BZABSDONE) = 1;
  scan(2);
  EXPECT_FALSE(G(G_BOCNCMOVEDISABLE));
  EXPECT_EQ(block.NPLCPAUSESTATE.value, 0);
  EXPECT_EQ(block.NMOVESTATE.value, 15) << "the search goes on";
}

}  // namespace
