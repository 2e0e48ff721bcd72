// The gantry split and the standstill checks of task 3, scan by scan on a PLC memory segment. The
// task-3 scans here advance the PLC clock by 1 ms each, as one task-1 call per task-3 call would.
#include "plc/program/axis/gantry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plc/program/axis/tests/block_fixture.h"

namespace {

// The Y and Y1 drives report enabled unless a test says otherwise.
struct GantryFixture : BlockFixture<FB_GANTRYLISTEN, FB_GANTRYLISTEN_init__, FB_GANTRYLISTEN_body__> {
  GantryFixture() {
    G(G_BYAXISENABLESTATUS) = 1;
    G(G_BY1AXISENABLESTATUS) = 1;
  }
};
constexpr LREAL kNaN = std::numeric_limits<LREAL>::quiet_NaN();
constexpr LREAL kInf = std::numeric_limits<LREAL>::infinity();

TEST(MotorOverflow, FoldsIntoTheCounterRange) {
  const struct {
    LREAL x, folded;
  } rows[] = {{-2147483648.0, 2147483648.0},
              {-2147483649.0, 2147483647.0},
              {-2147483647.0, -2147483647.0},
              {2147483647.0, 2147483647.0},
              {2147483648.0, -2147483648.0},
              {-4294967295.0, 1.0},
              {4294967295.0, -1.0},
              {0.5, 0.5},
              {-0.0, -0.0}};
  for (const auto& r : rows) {
    BOOL eno = 0;
    EXPECT_EQ(FUN_MOTOROVERFLOW(1, &eno, r.x), r.folded) << r.x;
    EXPECT_EQ(eno, 1);
  }
  BOOL eno = 1;
  EXPECT_EQ(FUN_MOTOROVERFLOW(0, &eno, 5.0), 0.0);
  EXPECT_EQ(eno, 0);
}

TEST_F(GantryFixture, SlaveFollowsTheIncrementsOfTheMotionCommand) {
  for (BOOL same : {1, 0}) {
    block = fresh(FB_GANTRYLISTEN_init__);
    G(G_BSAMEDIRECTION) = same;
    SETL(G_FYSLAVEENCODERDIRECTION, -1.0);
    SETL(G_FISLAVEPOSFB, 1000.0);
    SETL(G_FIMASTERPOSFB, 2147483000.0);
    SETL(G_FIMOTIONPOSCMD, 2147483000.0);
    scan();  // without power the slave command stands at its feedback x sign
    EXPECT_EQ(GL(G_FOSLAVEPOSCMD), -1000.0);
    EXPECT_EQ(GL(G_FOMASTERPOSCMD), 2147483000.0);

    G(G_BALLAXISPOWER) = 1;
    SETL(G_MASTERMANUALOFFET, 3.0);
    SETL(G_SLAVEMANUALOFFET, 0.5);
    SETL(G_FIMOTIONPOSCMD, 2147483647.0);
    scan();
    EXPECT_EQ(GL(G_FOMASTERPOSCMD), 2147483650.0 - 4294967296.0);  // folded after the offset
    EXPECT_EQ(block.GANTRYCONTROL.DPOSDELT.value, 647.0);
    EXPECT_EQ(GL(G_FOSLAVEPOSCMD), -1000.0 + (same ? 647.0 : -647.0) + 0.5);

    // The command wraps: one unit, not 2^32 - 1.
    SETL(G_FIMOTIONPOSCMD, -2147483648.0);
    scan();
    EXPECT_EQ(block.GANTRYCONTROL.DPOSDELT.value, 1.0);
    EXPECT_EQ(GL(G_FOSLAVEPOSCMD), -1000.0 + (same ? 648.0 : -648.0) + 0.5);
    EXPECT_EQ(GL(G_FOMASTERPOSCMD), -2147483645.0);
    // The master feedback goes back to the motion controller with its sign.
    EXPECT_EQ(GL(G_FOMOTIONPOSFB), 2147483000.0);
    G(G_BALLAXISPOWER) = 0;
    SETL(G_MASTERMANUALOFFET, 0.0);
    SETL(G_SLAVEMANUALOFFET, 0.0);
  }
}

TEST_F(GantryFixture, WithoutPowerCommandsFollowFeedbackAndTheGantryErrorIsZero) {
  for (INT type : {0, 1, 2}) {
    G(G_NMACHINETYPE) = type;
    SETL(G_DYAXISOUTPUT_SCALE, 0.001);
    SETL(G_DFLYCUTSLAVEOUTPUT, 0.002);
    SETL(G_DGANTRYAXISJOINTERROR, 7.0);
    SETL(G_FYMASTERENCODERDIRECTION, -1.0);
    SETL(G_FIMASTERPOSFB, 500.0);
    SETL(G_FISLAVEPOSFB, 300.0);
    SETL(G_FIMOTIONPOSCMD, 123456.0);
    scan();
    EXPECT_EQ(GL(G_FOMASTERPOSCMD), -500.0);
    EXPECT_EQ(GL(G_FOSLAVEPOSCMD), 300.0);
    EXPECT_EQ(GL(G_ERRMASTER), 0.0);
    EXPECT_EQ(GL(G_ERRSLAVE), 0.0);
    EXPECT_EQ(block.GANTRYCONTROL.ERR.value, 0.0);
    EXPECT_EQ(GL(G_DGANTRYAXISJOINTERROR), type == 2 ? 7.0 : 0.0) << type;
  }
  // In servo-gantry mode the drives' own error is published, scaled, with or without power.
  G(G_NMACHINETYPE) = 1;
  G(G_BUSESERVOGANTRYCONTROLMODE) = 1;
  SETL(G_FIGANTRYAXISSERVOERROR, 40.0);
  scan();
  EXPECT_EQ(GL(G_DGANTRYAXISSERVOERROR), 40.0);
  EXPECT_DOUBLE_EQ(GL(G_DGANTRYAXISJOINTERROR), 0.08);
}

TEST_F(GantryFixture, GantryErrorIsTheSumOrDifferenceOfTheFollowingErrors) {
  G(G_BALLAXISPOWER) = 1;
  SETL(G_DYAXISOUTPUT_SCALE, 0.5);
  scan();  // commands settle at 0
  SETL(G_FIMOTIONPOSCMD, 100.0);
  SETL(G_FIMASTERPOSFB, 90.0);
  SETL(G_FISLAVEPOSFB, -96.0);  // opposite sense: slave command -100
  scan();
  EXPECT_EQ(GL(G_ERRMASTER), 10.0);
  EXPECT_EQ(GL(G_ERRSLAVE), -4.0);
  EXPECT_EQ(block.GANTRYCONTROL.ERR.value, 6.0);
  EXPECT_EQ(GL(G_DGANTRYAXISJOINTERROR), 3.0);
  G(G_BSAMEDIRECTION) = 1;
  scan();
  EXPECT_EQ(GL(G_ERRSLAVE), -4.0 + 0.0);  // no increment this scan
  EXPECT_EQ(block.GANTRYCONTROL.ERR.value, 14.0);
}

TEST_F(GantryFixture, StandstillAlarmsRiseAfterFiveSecondsAtRest) {
  G(G_BALLAXISPOWER) = 1;
  G(G_BGANTRYCALENABLE) = 1;
  SETL(G_DYAXISOUTPUT_SCALE, 0.001);
  SETL(G_DXAXISOUTPUT_SCALE, 0.001);
  scan();
  SETL(G_FIMOTIONPOSCMD, 1000.0);  // Y and Y1 commands move, their feedback stays: error 1000 x 0.001 = 1
  SETL(G_FIXAXISPOSCMD, 300.0);    // X error 300 x 0.001 = 0.3 > 0.2
  scan(4900);
  EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), 0);
  // One scan in motion: no alarm, and the 5 s start again.
  SETL(G_FIXYCURRENTSPEED, 0.02);
  scan();
  SETL(G_FIXYCURRENTSPEED, 0.01);
  scan(5000);
  EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), 0);
  EXPECT_EQ(G(G_BY1AXISSTOPPOSERRORALARM), 0);
  EXPECT_EQ(G(G_BXAXISSTOPPOSERRORALARM), 0);
  scan();
  EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), 1);
  EXPECT_EQ(G(G_BY1AXISSTOPPOSERRORALARM), 1);
  EXPECT_EQ(G(G_BXAXISSTOPPOSERRORALARM), 1);
  // The Y1 check off: its alarm clears at once.
  G(G_BGANTRYCALENABLE) = 0;
  scan();
  EXPECT_EQ(G(G_BY1AXISSTOPPOSERRORALARM), 0);
  EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), 1);
  // Error within the limit: the alarms clear in that scan.
  SETL(G_BAXISSTOPPOSERRORSET, 2.0);
  scan();
  EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), 0);
  EXPECT_EQ(G(G_BXAXISSTOPPOSERRORALARM), 0);
}

