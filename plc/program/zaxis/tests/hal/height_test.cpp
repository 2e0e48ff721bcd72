// The nozzle height measured through the PLC on the simulated machine: Z on motcore's axis 3 and its
// CiA 402 drive stand-in, sheetsim's reading on both the kernel's sensor pin and the PLC's %ID0.0,
// the auxiliary application stand-in serving the kernel's calibration and self-tuning requests, and
// the PLC module with Z on axis 3. The test plays the operator panel on the PLC memory segment, the
// task controller on its M-code record, and the external height head with `setp` on its pins.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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

using halharness::Background;
using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr double kLiftCoord = -2.0;
const std::string kFit = SIM_DIR "/height_fit.txt";

using halharness::eventually;
using halharness::wait_ms;

// The machine's configuration, Z's section changed: the kernel follows on its own height, its
// calibration tops out at the PLC's lift coordinate, searches the sheet at 5 and takes only the
// sensor's short against the sheet (sheetsim's touch drop) as the touch.
std::string test_config() {
  const std::map<std::string, std::string> z = {{"BD_HEIGHT_TYPE", "1"},
                                                {"CAL_OVER_UP_COORD", std::to_string(kLiftCoord)},
                                                {"FIND_BOARD_VEL", "5"},
                                                {"CALI_CAP_STEP", "30000"}};
  std::ifstream in(SIM_DIR "/NcConfig.ini");
  std::stringstream out;
  bool in_z = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') in_z = line == "[AXIS_3]";
    const std::string key = line.substr(0, line.find_first_of(" ="));
    if (in_z && z.count(key)) continue;
    out << line << "\n";
    if (line == "[AXIS_3]")
      for (const auto& [k, v] : z) out << k << " = " << v << "\n";
  }
  const std::string path = "/tmp/plc_zaxis_hal_height_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

// The number after `key` on the first line of `log` that starts with `prefix`; -1 without one.
long long logged(const std::string& log, const std::string& prefix, const std::string& key) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const auto at = line.find(" " + key + " ");
    if (at == std::string::npos) continue;
    return std::stoll(line.substr(at + key.size() + 2));
  }
  return -1;
}

class ZHeightInPlc : public ::testing::Test {
 protected:
  void SetUp() override {
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3";
    });
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    aux_ = std::make_unique<Background>(AUX_APP_SIM, "--serve " + kFit);
    ASSERT_TRUE(aux_->wait_for("serving", 5.0)) << aux_->output();
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    write<LREAL>("G_FLIFTCOORD", kLiftCoord);
    write<LREAL>("G_DLIFTVELOCITY", 50.0);
    write<LREAL>("G_FZAXISVEL", 50.0);
    write<LREAL>("G_DZPOSSOFTLIMIT", 0.0);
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
  double nc_height() { return hal_.get_float("nc.axis.3.joint-height-fb"); }
  bool drive_enabled() { return (hal_.get_int("cia402sim.3.status") & 0x6F) == 0x27; }

  // Z powered and homed (it stands at 0, its upper soft limit).
  void ready() {
    write<BOOL>("G_BALLAXISPOWER", 1);
    ASSERT_TRUE(eventually([&] { return drive_enabled() && out("__QX0_01"); }));
    write<INT>("G_NHOMINGMODE", 2);
    plc_->write<BOOL>(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 1);
    ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZHOMEDONE") == 1 && hal_.get_int("pin_0.__QW0_13") == 0; }));
  }
  // The panel's located absolute move; returns once Z stands there.
  void move_to(double pos) {
    hal_.must("setp pin_0.__IX0_0 0");
    hal_.must("setp pin_0.__IL0_0 " + std::to_string(pos));
    hal_.must("setp pin_0.__IL0_1 50");
    wait_ms(10);
    hal_.must("setp pin_0.__IX0_0 1");
    // Done stays up from the last move until this one starts.
    ASSERT_TRUE(eventually([&] { return out("__QX0_0") && std::fabs(z() - pos) < 1e-3; })) << "move to " << pos;
    hal_.must("setp pin_0.__IX0_0 0");
    wait_ms(50);  // the reading and its filters settle
  }
  void sheet_at(double surface) { hal_.must("setp sheetsim.0.surface " + std::to_string(surface)); }
  void no_plc_errors() { EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log(); }

  HalSession hal_;
  std::unique_ptr<Background> aux_;
  std::unique_ptr<PlcSegment> plc_;
};

