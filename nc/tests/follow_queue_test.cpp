// Follow commands through the buffered ring: the axis comes down onto a sheet and follows it
// on its own height measurement, answers the entry, stops on the follow-out command, and
// refuses what it cannot follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "nc/tests/nc_sheet_fixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const Plan_Follow &Ctl(SheetFixture &k) { return k.priv(0).stFollow.plan.follow; }

TEST(FollowIn, ComesDownFollowsAndStops) {
  SheetFixture k(20.0);
  const int slot = k.follow(AxisCmd_FollowIn, 1.0);
  k.run();
  EXPECT_EQ(k.priv(0).iCurMode, Mode_FollowIn);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Following);
  EXPECT_FALSE(k.entry(0, slot).Done);
  EXPECT_TRUE(k.entry(0, slot).Active);

  // Until in place the entry is busy and H1_Done is clear; then Done and Active together. The
  // adaptive gain's diagnostics show on the test pins meanwhile.
  double speed_ratio = 0.0;
  for (int i = 0; i < 5000 && !k.entry(0, slot).Done; ++i) {
    const bool inplace = k.priv(0).stFollow.inplace;
    k.run();
    EXPECT_EQ(static_cast<bool>(k.entry(0, slot).BufData.MoveFollowIn.H1_Done), inplace);
    EXPECT_EQ(k.pins(0).test1, Ctl(k).test1);
    EXPECT_EQ(k.pins(0).test4, Ctl(k).test4);
    speed_ratio = std::max(speed_ratio, k.pins(0).test1);
  }
  EXPECT_GT(speed_ratio, 0.5);
  ASSERT_TRUE(k.entry(0, slot).Done);
  EXPECT_TRUE(k.entry(0, slot).Active);
  EXPECT_FALSE(k.entry(0, slot).Error);
  EXPECT_TRUE(k.entry(0, slot).BufData.MoveFollowIn.H1_Done);
  EXPECT_TRUE(k.pins(0).followInplace);
  EXPECT_NEAR(k.priv(0).fCurActH, 1.0, 0.15);

  k.run(500);
  EXPECT_NEAR(k.gap(), 1.0, 0.02);
  // The sheet rises by 2: the head follows it.
  k.surface += 2.0;
  k.run(1000);
  EXPECT_NEAR(k.gap(), 1.0, 0.02);
  EXPECT_TRUE(k.entry(0, slot).Done);

  // Follow-out: the head comes to rest and the command is Done.
  const int out = k.follow_out();
  k.run();
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(k.run_until_answered(0, out, 1000) < 1000, true);
  EXPECT_TRUE(k.entry(0, out).Done);
  EXPECT_FALSE(k.entry(0, out).Error);
  EXPECT_FALSE(k.priv(0).stFollow.active);
  EXPECT_EQ(k.priv(0).stFollow.v_out, 0.0);
  const double at = k.priv(0).fCurSetPos;
  k.run(100);
  EXPECT_EQ(k.priv(0).fCurSetPos, at);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
}

TEST(FollowIn, VelocityAndLimitsOfTheEntry) {
  struct Case {
    float vel, acc, dcc;
    double v, a, d;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 50.0, 1000.0, 1000.0},  // the axis's follow parameters
      {80.0f, 2000.0f, 3000.0f, 50.0, 1000.0, 1000.0},
      {20.0f, 500.0f, 600.0f, 20.0, 500.0, 600.0},
      {-20.0f, -500.0f, -600.0f, 20.0, 500.0, 600.0},
  };
  for (const Case &c : cases) {
    SheetFixture k(20.0);
    Axis_Buf_t e{};
    e.Type = AxisCmd_FollowIn;
    e.BufferMode = MC_Aborting;
    e.BufData.MoveFollowIn.setH1 = 1.0f;
    e.BufData.MoveFollowIn.Vel = c.vel;
    e.BufData.MoveFollowIn.Acc = c.acc;
    e.BufData.MoveFollowIn.Dcc = c.dcc;
    k.post(0, e);
    k.run();
    EXPECT_EQ(Ctl(k).vel, c.v) << c.vel;
    EXPECT_EQ(Ctl(k).acc, c.a) << c.acc;
    EXPECT_EQ(Ctl(k).dcc, c.d) << c.dcc;
  }
}

