// Two commands taken in one cycle: an immediate command and a buffered or superimposed move posted
// before the same cycle (two PLC blocks in one scan). The second is admitted by the state the first
// has left; every entry ends (Done, aborted or refused) and the axis does what the answers say.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/tests/nc_couple_fixture.h"

namespace {

enum First {
  Stop, HomeDirect, GearIn, MultiMaster, GearOut, FlyingSaw, CamIn, CamOut,
  Calibration, SelfTuning, RTCalibration, Reset, SetPosition, FirstCount
};
const char *const kFirst[] = {"Stop",   "Home",        "GearIn",     "MultiMaster",   "GearOut",
                              "FlyingSaw", "CamIn",    "CamOut",     "Calibration",   "SelfTuning",
                              "RTCalibration", "Reset", "SetPosition"};
enum Second { Alone, Absolute, Relative, Superimposed };
const char *const kSecond[] = {"alone", "MoveAbsolute", "MoveRelative", "MoveSuperimposed"};

constexpr double kTarget = 5.0, kDistance = 3.0, kSuperDistance = 2.0;
constexpr int kCycles = 3000;

struct Answer {
  bool done, error;
  int id;
};
template <class E>
Answer AnswerOf(const E &e) {
  return {e.Done != 0, e.Error != 0, e.ErrorID};
}

struct Outcome {
  Answer first, second;
  double set_pos;   // the slave's set position (the PLC's coordinates) at the end
  double peak_acc;  // largest step of its set velocity over a cycle, per second
};

Axis_Cmd_t Command(First f) {
  Axis_Cmd_t e{};
  switch (f) {
    case Stop: e.Type = AxisCmd_Stop; break;
    case HomeDirect:
      e.Type = AxisCmd_Home;
      e.CmdData.MoveHome.HomingMode = MC_Direct;
      e.CmdData.MoveHome.Position = 100.0;
      break;
    case GearIn: e = CoupleFixture::GearIn(1, 1.0, 1); break;
    case MultiMaster: e = CoupleFixture::MultiMaster({{1, 1}}); break;
    case GearOut: e.Type = AxisCmd_GearOut; break;
    case FlyingSaw: e = CoupleFixture::FlyingSaw(1, 1.0, 0.0, 0.0, MC_GearType_FlySaw_Vel); break;
    case CamIn: e = CoupleFixture::CamIn(1, 0); break;
    case CamOut: e.Type = AxisCmd_CamOut; break;
    case Calibration: e.Type = AxisCmd_Calibration; break;
    case SelfTuning: e.Type = AxisCmd_SelfTuning; break;
    case RTCalibration: e.Type = AxisCmd_RTCalibration; break;
    case Reset: e.Type = AxisCmd_Reset; break;
    case SetPosition:
      e.Type = AxisCmd_SetPosition;
      e.CmdData.SetPosition.Position = 100.0;
      break;
    default: break;
  }
  e.iBufidx = 7;
  return e;
}

// Slave 0 and master 1 at rest (moving at 10 for the flying saw, which needs a moving master);
// the slave geared or cammed in first where the command leaves a coupling. Then the command and the
// move, posted together, and kCycles cycles; a command still running after half of them (one that
// waits for the auxiliary application) is stopped.
Outcome Play(First f, Second s) {
  CoupleFixture k(2);
  k.table(0, {0.0, 10.0}, MC_CamLineType_Polynom1, {1.0, 0.0});  // the slave at the master's position
  if (f == FlyingSaw) k.drive(1, 10.0);
  if (f == GearOut || f == CamOut) {
    const int c = k.post_cmd(0, f == GearOut ? CoupleFixture::GearIn(1, 1.0, 1) : CoupleFixture::CamIn(1, 0));
    for (int i = 0; i < 20 && !k.cmd(0, c).Done; ++i) k.step();
    EXPECT_TRUE(k.cmd(0, c).Done) << kFirst[f];
  }
  k.step(100);

  const int c = k.post_cmd(0, Command(f));
  int b = -1, sup = -1;
  if (s == Absolute) b = k.post(0, AxisCmd_Absolute, kTarget);
  if (s == Relative) b = k.post(0, AxisCmd_Relative, kDistance);
  if (s == Superimposed) {
    Superimposed_ctrl e{};
    e.Type = AxisCmd_MoveSuperimposed;
    e.Distance = kSuperDistance;
    e.VelocityDiff = 20.0;
    sup = nc_ring::post(k.hal().Axis[0].SuperQueue, e);
  }
  Outcome o{};
  double v_1 = k.set_vel(0);
  for (int i = 0; i < kCycles; ++i) {
    const Axis_Cmd_t &e = k.cmd(0, c);
    if (i == kCycles / 2 && !e.Done && !e.Error) k.post_stop(0, 0.0f);
    k.step();
    o.peak_acc = std::fmax(o.peak_acc, std::fabs(k.set_vel(0) - v_1) / 0.001);
    v_1 = k.set_vel(0);
  }
  o.first = AnswerOf(k.cmd(0, c));
  if (b >= 0) o.second = AnswerOf(k.entry(0, b));
  if (sup >= 0) o.second = AnswerOf(k.hal().Axis[0].SuperQueue.CmdBuf[sup]);
  o.set_pos = k.set_pos(0);
  return o;
}

TEST(IntakePairs, EveryEntryEndsAndTheAxisDoesWhatTheAnswersSay) {
  for (int f = 0; f < FirstCount; ++f) {
    const Outcome alone = Play(First(f), Alone);
    for (Second s : {Absolute, Relative, Superimposed}) {
      const Outcome o = Play(First(f), s);
      const std::string what = std::string(kFirst[f]) + " + " + kSecond[s];
      EXPECT_TRUE(o.first.done || o.first.error) << what;
      EXPECT_TRUE(o.second.done || o.second.error) << what;
      // The command fares as it does alone.
      EXPECT_EQ(o.first.done, alone.first.done) << what;
      EXPECT_EQ(o.first.id, alone.first.id) << what;
      // A move refused or aborted moved nothing; one answered Done moved the axis by what it
      // asked, on top of what the command did.
      if (o.second.error) {
        EXPECT_NEAR(o.set_pos, alone.set_pos, 1e-9) << what << " " << o.second.id;
      } else if (s == Absolute) {
        EXPECT_NEAR(o.set_pos, kTarget, 1e-6) << what;
      } else {
        EXPECT_NEAR(o.set_pos, alone.set_pos + (s == Relative ? kDistance : kSuperDistance), 1e-6) << what;
      }
      // Within the axis's acceleration (1000) as a scope sees it: nothing brakes on the slew limit.
      EXPECT_LE(o.peak_acc, 1000.0 * (1 + 1e-6)) << what;
    }
  }
}

// The faults two commands in one cycle showed, one by one.
TEST(IntakePairs, CommandModesTakenInTheCycleHoldOffTheMoves) {
  struct Case {
    First f;
    Second s;
    int second_error;  // the move's answer
    bool first_done;
  } cases[] = {
      {HomeDirect, Absolute, MC_ERROR_AXIS_IS_HOMING, true},       // homed, not moved
      {GearIn, Absolute, MC_ERROR_AXIS_IS_COUPLING, true},         // in gear, not moved
      {CamIn, Relative, MC_ERROR_AXIS_IS_COUPLING, true},          // cam engaged, not moved
      {GearIn, Superimposed, MC_ERROR_COMMANDABORT, true},         // the gear takes the planner
      {MultiMaster, Superimposed, MC_ERROR_COMMANDABORT, true},
      {Calibration, Absolute, MC_ERROR_AXIS_IS_CALIBRATING, false},
      {SelfTuning, Relative, MC_ERROR_AXIS_IS_SELFTUNING, false},
      {Stop, Absolute, MC_ERROR_COMMANDABORT, true},
  };
  for (const Case &c : cases) {
    const Outcome o = Play(c.f, c.s);
    const std::string what = std::string(kFirst[c.f]) + " + " + kSecond[c.s];
    EXPECT_TRUE(o.second.error) << what;
    EXPECT_EQ(o.second.id, c.second_error) << what;
    if (c.first_done) EXPECT_TRUE(o.first.done) << what << " " << o.first.id;
  }
}

// A superimposed move the gear-in took the planner from leaves nothing running: once out of the
// gear the axis stands still and takes a homing and a set position.
TEST(IntakePairs, GearOutAfterAGearInThatTookASuperimposedMoveLeavesTheAxisStill) {
  CoupleFixture k(2);
  k.step(10);
  const int g = k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
  Superimposed_ctrl e{};
  e.Type = AxisCmd_MoveSuperimposed;
  e.Distance = kSuperDistance;
  e.VelocityDiff = 20.0;
  const int sup = nc_ring::post(k.hal().Axis[0].SuperQueue, e);
  k.step(5);
  EXPECT_TRUE(k.cmd(0, g).Done);
  EXPECT_EQ(k.hal().Axis[0].SuperQueue.CmdBuf[sup].ErrorID, MC_ERROR_COMMANDABORT);
  k.post_cmd(0, AxisCmd_GearOut);
  k.step(2);
  EXPECT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  Axis_Cmd_t home = Command(HomeDirect);
  const int h = k.post_cmd(0, home);
  k.step(5);
  EXPECT_TRUE(k.cmd(0, h).Done) << k.cmd(0, h).ErrorID;
}

// A gear-out while the master moves leaves the slave at the coupled velocity, under the planner
// from the next cycle; a move or a superimposed move posted with it starts there, from that velocity.
TEST(IntakePairs, MoveWithAGearOutStartsFromTheCoupledVelocity) {
  for (bool super : {false, true}) {
    CoupleFixture k(2);
    const int g = k.post_cmd(0, CoupleFixture::GearIn(1, 1.0, 1));
    k.step(5);
    ASSERT_TRUE(k.cmd(0, g).Done);
    k.drive(1, 20.0);
    k.step(200);
    ASSERT_NEAR(k.set_vel(0), 20.0, 1e-9);
    k.post_cmd(0, AxisCmd_GearOut);
    const double target = k.set_pos(0) + 30.0;
    int b = -1, sup = -1;
    if (super) {
      Superimposed_ctrl e{};
      e.Type = AxisCmd_MoveSuperimposed;
      e.Distance = kSuperDistance;
      e.VelocityDiff = 20.0;
      sup = nc_ring::post(k.hal().Axis[0].SuperQueue, e);
    } else {
      b = k.post(0, AxisCmd_Absolute, target);
    }
    auto answer = [&] {
      return super ? AnswerOf(k.hal().Axis[0].SuperQueue.CmdBuf[sup]) : AnswerOf(k.entry(0, b));
    };
    double v_1 = k.set_vel(0), peak = 0.0;
    for (int i = 0; i < 3000 && !answer().done && !answer().error; ++i) {
      k.step();
      peak = std::fmax(peak, std::fabs(k.set_vel(0) - v_1) / 0.001);
      v_1 = k.set_vel(0);
    }
    EXPECT_TRUE(answer().done) << super << " " << answer().id;
    if (!super) EXPECT_NEAR(k.set_pos(0), target, 1e-6);
    EXPECT_LE(peak, 1000.0 * (1 + 1e-6)) << super;
    EXPECT_EQ(k.priv(0).stCouple.fCalVel, 0.0) << super;
  }
}

}  // namespace