// (a) and (c): the kernel calibrates the sensor on the PLC's request; the PLC takes the touching
// and body readings the application fitted, publishes the kernel's height, sees the nozzle touch
// the sheet, and has the kernel renew the body reading in a forced real-time calibration.
TEST_F(ZHeightInPlc, ControllerCalibratesThroughThePlcThenHeightAndTouchFollowTheKernel) {
  ready();
  sheet_at(-14.0);
  write<INT>("G_NSENSOR", 1);
  write<INT>("G_BNCALCONTROLTYPE", 2);
  ASSERT_TRUE(eventually([&] { return read<LREAL>("G_FZAXISHEIGHT") == 0.2; })) << "no calibration yet";

  write<BOOL>("G_BZCALIBRATEENABLE", 1);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BISCAL") == 1; }, 60000))
      << read<INT>("G_NCALSTATUS") << "\n" << aux_->output();
  EXPECT_EQ(read<INT>("G_NCALSTATUS"), 0);
  EXPECT_EQ(read<BOOL>("G_BZCALIBRATEDONE"), 1);
  EXPECT_EQ(read<BOOL>("G_BTRACALIBRATIONCHECK"), 0);
  const std::string log = aux_->output();
  const long long c0 = logged(log, "axis 3 fit", "C_0"), c1 = logged(log, "axis 3 top", "C_1");
  ASSERT_GT(c0, 0) << log;
  ASSERT_GT(c1, c0) << log;
  EXPECT_EQ(read<UDINT>("G_NSENSORDOWN"), c0);
  EXPECT_EQ(read<UDINT>("G_NZENDSENSOR"), c1);
  EXPECT_NEAR(z(), kLiftCoord, 0.01) << "the calibration ends at its top";

  // The PLC's height is the kernel's, wherever Z stands.
  for (const double gap : {3.0, 1.0, 6.0}) {
    move_to(-14.0 + gap);
    EXPECT_NEAR(nc_height(), gap, 0.05) << gap;
    EXPECT_NEAR(read<LREAL>("G_FZAXISHEIGHT"), nc_height(), 0.005) << gap;
  }
  EXPECT_FALSE(read<BOOL>("G_BTOUCHPANEL"));
  EXPECT_FALSE(out("__QX4_46"));

  // (c) Onto the sheet with no program running: touch; off it again: no touch.
  move_to(-14.05);
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BTOUCHPANEL") == 1 && out("__QX4_46"); }, 500));
  move_to(-12.0);
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BTOUCHPANEL") == 0 && !out("__QX4_46"); }, 500));

  // The forced real-time calibration: up to the calibration's top, the body reading there is kept.
  write<BOOL>("G_BREALTIMECALIBRATE", 1);
  write<BOOL>("G_BZREALTIMECAFORCE", 1);
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BZREALTIMECAFORCESUCCEED") == 1; }));
  EXPECT_NEAR(z(), kLiftCoord, 0.01);
  EXPECT_TRUE(aux_->wait_for("axis 3 save C_body_sp", 2.0)) << aux_->output();
  no_plc_errors();
}