TEST(FollowIn, RefusesWhatItCannotFollow) {
  struct Case {
    const char *name;
    int type;
    void (*setup)(SheetFixture &, MoveFollowIn_ctrl &);
    int error;
  } cases[] = {
      {"no follow velocity", AxisCmd_FollowIn, [](SheetFixture &k, MoveFollowIn_ctrl &) { k.para(0).dData[FollowVel] = 0.0; },
       MC_ERROR_AXIS_CONFIG_ERROR},
      {"acceleration no number", AxisCmd_FollowIn,
       [](SheetFixture &k, MoveFollowIn_ctrl &) { k.para(0).dData[FollowAcc] = std::nan(""); }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"negative deceleration", AxisCmd_FollowIn,
       [](SheetFixture &k, MoveFollowIn_ctrl &) { k.para(0).dData[FollowDcc] = -5.0; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"infinite velocity", AxisCmd_Smooth,
       [](SheetFixture &k, MoveFollowIn_ctrl &) { k.para(0).dData[FollowVel] = INFINITY; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"set height no number", AxisCmd_FollowIn, [](SheetFixture &, MoveFollowIn_ctrl &m) { m.setH1 = kNaN; },
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"pierce time infinite", AxisCmd_Smooth, [](SheetFixture &, MoveFollowIn_ctrl &m) { m.t_Hs = INFINITY; },
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"velocity no number", AxisCmd_FollowIn, [](SheetFixture &, MoveFollowIn_ctrl &m) { m.Vel = kNaN; },
       MC_ERROR_PARAMETER_NOT_CORRECT},
  };
  for (const Case &c : cases) {
    SheetFixture k(20.0);
    Axis_Buf_t e{};
    e.Type = c.type;
    e.BufferMode = MC_Aborting;
    e.BufData.MoveFollowIn.setH1 = 1.0f;
    e.BufData.MoveFollowIn.setH2 = 1.0f;
    c.setup(k, e.BufData.MoveFollowIn);
    const int slot = k.post(0, e);
    k.run(5);
    EXPECT_TRUE(k.entry(0, slot).Error) << c.name;
    EXPECT_EQ(k.entry(0, slot).ErrorID, c.error) << c.name;
    EXPECT_FALSE(k.priv(0).stFollow.active) << c.name;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name;
    EXPECT_EQ(k.priv(0).fCurSetPos, 0.0) << c.name;
  }
  // An axis whose limits are not set follows on its follow parameters.
  SheetFixture u(20.0, AxisLimits::Unconfigured());
  const int slot = u.follow(AxisCmd_FollowIn, 1.0);
  u.run_until_inplace();
  u.run(500);
  EXPECT_TRUE(u.entry(0, slot).Done);
  EXPECT_NEAR(u.gap(), 1.0, 0.02);
}

TEST(FollowIn, HeightFromTheEntryOrTheKernel) {
  for (bool own : {true, false}) {
    SheetFixture k(20.0);
    k.para(0).bData[HeightType] = own;
    Axis_Buf_t e{};
    e.Type = AxisCmd_FollowIn;
    e.BufferMode = MC_Aborting;
    e.BufData.MoveFollowIn.setH1 = 1.0f;
    e.BufData.MoveFollowIn.curH = 7.5f;
    e.BufData.MoveFollowIn.Dis = 0.25f;
    const int slot = k.post(0, e);
    k.run(3);
    EXPECT_EQ(Ctl(k).maxH, own ? 40.0 : 10.0) << own;  // Calibrationheight
    EXPECT_EQ(Ctl(k).curH, own ? k.priv(0).fCurActH : 7.5) << own;
    EXPECT_EQ(Ctl(k).dis, 0.25);
    // Values the PLC rewrites are taken every cycle, unless they are no number. (A height of
    // the PLC's that is no number ends following: PlcHeightThatIsNoNumberAbandonsFollowing.)
    k.entry(0, slot).BufData.MoveFollowIn.setH1 = 2.0f;
    k.entry(0, slot).BufData.MoveFollowIn.curH = 6.5f;
    k.run();
    EXPECT_EQ(Ctl(k).setH, 2.0);
    EXPECT_EQ(Ctl(k).curH, own ? k.priv(0).fCurActH : 6.5) << own;
    k.entry(0, slot).BufData.MoveFollowIn.setH1 = kNaN;
    if (own) k.entry(0, slot).BufData.MoveFollowIn.curH = kNaN;  // not used: the kernel measures
    k.entry(0, slot).BufData.MoveFollowIn.Dis = INFINITY;
    k.run();
    EXPECT_EQ(Ctl(k).setH, 2.0);
    EXPECT_EQ(Ctl(k).curH, own ? k.priv(0).fCurActH : 6.5) << own;
    EXPECT_EQ(Ctl(k).dis, 0.25);
    EXPECT_TRUE(std::isfinite(k.priv(0).stFollow.v_out));
    EXPECT_FALSE(k.entry(0, slot).Error) << own;
  }
}

// Heights are above the sheet: a follow or leapfrog entry whose set height (or, through a node,
// its pierce or cut height) is 0 or below is refused with 1 and the head stays where it is; one
// that replaces a running following leaves the head at rest where following stopped.
TEST(FollowIn, SetHeightsAtOrBelowZeroAreRefused) {
  struct Case {
    int type;
    double h1, h2;
  } cases[] = {
      {AxisCmd_FollowIn, 0.0, 0.0},   {AxisCmd_FollowIn, -1.0, -1.0},   {AxisCmd_FollowIn, -1e-30, 1.0},
      {AxisCmd_LeapFrog, 0.0, 0.0},   {AxisCmd_LeapFrog, -1.0, -1.0},   {AxisCmd_Smooth, 4.0, 0.0},
      {AxisCmd_Smooth, 4.0, -1.0},    {AxisCmd_Smooth, -1.0, -2.0},     {AxisCmd_FrogSmooth, 4.0, 0.0},
      {AxisCmd_FrogSmooth, 0.0, -1.0},
  };
  auto post = [](SheetFixture &k, const Case &c) {
    const bool frog = c.type == AxisCmd_LeapFrog || c.type == AxisCmd_FrogSmooth;
    return frog ? k.leapfrog(c.type, c.h1, c.h2, 3.0, 10.0, 0.5, 50.0, 0.2) : k.follow(c.type, c.h1, c.h2, 0.2);
  };
  for (const Case &c : cases) {
    for (bool following : {false, true}) {
      SheetFixture k(20.0);
      if (following) k.following(1.0, 300);
      const double at = k.gap();
      const int slot = post(k, c);
      for (int i = 0; i < 2000 && !k.entry(0, slot).Error && !k.entry(0, slot).Done; ++i) k.run();
      EXPECT_TRUE(k.entry(0, slot).Error) << c.type << " " << c.h1 << " " << c.h2;
      EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << c.type << " " << c.h1;
      for (int i = 0; i < 1000 && k.priv(0).iCurMode != Mode_IDLE; ++i) k.run();
      EXPECT_FALSE(k.priv(0).stFollow.active) << c.type << " " << c.h1;
      EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.type << " " << c.h1;
      k.run(200);
      EXPECT_NEAR(k.gap(), at, 0.02) << c.type << " " << c.h1 << " " << following;
    }
  }
}

// A set height rewritten to 0 or below while following runs is not taken: the head keeps the
// last set height it had and the entry stays Done.
TEST(FollowIn, LiveSetHeightAtOrBelowZeroIsNotTaken) {
  for (int type : {AxisCmd_FollowIn, AxisCmd_Smooth}) {
    for (float live : {0.0f, -2.0f, -1e-30f}) {
      SheetFixture k(20.0);
      const int slot = type == AxisCmd_FollowIn ? k.follow(type, 1.0) : k.follow(type, 4.0, 1.0, 0.2);
      k.run_until_inplace();
      k.run(300);
      ASSERT_TRUE(k.entry(0, slot).Done) << type;
      MoveFollowIn_ctrl &m = k.entry(0, slot).BufData.MoveFollowIn;
      m.setH1 = m.setH2 = live;
      double lowest = k.gap();
      for (int i = 0; i < 3000; ++i) {
        k.run();
        lowest = std::min(lowest, k.gap());
      }
      EXPECT_EQ(Ctl(k).setH, 1.0) << type << " " << live;
      EXPECT_NEAR(k.gap(), 1.0, 0.02) << type << " " << live;
      EXPECT_GT(lowest, 0.98) << type << " " << live;
      EXPECT_TRUE(k.entry(0, slot).Done) << type << " " << live;
      EXPECT_FALSE(k.entry(0, slot).Error) << type << " " << live;
    }
  }
}

// The kernel's own reading frozen while the head follows (a fieldbus that stops refreshing the
// pin): the surface feed-forward takes the head's own motion for the sheet's, and at rest the
// head drifts down, over a falling sheet faster. Once the head has come a few tenths of the set
// height towards the sheet on a bit-identical reading, following is abandoned with 115 and the
// head brakes to rest, clear of the sheet.
TEST(FollowIn, FrozenReadingAbandonsFollowing) {
  for (double fall : {0.0, 5.0}) {
    SheetFixture k(20.0);
    const int slot = k.following(1.0, 500);
    ASSERT_TRUE(k.entry(0, slot).Done);
    const uint32_t held = k.pins(0).heightCap;
    k.sensor = [held](uint32_t) { return held; };
    double lowest = k.gap();
    int cycles = 0;
    for (; cycles < 30000 && !k.entry(0, slot).Error; ++cycles) {
      k.surface -= fall * 0.001;
      k.run();
      lowest = std::min(lowest, k.gap());
    }
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_CURHEIGHT_NOT_CORRECT) << fall;
    for (int i = 0; i < 2000 && k.priv(0).iCurMode != Mode_IDLE; ++i) {
      k.surface -= fall * 0.001;
      k.run();
      lowest = std::min(lowest, k.gap());
    }
    EXPECT_FALSE(k.priv(0).stFollow.active) << fall;
    EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << fall;
    EXPECT_GT(lowest, 0.6) << fall << " after " << cycles << " cycles";
    const double at = k.priv(0).fCurSetPos;
    k.run(100);
    EXPECT_EQ(k.priv(0).fCurSetPos, at) << fall;
  }
}

// A clean, steady follow: over a still sheet the head stands still and its reading stays
// bit-identical for as long as it follows, and after the sheet steps (up and down) it does
// again. No frozen reading there: the head has not moved while the reading stood.
TEST(FollowIn, ASteadyReadingOverAStillSheetIsNoFault) {
  SheetFixture k(20.0);
  const int slot = k.following(1.0, 0);
  int stood = 0, longest = 0;
  uint32_t last = k.pins(0).heightCap;
  for (int i = 0; i < 40000; ++i) {
    if (i == 15000) k.surface += 0.4;
    if (i == 25000) k.surface -= 3.0;
    k.run();
    stood = k.pins(0).heightCap == last ? stood + 1 : 0;
    longest = std::max(longest, stood);
    last = k.pins(0).heightCap;
  }
  EXPECT_GT(longest, 2000);  // seconds on one reading
  EXPECT_FALSE(k.entry(0, slot).Error) << k.entry(0, slot).ErrorID;
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_NEAR(k.gap(), 1.0, 0.02);
}

// A sensor whose fieldbus refreshes the reading only every few cycles is alive: on the way down
// from high above (50/s, 0.2 a refresh of 4 cycles) the head moves further on one reading than a
// few tenths of a small set height, but no further than a few tenths of the height the reading
// shows. Following comes down to its set height and answers Done, the reading trusted.
TEST(FollowIn, AReadingRefreshedEveryFewCyclesIsNoFrozenOne) {
  for (int hold : {2, 3, 4}) {
    for (double h : {0.2, 0.3, 0.5, 1.0}) {
      SheetFixture k(20.0);
      int n = 0;
      uint32_t last = 0;
      k.sensor = [&](uint32_t r) {
        if (n++ % hold == 0) last = r;
        return last;
      };
      const int slot = k.follow(AxisCmd_FollowIn, h);
      double lowest = k.gap();
      for (int i = 0; i < 8000 && !k.entry(0, slot).Error; ++i) {
        k.run();
        lowest = std::min(lowest, k.gap());
      }
      EXPECT_FALSE(k.entry(0, slot).Error) << hold << " " << h << ": " << k.entry(0, slot).ErrorID;
      EXPECT_TRUE(k.entry(0, slot).Done) << hold << " " << h;
      EXPECT_NEAR(k.gap(), h, 0.01) << hold << " " << h;
      EXPECT_GT(lowest, 0.5 * h) << hold << " " << h;
    }
  }
}

// Following on the height the PLC writes (HeightType clear): a height that turns into no number
// is a sensor the PLC reports lost. Following is abandoned with 115 and brakes to rest; it does
// not go on on the last height, during the approach nor in place.
TEST(FollowIn, PlcHeightThatIsNoNumberAbandonsFollowing) {
  for (bool in_place : {false, true}) {
    SheetFixture k(20.0);
    k.para(0).bData[HeightType] = 0;
    const int slot = k.follow(AxisCmd_FollowIn, 1.0);
    MoveFollowIn_ctrl &m = k.entry(0, slot).BufData.MoveFollowIn;
    for (int i = 0; i < 5000 && (in_place ? !k.entry(0, slot).Done : i < 100); ++i) {
      m.curH = static_cast<float>(k.gap());
      k.run();
    }
    ASSERT_EQ(static_cast<bool>(k.entry(0, slot).Done), in_place);
    m.curH = kNaN;
    double lowest = k.gap();
    for (int i = 0; i < 2000 && (k.priv(0).iCurMode != Mode_IDLE || !k.entry(0, slot).Error); ++i) {
      k.run();
      lowest = std::min(lowest, k.gap());
    }
    EXPECT_TRUE(k.entry(0, slot).Error) << in_place;
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_CURHEIGHT_NOT_CORRECT) << in_place;
    EXPECT_FALSE(k.priv(0).stFollow.active) << in_place;
    EXPECT_GT(lowest, in_place ? 0.95 : 5.0) << in_place;
    const double at = k.priv(0).fCurSetPos;
    k.run(100);
    EXPECT_EQ(k.priv(0).fCurSetPos, at) << in_place;
  }
}

