// The servo focus axis driven by the PLC on the simulated machine: motcore's axis 4 (made a plain
// axis for this test) on its CiA 402 drive stand-in, the configuration through the loader, and the
// PLC module with the focus on axis 4. The test plays the operator panel and a focus requester on
// the PLC memory segment; the analog and fieldbus heads are played by nets and setp on their pins.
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
#include "plc/program/focus/FB_FAXISLISTEN.h"
#include "plc_access.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

// FAXISLISTEN of the main program in the PLC segment, and its homing command.
constexpr uint32_t kListenInSegment = 801788;
constexpr uint32_t kHomeEnable =
    kListenInSegment + offsetof(FB_FAXISLISTEN, FAXISHOME) + offsetof(FB_FAXISHOME, BFHOMEENABLE);
static_assert(kHomeEnable == 802040, "the panel's homing command");

using halharness::eventually;
unsigned long alarm_slot(int k) { return plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * k; }
using halharness::wait_ms;

// The machine's configuration without the gantry: axes 4 and 5 are plain linear axes, 4 the focus.
std::string test_config() {
  std::ifstream in(SIM_DIR "/NcConfig.ini");
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("DD_GANTRY_MASTER", 0) == 0) continue;
    if (line.rfind("DD_AXIS_TYPE = 2", 0) == 0 || line.rfind("DD_AXIS_TYPE = 3", 0) == 0) line = "DD_AXIS_TYPE = 0";
    out << line << "\n";
  }
  const std::string path = "/tmp/plc_focus_hal_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

class FocusInPlc : public ::testing::Test {
 protected:
  void SetUp() override {
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3 NA_g_FAxis=4";
    });
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    plc_->set<INT>("G_NFAXISCONTROLTYPE", 2);
    plc_->set<LREAL>("G_BFAXISVEL", 20.0);
  }

  bool out(const std::string& pin) { return hal_.get_bit("pin_0." + pin); }
  double f() { return hal_.get_float("nc.axis.4.joint-pos-fb"); }
  bool drive_enabled() { return (hal_.get_int("cia402sim.4.status") & 0x6F) == 0x27; }
  void request(double target) {
    plc_->set<BOOL>("G_BFOCUSDONE", 0);
    plc_->set<LREAL>("G_DZOOMPOSITION", target);
    plc_->set<BOOL>("G_BFOCUSENABLE", 1);
  }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
};

TEST_F(FocusInPlc, RequestWaitsForHomingThenMovesTheFocusAxis) {
  plc_->set<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return drive_enabled(); }));

  request(3.0);
  wait_ms(200);
  EXPECT_EQ(plc_->get<BOOL>("G_BFOCUSENABLE"), 1) << "no move before the axis is referenced";
  EXPECT_FALSE(out("__QX4_87"));

  plc_->set<INT>("G_NFHOMINGMODE", 2);
  plc_->write<BOOL>(kHomeEnable, 1);
  ASSERT_TRUE(eventually([&] { return out("__QX0_8"); }));
  ASSERT_TRUE(eventually([&] { return out("__QX4_87"); })) << f();
  EXPECT_NEAR(f(), 3.0, 1e-3);
  EXPECT_NEAR(plc_->get<LREAL>("G_DFCOORDINATE"), 3.0, 1e-3);
  EXPECT_EQ(plc_->get<BOOL>("G_BFOCUSENABLE"), 0);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(FocusInPlc, AnalogHeadGetsTheVoltageCountAndTheStrobe) {
  plc_->set<INT>("G_NFAXISCONTROLTYPE", 10);
  plc_->set<LREAL>("G_DMAXVOLTAGE", 10.0);
  plc_->set<LREAL>("G_DZEROPOSITIONVOLTAGE", 5.0);
  plc_->set<LREAL>("G_DMINVOLTAGE", 0.0);
  hal_.must("setp pin_0.__IX0_14 0");  // no arrival signal: done without waiting for it
  // Scan by scan, so that the strobe, a pulse of a few scans, is seen.
  plc_->step_mode();
  request(2.5);
  bool strobe = false, done = false;
  for (int i = 0; i < 2000 && !done; ++i) {
    plc_->step();
    strobe |= out("__QX0_9");
    done = out("__QX4_87");
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(hal_.get_int("pin_0.__QD0_1"), 12285);
  EXPECT_TRUE(strobe);
  EXPECT_EQ(plc_->get<BOOL>("G_BFOCUSENABLE"), 0);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
  plc_->run();
}

// The BS12KE head played by a net: it reports back at once the set-point it is sent.
TEST_F(FocusInPlc, FieldbusHeadHomesThroughTheHandshakeAndAnswersInsideTheWindow) {
  plc_->set<INT>("G_NFAXISCONTROLTYPE", 12);
  hal_.must("net focus-head-position pin_0.__QD0_78 pin_0.__ID0_54");
  ASSERT_TRUE(eventually([&] { return hal_.get_int("pin_0.__QW4_05") == 58; }));

  plc_->set<BOOL>("G_BF050HOME", 1);
  ASSERT_TRUE(eventually([&] { return hal_.get_int("pin_0.__QW4_22") == 58; }));
  EXPECT_EQ(hal_.get_int("pin_0.__QW4_05"), 0) << "no heartbeat while homing";
  wait_ms(700);
  EXPECT_FALSE(out("__QX0_8")) << "the homing waits for the head";
  hal_.must("setp pin_0.__ID0_63 33");
  ASSERT_TRUE(eventually([&] { return out("__QX0_8"); }));
  ASSERT_TRUE(eventually([&] { return hal_.get_int("pin_0.__QW4_05") == 58; }));
  EXPECT_EQ(hal_.get_int("pin_0.__QW4_22"), 0);

  request(1.2345);
  ASSERT_TRUE(eventually([&] { return out("__QX4_87"); }));
  EXPECT_EQ(hal_.get_int("pin_0.__QD0_78"), 1235);
  EXPECT_NEAR(plc_->get<LREAL>("G_DFAXISANOAGEPOSFB"), 1.235, 1e-9);
  EXPECT_EQ(plc_->get<BOOL>("G_BFOCUSOVERTIMEALARM"), 0);

  // The head stops answering: no done, the time-out alarm after 5 s (the alarm handling takes the
  // flag into slot 304).
  hal_.must("unlinkp pin_0.__ID0_54");
  request(2.0);
  wait_ms(4000);
  EXPECT_EQ(plc_->read<INT>(alarm_slot(304)), 0);
  ASSERT_TRUE(eventually([&] { return plc_->read<INT>(alarm_slot(304)) == 1077; }, 3000));
  EXPECT_EQ(hal_.get_int("pin_0.__QD0_78"), 2000);
  EXPECT_FALSE(out("__QX4_87"));
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

}  // namespace
