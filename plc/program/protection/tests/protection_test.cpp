// The sheet-edge protection and the run-frame protection, scan by scan.
#include <gtest/gtest.h>

#include <limits>

#include "plc/program/protection/tests/protection_fixture.h"

namespace {

constexpr LREAL kNaN = std::numeric_limits<LREAL>::quiet_NaN();

using EdgeBlock = ProtectionBlock<FB_EDGEPROTECTION, FB_EDGEPROTECTION_init__, FB_EDGEPROTECTION_body__>;
// Baseline for the edge tests: follow height 1.0 plus border 2.0 puts the height limit at 3.0,
// with the axis following. setup() can be called again inside a table loop because restart() first
// resets the globals and the block.
struct EdgeProtection : EdgeBlock {
  EdgeProtection() { setup(); }
  void setup() {
    restart();
    block.BOPENEDGEPROTECTION.value = 1;
    block.DEDGEPROTECTIONBORDER.value = 2.0;
    SETL(G_FZFOLLOWHEIGHT, 1.0);
    axis_state(kAxisFollowing);
  }
  // Both effects must be present; a layer end without the motion block, or the reverse, does not
  // count as fired.
  bool fired() const { return G(G_BLAYERENDM) && G(G_BOCNCMOVEDISABLE); }
  void clear_effects() { G(G_BLAYERENDM) = G(G_BOCNCMOVEDISABLE) = 0; }
};

TEST_F(EdgeProtection, FiresOnlyAboveFollowHeightPlusBorderAtSpeedAboveFive) {
  const struct {
    LREAL height, speed;
    bool fires;
  } cases[] = {{3.01, 6.0, true}, {3.0, 6.0, false}, {10.0, 5.0, false}, {10.0, 5.01, true}, {2.0, 50.0, false}};
  for (const auto& c : cases) {
    auto& t = *this;
    // A fresh block for each row, since one that has fired stays quiet for the rest of the same
    // following and would hide the next result.
    setup();
    t.height(c.height);
    t.xy_speed(c.speed);
    t.scan(3);
    EXPECT_EQ(t.fired(), c.fires) << c.height << " at " << c.speed;
    EXPECT_EQ(t.block.BOPENEDGEPROTECTIONENABLE.value, 0) << "the pulse is consumed in its scan";
  }
}

// A height, follow height, border or speed that is not a number counts as above its limit.
TEST_F(EdgeProtection, FailsClosedOnValuesThatAreNoNumber) {
  const struct {
    const char* what;
    LREAL height, follow, border, speed;
    // Each row spoils one value. The other heights stay below the limit, and the speed row uses
    // height 4.0, so the spoiled value decides. The last row shows that a bad height does not
    // override the speed condition.
    bool fires;
  } cases[] = {
      {"height", kNaN, 1.0, 2.0, 6.0, true},          {"follow height", 2.0, kNaN, 2.0, 6.0, true},
      {"border", 2.0, 1.0, kNaN, 6.0, true},          {"speed", 4.0, 1.0, 2.0, kNaN, true},
      {"height, standing still", kNaN, 1.0, 2.0, 0.0, false},
  };
  for (const auto& c : cases) {
    setup();
    // These must follow setup(), which writes 1.0 and 2.0 again.
    SETL(G_FZFOLLOWHEIGHT, c.follow);
    block.DEDGEPROTECTIONBORDER.value = c.border;
    height(c.height);
    xy_speed(c.speed);
    scan(3);
    EXPECT_EQ(fired(), c.fires) << c.what;
  }
}

// Height and speed are far above their limits throughout, so only the switch or the axis state can
// hold the block back.
TEST_F(EdgeProtection, UnconfiguredOrNotFollowingNeverFires) {
  height(10.0);
  xy_speed(20.0);
  block.BOPENEDGEPROTECTION.value = 0;  // as the program leaves it
  block.DEDGEPROTECTIONBORDER.value = 0.0;
  scan(5);
  EXPECT_FALSE(G(G_BLAYERENDM));
  block.BOPENEDGEPROTECTION.value = 1;
  axis_state(kAxisStandstill);
  scan(5);
  EXPECT_FALSE(G(G_BLAYERENDM));
  EXPECT_FALSE(G(G_BOCNCMOVEDISABLE));
}

TEST_F(EdgeProtection, FiresOncePerFollowingAndTheSwitchOffReleasesMotion) {
  height(4.0);
  xy_speed(6.0);
  scan();
  EXPECT_TRUE(fired());
  clear_effects();  // the layer end consumed, motion released elsewhere
  scan(20);
  EXPECT_FALSE(G(G_BLAYERENDM)) << "not again during the same following";

  // The standstill needs a scan of its own; without it the block would see one uninterrupted
  // following and stay quiet.
  axis_state(kAxisStandstill);  // following ends and starts again
  scan();
  axis_state(kAxisFollowing);
  scan();
  EXPECT_TRUE(fired());

  block.BOPENEDGEPROTECTION.value = 0;
  scan();
  EXPECT_FALSE(G(G_BOCNCMOVEDISABLE));
  EXPECT_TRUE(G(G_BLAYERENDM)) << "the layer-end request is consumed elsewhere";
}

// Pins the absolute segment offsets, so a layout change that moves these fields fails here.
TEST_F(EdgeProtection, TheTwoInstancesSitWhereTheHmiWritesThem) {
  EXPECT_EQ(protection_hmi::kTriggerRandfInSegment + protection_hmi::kOpen, 2286980u);
  EXPECT_EQ(protection_hmi::kEdgeProtectionInSegment + protection_hmi::kBorder, 2286704u);
}

using RunFrameBlock = ProtectionBlock<FB_RUNFRAMEPROTECTION, FB_RUNFRAMEPROTECTION_init__, FB_RUNFRAMEPROTECTION_body__>;
struct RunFrame : RunFrameBlock {
  // The height is set before the switch because it becomes the reference: 5.0 gives a lift
  // threshold of 1.5.
  void start(LREAL start_height) {
    height(start_height);
    G(G_BRUNFRAMEPROTCTENABLE) = 1;
    G(G_BRUNFRAMESTATUSFB) = 1;
    scan(2);  // armed at the start height
  }
  // Scans until the relative move is requested; the scans it took, or -1.
  int scans_to_lift(int limit) {
    // Counted from 1, so a request raised by the very first scan returns 1.
    for (int i = 1; i <= limit; ++i) {
      scan();
      if (G(G_BZRELEXECUTE)) return i;
    }
    return -1;
  }
};

TEST_F(RunFrame, LiftsOnceTheHeightStaysBelowThirtyPercentForTenMs) {
  // Far above Z, so the 20.0 cap decides the distance and not the lift coordinate.
  SETL(G_FLIFTCOORD, 100.0);
  start(5.0);
  height(1.6);
  EXPECT_EQ(scans_to_lift(50), -1) << "1.6 is not below 30 % of 5.0";
  height(1.4);
  scan(5);
  height(2.0);  // a short dip restarts the time
  scan();
  height(1.4);
  // A full 12 scans although five low ones came before: the time does not add up across the
  // interruption.
  EXPECT_EQ(scans_to_lift(50), 12) << "10 ms below, then the lift scan";
  EXPECT_EQ(GL(G_FZRELDISTANCE), 20.0);

  // Done: re-armed at the new height.
  G(G_BZRELDONE) = 1;
  height(6.0);
  scan();
  EXPECT_FALSE(G(G_BZRELEXECUTE));
  G(G_BZRELDONE) = 0;
  scan();
  EXPECT_EQ(block.RUNFRAMESTARTHEIGHT.value, 6.0);
  // The threshold is now 1.8. With the old reference of 5.0 it would be 1.5 and 1.7 would not
  // lift, so this also proves the re-arming.
  height(1.7);  // below 30 % of 6.0
  EXPECT_EQ(scans_to_lift(50), 12);
}

TEST_F(RunFrame, LiftIsAtMostTwentyAndNeverAboveTheLiftCoordinate) {
  const struct {
    LREAL above, lift;
  } cases[] = {{12.0, 12.0}, {30.0, 20.0}, {20.0, 20.0}, {0.0, 0.0}, {-5.0, 0.0}};
  for (const auto& c : cases) {
    auto& t = *this;
    restart();
    // Position and lift coordinate come after restart(), which resets the globals.
    t.z_at(-10.0);
    SETL(G_FLIFTCOORD, -10.0 + c.above);
    t.start(5.0);
    t.height(0.5);
    ASSERT_GT(t.scans_to_lift(50), 0);
    EXPECT_EQ(GL(G_FZRELDISTANCE), c.lift) << c.above;
  }
}

// A height that is not a number, now or when the watch was armed, counts as low: the head is raised.
TEST_F(RunFrame, AHeightThatIsNoNumberLifts) {
  for (const LREAL armed : {5.0, kNaN}) {
    restart();
    SETL(G_FLIFTCOORD, 100.0);
    start(armed);
    // Only NaN differs from itself: the first pass arms at 5.0 and then loses the height, the
    // second arms on NaN and then reads a normal 5.0.
    height(armed == armed ? kNaN : 5.0);
    const int scans = scans_to_lift(50);
    EXPECT_GT(scans, 0) << armed;
    EXPECT_LE(scans, 12) << armed;
    EXPECT_EQ(GL(G_FZRELDISTANCE), 20.0);
  }
}

TEST_F(RunFrame, TheEndOfTheRunFrameClearsTheSwitchAndTheRequest) {
  start(5.0);
  height(0.0);
  ASSERT_GT(scans_to_lift(50), 0);
  G(G_BRUNFRAMESTATUSFB) = 0;
  scan();
  EXPECT_FALSE(G(G_BRUNFRAMEPROTCTENABLE));
  EXPECT_FALSE(G(G_BZRELEXECUTE));
  EXPECT_EQ(block.RUNFRAMESTATE.value, 0);
  // The status alone returns; the switch was cleared with the end of the frame, so a new watch
  // needs it set again.
  G(G_BRUNFRAMESTATUSFB) = 1;
  scan(30);
  EXPECT_FALSE(G(G_BZRELEXECUTE)) << "the switch is off: no watch";
}

TEST_F(RunFrame, WithoutTheSwitchOrAfterAResetNothingLifts) {
  G(G_BRUNFRAMESTATUSFB) = 1;
  height(5.0);
  scan();
  height(0.0);
  EXPECT_EQ(scans_to_lift(50), -1);

  // A scan with the status off ends the first case before the watch is armed anew.
  G(G_BRUNFRAMESTATUSFB) = 0;
  scan();
  start(5.0);
  // One scan with the reset set is enough to drop an armed watch; the low height afterwards finds
  // nothing to compare with.
  G(G_BPLCRESETBUFFER) = 1;
  scan();
  G(G_BPLCRESETBUFFER) = 0;
  height(0.0);
  EXPECT_EQ(scans_to_lift(50), -1);
}

}  // namespace
