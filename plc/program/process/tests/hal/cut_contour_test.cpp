// One contour cut on the simulated machine: the PLC module with Z on motcore's axis 3 (CiA 402 drive
// stand-in, the sensor of sheetsim, the height fit of the auxiliary application stand-in), the layer
// table of layer 1 written where the panel writes it, and the test as the task controller posting
// M102, M101 P1, M108, M104, M105 P-1 and M103 one at a time. The PLC is stepped one main scan at a
// time and the process outputs are read after every scan.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hal_harness.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/program/zaxis/z_hmi_offsets.h"
#include "plc_access.h"
#include "sim_machine.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr double kLiftCoord = -2.0;

bool eventually(const std::function<bool()>& done, int ms = 10000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

std::string test_config() {
  std::ifstream in(SIM_DIR "/NcConfig.ini");
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    if (line == "[AXIS_3]") out << "BD_HEIGHT_TYPE = 1\nCAL_OVER_UP_COORD = " << kLiftCoord << "\n";
  }
  const std::string path = "/tmp/plc_cut_contour_hal_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

// Distinct values of an output in the order they appeared.
struct Trace {
  std::vector<long long> seen;
  void add(long long v) {
    if (seen.empty() || seen.back() != v) seen.push_back(v);
  }
  bool has(long long v) const {
    for (long long s : seen)
      if (s == v) return true;
    return false;
  }
};

class CutContour : public ::testing::Test {
 protected:
  void SetUp() override {
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3";
    });
    const std::string config = test_config();
    const halharness::Result loaded = halharness::run(NCLOADER, "-init -path " + config);
    std::remove(config.c_str());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    const halharness::Result fit = halharness::run(AUX_APP_SIM, SIM_DIR "/height_fit.txt");
    ASSERT_EQ(fit.status, 0) << fit.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    ASSERT_TRUE(tc_.attached());
  }

  template <class T>
  void write(const char* global, T v) {
    plc_->set<T>(global, v);
  }
  template <class T>
  T read(const char* global) {
    return plc_->get<T>(global);
  }
  bool bit(const std::string& pin) { return hal_.get_bit("pin_0." + pin); }
  long long word(const std::string& pin) { return hal_.get_int("pin_0." + pin); }
  double height() { return hal_.get_float("nc.axis.3.joint-height-fb"); }
  double z() { return hal_.get_float("nc.axis.3.joint-pos-fb"); }

  void machine_ready() {
    write<LREAL>("G_FLIFTCOORD", kLiftCoord);
    write<LREAL>("G_FZAXISVEL", 50.0);
    write<BOOL>("G_BALLAXISPOWER", 1);
    ASSERT_TRUE(eventually([&] { return (hal_.get_int("cia402sim.3.status") & 0x6F) == 0x27 && bit("__QX0_01"); }));
    write<INT>("G_NHOMINGMODE", 2);
    plc_->write<BOOL>(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 1);
    ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZHOMEDONE") == 1; }));
  }

  // Layer 1 as the panel writes its table: cutting 1.0 mm at 6 m/min with oxygen 0.6 bar, 1500 W,
  // 5000 Hz, 60 %, pre-cut 20 ms; piercing level 1 only, type 0, 3.0 mm, 50 ms, 2000 W, 1000 Hz,
  // 50 %, oxygen 0.8 bar.
  void layer_one() {
    const uint32_t table = plcaccess::offset_of("HLAYERARROBJ");
    const auto slot = [&](int n, double v) { plc_->write<LREAL>(table + 8 * n, v); };
    slot(1, 1.0);
    slot(2, 6.0);
    slot(3, 1500);
    slot(4, 5000);
    slot(5, 60.0);
    slot(6, 0.6);
    slot(7, 1);
    slot(8, 0.0);
    slot(10, 20);
    slot(18, 0.0);
    slot(20, 1);
    slot(21, 0);
    slot(22, 50);
    slot(23, 3.0);
    slot(24, 1);
    slot(25, 0.8);
    slot(27, 2000);
    slot(28, 1000);
    slot(31, 50.0);
    write<BOOL>("G_BHIGHPOWERLAYERDATA", 1);
  }

  // The process parameters, layer 1, and the program's first codes: M102, M101 P1, M108.
  void program_start() {
    write<DINT>("G_NOPENGASDELAYTIME", 100);
    write<DINT>("G_NFIRSTGASDELAYTIME", 200);
    write<DINT>("G_NCLOSEGASDELAYTIME", 50);
    write<DINT>("G_NLAYERENDSTOPLIGHT_TIME", 10);
    write<LREAL>("G_DZFOLLOWMAXHEIGHT", 10.0);
    write<LREAL>("G_DZPOSSOFTLIMIT", 100.0);
    write<UINT>("G_NMAXPOWER", 3000);
    write<LREAL>("G_DOXYGEN_MAXVALUE", 12.0);
    write<BOOL>("G_BLASERPOWERONHMI", 1);
    layer_one();
    plc_->step_mode();
    ASSERT_TRUE(mcode(102));
    ASSERT_TRUE(mcode(101, 1.0));
    ASSERT_TRUE(mcode(108));
    EXPECT_FALSE(bit("__QX0_25"));
  }

  // One PLC scan, the outputs recorded.
  void step() {
    plc_->step();
    ++scan_;
    if (gas_on_ < 0 && bit("__QX0_11") && bit("__QX0_13")) gas_on_ = scan_;
    if (first_gate_ < 0 && bit("__QX0_46")) {
      first_gate_ = scan_;
      pierce_pressure_ = word("__QD0_51");
    }
    if (word("__QW0_0") == 425) cut_pressure_ = word("__QD0_51");
    if (word("__QW0_1") == 115 && end_decided_ < 0) end_decided_ = scan_;
    if (end_decided_ >= 0 && valves_closed_ < 0 && !bit("__QX0_11") && !bit("__QX0_13")) valves_closed_ = scan_;
    if (cut_gate_ < 0 && word("__QW0_0") >= 430 && bit("__QX0_46")) cut_gate_ = scan_;
    if (release_ < 0 && word("__QW0_0") == 500 && !bit("__QX0_25")) release_ = scan_;
    starts_.add(word("__QW0_0"));
    ends_.add(word("__QW0_1"));
    piercing_.add(word("__QW0_4"));
    if (word("__QW0_4") == 100 && bit("__QX0_46")) dwell_heights_.push_back(height());
  }
  // Steps until `done` or `limit` scans; FALSE after the limit.
  bool step_until(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      step();
      if (done()) return true;
    }
    return false;
  }
  // The task controller's M code, served one at a time.
  bool mcode(int m, double p = 0.0) {
    tc_.request(m, 0, 0, 0, 0, p);
    return step_until([&] { return tc_.done(); }, 2000);
  }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
  TaskController tc_;
  Trace starts_, ends_, piercing_;
  std::vector<double> dwell_heights_;
  long scan_ = 0, cut_gate_ = -1, release_ = -1, gas_on_ = -1, first_gate_ = -1, end_decided_ = -1,
       valves_closed_ = -1;
  long long pierce_pressure_ = -1, cut_pressure_ = -1;
};

