// The contour cut fixture of the process HAL tests: the PLC module with Z on motcore's axis 3 (CiA
// 402 drive stand-in, the sensor of sheetsim, the height fit of the auxiliary application stand-in),
// the layer table of layer 1 written where the panel writes it, and the test as the task controller
// posting the program's M codes one at a time. The PLC is stepped one main scan at a time and the
// layer states and process outputs are recorded after every scan.
#pragma once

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
#include "waiting.h"

namespace cutcontour {

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

constexpr double kLiftCoord = -2.0;

using halharness::eventually;

inline std::string test_config() {
  return halharness::z_following_config(SIM_DIR, kLiftCoord, "plc_cut_contour_hal");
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
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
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
    const auto slot = [&](int n, double v) { layer_slot(n, v); };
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

  // Slot n of layer 1's table; written before M101 P1 it is part of the layer the PLC loads.
  void layer_slot(int n, double v) { plc_->write<LREAL>(plcaccess::offset_of("HLAYERARROBJ") + 8 * n, v); }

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

}  // namespace cutcontour