// One bad sample during the approach (the reading at the sheet, or beyond the sensor's reach,
// for one cycle) ends no phase: the entry answers Done, and the pierce height counts as reached,
// only with the measured height where it should be.
TEST(FollowIn, OneBadSampleIsNotInPlace) {
  for (const uint32_t bad : {ReadingFor(0.0), ReadingFor(100.0)}) {
    for (int type : {AxisCmd_FollowIn, AxisCmd_Smooth}) {
      SheetFixture k(20.0);
      int cycle = 0;
      k.sensor = [&](uint32_t r) { return cycle == 100 ? bad : r; };
      const int slot = type == AxisCmd_FollowIn ? k.follow(type, 1.0) : k.follow(type, 5.0, 1.0, 0.2);
      const Axis_Buf_t &e = k.entry(0, slot);
      double pierce_at = -1.0;
      for (; cycle < 5000 && !e.Done; ++cycle) {
        k.run();
        if (pierce_at < 0.0 && e.BufData.MoveFollowIn.H1_Done) pierce_at = k.gap();
      }
      ASSERT_TRUE(e.Done) << bad << " " << type;
      EXPECT_GT(cycle, 150) << bad << " " << type;
      EXPECT_NEAR(k.priv(0).fCurActH, 1.0, 0.1) << bad << " " << type;
      EXPECT_NEAR(k.gap(), 1.0, 0.15) << bad << " " << type;
      if (type == AxisCmd_Smooth) {
        EXPECT_GT(pierce_at, 0.0) << bad;
        EXPECT_LE(pierce_at, 5.0 + 0.1 + 0.15) << bad;
      }
      k.run(500);
      EXPECT_NEAR(k.gap(), 1.0, 0.02) << bad << " " << type;
    }
  }
}