TEST_F(CutContour, PierceCutAndLift) {
  machine_ready();
  program_start();
  ASSERT_TRUE(mcode(104));
  step();
  EXPECT_TRUE(bit("__QX0_25")) << "held from the scan after M104 was served";

  // The start: level 1 pierced by the piercing technique, then following at the cutting height,
  // the laser on and the part program released after the pre-cut dwell.
  ASSERT_TRUE(step_until([&] { return word("__QW0_0") == 500; }, 20000))
      << ::testing::PrintToString(starts_.seen) << " " << ::testing::PrintToString(piercing_.seen);
  EXPECT_EQ(starts_.seen, (std::vector<long long>{0, 11, 100, 122, 124, 130, 383, 390, 400, 402, 410, 420, 422, 424,
                                                  425, 430, 440, 500}));
  EXPECT_TRUE(piercing_.has(85) && piercing_.has(260)) << ::testing::PrintToString(piercing_.seen);
  // Oxygen (gas 1) on with the piercing pressure, settled for the first-gas delay before the gate.
  EXPECT_GE(first_gate_ - gas_on_, 200) << "M108: the first gas of the job";
  EXPECT_NEAR(pierce_pressure_, 2184, 1) << "0.8 of 12.0 bar";
  EXPECT_NEAR(cut_pressure_, 1638, 1) << "0.6 of 12.0 bar";
  ASSERT_FALSE(dwell_heights_.empty()) << "the gate opens during the piercing dwell";
  EXPECT_NEAR(dwell_heights_.front(), 3.0, 0.3);
  EXPECT_FALSE(bit("__QX0_25"));
  EXPECT_TRUE(bit("__QX0_46"));
  EXPECT_GE(release_ - cut_gate_, 20) << "the pre-cut dwell between the gate and the release";
  hal_.must("setp pin_0.__IL0_282 100");
  ASSERT_TRUE(step_until([&] { return std::fabs(height() - 1.0) < 0.2; }, 5000)) << height();

  // M105 P-1: laser off after the stop-light time, following off, the full lift, the release.
  hal_.must("setp pin_0.__IL0_282 0");
  ASSERT_TRUE(mcode(105, -1.0));
  const long served = scan_;
  ASSERT_TRUE(step_until([&] { return !bit("__QX0_46"); }, 100));
  EXPECT_LE(scan_ - served, 13) << "the gate closes after the 10 ms stop-light time";
  EXPECT_TRUE(bit("__QX0_25"));
  ASSERT_TRUE(step_until([&] { return word("__QW0_1") == 601; }, 20000)) << ::testing::PrintToString(ends_.seen);
  EXPECT_EQ(ends_.seen, (std::vector<long long>{0, 100, 110, 115, 120, 121, 200, 201, 300, 307, 310, 600, 601}));
  EXPECT_TRUE(bit("__QX0_26"));
  EXPECT_FALSE(bit("__QX0_25"));
  // The motion runs in real time while the PLC is stepped: the lift may end before the close delay.
  ASSERT_TRUE(step_until([&] { return valves_closed_ >= 0; }, 200));
  // 115 works in the scan after it shows, the delay counts from the next, and the gas block (earlier
  // in the main scan) closes the valves in the scan after the request fell.
  EXPECT_GE(valves_closed_ - end_decided_, 50) << "the close delay after 115";
  EXPECT_LE(valves_closed_ - end_decided_, 54);
  EXPECT_FALSE(bit("__QX0_46"));
  EXPECT_NEAR(z(), kLiftCoord, 0.05);
  ASSERT_TRUE(mcode(103));
  plc_->run();
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

// Pause while cutting: the gate closes once the path stands, following ends and the head goes to
// the lift coordinate with the part program held. Reset then ends the layer: both states 0, gas off,
// QX0_26 and the part program released.
TEST_F(CutContour, PauseLiftsAndResetReleases) {
  machine_ready();
  program_start();
  ASSERT_TRUE(mcode(104));
  ASSERT_TRUE(step_until([&] { return word("__QW0_0") == 500; }, 20000)) << ::testing::PrintToString(starts_.seen);
  ASSERT_TRUE(step_until([&] { return std::fabs(height() - 1.0) < 0.2; }, 5000)) << height();
  write<BOOL>("G_BPLCPAUSE", 1);
  ASSERT_TRUE(step_until([&] { return word("__QW0_0") == 620; }, 20000)) << ::testing::PrintToString(starts_.seen);
  EXPECT_TRUE(bit("__QX0_25"));
  EXPECT_FALSE(bit("__QX0_46"));
  EXPECT_NEAR(z(), kLiftCoord, 0.5);
  write<BOOL>("G_BPLCRESET", 1);
  step();
  step();
  EXPECT_EQ(word("__QW0_0"), 0);
  EXPECT_EQ(word("__QW0_1"), 0);
  EXPECT_FALSE(bit("__QX0_25"));
  EXPECT_TRUE(bit("__QX0_26"));
  EXPECT_FALSE(bit("__QX0_46"));
  EXPECT_FALSE(bit("__QX0_13"));
  plc_->run();
}

}  // namespace