// A drive that drops out during the calibration M128 asked for: the kernel fails it, the PLC ends it
// without a table and does not answer M128 done.
TEST_F(ZHeightInPlc, ADriveThatDropsOutEndsTheControllerCalibrationWithoutATable) {
  ready();
  sheet_at(-14.0);
  write<INT>("G_NSENSOR", 1);
  write<INT>("G_BNCALCONTROLTYPE", 2);
  TaskController task;
  ASSERT_TRUE(task.attached());
  task.request(128);
  ASSERT_TRUE(eventually([&] { return z() < -2.0; })) << "the search runs";
  EXPECT_EQ(read<INT>("G_NCALSTATUS"), 1);
  hal_.must("setp cia402sim.3.fault 1");
  EXPECT_TRUE(eventually([&] { return read<INT>("G_NCALSTATUS") == 0; }));
  wait_ms(200);
  EXPECT_FALSE(task.done());
  task.cancel();
  EXPECT_EQ(read<BOOL>("G_BISCAL"), 0);
  EXPECT_EQ(read<BOOL>("G_BZCALIBRATEDONE"), 0);
  EXPECT_EQ(read<LREAL>("G_FZAXISHEIGHT"), 0.2);
  EXPECT_EQ(logged(aux_->output(), "axis 3 fit", "C_0"), -1) << aux_->output();
}

// (d) Self-tuning: the lift first, then the kernel's self-tuning with the application's answers.
TEST_F(ZHeightInPlc, SelfTuningLiftsThenTakesTheApplicationsResults) {
  ready();
  move_to(-10.0);
  write<INT>("G_NSENSOR", 1);
  write<INT>("G_BNCALCONTROLTYPE", 2);
  write<BOOL>("G_BZAXISSELFTUNING", 1);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZLIFTINGDONE") == 1; })) << read<DINT>("G_NTESTLIFTSTATE");
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_ZAXISSELFTUNINGDONE") == 1; }, 60000)) << aux_->output();
  // height_fit.txt answers with FH 4.5 and the negative CF 2.75.
  EXPECT_EQ(read<LREAL>("G_ZAXISSELFTUNINGFH"), 4.5);
  EXPECT_EQ(read<LREAL>("G_ZAXISSELFTUNINGCF"), 2.75);
  EXPECT_NE(aux_->output().find("axis 3 tuning fh"), std::string::npos) << aux_->output();
  EXPECT_NE(aux_->output().find("axis 3 tuning cf"), std::string::npos) << aux_->output();
  EXPECT_TRUE(eventually([&] { return std::fabs(z() - kLiftCoord) < 0.01; })) << "back where the tuning started";
  no_plc_errors();
}

// (b) The PLC's own calibration by the sensor's touch: down to the drop, up recording the table;
// then the PLC's height from the table is the gap.
TEST_F(ZHeightInPlc, PlcCalibrationBySensorTouchMeasuresTheGap) {
  ready();
  sheet_at(-6.0);
  write<INT>("G_NSENSOR", 1);
  write<INT>("G_BNCALCONTROLTYPE", 0);
  write<INT>("G_NCALTOUCHCHECKMETHOD", 0);
  write<LREAL>("G_NCALIBRATEDOWNVALUE", 20000.0);
  write<LREAL>("G_DCALIBRATEVEL", 2.0);
  write<LREAL>("G_DCALIBRATEHEIGHT", 5.0);
  EXPECT_TRUE(eventually([&] { return read<LREAL>("G_FZAXISHEIGHT") == 0.0; })) << "no table yet";

  const uint32_t start = zaxis_hmi::in_segment(zaxis_hmi::kCalStart);
  plc_->write<BOOL>(start, 1);
  ASSERT_TRUE(eventually([&] { return read<INT>("G_NCALSTATUS") == 1; }));
  plc_->write<BOOL>(start, 0);
  ASSERT_TRUE(eventually([&] { return read<INT>("G_NCALSTATUS") == 0; }, 30000));
  ASSERT_EQ(read<BOOL>("G_BISCAL"), 1) << read<BOOL>("G_BTRACALIBRATIONCHECK");
  EXPECT_EQ(read<BOOL>("G_BZCALIBRATEDONE"), 1);
  EXPECT_GT(read<INT>("G_NCALPOINTNUM"), 101);
  EXPECT_LT(read<UDINT>("G_NSENSORDOWN"), 2153794u - 90000u) << "the touch is the sensor's short";
  EXPECT_NEAR(z(), -1.0, 0.05) << "risen by the calibration height from the sheet";

  for (const double gap : {2.0, 0.5, 4.0}) {
    move_to(-6.0 + gap);
    EXPECT_NEAR(read<LREAL>("G_FZAXISHEIGHT"), gap, 0.05) << gap;
  }
  no_plc_errors();
}

