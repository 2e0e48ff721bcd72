// The control cycle's outputs, cycle by cycle, against a recorded trace: every byte of the axis
// records the PLC reads (status, answered ring entries), the channel status and every pin value,
// folded into one digest per scenario. The digests were recorded before the cycle's private
// records were laid out for cache traffic and before unchanged status pins stopped being
// rewritten, and again when the drives' status words became the CiA 402 ones (operation enabled
// 0x27) and a faulted drive started to get "shut down" only, and again when a feedback that is no
// number started to latch its axis error (axis 5 from cycle 800); any change to what the cycle
// computes, or to the order it publishes in, shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "nc/tests/nc_channel_fixture.h"
#include "nc/tests/nc_sheet_fixture.h"

namespace {

// 64-bit digest over raw bytes, word by word.
class Digest {
 public:
  void add(const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, b + i, 8);
      mix(w);
    }
    uint64_t w = 0;
    std::memcpy(&w, b + i, n - i);
    mix(w ^ n);
  }
  uint64_t value() const { return h_; }

 private:
  void mix(uint64_t w) {
    h_ ^= w + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0xff51afd7ed558ccdull;
  }
  uint64_t h_ = 0xcbf29ce484222325ull;
};

constexpr int kAxes = 8;
constexpr int kChannels = 2;

// Everything the cycle publishes: axis records (status and the rings the kernel answers in), the
// channel records and all pin values.
void Fold(Digest &d, ChannelCycle &k) {
  for (int a = 0; a < kAxes; ++a) {
    d.add(&k.hal().Axis[a], sizeof(MC_Axis_data_t));
    d.add(&k.pins(a), sizeof(AxisPinValues));
  }
  for (int c = 0; c < kChannels; ++c) {
    d.add(&k.hal().Chan[c], sizeof(k.hal().Chan[c]));
    d.add(&k.chan_pins(c), sizeof(ChanPinValues));
  }
}

// A machine with every kind of axis work: two channels on blended contours, buffered moves under a
// changing override, height following with the suppressions on, an additive velocity, an
// unpowered axis, a drive that drops out and a feedback that turns into no number.
// What the scenario went through, so the digest is known to cover it.
struct Seen {
  bool channels_ran = false, axis2_moved = false, axis3_followed = false;
  int axis4_error = 0;
  bool axis5_fault = false;
};

uint64_t RunMachine(int cycles, Seen *seen) {
  ChannelCycle k(kAxes, kChannels, AxisLimits{200.0, 5000.0, 5000.0, 1e5});
  k.channel(0, {0, 1});
  k.channel(1, {6, 7});
  for (int c = 0; c < kChannels; ++c) k.command(ItpCmd_Mode, ItpMode_Auto, c);
  k.step(10);
  for (int c = 0; c < kChannels; ++c) {
    k.feed(100.0, c);
    k.corner(ItpCorner_Circle, 0.05, c);
    for (int lap = 0; lap < 2; ++lap) k.lap(c);
    k.start(c);
  }
  k.post(2, AxisCmd_Absolute, 40.0, MC_Buffered, 60.0);
  k.post(2, AxisCmd_Relative, -15.0, MC_Buffered, 30.0);

  FollowParameters(k.para(3));
  IdentityFit(k.aux().Axis[3].stCali);
  k.pins(3).heightCap = ReadingFor(1.0);
  SuppressionsOn(k.hal().Axis[3].Special);
  k.post(3, FollowInEntry(1.0f));

  ManageVelAdditive_ctrl &add = k.hal().Axis[4].Special[SpecialCmd_VelAddi].VelAdditive;
  add.Enable = 1;
  add.AdditiveMode = MC_Additive_Vel;
  add.Velocity = 3.0;
  k.post(4, AxisCmd_Relative, 25.0, MC_Buffered, 20.0);

  k.hal().Axis[5].Special[SpecialCmd_Power].Power.Enable = 0;
  k.para(5).bData[EncoderDir] = 0;

  Digest d;
  for (int i = 0; i < cycles; ++i) {
    if (i == 200) k.hal().Axis[2].PlcToNc.dPlcSet[PTN_Override] = 0.4;
    if (i == 450) k.hal().Axis[2].PlcToNc.dPlcSet[PTN_Override] = 1.0;
    if (i == 600) k.pins(4).driveStatus = 0x7 | 0x8;  // the drive drops out with a fault
    if (i == 800) k.pins(5).motorPosFb = std::numeric_limits<double>::quiet_NaN();
    if (i % 100 == 0)
      for (int c = 0; c < kChannels; ++c)
        if (nc_ring::count(k.hal().Chan[c].BufQueue) < 10) k.lap(c);
    k.cycle();
    Fold(d, k);
    seen->channels_ran |= k.state(0) == ItpState_Running && k.state(1) == ItpState_Running;
    seen->axis2_moved |= k.pos(2) > 20.0;
    seen->axis3_followed |= k.priv(3).stFollow.plan.follow.iFollowIn == 20;
    for (int a = 0; a < kAxes; ++a)
      if (a != 5 || i < 800) k.pins(a).motorPosFb = k.pins(a).motorPosCmd;
  }
  seen->axis4_error = k.priv(4).iErrorCode;
  seen->axis5_fault = k.priv(5).bFeedbackFault;
  return d.value();
}

}  // namespace

TEST(CycleTrace, OutputsMatchTheRecordedTrace) {
  Seen seen;
  EXPECT_EQ(RunMachine(1500, &seen), 0x2c8ce1374f42025full);
  EXPECT_TRUE(seen.channels_ran);
  EXPECT_TRUE(seen.axis2_moved);
  EXPECT_TRUE(seen.axis3_followed);
  EXPECT_NE(seen.axis4_error, 0);
  EXPECT_TRUE(seen.axis5_fault);
}

// A status pin that is not rewritten while its value stands must still be written when it is linked
// to another variable at run time (a net made or broken while the thread runs), even though the
// value has not changed.
TEST(CycleTrace, StatusPinLinkedElsewhereIsWrittenAgain) {
  MoveFixture k(1);
  k.step(5);
  const uint32_t state = k.pins(0).axisState;
  const double pos = k.pins(0).jointPosCmd;
  ASSERT_EQ(state, static_cast<uint32_t>(MC_Axis_StandStill));
  volatile uint32_t relinked_state = 0xdead;
  volatile double relinked_pos = -1.0;
  g_NC.pin->Pin[0].uAxisState = &relinked_state;
  g_NC.pin->Pin[0].fJointPosCmd = &relinked_pos;
  k.step();
  EXPECT_EQ(relinked_state, state);
  EXPECT_EQ(relinked_pos, pos);
  // And a pin's value that changes is written, linked where it was.
  k.pins(0).driveStatus = 0x7 | 0x8;
  k.step();
  EXPECT_EQ(relinked_state, static_cast<uint32_t>(MC_Axis_ErrorStop));
}
