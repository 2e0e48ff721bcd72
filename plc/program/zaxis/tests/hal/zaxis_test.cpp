// The Z axis driven by the PLC on the simulated machine: motcore's axis 3 on its CiA 402 drive
// stand-in, the sensor of sheetsim, the height fit of the auxiliary application stand-in, the
// configuration through the loader, and the PLC module with Z on axis 3. The test plays the operator
// panel and the M-code handler on the PLC memory segment.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/program/zaxis/z_hmi_offsets.h"
#include "plc_access.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr double kLiftCoord = -2.0;
constexpr uint32_t kPowerState = zaxis_hmi::kListenInSegment + offsetof(FB_ZAXISLISTEN, FBZAXISPOWER) +
                                 offsetof(FB_ZAXISPOWERCONTROL, NPOWERID);

using halharness::eventually;
using halharness::wait_ms;

std::string test_config() {
  return halharness::z_following_config(SIM_DIR, kLiftCoord, "plc_zaxis_hal");
}

class ZAxisInPlc : public ::testing::Test {
 protected:
  void SetUp() override {
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3";
    });
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    const halharness::Result fit = halharness::run(AUX_APP_SIM, SIM_DIR "/height_fit.txt");
    ASSERT_EQ(fit.status, 0) << fit.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    plc_->set<LREAL>("G_FLIFTCOORD", kLiftCoord);
    plc_->set<LREAL>("G_FZAXISVEL", 50.0);
  }

  template <class T>
  T read(const char* global) {
    return plc_->get<T>(global);
  }
  template <class T>
  void write(const char* global, T v) {
    plc_->set<T>(global, v);
  }
  bool out(const std::string& pin) { return hal_.get_bit("pin_0." + pin); }
  double z() { return hal_.get_float("nc.axis.3.joint-pos-fb"); }
  long long z_state() { return hal_.get_int("nc.axis.3.axis-state"); }
  bool drive_enabled() { return (hal_.get_int("cia402sim.3.status") & 0x6F) == 0x27; }

  void power_up() {
    write<BOOL>("G_BALLAXISPOWER", 1);
    ASSERT_TRUE(eventually([&] { return drive_enabled(); }));
    ASSERT_TRUE(eventually([&] { return out("__QX0_01"); }));
  }
  void home() {
    write<INT>("G_NHOMINGMODE", 2);
    plc_->write<BOOL>(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 1);
    ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZHOMEDONE") == 1 && hal_.get_int("pin_0.__QW0_13") == 0; }));
  }
  // M109 P<height> as the task controller hands it to the M-code service.
  void follow_in(double height) {
    const uint32_t m = plcaccess::offset_of("M");
    plc_->write<LREAL>(m + offsetof(CNC_MCONTROL, PARAMETER_P) + 8 * 9, height);
    plc_->write<LREAL>(m + offsetof(CNC_MCONTROL, PARAMETER_Q) + 8 * 9, 0.0);
    plc_->write<INT>(m + offsetof(CNC_MCONTROL, ENABLE) + 2 * 9, 1);
    ASSERT_TRUE(eventually([&] { return z_state() == 9 && out("__QX0_2"); }))
        << z_state() << " " << read<INT>("G_NFOLLOWSTATETEST");
  }
  INT m_entry(int n) { return plc_->read<INT>(plcaccess::offset_of("M") + offsetof(CNC_MCONTROL, ENABLE) + 2 * n); }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
};

TEST_F(ZAxisInPlc, OperatorPowersHomesMovesFollowsAndLifts) {
  write<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return drive_enabled(); }));
  wait_ms(400);
  EXPECT_FALSE(out("__QX0_01")) << "the brake opens 800 ms after the drive is enabled";
  ASSERT_TRUE(eventually([&] { return out("__QX0_01"); }, 3000));
  home();

  // The located absolute move.
  hal_.must("setp pin_0.__IL0_0 -5");
  hal_.must("setp pin_0.__IL0_1 50");
  hal_.must("setp pin_0.__IX0_0 1");
  ASSERT_TRUE(eventually([&] { return out("__QX0_0"); }));
  EXPECT_NEAR(z(), -5.0, 1e-3);
  hal_.must("setp pin_0.__IX0_0 0");

  // M109 P1.0: down onto the sheet, following.
  follow_in(1.0);
  EXPECT_EQ(m_entry(9), 0) << "M109 acknowledged";
  EXPECT_TRUE(eventually([&] { return std::fabs(hal_.get_float("nc.axis.3.joint-height-fb") - 1.0) < 0.2; }));
  hal_.must("setp sheetsim.0.surface -18");
  EXPECT_TRUE(eventually([&] { return std::fabs(z() + 17.0) < 0.2; }));

  // The lift: follow-out first, then up to the lift coordinate.
  write<BOOL>("G_BZLIFTINGEXECUTE", 1);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZLIFTINGDONE") == 1; })) << read<DINT>("G_NTESTLIFTSTATE");
  EXPECT_TRUE(out("__QX0_3"));
  EXPECT_NEAR(z(), kLiftCoord, 0.05);
  EXPECT_EQ(z_state(), 2);

  // Following again, then the NC axis reset: the following ends and the axis stands.
  follow_in(1.0);
  write<BOOL>("G_BPLCNCAXISRESET", 1);
  EXPECT_TRUE(eventually([&] { return z_state() == 2; }));
  const double at = z();
  wait_ms(100);
  EXPECT_NEAR(z(), at, 1e-3) << "standing, but for the drive's last counts settling";
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(ZAxisInPlc, DriveFaultWhileFollowingAppliesTheBrakeAndTheClearResetsTheAxis) {
  power_up();
  home();
  follow_in(1.0);
  hal_.must("setp cia402sim.3.fault 1");
  ASSERT_TRUE(eventually([&] { return !out("__QX0_01"); }));
  EXPECT_EQ(plc_->read<INT>(kPowerState), 999);
  EXPECT_TRUE(eventually([&] { return z_state() == 3; }));
  hal_.must("setp cia402sim.3.fault 0");
  write<BOOL>("G_BCLEARALARM", 1);
  EXPECT_TRUE(eventually([&] { return z_state() != 3; })) << z_state();
  write<BOOL>("G_BCLEARALARM", 0);
  write<BOOL>("G_BALLAXISPOWER", 0);
  EXPECT_TRUE(eventually([&] { return !drive_enabled(); }));
  power_up();
  EXPECT_EQ(plc_->read<INT>(kPowerState), 0);
}

}  // namespace