TEST(FollowIn, SmoothLatchesTheNodeFlag) {
  SheetFixture k(20.0);
  const int slot = k.follow(AxisCmd_Smooth, 4.0, 1.0, 0.2);
  k.run();
  EXPECT_EQ(k.priv(0).iCurMode, Mode_Smooth);
  EXPECT_EQ(Ctl(k).node_num, 2);
  EXPECT_EQ(Ctl(k).H_s[0], 4.0);
  EXPECT_EQ(Ctl(k).H_s[1], 1.0);
  EXPECT_EQ(Ctl(k).t_s[0], static_cast<double>(0.2f));
  EXPECT_EQ(Ctl(k).setH, 1.0);
  const MoveFollowIn_ctrl &m = k.entry(0, slot).BufData.MoveFollowIn;
  for (int i = 0; i < 5000 && !m.H1_Done; ++i) k.run();
  ASSERT_TRUE(m.H1_Done);
  EXPECT_LE(k.priv(0).fCurActH, 4.0 + 0.1 + 0.05);
  EXPECT_FALSE(k.entry(0, slot).Done);  // not yet in place
  k.run_until_inplace();
  k.run(300);
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_NEAR(k.gap(), 1.0, 0.02);
  // The flag stays once set, even when the node flag of the controller is cleared.
  k.priv(0).stFollow.plan.follow.H_d = false;
  k.priv(0).stFollow.inplace = false;
  k.run();
  EXPECT_TRUE(m.H1_Done);
}