// The standstill checks fail closed: a scale of 0 (unconfigured) measures no error, but a scale, a
// limit, a feedback or a path speed that is not a number raises the alarms after the 5 s at rest.
TEST_F(GantryFixture, StandstillChecksRaiseTheirAlarmsOnValuesThatAreNotNumbers) {
  const struct {
    const char* name;
    LREAL scale, limit, feedback, speed;
    BOOL alarm;
  } cases[] = {
      {"scale 0", 0.0, 0.2, 0.0, 0.0, 0},        {"all finite, within", 1e-9, 0.2, 0.0, 0.0, 0},
      {"all finite, above", 0.001, 0.2, 0.0, 0.0, 1}, {"scale NaN", kNaN, 0.2, 0.0, 0.0, 1},
      {"limit NaN", 1e-9, kNaN, 0.0, 0.0, 1},    {"feedback NaN", 1e-9, 0.2, kNaN, 0.0, 1},
      {"speed NaN", 0.001, 0.2, 0.0, kNaN, 1},
  };
  for (const auto& c : cases) {
    block = fresh(FB_GANTRYLISTEN_init__);
    G(G_BALLAXISPOWER) = 1;
    G(G_BGANTRYCALENABLE) = 1;
    SETL(G_FIMOTIONPOSCMD, 0.0);
    SETL(G_FIXAXISPOSCMD, 0.0);
    scan();
    SETL(G_FIMOTIONPOSCMD, 1.0e6);
    SETL(G_FIXAXISPOSCMD, 1.0e6);
    SETL(G_DYAXISOUTPUT_SCALE, c.scale);
    SETL(G_DXAXISOUTPUT_SCALE, c.scale);
    SETL(G_BAXISSTOPPOSERRORSET, c.limit);
    SETL(G_FIMASTERPOSFB, c.feedback);
    SETL(G_FISLAVEPOSFB, c.feedback);
    SETL(G_FIXAXISPOSFB, c.feedback);
    SETL(G_FIXYCURRENTSPEED, c.speed);
    scan(6000);
    EXPECT_EQ(G(G_BYAXISSTOPPOSERRORALARM), c.alarm) << c.name;
    EXPECT_EQ(G(G_BY1AXISSTOPPOSERRORALARM), c.alarm) << c.name;
    EXPECT_EQ(G(G_BXAXISSTOPPOSERRORALARM), c.alarm) << c.name;
  }
  SETL(G_FIXAXISPOSFB, 0.0);
  SETL(G_FIXYCURRENTSPEED, 0.0);
  // The X command passes through unchanged, the X feedback goes back with its sign.
  SETL(G_FXAXISENCODERDIRECTION, -1.0);
  SETL(G_FIXAXISPOSFB, 5.0e9);
  scan();
  EXPECT_EQ(GL(G_FOXAXISPOSCMD), 1.0e6);
  EXPECT_EQ(GL(G_FOXAXISPOSFB), -5.0e9);
}

