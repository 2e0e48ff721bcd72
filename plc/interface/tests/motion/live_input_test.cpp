// Live inputs of running blocks on the kernel core: a velocity move (MC_MoveVelocity, a continuous
// jog) takes a new velocity while it runs, shows InVelocity only once the axis runs at the velocity
// its input asks for, and a velocity it cannot take ends it with an error while the axis halts; the
// same for the torque of MC_TorqueControl.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A running velocity move behind one call: the velocity block or the continuous jog.
struct Mover {
  const char* name;
  bool jog;
};
const Mover kMovers[] = {{"velocity move", false}, {"continuous jog", true}};

struct Unusable {
  const char* name;
  double velocity;
  uint16_t code;
};
const Unusable kUnusable[] = {
    {"no number", kNaN, MC_ERROR_PARAMETER_NOT_CORRECT},
    {"infinite", kInf, MC_ERROR_PARAMETER_NOT_CORRECT},
    {"minus infinite", -kInf, MC_ERROR_PARAMETER_NOT_CORRECT},
    {"negative", -20.0, MC_ERROR_PARAMETER_NOT_CORRECT},
    {"denormal", 1e-310, MC_ERROR_AXIS_CONFIG_ERROR},  // too small to plan with
    {"too small", 1e-9, MC_ERROR_AXIS_CONFIG_ERROR},
};

void PrintTo(const Mover& m, std::ostream* os) { *os << m.name; }
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

struct VelocityRun {
  KernelScan k;
  Block b;
  bool jog = false;
  double velocity = 20.0;
  int in_velocity_off = 0;  // calls that showed InVelocity while the axis ran at another velocity

  double set_velocity() { return k.status(0).dState[NTP_SetVelo]; }
  void call() {
    if (jog) {
      MC_Jog(&b.axis, true, false, &b.fs, MC_Jogmode_Continous, 0.0, velocity, 0.0, 0.0, 0.0, OUTPUTS(b));
    } else {
      MC_MoveVelocity(&b.axis, true, &b.fs, 0.0, velocity, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                      OUTPUTS(b));
    }
    if (b.out.Done && !(std::fabs(set_velocity() - velocity) < 1e-6)) ++in_velocity_off;
  }
  void scans(int n) {
    for (int i = 0; i < n; ++i) {
      call();
      k.step();
    }
  }
};

class LiveVelocity : public ::testing::TestWithParam<std::tuple<Mover, Unusable>> {};