TEST(FollowIn, TimeOutCountsOnlyWhileNotInPlace) {
  // The sheet out of reach: the approach never gets there and ends with 114, the head at rest.
  {
    SheetFixture k(200.0);
    k.para(0).dData[FollowTimeOut] = 0.2;
    const int slot = k.follow(AxisCmd_FollowIn, 1.0);
    const int cycles = k.run_until_answered(0, slot, 2000);
    EXPECT_TRUE(k.entry(0, slot).Error);
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_FOLLOW_TIME_OUT);
    EXPECT_GE(cycles, 200);
    EXPECT_LE(cycles, 205);
    for (int i = 0; i < 1000 && k.priv(0).stFollow.active; ++i) k.run();
    EXPECT_FALSE(k.priv(0).stFollow.active);
    const double at = k.priv(0).fCurSetPos;
    k.run(50);
    EXPECT_EQ(k.priv(0).fCurSetPos, at);
  }
  // In place the time-out stops counting: following lasts well beyond it.
  {
    SheetFixture k(2.0);
    k.para(0).dData[FollowTimeOut] = 0.3;
    const int slot = k.follow(AxisCmd_FollowIn, 1.0);
    const int approach = k.run_until_inplace();
    ASSERT_LT(approach, 300);
    const double left = k.priv(0).stFollow.downtime;
    k.run(2000);
    EXPECT_FALSE(k.entry(0, slot).Error);
    EXPECT_TRUE(k.entry(0, slot).Done);
    EXPECT_EQ(k.priv(0).stFollow.downtime, left);
  }
  // A time-out of 0, below 0 or no number gives the approach no time: 114 at its first cycle
  // out of place, the head brought to rest.
  for (double timeout : {0.0, -1.0, static_cast<double>(NAN)}) {
    SheetFixture k(200.0);
    k.para(0).dData[FollowTimeOut] = timeout;
    const int slot = k.follow(AxisCmd_FollowIn, 1.0);
    const int cycles = k.run_until_answered(0, slot, 100);
    EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_FOLLOW_TIME_OUT) << timeout;
    EXPECT_LE(cycles, 5) << timeout;
    for (int i = 0; i < 1000 && k.priv(0).stFollow.active; ++i) k.run();
    EXPECT_FALSE(k.priv(0).stFollow.active) << timeout;
  }
}