// (e) The external head: M119 steps its calibration handshake, M120 descends to its contact, and
// its analogue value is the height.
TEST_F(ZHeightInPlc, ExternalHeadCalibratesThroughM119AndReadsItsAnalogueValue) {
  ready();
  move_to(-5.0);
  write<INT>("G_NPERSTERCRASHHEIGHT", 767);
  write<LREAL>("G_DPERSTERCALHEIGHT", 10.0);
  write<INT>("G_NSENSOR", 2);
  TaskController task;
  ASSERT_TRUE(task.attached());

  task.request(119, 0, 0, 0, 0, 10);
  ASSERT_TRUE(eventually([&] { return task.done(); }));
  EXPECT_TRUE(out("__QX4_29")) << "calibration requested from the head";
  task.request(119, 0, 0, 0, 0, 20);
  ASSERT_TRUE(eventually([&] { return task.done(); }));
  EXPECT_TRUE(out("__QX4_30"));
  task.request(119, 0, 0, 0, 0, 30);
  wait_ms(200);
  EXPECT_FALSE(task.done()) << "step 30 waits for the head";
  hal_.must("setp pin_0.__IX4_31 1");
  ASSERT_TRUE(eventually([&] { return task.done(); }));
  EXPECT_FALSE(out("__QX4_30"));
  EXPECT_EQ(read<BOOL>("G_BISCAL"), 0);
  task.request(119, 0, 0, 0, 0, 40);
  ASSERT_TRUE(eventually([&] { return task.done(); }));
  EXPECT_EQ(read<BOOL>("G_BISCAL"), 1);
  EXPECT_EQ(read<BOOL>("G_BZCALIBRATEDONE"), 1);
  EXPECT_FALSE(out("__QX4_29"));

  const struct {
    int reading;
    double height;
  } analog[] = {{16767, 5.0}, {32767, 10.0}, {767, 0.0}, {500, 0.0}};
  for (const auto& a : analog) {
    hal_.must("setp pin_0.__IW0_48 " + std::to_string(a.reading));
    EXPECT_TRUE(eventually([&] { return std::fabs(read<LREAL>("G_FZAXISHEIGHT") - a.height) < 1e-9; }, 500))
        << a.reading << " gives " << read<LREAL>("G_FZAXISHEIGHT");
  }

  // M120 P5: down at 5 until the head reports contact; the touch follows the contact.
  task.request(120, 0, 0, 0, 0, 5);
  ASSERT_TRUE(eventually([&] { return z() < -6.0; }));
  EXPECT_FALSE(task.done());
  hal_.must("setp pin_0.__IX4_46 1");
  ASSERT_TRUE(eventually([&] { return task.done(); }));
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BTOUCHPANEL") == 1 && out("__QX4_46"); }, 500));
  const double stopped = z();
  wait_ms(100);
  EXPECT_NEAR(z(), stopped, 1e-3) << "Z stands";
  // The position is latched in the scan of the contact, the stop's ramp comes after it.
  const double latched = read<LREAL>("G_FZAXISPOSFBDOWN");
  EXPECT_GE(latched, stopped);
  EXPECT_LT(latched - stopped, 0.2);
  hal_.must("setp pin_0.__IX4_46 0");
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BTOUCHPANEL") == 0 && !out("__QX4_46"); }, 500));
  no_plc_errors();
}

}  // namespace