TEST_F(GantryFixture, ForcedOutputsKeepTheirValueAndTheCouplingGoesOn) {
  CONFIGURATION0__G_FOSLAVEPOSCMD.flags = PLC_FLAG_FORCED;
  SETL(G_FOSLAVEPOSCMD, 42.0);
  G(G_BALLAXISPOWER) = 1;
  G(G_BSAMEDIRECTION) = 1;
  SETL(G_FIMOTIONPOSCMD, 10.0);
  scan();
  EXPECT_EQ(GL(G_FOSLAVEPOSCMD), 42.0);
  EXPECT_EQ(GL(G_FOMASTERPOSCMD), 10.0);
  // The slave's previous command is taken from what the output holds.
  EXPECT_EQ(block.GANTRYCONTROL.DLASTSLAVEPOSCMD.value, 42.0);
  CONFIGURATION0__G_FOSLAVEPOSCMD.flags = 0;
  SETL(G_FIMOTIONPOSCMD, 15.0);
  scan();
  EXPECT_EQ(GL(G_FOSLAVEPOSCMD), 47.0);
}

// One hostile value (an offset, an encoder sign or the motion command that is not a finite number,
// for one scan or for good) never reaches a drive command or the increment state: the drives hold
// their last command, the joint error shows without bound, and once the value is finite again the
// gantry moves on with Y and Y1 in step.
TEST_F(GantryFixture, NonFiniteOffsetsSignsAndCommandsNeverReachTheDrives) {
  const struct {
    const char* name;
    void (*spoil)();
    void (*mend)();
    bool power;
  } cases[] = {
      {"slave offset inf", [] { SETL(G_SLAVEMANUALOFFET, kInf); }, [] { SETL(G_SLAVEMANUALOFFET, 0.5); }, true},
      {"slave offset NaN", [] { SETL(G_SLAVEMANUALOFFET, kNaN); }, [] { SETL(G_SLAVEMANUALOFFET, 0.5); }, true},
      {"master offset NaN", [] { SETL(G_MASTERMANUALOFFET, kNaN); }, [] { SETL(G_MASTERMANUALOFFET, 3.0); }, true},
      {"master offset -inf", [] { SETL(G_MASTERMANUALOFFET, -kInf); }, [] { SETL(G_MASTERMANUALOFFET, 3.0); }, true},
      {"slave sign NaN", [] { SETL(G_FYSLAVEENCODERDIRECTION, kNaN); }, [] { SETL(G_FYSLAVEENCODERDIRECTION, 1.0); },
       true},
      {"slave sign NaN, power off", [] { SETL(G_FYSLAVEENCODERDIRECTION, kNaN); },
       [] { SETL(G_FYSLAVEENCODERDIRECTION, 1.0); }, false},
      {"master sign inf, power off", [] { SETL(G_FYMASTERENCODERDIRECTION, kInf); },
       [] { SETL(G_FYMASTERENCODERDIRECTION, 1.0); }, false},
      {"motion command NaN", [] { SETL(G_FIMOTIONPOSCMD, kNaN); }, [] {}, true},
      {"motion command inf", [] { SETL(G_FIMOTIONPOSCMD, kInf); }, [] {}, true},
  };
  for (const auto& c : cases) {
    for (const int spoiled_scans : {1, 200}) {
      SCOPED_TRACE(std::string(c.name) + ", scans " + std::to_string(spoiled_scans));
      block = fresh(FB_GANTRYLISTEN_init__);
      G(G_BSAMEDIRECTION) = 1;
      G(G_NMACHINETYPE) = 0;
      SETL(G_DYAXISOUTPUT_SCALE, 1.0);
      SETL(G_FYMASTERENCODERDIRECTION, 1.0);
      SETL(G_FYSLAVEENCODERDIRECTION, 1.0);
      SETL(G_MASTERMANUALOFFET, 3.0);
      SETL(G_SLAVEMANUALOFFET, 0.5);
      SETL(G_FIMASTERPOSFB, 0.0);
      SETL(G_FISLAVEPOSFB, 0.0);
      SETL(G_FIMOTIONPOSCMD, 0.0);
      G(G_BALLAXISPOWER) = 0;
      scan();
      G(G_BALLAXISPOWER) = 1;
      scan();  // master 0 + 3, slave 0 + 0.5
      G(G_BALLAXISPOWER) = c.power;
      LREAL cmd = 0.0;
      for (int i = 0; i < spoiled_scans; ++i) {
        SETL(G_FIMOTIONPOSCMD, ++cmd);
        c.spoil();
        scan();
        ASSERT_TRUE(std::isfinite(GL(G_FOMASTERPOSCMD)));
        ASSERT_TRUE(std::isfinite(GL(G_FOSLAVEPOSCMD)));
        ASSERT_TRUE(std::isfinite(block.GANTRYCONTROL.DLASTSLAVEPOSCMD.value));
        ASSERT_TRUE(std::isfinite(block.GANTRYCONTROL.DLASTCNCPINMASTERPOSCMD.value));
        EXPECT_EQ(GL(G_DGANTRYAXISJOINTERROR), kInf) << "the refusal shows";
      }
      c.mend();
      G(G_BALLAXISPOWER) = 1;
      SETL(G_FIMASTERPOSFB, GL(G_FOMASTERPOSCMD));
      SETL(G_FISLAVEPOSFB, GL(G_FOSLAVEPOSCMD));
      scan();
      const LREAL gap = GL(G_FOMASTERPOSCMD) - GL(G_FOSLAVEPOSCMD);
      for (int i = 0; i < 1000; ++i) {
        SETL(G_FIMOTIONPOSCMD, ++cmd);
        scan();
      }
      EXPECT_EQ(GL(G_FOMASTERPOSCMD), cmd + 3.0);
      EXPECT_EQ(GL(G_FOMASTERPOSCMD) - GL(G_FOSLAVEPOSCMD), gap) << "Y and Y1 in step";
      EXPECT_TRUE(std::isfinite(GL(G_DGANTRYAXISJOINTERROR)));
    }
  }
}