// After a time-out the approach still brakes: the next entry starts only once following is
// at rest, so a move is Done at its target and a new follow-in takes over without a jump.
TEST(FollowIn, NextEntryWaitsForTheTimedOutApproachToRest) {
  for (bool move : {true, false}) {
    SheetFixture k(200.0);
    k.para(0).dData[FollowTimeOut] = 0.2;
    const int slot = k.follow(AxisCmd_FollowIn, 1.0);
    for (int i = 0; i < 2000 && !k.entry(0, slot).Error; ++i) k.run();
    ASSERT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_FOLLOW_TIME_OUT) << move;
    ASSERT_LT(k.priv(0).stFollow.v_out, -10.0) << move;  // still coming down
    EXPECT_EQ(k.priv(0).iCurMode, Mode_FollowOut) << move;
    EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Following) << move;
    k.para(0).dData[FollowTimeOut] = 10.0;  // the next follow-in has time to come down
    const int next = move ? k.post(0, AxisCmd_Absolute, 5.0, MC_Aborting) : k.follow(AxisCmd_FollowIn, 1.0);
    // Velocities change by at most the follow and axis accelerations (1000: 1 a cycle).
    double follow_step = 0.0, set_step = 0.0;
    double follow_1 = k.priv(0).stFollow.v_out, set_1 = k.priv(0).fCurSetVel;
    for (int i = 0; i < 3000 && !(move && k.entry(0, next).Done); ++i) {
      k.run();
      follow_step = std::max(follow_step, std::fabs(k.priv(0).stFollow.v_out - follow_1));
      set_step = std::max(set_step, std::fabs(k.priv(0).fCurSetVel - set_1));
      follow_1 = k.priv(0).stFollow.v_out;
      set_1 = k.priv(0).fCurSetVel;
      if (!move && i == 500) break;
    }
    EXPECT_LE(follow_step, 1.0 + 1e-6) << move;
    EXPECT_LE(set_step, 1.0 + 1e-6) << move;
    if (move) {
      ASSERT_TRUE(k.entry(0, next).Done) << k.entry(0, next).ErrorID;
      EXPECT_NEAR(k.set_pos(0), 5.0, 1e-6);
      EXPECT_EQ(k.priv(0).stFollow.v_out, 0.0);
    } else {
      EXPECT_FALSE(k.entry(0, next).Error);
      EXPECT_EQ(k.priv(0).iCurMode, Mode_FollowIn);
      EXPECT_TRUE(k.priv(0).stFollow.active);
    }
  }
}

