// The fly-cut line run by the PLC on the simulated machine with five more kernel axes on CiA 402
// drive stand-ins (6 master, 7 slave, 8 load, 9 B, 10 X1), configured through the loader, and the
// PLC module with the fly-cut axes assigned. The test plays the operator on the PLC memory segment
// and the task controller, which posts the part program's M codes into segment 105.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr int kMaster = 6, kSlave = 7;
constexpr double kLineVel = 50.0;

using halharness::eventually;
using halharness::wait_ms;

// The machine's configuration and the line's five axes, outside every channel.
std::string test_config() {
  std::ifstream in(SIM_DIR "/NcConfig.ini");
  std::stringstream out;
  out << in.rdbuf();
  for (int a = 6; a <= 10; ++a) {
    out << "\n[AXIS_" << a << "]\nDD_AXIS_VEL = 800\nDD_AXIS_ACC = 5000\nDD_AXIS_DCC = 5000\nDD_AXIS_JERK = 100000\n"
        << "DD_MANUAL_SLOW_VEL = 20\nDD_MANUAL_FAST_VEL = 200\nDD_AXIS_OUTPUT_SCALE = 0.0001\nDD_AXIS_TYPE = 0\n"
        << "BD_ENCODER_DIRECTION = 1\n";
  }
  const std::string path = "/tmp/plc_flycut_hal_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

class FlyCutInPlc : public ::testing::Test {
 protected:
  void SetUp() override {
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line.rfind("loadrt motcore", 0) == 0) {
        line = "loadrt motcore NC_joints_num=11 NC_channel_num=3 NC_period_nsec=1000000";
      } else if (line == "loadrt plc_Q7MVersion2_0") {
        line += " NA_Axis_FlyCutMaster=6 NA_Axis_FlyCutSlave=7 NA_Axis_FlyCutLoad=8 NA_g_BAxis=9 NA_g_X1Axis=10";
      } else if (line == "loadrt cia402sim count=9") {
        line = "loadrt cia402sim count=14";
      } else if (line == "start") {
        for (int a = 6; a <= 10; ++a) halharness::net_drive(hal_, a, a + 3, "fc");
        // The line's limit switches (normally closed), closed: master, slave and load, then B.
        for (const char* in : {"IX1_0", "IX1_1", "IX1_2", "IX1_3", "IX1_4", "IX1_5", "IX1_11", "IX1_12"})
          hal_.must(std::string("setp pin_0.__") + in + " 1");
      }
    });
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    tc_ = std::make_unique<TaskController>();
    ASSERT_TRUE(tc_->attached());
    plc_->set<INT>("G_NMACHINETYPE", 1);
    plc_->set<LREAL>("G_DFLYCUTLOADVEL", kLineVel);
  }

  template <class T>
  T read(const char* global) {
    return plc_->get<T>(global);
  }
  template <class T>
  void write(const char* global, T v) {
    plc_->set<T>(global, v);
  }
  double vel(int axis) { return hal_.get_float("nc.axis." + std::to_string(axis) + ".joint-vel-cmd"); }
  double pos(int axis) { return hal_.get_float("nc.axis." + std::to_string(axis) + ".joint-pos-fb"); }
  long long state(int axis) { return hal_.get_int("nc.axis." + std::to_string(axis) + ".axis-state"); }
  bool enabled(int drive) { return (hal_.get_int("cia402sim." + std::to_string(drive) + ".status") & 0x6F) == 0x27; }

  // Mn with its words, posted the way the task controller posts a part program's M code; done once
  // the PLC has acknowledged it.
  void m_code(int n, double p = 0, double q = 0, double h = 0) {
    ASSERT_TRUE(eventually([&] { return tc_->done(); })) << "the request before M" << n << " is still open";
    tc_->request(n, h, 0, 0, 0, p, q);
  }
  bool m_done() { return tc_->done(); }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
  std::unique_ptr<TaskController> tc_;
};

