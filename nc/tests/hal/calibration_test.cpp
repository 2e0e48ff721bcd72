// The height sensor's calibrations under the real HAL on the simulated machine: with the
// auxiliary application stand-in serving, the Z head calibrates on the sheet of sheetsim,
// refreshes its body reading after the sensor body drifted, and self-tunes; without the
// stand-in a calibration waits until a reset aborts it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nc/NC_Aux.h"
#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"
#include "nc/tests/hal/sim_machine.h"
#include "ulapi_segment.h"

using halharness::Background;
using halharness::HalSession;
using halharness::Result;

namespace {

const std::string kFit = SIM_DIR "/height_fit.txt";
constexpr const char *kHeights =
    "0.2,0.4,0.6,0.8,1.0,1.2,1.4,1.6,1.8,2.0,2.2,2.4,2.6,2.8,3.0,3.2,3.4,3.6,3.8,4.0,4.2,4.4,4.6,4.8,5.0,5.2,5.4,"
    "5.6,5.8,6.0";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The lines of the stand-in's log that start with `prefix`.
std::vector<std::string> Lines(const std::string &log, const std::string &prefix) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// Brings the machine up with Z homed at 0 (its upper soft limit) and the sheet `gap` below.
void MachineWithHomedZ(HalSession &hal, double gap) {
  LoadMachine(hal);
  hal.must("setp sheetsim.0.surface " + std::to_string(-gap));
  hal.must("setp sheetsim.0.touch-drop 100000");
  const Result homed = halharness::run(NC_POST_MOVE, "--home 0 3 0");
  ASSERT_EQ(homed.status, 0) << homed.output;
}

// Moves Z to `pos` and gives the reading time to settle; the height the kernel reads there.
double HeightAt(HalSession &hal, double pos) {
  const Result moved = halharness::run(NC_POST_MOVE, "3 " + std::to_string(pos));
  EXPECT_EQ(moved.status, 0) << moved.output;
  Sleep(50);
  return hal.get_float("nc.axis.3.joint-height-fb");
}

TEST(SimulatedMachine, ZCalibratesItsHeightSensorAndSelfTunes) {
  HalSession hal;
  MachineWithHomedZ(hal, 10.0);
  Background aux(AUX_APP_SIM, "--serve " + kFit);
  ASSERT_TRUE(aux.wait_for("serving", 5.0)) << aux.output();

  // Calibration: search down at 5 for the touch (the reading's drop on the sheet), 30 heights
  // (all within reach: the top lies 10 above the touch), the fit, the top batch at the upper
  // soft limit 0.
  Result r = halharness::run(NC_POST_HEIGHT, std::string("--set FindBoardVel=5 --set CalCapStep=30000 ") +
                                                  "--set CalCapSumStep=5000 --set CalOverUpCoord=0 --heights " +
                                                  kHeights + " --wait 60 3 calibrate");
  ASSERT_EQ(r.status, 0) << r.output << aux.output();
  double accuracy = -1, stability = -1, c0 = 0, c1 = 0;
  ASSERT_EQ(std::sscanf(r.output.c_str(), "done accuracy %lf stability %lf hitpanelcap %lf bodycap %lf", &accuracy,
                        &stability, &c0, &c1),
            4)
      << r.output;
  const std::string log = aux.output();
  ASSERT_EQ(Lines(log, "axis 3 sync").size(), 1u) << log;
  const auto batches = Lines(log, "axis 3 batch");
  ASSERT_EQ(batches.size(), 30u) << log;
  int step = 0;
  for (int i = 0; i < 30; ++i) {
    double dh = 0;
    int mean = 0;
    ASSERT_EQ(std::sscanf(batches[i].c_str(), "axis 3 batch dH %lf mean %d step %d", &dh, &mean, &step), 3);
    EXPECT_NEAR(dh, 0.2 * (i + 1), 0.001) << batches[i];
  }
  const auto fit = Lines(log, "axis 3 fit C_0");
  const auto top = Lines(log, "axis 3 top");
  ASSERT_EQ(fit.size(), 1u) << log;
  ASSERT_EQ(top.size(), 1u) << log;
  int fit_c0 = 0, top_c1 = 0;
  double ds = 0;
  ASSERT_EQ(std::sscanf(fit[0].c_str(), "axis 3 fit C_0 %d", &fit_c0), 1);
  ASSERT_EQ(std::sscanf(top[0].c_str(), "axis 3 top dS %lf C_1 %d", &ds, &top_c1), 2);
  EXPECT_EQ(fit_c0, step);  // the stand-in takes the touch reading as C_0
  EXPECT_EQ(c0, fit_c0);
  EXPECT_EQ(c1, top_c1);
  EXPECT_NEAR(ds, 10.0, 0.05);  // the top lies 10 above the sheet, the touch about on it
  // The stand-in's mapping is the identity: the heights read as the gaps they are.
  EXPECT_LT(accuracy, 0.05);
  EXPECT_LT(stability, 0.05);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-pos-fb"), 0.0, 0.001);

  // The sensor body drifts: at the same gap the height reads otherwise. The real-time
  // calibration takes a new body reading at the top; with the compensation on the height is
  // back.
  const double before = HeightAt(hal, -5.0);
  EXPECT_NEAR(before, 5.0, 0.05);
  hal.must("setp sheetsim.0.body-drift 150");
  Sleep(50);
  EXPECT_GT(std::fabs(hal.get_float("nc.axis.3.joint-height-fb") - before), 0.05);
  r = halharness::run(NC_POST_HEIGHT, "--set RTCaliEffectDis=1 --set RTCaliEffectH=5 --set RTCaliBodyCapWarn=20000 "
                                      "3 rtcal");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("done succeeded 1"), std::string::npos) << r.output;
  ASSERT_TRUE(aux.wait_for("axis 3 save C_body_sp", 2.0)) << aux.output();
  r = halharness::run(NC_POST_HEIGHT, "3 rtcali 1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NEAR(HeightAt(hal, -5.0), before, 0.01);

  // Self-tuning from 5 above a lower sheet: follow down to 1, two strokes, back to the start.
  hal.must("setp sheetsim.0.body-drift 0");
  r = halharness::run(NC_POST_HEIGHT, "3 rtcali 0");
  ASSERT_EQ(r.status, 0) << r.output;
  hal.must("setp sheetsim.0.surface -20");
  HeightAt(hal, -15.0);
  r = halharness::run(NC_POST_HEIGHT, "--set HeightType=1 --set FollowTimeOut=5 3 selftune");
  ASSERT_EQ(r.status, 0) << r.output << aux.output();
  EXPECT_NE(r.output.find("done fh 4.500000 cf 2.750000"), std::string::npos) << r.output;
  EXPECT_EQ(Lines(aux.output(), "axis 3 tuning").size(), 2u) << aux.output();
  Sleep(20);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-pos-fb"), -15.0, 0.001);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-state"), MC_Axis_StandStill);
}

TEST(SimulatedMachine, ZCalibrationWaitsForTheApplicationUntilReset) {
  HalSession hal;
  MachineWithHomedZ(hal, 8.0);
  UlapiSegment nc_seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(nc_seg.get(), nullptr);
  auto *nc = static_cast<NC_hal_data_t *>(nc_seg.get());
  MC_Axis_CmdQueue &ring = nc->Axis[3].CmdQueue;
  const int slot = nc_ring::load_acquire(ring.WdIdx);
  Result r = halharness::run(NC_POST_HEIGHT, "--wait 1 3 calibrate");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("no answer"), std::string::npos) << r.output;
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-mode"), Mode_Calibration);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-pos-fb"), 0.0, 1e-9);  // it has not moved

  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  ASSERT_GE(nc_ring::post(ring, reset), 0);
  Sleep(200);
  const Axis_Cmd_t &e = ring.CmdBuf[slot];
  EXPECT_EQ(e.Type, AxisCmd_Calibration);
  EXPECT_TRUE(e.Error);
  EXPECT_EQ(e.ErrorID, MC_ERROR_COMMANDABORT);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-mode"), Mode_IDLE);
}

}  // namespace