// An axis error ends a follow entry that is in place (Done and Active) with its code, even one
// that is gone a few cycles later, and the axis leaves following: it does not start to follow
// again on the entry the error ended.
TEST(FollowIn, AxisErrorEndsTheEntryInPlace) {
  SheetFixture k(2.0);
  const int slot = k.following(1.0, 200);
  ASSERT_TRUE(k.entry(0, slot).Done);
  // The sheet drops away while downward motion is not enabled: 105 while the head moves down,
  // until the PLC enables it again.
  ManagePower_ctrl &pw = k.hal().Axis[0].Special[SpecialCmd_Power].Power;
  pw.EnableNegative = 0;
  k.surface -= 1.0;
  for (int i = 0; i < 500 && k.priv(0).iErrorBuf == 0; ++i) k.run();
  ASSERT_EQ(k.priv(0).iErrorBuf, MC_ERROR_NEGATIVE_NO_ENABLE);
  k.run(2);
  pw.EnableNegative = 1;
  k.run(500);
  EXPECT_TRUE(k.entry(0, slot).Error);
  EXPECT_FALSE(k.entry(0, slot).Done);
  EXPECT_FALSE(k.entry(0, slot).Active);
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_NEGATIVE_NO_ENABLE);
  EXPECT_FALSE(k.priv(0).stFollow.active);
  EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE);
  const double at = k.priv(0).fCurSetPos;
  k.run(200);
  EXPECT_EQ(k.priv(0).fCurSetPos, at);
}