// A velocity the running move cannot take ends it with the error, and the axis halts.
TEST_P(LiveVelocity, ThatTheMoveCannotTakeEndsItAndTheAxisHalts) {
  const auto& [mover, bad] = GetParam();
  VelocityRun r;
  r.jog = mover.jog;
  r.scans(300);
  r.call();
  ASSERT_EQ(r.b.out, out(true, true, true, false, false, 0));
  ASSERT_NEAR(r.set_velocity(), 20.0, 1e-9);
  r.velocity = bad.velocity;
  r.scans(1000);
  r.call();
  EXPECT_EQ(r.b.out, out(false, false, false, false, true, bad.code));
  EXPECT_EQ(r.set_velocity(), 0.0);
  EXPECT_EQ(r.k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
  EXPECT_EQ(r.in_velocity_off, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, LiveVelocity, ::testing::Combine(::testing::ValuesIn(kMovers), ::testing::ValuesIn(kUnusable)),
                         [](const auto& info) {
                           return CamelName(std::get<0>(info.param).name) + "_" +
                                  CamelName(std::get<1>(info.param).name);
                         });

// A new velocity it can take: InVelocity falls with the change and shows again at the new velocity;
// 0 stands the axis still and is reached too.
TEST(LiveVelocity, InVelocityOnlyAtTheVelocityAsked) {
  for (const Mover& mover : kMovers) {
    SCOPED_TRACE(mover.name);
    VelocityRun r;
    r.jog = mover.jog;
    r.scans(300);
    for (double v : {35.0, 5.0, 0.0, 20.0}) {
      r.velocity = v;
      r.call();
      EXPECT_EQ(r.b.out.Done, 0) << "InVelocity in the call that asks for " << v;
      r.k.step();
      r.scans(300);
      r.call();
      EXPECT_EQ(r.b.out, out(true, true, true, false, false, 0)) << v;
      EXPECT_NEAR(r.set_velocity(), v, 1e-9);
    }
    EXPECT_EQ(r.in_velocity_off, 0);
  }
}

// At the edge a velocity the move cannot take is refused before the axis moves.
TEST(LiveVelocity, OneTheMoveCannotTakeIsRefusedAtTheEdge) {
  for (const Unusable& bad : kUnusable) {
    SCOPED_TRACE(bad.name);
    VelocityRun r;
    r.velocity = bad.velocity;
    r.scans(5);
    r.call();
    EXPECT_EQ(r.b.out, out(false, false, false, false, true, bad.code));
    EXPECT_EQ(r.k.set_pos(0), 0.0);
  }
}

// A torque that is no number ends torque control with 1, and the torque ramps to zero; a new torque
// is InTorque only once reached.
TEST(LiveTorque, NoNumberEndsItAndANewOneIsInTorqueOnlyOnceReached) {
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    KernelScan k;
    k.para(0).dData[AxisTorqueMax] = 20.0;
    Block t;
    double torque = 5.0;
    auto call = [&] {
      MC_TorqueControl(&t.axis, true, &t.fs, true, torque, 100.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction,
                       MC_Aborting, OUTPUTS(t));
    };
    ASSERT_GE(ScanUntil(k, call, [&] { return t.out.Done != 0; }), 0);
    torque = 15.0;  // 100 per second: 100 cycles away
    for (int i = 0; i < 50; ++i) {
      call();
      k.step();
    }
    call();
    EXPECT_EQ(t.out, out(false, true, true, false, false, 0)) << "InTorque before 15 is reached";
    ASSERT_GE(ScanUntil(k, call, [&] { return t.out.Done != 0; }), 0);
    EXPECT_EQ(std::abs(k.pins(0).torqueCmd), 15);
    torque = bad;
    ASSERT_GE(ScanUntil(k, call, [&] { return t.out.Error != 0; }, 10), 0);
    EXPECT_EQ(t.out, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT));
    ASSERT_GE(ScanUntil(k, call, [&] { return k.pins(0).torqueCmd == 0; }, 1000), 0) << "the torque ramps to zero";
  }
}

// The additive velocity of MC_ExternalAdditive: a value its mode adds that is no finite number is
// refused with 1 and the slot is switched off (the kernel would add nothing); a number again is taken.
TEST(LiveAdditive, AValueThatIsNoNumberSwitchesTheSlotOffWithAnError) {
  struct Case {
    int32_t mode;
    double velocity, distance;
    bool refused;
  } cases[] = {
      {MC_Additive_Vel, kNaN, 1.0, true},   {MC_Additive_Vel, kInf, 1.0, true},
      {MC_Additive_Pos, 1.0, -kInf, true},  {MC_Additive_Pos, 1.0, kNaN, true},
      {MC_Additive_Vel, 2.0, kNaN, false},  // the distance is not used
      {MC_Additive_Pos, kNaN, 0.5, false},  // nor the velocity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.velocity << " " << c.distance);
    NcStandIn nc;
    AXIS_REF axis{};
    Out o;
    const ManageVelAdditive_ctrl& slot = nc.axis(0).Special[SpecialCmd_VelAddi].VelAdditive;
    auto call = [&](double v, double d) {
      MC_ExternalAdditive(&axis, true, c.mode, v, d, &o.Done, &o.Busy, &o.Active, &o.Error, &o.ErrorID);
    };
    call(3.0, 0.25);
    ASSERT_EQ(slot.Enable, 1);
    call(c.velocity, c.distance);
    EXPECT_EQ(slot.Enable, c.refused ? 0 : 1);
    EXPECT_EQ(o, c.refused ? out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT)
                           : out(true, true, true, false, false, 0));
    call(3.0, 0.25);
    EXPECT_EQ(slot.Enable, 1);
    EXPECT_EQ(o, out(true, true, true, false, false, 0));
  }
}

}  // namespace
