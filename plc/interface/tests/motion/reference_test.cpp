// A block keeps to the axis it posted to: the reference of a busy block is changed to another axis
// (a program sharing one instance across axes through a selector), and the command still follows,
// updates and ends on the axis it was posted to, while the other axis is never touched. Played scan
// by scan on the kernel core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "plc/interface/MC_Gear.h"
#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Probe.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID
#define STOP_OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID

constexpr int kOwn = 0;     // the axis the block posts to
constexpr int kOther = 1;   // the axis its reference is changed to; runs a velocity move of its own at 5
constexpr int kMaster = 2;  // master of the gear

// What a program sees of the other axis, and what the block must leave alone there: its rings, the
// values of their entries and its settings.
struct AxisPicture {
  int32_t wd[5];
  std::vector<char> entries;  // Type, values and buffer mode of every buffered and command entry
  double set[PTN_DOUBLE_NUM];
};

AxisPicture Picture(MC_Axis_data_t& a) {
  AxisPicture p{{a.BufQueue.WdIdx, a.CmdQueue.WdIdx, a.SuperQueue.WdIdx, a.FormQueue.WdIdx, a.RdWdPara.WdIdx}, {}, {}};
  auto add = [&](const void* from, size_t n) {
    const char* c = static_cast<const char*>(from);
    p.entries.insert(p.entries.end(), c, c + n);
  };
  for (const Axis_Buf_t& e : a.BufQueue.CmdBuf) {
    add(&e.Type, sizeof(e.Type));
    add(&e.BufData, sizeof(e.BufData));
    add(&e.BufferMode, sizeof(e.BufferMode));
  }
  for (const Axis_Cmd_t& e : a.CmdQueue.CmdBuf) {
    add(&e.Type, sizeof(e.Type));
    add(&e.CmdData, sizeof(e.CmdData));
  }
  std::memcpy(p.set, a.PlcToNc.dPlcSet, sizeof(p.set));
  return p;
}

// Three axes: the block's own, the other with its velocity move, the master. Each scan calls the
// case's blocks, then the other axis's move, then one kernel cycle.
struct Scene {
  KernelScan k{3};
  Block other{kOther};
  AxisPicture before{};

  Scene() {
    k.para(kOwn).dData[AxisTorqueMax] = 20.0;
    k.para(kOwn).dData[HomeFastVelocity] = 50.0;
    k.para(kOwn).dData[HomeSlowVelocity] = 5.0;
    k.para(kOwn).bData[HomeDirection] = 1;
    EXPECT_GE(until([] {}, [&] { return other.out.Done != 0; }), 0) << "the other axis at its velocity";
  }
  void move_other() {
    MC_MoveVelocity(&other.axis, true, &other.fs, 0.0, 5.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                    OUTPUTS(other));
  }
  void scan(const std::function<void()>& blocks) {
    blocks();
    move_other();
    k.step();
  }
  // Scans until `done` holds after a scan's calls; the scans taken, -1 past `limit`.
  int until(const std::function<void()>& blocks, const std::function<bool()>& done, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      blocks();
      move_other();
      if (done()) return i;
      k.step();
    }
    return -1;
  }
  void scans(int n, const std::function<void()>& blocks) {
    for (int i = 0; i < n; ++i) scan(blocks);
  }
  double vel(int a) { return k.status(a).dState[NTP_SetVelo]; }
  double pos(int a) { return k.set_pos(a); }
  int32_t state(int a) { return k.status(a).iState[NTP_AxisState]; }
  bool stands(int a) { return vel(a) == 0.0 && state(a) == MC_Axis_StandStill; }

  // The reference of `b` now names the other axis.
  void change(AXIS_REF& axis) {
    before = Picture(k.hal().Axis[kOther]);
    axis.NCADDR = kOther;
  }
  void expect_other_untouched() {
    const AxisPicture now = Picture(k.hal().Axis[kOther]);
    EXPECT_EQ(std::memcmp(now.wd, before.wd, sizeof(now.wd)), 0) << "something was posted to the other axis";
    EXPECT_TRUE(now.entries == before.entries) << "an entry of the other axis was written";
    EXPECT_EQ(std::memcmp(now.set, before.set, sizeof(now.set)), 0) << "a setting of the other axis was written";
    EXPECT_NEAR(vel(kOther), 5.0, 1e-9) << "the other axis left its own move";
    EXPECT_EQ(other.out, out(true, true, true, false, false, 0));
  }
};

