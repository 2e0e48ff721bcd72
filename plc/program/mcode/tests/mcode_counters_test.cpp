/*
 * Presets counters and inputs as globals, runs scans, then reads the counts back. Output counts
 * follow level changes between scans, so each new level needs its own scan. Non-zero presets show
 * which counts a program start or a reset clears.
 */
#include <gtest/gtest.h>

#include "mcode_fixture.h"

namespace {

TEST(McodeCounters, CountTheSwitchingOfTheThreeOutputs) {
  McodeScan m;
  // Repeated levels add nothing: rises at the first and fifth scans give 2, the single fall gives
  // 1.
  for (const BOOL p0 : {1, 1, 0, 0, 1, 1}) {
    G(G_BIFLYCUTOPENLIGHTM62P0) = p0;
    m.scan();
  }
  for (const BOOL p1 : {1, 0, 1, 0}) {
    G(G_BIFLYCUTENABLEM64P1) = p1;
    m.scan();
  }
  G(G_BIMICROCONNECTOPENLIGHTM62P5) = 1;
  m.scan();
  EXPECT_EQ(G(M62P0NUM), 2.0);
  EXPECT_EQ(G(M63P0NUM), 1.0);
  EXPECT_EQ(G(M64P1NUM), 2.0);
  EXPECT_EQ(G(M65P1NUM), 2.0);
  EXPECT_EQ(G(M62P5NUM), 1.0);
  EXPECT_EQ(G(M63P5NUM), 0.0);
}

TEST(McodeCounters, ProgramStartZeroesThisProgramsCountsOnceBeforeCountingItself) {
  McodeScan m;
  G(NUMM101) = 7;
  G(NUMM102) = 3;
  G(NUMM103) = 2;
  G(NUMM170) = 1;
  G(NUMM206) = 4;
  G(M62P0NUM) = 5;
  G(G_UPLIFTNUM) = 9;
  // The M102 and M103 totals survive the zeroing, so 3 becomes 4, not 1.
  m.request(102);
  m.scan();
  EXPECT_EQ(G(NUMM102), 4.0) << "counted after the zeroing";
  EXPECT_EQ(G(NUMM103), 2.0);
  for (double v : {G(NUMM101), G(NUMM170), G(NUMM206), G(M62P0NUM), G(G_UPLIFTNUM)}) EXPECT_EQ(v, 0.0);

  // A request held over many scans (M forced: nothing acknowledges it) zeroes once.
  McodeScan held;
  GLOBAL__M->flags = PLC_FLAG_FORCED;
  held.request(102);
  held.scan();
  // Written after the first scan, these values would be lost if the held request zeroed again.
  G(NUMM101) = 5;
  G(M62P0NUM) = 6;
  held.scan(20);
  EXPECT_TRUE(held.pending(102));
  EXPECT_EQ(G(NUMM101), 5.0);
  EXPECT_EQ(G(M62P0NUM), 6.0);
  EXPECT_EQ(G(NUMM102), 1.0);
}

TEST(McodeCounters, ResetZeroesOnlyProgramStartsAndEnds) {
  McodeScan m;
  G(NUMM101) = 7;
  G(NUMM102) = 3;
  G(NUMM103) = 2;
  G(M62P0NUM) = 5;
  G(G_BPLCRESETBUFFER) = 1;
  m.scan();
  EXPECT_EQ(G(NUMM102), 0.0);
  EXPECT_EQ(G(NUMM103), 0.0);
  EXPECT_EQ(G(NUMM101), 7.0);
  EXPECT_EQ(G(M62P0NUM), 5.0);
}

}  // namespace