// Both axes moved off their start positions, the first cut in its order: the slave couples while
// both axes stand (M502), then the line runs (M503 H1) and carries the slave along against it. The
// next cut (M500) couples the slave again on the running line, one part further on.
TEST_F(FlyCutInPlc, SlaveMovesCouplesRidesTheLineWithTheYSpeedDecouplesAndCouplesForTheNextPart) {
  write<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return enabled(kMaster + 3) && enabled(kSlave + 3) && enabled(13); }))
      << state(kMaster) << " " << state(kSlave);

  m_code(504, 1, 100.0, 600.0);  // the slave to 100.0 at 10.0 per second
  ASSERT_TRUE(eventually([&] { return std::fabs(vel(kSlave) - 10.0) < 1e-6; }));
  EXPECT_FALSE(m_done()) << "pending while under way";
  ASSERT_TRUE(eventually([&] { return m_done(); }, 20000));
  EXPECT_NEAR(pos(kSlave), 100.0, 1e-3);

  m_code(507, 50.0, 500.0);  // the line 50.0 on
  ASSERT_TRUE(eventually([&] { return state(kMaster) == 2 && std::fabs(pos(kMaster) - 50.0) < 1e-3; }))
      << state(kMaster) << " " << pos(kMaster);

  const double master_sync = read<LREAL>("G_DFLYCUTMASTERCOORD"), slave_sync = read<LREAL>("G_DFLYCUTSLAVECOORD");
  m_code(502);  // the slave couples at once, against the master
  ASSERT_TRUE(eventually([&] { return m_done(); })) << state(kSlave);
  EXPECT_EQ(read<LREAL>("G_DFLYCUTGEARSTATE"), 109.0) << "coupled, not the error state 1000";
  EXPECT_EQ(state(kSlave), 8);

  m_code(503, 0, 0, 1);  // the line at its velocity
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BFLYCUTMASTERVELDONE") == 1; })) << state(kMaster);
  EXPECT_NEAR(vel(kMaster), kLineVel, 1e-6);
  ASSERT_TRUE(eventually([&] { return std::fabs(vel(kSlave) + kLineVel) < 1e-6; })) << vel(kSlave);

  hal_.must("setp pin_0.__IL0_4 5.0");  // the Y speed is added to the slave
  ASSERT_TRUE(eventually([&] { return std::fabs(vel(kSlave) - (-kLineVel + 5.0)) < 1e-6; })) << vel(kSlave);
  hal_.must("setp pin_0.__IL0_4 0.0");
  ASSERT_TRUE(eventually([&] { return std::fabs(vel(kSlave) + kLineVel) < 1e-6; })) << vel(kSlave);

  m_code(501);  // decoupled and stopped while the line runs on
  ASSERT_TRUE(eventually([&] { return m_done(); })) << state(kSlave);
  EXPECT_EQ(state(kSlave), 2);
  EXPECT_NEAR(vel(kSlave), 0.0, 1e-9);
  EXPECT_NEAR(vel(kMaster), kLineVel, 1e-6);

  // The next cut: the slave catches up so that it is back at its recorded position when the line
  // has run one part on from the recorded master position (here 150 ahead of where it is now).
  write<LREAL>("G_DFLYCUTFRAMELENGTH", 0.0);
  write<LREAL>("G_DFLYCUTMASTERDIS", read<LREAL>("G_DFLYCUTMASTERCOORD") - master_sync + 150.0);
  const double part_end = read<LREAL>("G_DFLYCUTMASTERDIS") + master_sync;
  m_code(500);
  ASSERT_TRUE(eventually([&] { return m_done(); })) << read<LREAL>("G_DFLYCUTGEARSTATE");
  EXPECT_EQ(read<BOOL>("G_BFLYCUTGEARDONE"), 1);
  EXPECT_EQ(state(kSlave), 8);
  EXPECT_NEAR(read<LREAL>("G_DFLYCUTSLAVECOORD") - slave_sync, -(read<LREAL>("G_DFLYCUTMASTERCOORD") - part_end), 0.2);
  EXPECT_NEAR(vel(kSlave), -kLineVel, 1e-6);
  m_code(501);
  ASSERT_TRUE(eventually([&] { return m_done() && state(kSlave) == 2; })) << state(kSlave);

  m_code(506);  // the end-of-cut pulse
  ASSERT_TRUE(eventually([&] { return hal_.get_bit("pin_0.__QX1_1"); }));
  wait_ms(700);
  EXPECT_TRUE(hal_.get_bit("pin_0.__QX1_1"));
  ASSERT_TRUE(eventually([&] { return !hal_.get_bit("pin_0.__QX1_1"); }, 1000));

  m_code(503, 0, 0, 0);  // the line stops
  ASSERT_TRUE(eventually([&] { return state(kMaster) == 2; })) << state(kMaster);
  EXPECT_NEAR(vel(kMaster), 0.0, 1e-9);
}

}  // namespace
