// The simulated machine end to end: the HAL configuration of sim/ with the drive stand-ins, its
// configuration loaded by Ncloader, and the PLC stand-ins posting a move or a path into the NC memory
// segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "nc/NC_shm.h"
#include "nc/tests/hal/sim_machine.h"
#include "ulapi_segment.h"

using halharness::HalSession;

namespace {

TEST(SimulatedMachine, PowersHomesAndMovesAnAxis) {
  HalSession hal;
  LoadMachine(hal);
  // On a busy host the kernel's first cycle may still be to come when the loader returns.
  for (int i = 0; i < 200 && hal.get_int("nc.axis.0.axis-state") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_Disabled);

  UlapiSegment segment(NC_SHM_KEY, NC_SHM_SIZE, "nc_machine_test");
  ASSERT_NE(segment.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(segment.get());

  std::atomic<bool> finished{false};
  halharness::Result posted;
  std::thread plc([&] {
    posted = halharness::run(NC_POST_MOVE, "--home 5 0 10 50");
    finished = true;
  });
  // The state as the PLC reads it, every millisecond: the move takes a tenth of a second.
  bool seen_moving = false;
  while (!finished) {
    if (__atomic_load_n(&nc->Axis[0].NcToPlc.iState[NTP_AxisState], __ATOMIC_RELAXED) == MC_Axis_DiscreteMotion)
      seen_moving = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  plc.join();
  EXPECT_EQ(posted.status, 0) << posted.output;
  EXPECT_NE(posted.output.find("homed 5.0"), std::string::npos) << posted.output;
  EXPECT_NE(posted.output.find("done 10.0"), std::string::npos) << posted.output;
  EXPECT_TRUE(seen_moving);
  EXPECT_TRUE(hal.get_bit("nc.driveControl.0.drive-done"));
  EXPECT_EQ(hal.get_int("nc.driveControl.0.drive-control"), 31);
  // Homing named the start point 5: internal coordinates moved by 5 units, at 1e-4
  // units per count; this drive counts against the axis (EncoderDir not set).
  EXPECT_NEAR(hal.get_float("nc.axis.0.joint-pos-cmd"), 5.0, 1e-6);
  EXPECT_NEAR(hal.get_float("nc.axis.0.motor-pos-cmd"), -50000.0, 1.0);
  EXPECT_NEAR(hal.get_float("cia402sim.0.pos-fb"), -50000.0, 1.0);
  EXPECT_NEAR(hal.get_float("nc.axis.0.joint-pos-fb"), 5.0, 1e-3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_StandStill);

  EXPECT_EQ(nc->Axis[0].NcToPlc.iState[NTP_HomingState], 1);
  EXPECT_NEAR(nc->Axis[0].NcToPlc.dState[NTP_ActPos], 10.0, 1e-3);
  EXPECT_EQ(nc->Axis[0].BufQueue.RdIdx, 1);
  EXPECT_EQ(nc->Axis[0].BufQueue.WdIdx, 1);
  EXPECT_TRUE(nc->Axis[0].BufQueue.CmdBuf[0].Done);

  // A drive fault stops the axis with error 112.
  hal.must("setp cia402sim.0.fault 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-error"), MC_ERROR_OPERA_IN_ERROR);
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_ErrorStop);
}

// One sample of the trace: the motor position commands of X and Y and the channel's state and error pins.
struct Sample {
  double x_cmd, y_cmd;
  long state, error;
};

// Reads `n` samples of sampler 0 through halsampler.
std::vector<Sample> ReadSamples(long n) {
  const halharness::Result r = halharness::run("halsampler", "-c 0 -n " + std::to_string(n));
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<Sample> samples;
  std::istringstream in(r.output);
  Sample s{};
  while (in >> s.x_cmd >> s.y_cmd >> s.state >> s.error) samples.push_back(s);
  return samples;
}

// Distance of (x, y) from the path (0,0), (10,0), (10,10) whose corner is blended within 0.1: two lines
// and the arc of radius 0.2414 between them.
double OffBlendedPath(double x, double y) {
  const double d = 0.1 / (std::sqrt(2.0) - 1.0);
  double off = 1e300;
  if (x <= 10.0 - d) off = std::min(off, std::hypot(std::max(0.0, -x), y));
  if (y >= d) off = std::min(off, std::hypot(x - 10.0, std::max(0.0, y - 10.0)));
  if (x >= 10.0 - d && y <= d) off = std::min(off, std::fabs(std::hypot(x - (10.0 - d), y - d) - d));
  return off;
}

// Channel 0 (X, Y, Z) runs two lines with a blended corner at feed 20; a sampler on nc-thread records the
// motor position commands of X and Y in every cycle.
TEST(SimulatedMachine, RunsABlendedPathOnAChannel) {
  HalSession hal;
  LoadMachine(hal);
  hal.must("loadrt sampler depth=16000 cfg=ffuu");
  hal.must("setp sampler.0.enable 0");
  hal.must("addf sampler.0 nc-thread");
  hal.must("net x-pos-cmd sampler.0.pin.0");
  hal.must("net y-pos-cmd sampler.0.pin.1");
  hal.must("net chan0-state nc.channel.0.ChannelState sampler.0.pin.2");
  hal.must("net chan0-error nc.channel.0.ChannelError sampler.0.pin.3");
  hal.must("setp sampler.0.enable 1");

  const halharness::Result run = halharness::run(NC_POST_PATH, "--feed 20 --corner 0.1 10,0 10,10");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("done 10.0000"), std::string::npos) << run.output;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  hal.must("setp sampler.0.enable 0");
  EXPECT_FALSE(hal.get_bit("sampler.0.full"));
  EXPECT_EQ(hal.get_int("sampler.0.overruns"), 0);
  const std::vector<Sample> samples = ReadSamples(hal.get_int("sampler.0.curr-depth"));
  ASSERT_GT(samples.size(), 1000u) << "a path of about a second";

  // AxisOutPutScale 0.0001; X counts against the axis (EncoderDir 0), Y with it.
  const double count = 0.0001;
  auto x_of = [&](const Sample &s) { return -s.x_cmd * count; };
  auto y_of = [&](const Sample &s) { return s.y_cmd * count; };
  int moving = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample &s = samples[i];
    const double x = x_of(s), y = y_of(s);
    ASSERT_LE(OffBlendedPath(x, y), count + 1e-9) << "sample " << i << ": " << x << ", " << y;
    ASSERT_EQ(s.error, 0) << "sample " << i;
    if (i == 0) continue;
    const double step = std::hypot(x - x_of(samples[i - 1]), y - y_of(samples[i - 1]));
    ASSERT_LE(step, 20.0 * 0.001 + count + 1e-9) << "sample " << i;
    if (step > 0.0) {
      ++moving;
      // The cycle that reaches the end point shows the channel at rest already.
      const bool at_end = std::hypot(x - 10.0, y - 10.0) <= count;
      if (!at_end) {
        EXPECT_EQ(s.state, ItpState_Running) << "sample " << i;
      }
    }
  }
  EXPECT_GT(moving, 1000);
  EXPECT_NEAR(x_of(samples.back()), 10.0, count);
  EXPECT_NEAR(y_of(samples.back()), 10.0, count);
  EXPECT_EQ(samples.back().state, ItpState_StandStill);
  EXPECT_EQ(hal.get_int("nc.channel.0.ChannelState"), ItpState_StandStill);
  EXPECT_EQ(hal.get_int("nc.channel.0.ChannelMode"), ItpMode_AxisCtrl) << "the axes given back";
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_StandStill);
}

}  // namespace

