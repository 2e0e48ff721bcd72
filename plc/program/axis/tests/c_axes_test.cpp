// The C-axis block types: the power block's requests and following errors, and the executor's calls
// of the global motion instances against a stand-in NC memory segment.
#include "plc/program/axis/c_axes.h"

#include <gtest/gtest.h>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/runtime/plc_module_params.h"

namespace {

using PowerFixture = BlockFixture<FB_C1C2AXISPOWER, FB_C1C2AXISPOWER_init__, FB_C1C2AXISPOWER_body__>;

// ERROR withdraws ENABLE only from the instance that reports it: C1 loses it while C2, requested
// alike, keeps it. The repeated scans show that the standing request does not raise it again.
TEST_F(PowerFixture, AnInstanceReportingAnErrorHasItsEnableDroppedEveryScan) {
  MC_POWER& c1 = G(G_C1POWER);
  MC_POWER& c2 = G(G_C2POWER);
  G(G_BC1POWERENABLE) = 1;
  G(G_BC2POWERENABLE) = 1;
  G(G_BC1POSENABLE) = 1;  // C1's positive limit switch is active
  c1.ERROR.value = 1;
  for (int i = 0; i < 3; ++i) {
    scan();
    EXPECT_EQ(c1.ENABLE.value, 0);
    EXPECT_EQ(c2.ENABLE.value, 1);
  }
  // The active switch blocks one direction only; C1 may still move the negative way.
  EXPECT_EQ(c1.ENABLEPOSITION.value, 0);
  EXPECT_EQ(c1.ENABLENEGATIVE.value, 1);
  // The request was never taken back, so ENABLE returns in the first scan without ERROR.
  c1.ERROR.value = 0;
  scan();
  EXPECT_EQ(c1.ENABLE.value, 1);
  // A forced input keeps its value.
  c2.ENABLE.flags = PLC_FLAG_FORCED;
  // Dropping the request would clear ENABLE, but the forced flag holds it at 1.
  G(G_BC2POWERENABLE) = 0;
  scan();
  EXPECT_EQ(c2.ENABLE.value, 1);
}

// Set minus actual position gives 0.5 for C1, within its limit of 1.0, and 6.0 for C2, above it.
TEST_F(PowerFixture, FollowingErrorAlarmsAboveTheirLimit) {
  G(AXIS_C1).NCTOPLC.ACTPOS = 10.0;
  G(AXIS_C1).NCTOPLC.SETPOS = 10.5;
  G(AXIS_C2).NCTOPLC.ACTPOS = -3.0;
  G(AXIS_C2).NCTOPLC.SETPOS = 3.0;
  SETL(G_DC1MAXPOSERROR, 1.0);
  SETL(G_DC2MAXPOSERROR, 1.0);
  scan();
  EXPECT_EQ(GL(G_DC1POSERROR), 0.5);
  EXPECT_EQ(GL(G_DC2POSERROR), 6.0);
  EXPECT_EQ(G(G_BC1POSERRORALARM), 0);
  EXPECT_EQ(G(G_BC2POSERRORALARM), 1);
}

struct ExecutorFixture : SegmentFixture {
  NcStandIn nc;
  FB_C0C1C2ACTMOVEMOTION block;
  ExecutorFixture() {
    // Set before the block's init, because the axis globals must show these numbers before the
    // body first runs.
    NA_Axis_C0 = 2;
    NA_Axis_C1 = 3;
    block = fresh(FB_C0C1C2ACTMOVEMOTION_init__);
  }
  // These variables outlive the fixture, so they go back to 100, the number C2 shows without an
  // assignment.
  ~ExecutorFixture() override { NA_Axis_C0 = NA_Axis_C1 = 100; }
};

TEST_F(ExecutorFixture, InstancesRunOnTheirAxesAndTheMirrorsComeBack) {
  EXPECT_EQ(G(AXIS_C0).NCADDR, 2);
  EXPECT_EQ(G(AXIS_C1).NCADDR, 3);
  EXPECT_EQ(G(AXIS_C2).NCADDR, 100);
  nc.axis(3).NcToPlc.dState[NTP_ActPos] = 12.5;
  nc.axis(3).NcToPlc.dState[NTP_SetVelo] = 4.0;
  nc.axis(2).NcToPlc.dState[NTP_ActPos] = -1.0;
  G(G_C1POWER).ENABLE.value = 1;
  FB_C0C1C2ACTMOVEMOTION_body__(&block);
  EXPECT_EQ(G(G_C1POWER).AXIS.value.NCADDR, 3);
  EXPECT_TRUE(nc.axis(3).Special[SpecialCmd_Power].Power.Enable);
  EXPECT_FALSE(nc.axis(2).Special[SpecialCmd_Power].Power.Enable);
  // The power call refreshed the axes' status; the mirrors reach the globals.
  EXPECT_EQ(GL(G_DC1COORD), 12.5);
  EXPECT_EQ(GL(G_DC1VELOCITY), 4.0);
  EXPECT_EQ(GL(G_DC0COORD), -1.0);
  EXPECT_EQ(G(G_C1GEARIN).MASTER.value.NCADDR, 2);
  EXPECT_EQ(G(G_C1GEARIN).SLAVE.value.NCADDR, 3);
  EXPECT_EQ(G(G_C2GEAROUT).SLAVE.value.NCADDR, 100);
}

// Global and instance are both forced, to axes 3 and 4, so the address that gets powered tells
// which one was used.
TEST_F(ExecutorFixture, ForcedAxisIsNeitherCopiedInNorWrittenBack) {
  FORCE_CELL(AXIS_C1);
  G(AXIS_C1).NCADDR = 3;
  G(G_C1POWER).AXIS.flags = PLC_FLAG_FORCED;
  G(G_C1POWER).AXIS.value.NCADDR = 4;
  G(G_C1POWER).ENABLE.value = 1;
  // A write-back would carry this 9.0 into AXIS_C1, whose position must stay 0.0.
  nc.axis(4).NcToPlc.dState[NTP_ActPos] = 9.0;
  FB_C0C1C2ACTMOVEMOTION_body__(&block);
  EXPECT_TRUE(nc.axis(4).Special[SpecialCmd_Power].Power.Enable);
  EXPECT_FALSE(nc.axis(3).Special[SpecialCmd_Power].Power.Enable);
  EXPECT_EQ(G(AXIS_C1).NCADDR, 3);
  EXPECT_EQ(G(AXIS_C1).NCTOPLC.ACTPOS, 0.0);
}

}  // namespace
