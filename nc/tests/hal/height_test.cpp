// Height following under the real HAL: motcore converts the sensor reading on the height
// calibration that the auxiliary application stand-in publishes, and on the simulated machine
// the Z head comes down onto the sheet of sheetsim, follows it, stops, and gives up on a sheet
// out of its reach.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "nc/NC_Aux.h"
#include "nc/NC_shm.h"
#include "nc/tests/hal/sim_machine.h"
#include "nc/tests/hal/ulapi_segment.h"

using halharness::HalSession;

namespace {

const std::string kFit = SIM_DIR "/height_fit.txt";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(HeightSensor, ReadingBecomesTheHeightOnThePublishedFit) {
  HalSession hal;
  // Without the kernel the auxiliary segment shows no axes: nothing to publish to.
  const halharness::Result early = halharness::run(AUX_APP_SIM, kFit);
  EXPECT_NE(early.status, 0) << early.output;
  EXPECT_NE(early.output.find("no configured axes"), std::string::npos) << early.output;

  hal.must("loadrt motcore NC_joints_num=4");
  hal.must("addf nc-controller nc-thread");
  hal.must("start");
  hal.must("setp nc.axis.3.height-cap-fb 2200000");
  Sleep(50);
  UlapiSegment nc_seg(NC_SHM_KEY, NC_SHM_SIZE);
  UlapiSegment aux_seg(NC_AUX_KEY, NC_AUX_SIZE);
  ASSERT_NE(nc_seg.get(), nullptr);
  ASSERT_NE(aux_seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(nc_seg.get());
  const auto *aux = static_cast<const NC_aux_data_t *>(aux_seg.get());
  // A fresh segment: no mapping yet, a finite height and no warning.
  EXPECT_EQ(hal.get_float("nc.axis.3.joint-height-fb"), 0.0);
  EXPECT_FALSE(nc->Axis[3].NcToPlc.bState[NTP_HeightWarn]);
  EXPECT_EQ(nc->Axis[3].NcToPlc.iState[NTP_HeightCap], 2200000);

  // A file naming an axis the kernel does not have publishes nothing.
  const std::string bad = "/tmp/nc_hal_height_fit_" + std::to_string(getpid()) + ".txt";
  std::ofstream(bad) << "axis 7\ncap 0 100\nfactor 0 1\n";
  const halharness::Result refused = halharness::run(AUX_APP_SIM, bad);
  std::remove(bad.c_str());
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_FALSE(aux->AppLoad);

  const halharness::Result published = halharness::run(AUX_APP_SIM, kFit);
  ASSERT_EQ(published.status, 0) << published.output;
  EXPECT_TRUE(aux->AppLoad);
  EXPECT_EQ(aux->Axis[3].stCali.Fit_Num, 2);
  EXPECT_TRUE(aux->Axis[3].stCali.bCaliComplete);
  Sleep(20);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-height-fb"), 0.308280, 1e-6);  // halcmd prints 7 digits
  EXPECT_NEAR(nc->Axis[3].NcToPlc.dState[NTP_ActHeight], 0.308280, 5e-7);
  EXPECT_EQ(hal.get_float("nc.axis.2.joint-height-fb"), 0.0);  // no calibration for axis 2
}

TEST(SimulatedMachine, ZFollowsTheSheet) {
  HalSession hal;
  LoadMachine(hal);
  const halharness::Result published = halharness::run(AUX_APP_SIM, kFit);
  ASSERT_EQ(published.status, 0) << published.output;
  UlapiSegment nc_seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(nc_seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(nc_seg.get());
  const MC_Axis_BufQueue &ring = nc->Axis[3].BufQueue;
  Sleep(20);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-height-fb"), 20.0, 0.05);  // the head starts 20 above

  // Follow at 1 on the kernel's own height: answered once in place, and the entry stays current.
  halharness::Result r = halharness::run(NC_POST_HEIGHT, "--set HeightType=1 --set FollowTimeOut=5 3 follow 1.0");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("inplace"), std::string::npos) << r.output;
  const Axis_Buf_t &entry = ring.CmdBuf[ring.RdIdx];
  EXPECT_EQ(entry.Type, AxisCmd_FollowIn);
  EXPECT_TRUE(entry.Done);
  EXPECT_TRUE(entry.Active);
  EXPECT_TRUE(hal.get_bit("nc.axis.3.follow-done"));
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-mode"), Mode_FollowIn);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-state"), MC_Axis_Following);
  Sleep(300);
  EXPECT_NEAR(hal.get_float("sheetsim.0.height"), 1.0, 0.2);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-height-fb"), 1.0, 0.2);

  // The sheet rises by 2: the head follows it up.
  hal.must("setp sheetsim.0.surface -18");
  Sleep(500);
  EXPECT_NEAR(hal.get_float("sheetsim.0.height"), 1.0, 0.2);
  EXPECT_NEAR(hal.get_float("nc.axis.3.joint-pos-fb"), -17.0, 0.2);
  EXPECT_TRUE(entry.Done);
  EXPECT_FALSE(entry.Error);

