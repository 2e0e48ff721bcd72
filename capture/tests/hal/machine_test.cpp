// The capture modules in the simulated machine: pinprobe records the X and Y feedback of the drive
// stand-ins while an axis moves, and the reader stand-in, run as a user runs it, sets segmod's
// channels up itself and reports what they sampled.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "capture/pinprobe/pinprobe_shm.h"
#include "capture/tests/support/hal_user.h"
#include "hal_harness.h"

using capture_test::UlapiSegment;
using halharness::HalSession;

namespace {

TEST(CaptureInTheSimulatedMachine, RingsFollowTheMovingAxisAndAChannelSamplesItsSignal) {
  HalSession hal;
  hal.must("-f " SIM_DIR "/machine.hal");
  const halharness::Result loaded = halharness::run(NCLOADER, "-init -path " SIM_DIR "/NcConfig.ini");
  ASSERT_EQ(loaded.status, 0) << loaded.output;
  UlapiSegment probe(pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES);
  ASSERT_TRUE(probe.get() != nullptr);
  auto* rings = probe.as<volatile pinprobe::SEGMOD_MOMERY>();

  // The reader samples the X feedback signal and two more sources while X moves, longer than one
  // half of a channel holds at 1 kHz.
  halharness::Background during(CAPTURE_READER, "--seconds 1.5 sig:x-pos-fb pin:nc.axis.0.axis-state plc:3168720");
  rings->scopereadFlag = 1;
  const halharness::Result posted = halharness::run(NC_POST_MOVE, "--home 5 0 10 50");
  ASSERT_EQ(posted.status, 0) << posted.output;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  rings->scopereadFlag = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // The X ring saw the feedback travel from where the drive stood to where it ended, one sample a
  // period, always the same way; the Y drive stood still.
  const double x_fb = hal.get_float("cia402sim.0.pos-fb");
  volatile pinprobe::SCOPEMEMORY& x = rings->scopecom[0];
  volatile pinprobe::SCOPEMEMORY& y = rings->scopecom[1];
  EXPECT_EQ(x.readflag, 1);
  EXPECT_EQ(y.readflag, 1);
  const int32_t n = x.writeindex;
  ASSERT_GT(n, 100);
  EXPECT_EQ(y.writeindex, n);
  EXPECT_NEAR(x.data.tmpd_data[0], 0.0, 1.0);
  EXPECT_GT(std::abs(x_fb), 1000.0);
  const double way = x_fb > 0 ? 1.0 : -1.0;
  for (int i = 1; i < n; ++i) ASSERT_GE(way * (x.data.tmpd_data[i] - x.data.tmpd_data[i - 1]), 0.0) << i;
  EXPECT_EQ(x.data.tmpd_data[n - 1], x_fb);
  EXPECT_EQ(y.data.tmpd_data[n - 1], hal.get_float("cia402sim.1.pos-fb"));

  // What it printed for each source: fresh samples from the whole run, more than one half holds.
  ASSERT_TRUE(during.wait_for("plc:3168720", 10)) << during.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it prints its lines as it ends
  EXPECT_EQ(during.stop(), 0) << during.output();
  for (const char* source : {"sig:x-pos-fb ", "pin:nc.axis.0.axis-state ", "plc:3168720 "}) {
    std::smatch m;
    const std::string out = during.output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex(std::string(source) + R"( *(\d+) samples  latest)"))) << out;
    EXPECT_GT(std::stol(m[1].str()), 1000) << source << "\n" << out;
  }

  // Run again once X stands: the latest sample is where X stopped.
  const halharness::Result read =
      halharness::run(CAPTURE_READER, "--seconds 0.2 sig:x-pos-fb pin:nc.axis.0.axis-state plc:3168720");
  EXPECT_EQ(read.status, 0) << read.output;
  char fb_text[64];
  std::snprintf(fb_text, sizeof fb_text, "%.6f", x_fb);
  EXPECT_NE(read.output.find(std::string("latest ") + fb_text), std::string::npos) << read.output;
  const halharness::Result probed = halharness::run(CAPTURE_READER, "--probe --seconds 0.2");
  EXPECT_EQ(probed.status, 0) << probed.output;
  EXPECT_NE(probed.output.find(std::string("last ") + fb_text), std::string::npos) << probed.output;
  EXPECT_EQ(rings->scopereadFlag, 0);
}

}  // namespace