// A pierce height and time that give no speed through the node would park the head at the
// pierce height, a follow-in until its time-out, a leapfrog (which has none) for good: such
// entries are refused with 1.
TEST(FollowIn, NodeEntriesWithoutANodeSpeedAreRefused) {
  struct Case {
    const char *name;
    double pierce, cut, time;
  } cases[] = {
      {"negative pierce time", 4.0, 1.0, -1.0},
      {"pierce height at the cut height", 1.0, 1.0, 0.2},
      {"pierce height below the cut height", 0.5, 1.0, 0.2},
      {"a pierce time no speed is left for", 4.0, 1.0, 1e12},
  };
  for (int type : {AxisCmd_Smooth, AxisCmd_FrogSmooth}) {
    for (const Case &c : cases) {
      SheetFixture k(20.0);
      const int slot = type == AxisCmd_Smooth ? k.follow(type, c.pierce, c.cut, c.time)
                                              : k.leapfrog(type, c.pierce, c.cut, 3.0, 10.0, 0.5, 50.0, c.time);
      k.run(5);
      EXPECT_TRUE(k.entry(0, slot).Error) << c.name << " " << type;
      EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_PARAMETER_NOT_CORRECT) << c.name << " " << type;
      EXPECT_FALSE(k.priv(0).stFollow.active) << c.name << " " << type;
      EXPECT_EQ(k.priv(0).iCurMode, Mode_IDLE) << c.name << " " << type;
      EXPECT_EQ(k.priv(0).fCurSetPos, 0.0) << c.name << " " << type;
    }
  }
  // A pierce time of 0 passes the node as fast as the deceleration allows.
  SheetFixture k(20.0);
  const int slot = k.follow(AxisCmd_Smooth, 4.0, 1.0, 0.0);
  k.run_until_inplace();
  k.run(300);
  EXPECT_TRUE(k.entry(0, slot).Done);
  EXPECT_NEAR(k.gap(), 1.0, 0.02);
}

TEST(FollowQueue, StopWhileIdleAndReplacement) {
  SheetFixture k(20.0);
  // A stop while idle is done after one cycle and clears the start request.
  MQ_Follow &q = k.priv(0).stFollow;
  q.execute = true;
  EXPECT_FALSE(NC_Follow_Stop(0));
  MQ_Follow_Cycle(&q);
  EXPECT_TRUE(q.done);
  EXPECT_FALSE(q.execute);
  EXPECT_FALSE(q.active);
  EXPECT_TRUE(NC_Follow_Stop(0));
  EXPECT_FALSE(q.stop);

  // A new follow entry replaces the running one: the old is cancelled, the following comes to
  // rest, and then starts again on the new entry.
  const int first = k.follow(AxisCmd_FollowIn, 1.0);
  k.run(100);
  ASSERT_LT(q.v_out, -10.0);
  const int second = k.follow(AxisCmd_FollowIn, 3.0);
  k.run();
  EXPECT_EQ(k.entry(0, first).ErrorID, MC_ERROR_COMMANDABORT);
  int stopping = 0;
  for (; stopping < 1000 && q.plan.follow.setH != 3.0; ++stopping) k.run();
  EXPECT_GT(stopping, 5);  // it came to rest first
  k.run_until_inplace();
  k.run(500);
  EXPECT_TRUE(k.entry(0, second).Done);
  EXPECT_NEAR(k.gap(), 3.0, 0.02);
}

TEST(FollowQueue, DriveDropsOutWhileFollowing) {
  SheetFixture k(20.0);
  const int slot = k.following(1.0, 100);
  ASSERT_TRUE(k.entry(0, slot).Done);
  k.pins(0).driveStatus = 0;  // the drive leaves operation
  k.run(10);
  EXPECT_TRUE(k.entry(0, slot).Error);
  EXPECT_EQ(k.entry(0, slot).ErrorID, MC_ERROR_AXIS_NO_POWER);
  EXPECT_FALSE(k.priv(0).stFollow.active);
  EXPECT_EQ(k.priv(0).stFollow.v_out, 0.0);
  EXPECT_FALSE(k.pins(0).followInplace);
}

}  // namespace