  // Follow-out: the head comes to rest and the command is Done.
  r = halharness::run(NC_POST_HEIGHT, "3 out");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("done"), std::string::npos) << r.output;
  Sleep(20);
  const double at = hal.get_float("nc.axis.3.joint-pos-cmd");
  Sleep(100);
  EXPECT_EQ(hal.get_float("nc.axis.3.joint-pos-cmd"), at);
  EXPECT_EQ(hal.get_float("nc.axis.3.joint-vel-cmd"), 0.0);
  EXPECT_FALSE(hal.get_bit("nc.axis.3.follow-done"));
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-state"), MC_Axis_StandStill);

  // A sheet out of the sensor's reach: the approach times out with 114 and the head stops.
  hal.must("setp sheetsim.0.surface -300");
  r = halharness::run(NC_POST_HEIGHT, "--set FollowTimeOut=0.2 3 follow 1.0");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("error 114"), std::string::npos) << r.output;
  Sleep(300);
  const double stopped = hal.get_float("nc.axis.3.joint-pos-cmd");
  EXPECT_LT(stopped, -17.5);  // it did come down before it gave up
  Sleep(100);
  EXPECT_EQ(hal.get_float("nc.axis.3.joint-pos-cmd"), stopped);
  EXPECT_EQ(hal.get_float("nc.axis.3.joint-vel-cmd"), 0.0);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-state"), MC_Axis_StandStill);
}

TEST(SimulatedMachine, ZLeapsOverTheSheetWithSuppressionsOn) {
  HalSession hal;
  LoadMachine(hal);
  const halharness::Result published = halharness::run(AUX_APP_SIM, kFit);
  ASSERT_EQ(published.status, 0) << published.output;
  UlapiSegment nc_seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(nc_seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(nc_seg.get());
  const MC_Axis_BufQueue &ring = nc->Axis[3].BufQueue;
  halharness::Result r = halharness::run(NC_POST_HEIGHT, "--set HeightType=1 --set FollowTimeOut=5 3 follow 1.0");
  ASSERT_EQ(r.status, 0) << r.output;

  // The three suppressions switched on while Z follows: it goes on following the sheet.
  r = halharness::run(NC_POST_HEIGHT, "3 suppress 1 5 50 1 5 1");
  ASSERT_EQ(r.status, 0) << r.output;
  const MC_MotionSpecial *sp = nc->Axis[3].Special;
  EXPECT_TRUE(sp[SpecialCmd_Anvs].Anvs.Enable);
  EXPECT_EQ(sp[SpecialCmd_Anvs].Anvs.Level, 5);
  EXPECT_EQ(sp[SpecialCmd_Anvs].Anvs.MoveVel, 50.0);
  EXPECT_TRUE(sp[SpecialCmd_Anrs].Anrs.Enable);
  EXPECT_TRUE(sp[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable);
  hal.must("setp sheetsim.0.surface -19");
  Sleep(1500);  // edge suppression lowers its raised set height again by 0.1 per 51 cycles
  EXPECT_NEAR(hal.get_float("sheetsim.0.height"), 1.0, 0.2);

  // Code 21 over a cross move of 0.5 s: above the leap height at its half-time, landed in
  // following after it.
  r = halharness::run(NC_POST_HEIGHT, "--set FrogDownDis=100 3 leapfrog 1.0 3 10 0.5 50");
  ASSERT_EQ(r.status, 0) << r.output;
  double half = 0.0;
  ASSERT_EQ(std::sscanf(r.output.c_str(), "half %lf", &half), 1) << r.output;
  EXPECT_GE(half, 3.0) << r.output;
  EXPECT_NE(r.output.find("inplace"), std::string::npos) << r.output;
  const Axis_Buf_t &frog = ring.CmdBuf[ring.RdIdx];
  EXPECT_EQ(frog.Type, AxisCmd_LeapFrog);
  EXPECT_TRUE(frog.Done);
  EXPECT_TRUE(frog.Active);
  EXPECT_TRUE(frog.BufData.MoveLeapFrog.Hs_Done);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-mode"), Mode_LeapFrog);
  Sleep(300);
  EXPECT_NEAR(hal.get_float("sheetsim.0.height"), 1.0, 0.2);

  // Code 23 through the pierce height 4.0: the node flag, then the cut height.
  r = halharness::run(NC_POST_HEIGHT, "3 leapfrog 1.0 3 10 0.5 50 4.0 0.2");
  ASSERT_EQ(r.status, 0) << r.output;
  const Axis_Buf_t &smooth = ring.CmdBuf[ring.RdIdx];
  EXPECT_EQ(smooth.Type, AxisCmd_FrogSmooth);
  EXPECT_TRUE(smooth.Done);
  EXPECT_TRUE(smooth.BufData.MoveLeapFrog.H1_Done);
  Sleep(300);
  EXPECT_NEAR(hal.get_float("sheetsim.0.height"), 1.0, 0.2);

  r = halharness::run(NC_POST_HEIGHT, "3 suppress 0 1 0 0 1 0");
  ASSERT_EQ(r.status, 0) << r.output;
  r = halharness::run(NC_POST_HEIGHT, "3 out");
  ASSERT_EQ(r.status, 0) << r.output;
}

}  // namespace