// A drive that is not enabled (not yet, or no longer: FB_SERVOCONTROL's enabled status) gets its
// feedback as its command, so it is never enabled onto a command that moved on without it.
TEST_F(GantryFixture, ADriveThatIsNotEnabledFollowsItsFeedbackAndComesBackWithoutAJump) {
  G(G_BALLAXISPOWER) = 1;
  G(G_BSAMEDIRECTION) = 1;
  SETL(G_DYAXISOUTPUT_SCALE, 1.0);
  scan();
  LREAL cmd = 0.0;
  SETL(G_FISLAVEPOSFB, 2.0);
  G(G_BY1AXISENABLESTATUS) = 0;  // Y1 drops out of operation enabled
  for (int i = 0; i < 500; ++i) {
    SETL(G_FIMOTIONPOSCMD, ++cmd);
    SETL(G_FIMASTERPOSFB, cmd);
    scan();
    ASSERT_EQ(GL(G_FOSLAVEPOSCMD), 2.0) << "Y1 stands at its feedback";
    ASSERT_EQ(GL(G_FOMASTERPOSCMD), cmd) << "Y moves on";
  }
  for (int i = 0; i < 3; ++i) {
    SETL(G_FIMOTIONPOSCMD, ++cmd);
    scan();
  }
  G(G_BY1AXISENABLESTATUS) = 1;
  const LREAL before = GL(G_FOSLAVEPOSCMD);
  SETL(G_FIMOTIONPOSCMD, ++cmd);
  scan();
  EXPECT_EQ(GL(G_FOSLAVEPOSCMD) - before, 1.0) << "one increment, not the 500 it missed";
  // The same for the master: Y not enabled stands at its feedback.
  G(G_BYAXISENABLESTATUS) = 0;
  SETL(G_FIMASTERPOSFB, -7.0);
  SETL(G_FIMOTIONPOSCMD, ++cmd);
  scan();
  EXPECT_EQ(GL(G_FOMASTERPOSCMD), -7.0);
}

TEST_F(GantryFixture, ENFalseFreezesTheBlock) {
  SETL(G_FIMOTIONPOSCMD, 10.0);
  expect_frozen(block, FB_GANTRYLISTEN_body__, clock, 10);
  EXPECT_EQ(GL(G_FOMASTERPOSCMD), 0.0);
}

}  // namespace