struct Case {
  const char* name;
  void (*run)(Scene&);
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A velocity move follows its input on the axis it was posted to, and ends there.
void VelocityMove(Scene& s) {
  Block a(kOwn), halt(kOwn);
  double velocity = 40.0;
  auto call = [&] {
    MC_MoveVelocity(&a.axis, true, &a.fs, 0.0, velocity, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                    OUTPUTS(a));
  };
  ASSERT_GE(s.until(call, [&] { return a.out.Done != 0; }), 0);
  s.change(a.axis);
  velocity = 30.0;
  ASSERT_GE(s.until(call, [&] { return a.out.Done && std::fabs(s.vel(kOwn) - 30.0) < 1e-9; }), 0);
  s.scans(100, call);
  EXPECT_EQ(a.out, out(true, true, true, false, false, 0));
  EXPECT_NEAR(s.vel(kOwn), 30.0, 1e-9);
  // A halt of its own axis ends it there.
  ASSERT_GE(s.until(
                [&] {
                  call();
                  MC_Halt(&halt.axis, true, &halt.fs, 0.0, 0.0, MC_Aborting, OUTPUTS(halt));
                },
                [&] { return halt.out.Done != 0; }),
            0);
  EXPECT_EQ(a.out, out(false, false, false, true, false, 0));
  EXPECT_TRUE(s.stands(kOwn));
}

// A position move is Done only when its own axis is at its target (the other axis's entry at the
// same index shows Done all along: it is at its velocity).
void PositionMove(Scene& s) {
  Block a(kOwn);
  auto call = [&] {
    MC_MoveAbsolute(&a.axis, true, &a.fs, 100.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting, OUTPUTS(a));
  };
  s.scans(10, call);
  s.change(a.axis);
  int early = 0;  // scans that showed anything but a running move before the axis got there
  const int scans = s.until(
      [&] {
        call();
        if (s.pos(kOwn) < 100.0 && !(a.out == out(false, true, true, false, false, 0))) ++early;
      },
      [&] { return a.out.Done != 0 || a.out.Error != 0; }, 20000);
  ASSERT_GE(scans, 9000);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_DOUBLE_EQ(s.pos(kOwn), 100.0);
}

// A continuous jog released after its reference changed stops the axis it jogged.
void Jog(Scene& s) {
  Block a(kOwn);
  bool held = true;
  auto call = [&] {
    MC_Jog(&a.axis, held, false, &a.fs, MC_Jogmode_Continous, 0.0, 30.0, 0.0, 0.0, 0.0, OUTPUTS(a));
  };
  ASSERT_GE(s.until(call, [&] { return std::fabs(s.vel(kOwn) - 30.0) < 1e-9; }), 0);
  s.change(a.axis);
  s.scans(20, call);
  EXPECT_NEAR(s.vel(kOwn), 30.0, 1e-9);
  held = false;
  ASSERT_GE(s.until(call, [&] { return a.fs.iJogState == 0; }, 500), 0) << "the jog never ended";
  s.scans(5, call);
  EXPECT_TRUE(s.stands(kOwn)) << "still jogging at " << s.vel(kOwn);
  EXPECT_EQ(a.out, out(false, false, false, false, false, 0));
}

// A probing move stops, and takes the position of, the axis it drove.
void ProbingMove(Scene& s) {
  Block a(kOwn);
  bool probe = false;
  double at = -1.0;
  auto call = [&] {
    MC_MoveProbe(&a.axis, true, &a.fs, probe, 30.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting, OUTPUTS(a),
                 &at);
  };
  ASSERT_GE(s.until(call, [&] { return std::fabs(s.vel(kOwn) - 30.0) < 1e-9; }), 0);
  s.change(a.axis);
  s.scans(5, call);
  probe = true;
  call();
  const double probed = s.k.status(kOwn).dState[NTP_ActPos];
  ASSERT_GE(s.until(call, [&] { return a.out.Done || a.out.Error; }, 500), 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_DOUBLE_EQ(at, probed);
  EXPECT_TRUE(s.stands(kOwn));
}

// Torque control feeds its torque into the entry of its own axis.
void Torque(Scene& s) {
  Block a(kOwn), stop(kOwn);
  double torque = 5.0;
  auto call = [&] {
    MC_TorqueControl(&a.axis, true, &a.fs, true, torque, 1000.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction,
                     MC_Aborting, OUTPUTS(a));
  };
  ASSERT_GE(s.until(call, [&] { return a.out.Done != 0; }), 0);
  s.change(a.axis);
  torque = 8.0;
  ASSERT_GE(s.until(call, [&] { return a.out.Done && std::abs(s.k.pins(kOwn).torqueCmd) == 8; }, 500), 0);
  ASSERT_GE(s.until(
                [&] {
                  call();
                  MC_Stop(&stop.axis, true, &stop.fs, 0.0, 0.0, STOP_OUTPUTS(stop));
                },
                [&] { return stop.out.Done != 0; }),
            0);
  EXPECT_EQ(a.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(s.k.pins(kOwn).torqueCmd, 0);
}

// A dynamic gear writes its ratio into its own slave only.
void DynamicGear(Scene& s) {
  Block a(kOwn);
  AXIS_REF master{};
  master.NCADDR = kMaster;
  double ratio = 1.0;
  auto call = [&] {
    MC_GearInDyn(&master, &a.axis, true, &a.fs, ratio, 0.0, 0.0, 0.0, MC_Aborting, OUTPUTS(a));
  };
  ASSERT_GE(s.until(call, [&] { return a.out.Done != 0; }), 0);
  s.change(a.axis);
  ratio = 2.0;
  s.scans(5, call);
  EXPECT_EQ(s.k.hal().Axis[kOwn].PlcToNc.dPlcSet[PTN_GearRatio1], 2.0);
  EXPECT_EQ(a.out, out(true, true, false, false, false, 0));
  EXPECT_EQ(s.state(kOwn), MC_Axis_SynchronizedMotion);
}

// A reset of a moving axis stops and resets the axis of its edge.
void ResetWithStop(Scene& s) {
  Block a(kOwn), mover(kOwn);
  bool moving = true;
  auto call = [&](bool reset) {
    MC_MoveVelocity(&mover.axis, moving, &mover.fs, 0.0, 30.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                    OUTPUTS(mover));
    MC_Reset2(&a.axis, reset, &a.fs, 0.0, 0.0, &a.out.Done, &a.out.Busy, &a.out.Error, &a.out.ErrorID);
  };
  ASSERT_GE(s.until([&] { call(false); }, [&] { return mover.out.Done != 0; }), 0);
  moving = false;
  s.scan([&] { call(true); });
  ASSERT_EQ(a.fs.iResetDccState, 2) << "stopping";
  s.change(a.axis);
  ASSERT_GE(s.until([&] { call(true); }, [&] { return a.out.Done || a.out.Error; }, 1000), 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_TRUE(s.stands(kOwn));
}

// A homing is Done when its own axis has found its reference.
void Homing(Scene& s) {
  Block a(kOwn);
  bool cam = false;
  auto call = [&] {
    const double x = s.k.status(kOwn).dState[NTP_ActPos];
    cam = x >= 20.0 && x <= 25.0;
    MC_Home(&a.axis, true, &a.fs, 50.0, MC_DefaultHoming, MC_Buffered, cam, OUTPUTS(a));
  };
  s.scans(3, call);
  ASSERT_EQ(s.state(kOwn), MC_Axis_Homing);
  s.change(a.axis);
  ASSERT_GE(s.until(call, [&] { return a.out.Done || a.out.Error; }, 20000), 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(s.k.status(kOwn).iState[NTP_HomingState], 1);
}

// A stop is Done when its own axis stands.
void Stop(Scene& s) {
  Block a(kOwn), mover(kOwn);
  auto move = [&] {
    MC_MoveVelocity(&mover.axis, true, &mover.fs, 0.0, 30.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                    OUTPUTS(mover));
  };
  auto call = [&] {
    move();
    MC_Stop(&a.axis, true, &a.fs, 100.0, 0.0, STOP_OUTPUTS(a));
  };
  ASSERT_GE(s.until(move, [&] { return mover.out.Done != 0; }), 0);
  s.scan(call);
  s.change(a.axis);
  ASSERT_GE(s.until(call, [&] { return a.out.Done || a.out.Error; }, 1000), 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_TRUE(s.stands(kOwn));
}

// A superimposed move is Done when it has moved its own axis.
void Superimposed(Scene& s) {
  Block a(kOwn);
  double covered = -1.0;  // the kernel does not report it
  auto call = [&] {
    MC_MoveSuperimposed(&a.axis, true, &a.fs, 0.0, 5.0, 10.0, 0.0, 0.0, 0.0, OUTPUTS(a), &covered);
  };
  s.scans(3, call);
  s.change(a.axis);
  ASSERT_GE(s.until(call, [&] { return a.out.Done || a.out.Error; }, 5000), 0);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_NEAR(s.pos(kOwn), 5.0, 1e-9);
}

// An armed touch probe records the position of the axis it was armed on.
void TouchProbe(Scene& s) {
  Block a(kOwn);
  MC_TRIGGER_REF trigger{};
  double recorded = -1.0;
  auto call = [&] {
    MC_TouchProbe(&a.axis, &trigger, true, &a.fs, false, 0.0, 0.0, &a.out.Done, &a.out.Busy, &a.out.CommandAborted,
                  &a.out.Error, &a.out.ErrorID, &recorded);
  };
  s.scan(call);
  s.change(a.axis);
  s.scan(call);
  trigger.PROBE = 1;
  s.scan(call);
  EXPECT_EQ(a.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(recorded, s.k.status(kOwn).dState[NTP_ActPos]);
  EXPECT_NE(recorded, s.k.status(kOther).dState[NTP_ActPos]);
}

const Case kCases[] = {
    {"velocity move", VelocityMove}, {"position move", PositionMove}, {"jog", Jog},
    {"probing move", ProbingMove},   {"torque", Torque},              {"dynamic gear", DynamicGear},
    {"reset with stop", ResetWithStop}, {"homing", Homing},          {"stop", Stop},
    {"superimposed move", Superimposed}, {"touch probe", TouchProbe},
};

class ReferenceChangedWhileBusy : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceChangedWhileBusy, TheCommandKeepsToItsAxisAndTheOtherIsNotTouched) {
  Scene s;
  GetParam().run(s);
  if (HasFatalFailure()) return;
  s.expect_other_untouched();
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReferenceChangedWhileBusy, ::testing::ValuesIn(kCases), [](const auto& info) {
  return CamelName(info.param.name);
});

}  // namespace
