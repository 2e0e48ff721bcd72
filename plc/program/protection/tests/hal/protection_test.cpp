// Edge finding, the sheet-edge protection, the table soft limit and the nozzle-change test on the
// simulated machine: motcore's axis 3 on its CiA 402 drive stand-in, the sensor of sheetsim, the
// height fit of the auxiliary application stand-in and the PLC module with Z on axis 3. The height
// comes the controller-calibration way: with the calibration by the motion controller selected and a
// calibration present, the PLC publishes the kernel's measured height as G_FZAXISHEIGHT. The test
// plays the task controller (M codes on segment 105), the motion controller's path values (XY speed
// and position pins), the sensor's raw reading and the operator panel (PLC memory segment).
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
#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/program/zaxis/z_hmi_offsets.h"
#include "plc_access.h"
#include "sim_machine.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

constexpr double kLiftCoord = -2.0;
constexpr UDINT kEndSensor = 40000;  // the calibrated reading at the top
constexpr UDINT kOnSheet = 30000;    // a live reading below it: no line alarm, no dead sensor
constexpr uint32_t kAutoFindEdgeInSegment = protection_hmi::kMainProgramInSegment + 2144652;  // AUTOFINDEDGE
constexpr uint32_t kNozzleState = zaxis_hmi::kListenInSegment + offsetof(FB_ZAXISLISTEN, FBZAXISNCCAL) +
                                  offsetof(FB_ZAXISNCCAL, FBNOZZLEREPALCETEST) +
                                  offsetof(FB_NOZZLEREPLACETEST, NOZZLEREPLACESTATE);

using halharness::eventually;
using halharness::wait_ms;

std::string test_config() {
  return halharness::z_following_config(SIM_DIR, kLiftCoord, "plc_protection_hal");
}

class ZProtections : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test plays the PLC's sensor input itself: sheetsim's reading goes to the kernel only.
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_Axis_Z=3";
      const std::string plc_input = " pin_0.__ID0_0";
      const auto at = line.find(plc_input);
      if (line.rfind("net z-cap", 0) == 0 && at != std::string::npos) line.erase(at, plc_input.size());
    });
    // The edge output is a one-scan pulse: a flip-flop behind the PLC's tasks keeps it.
    hal_.must("loadrt flipflop count=1");
    hal_.must("addf flipflop.0 pt_Q7MVersion2_0_Task1");
    hal_.must("setp flipflop.0.data 1");
    hal_.must("net edge-found pin_0.__QX0_732 => flipflop.0.clk");
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    const halharness::Result fit = halharness::run(AUX_APP_SIM, SIM_DIR "/height_fit.txt");
    ASSERT_EQ(fit.status, 0) << fit.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    ASSERT_TRUE(tc_.attached());
    write<LREAL>("G_FLIFTCOORD", kLiftCoord);
    write<LREAL>("G_FZAXISVEL", 50.0);
    // The calibration by the motion controller, with a calibration present.
    write<INT>("G_NSENSOR", 1);
    write<INT>("G_BNCALCONTROLTYPE", 2);
    write<UDINT>("G_NZENDSENSOR", kEndSensor);
    raw_reading(kOnSheet);
    write<BOOL>("G_BISCAL", 1);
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
  double kernel_height() { return hal_.get_float("nc.axis.3.joint-height-fb"); }
  long long z_state() { return hal_.get_int("nc.axis.3.axis-state"); }
  bool disable_negative() {
    return plc_->read<BOOL>(plcaccess::offset_of("G_ZFOLLOWIN") + offsetof(MC_MOVEFOLLOWIN2, DISABLENEGATIVE));
  }
  void raw_reading(UDINT v) { hal_.must("setp pin_0.__ID0_0 " + std::to_string(v)); }
  void surface(double s) { hal_.must("setp sheetsim.0.surface " + std::to_string(s)); }
  void xy_speed(double v) { hal_.must("setp pin_0.__IL0_282 " + std::to_string(v)); }
  bool edge_seen() { return hal_.get_bit("flipflop.0.out"); }
  void forget_edge() {
    hal_.must("setp flipflop.0.reset 1");
    wait_ms(5);
    hal_.must("setp flipflop.0.reset 0");
  }

  void power_and_home() {
    write<BOOL>("G_BALLAXISPOWER", 1);
    ASSERT_TRUE(eventually([&] { return out("__QX0_01"); })) << "brake open";
    write<INT>("G_NHOMINGMODE", 2);
    plc_->write<BOOL>(zaxis_hmi::in_segment(zaxis_hmi::kHomeEnable), 1);
    ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZHOMEDONE") == 1 && hal_.get_int("pin_0.__QW0_13") == 0; }));
  }
  // M code `n` with its P and Q words through the task controller; TRUE once the PLC answered.
  bool mcode(int n, double p = 0.0, double q = 0.0, int ms = 10000) {
    tc_.request(n, 0, 0, 0, 0, p, q);
    return eventually([&] { return tc_.done(); }, ms);
  }
  // M109 P1.0: following at 1.0 over the sheet, on the PLC's published height.
  // The follow block takes a follow-in only from a standing or following Z (it drops one on a moving
  // axis without an answer), so the request waits for that.
  void follow_in() {
    ASSERT_TRUE(eventually([&] { return z_state() == 2 || z_state() == 9; })) << z_state();
    ASSERT_TRUE(mcode(109, 1.0)) << z_state() << " " << read<INT>("G_NFOLLOWSTATETEST") << "\n" << hal_.log();
    ASSERT_TRUE(eventually([&] { return z_state() == 9; })) << z_state();
    ASSERT_TRUE(eventually([&] { return std::fabs(kernel_height() - 1.0) < 0.2; })) << kernel_height();
    ASSERT_TRUE(eventually([&] { return std::fabs(read<LREAL>("G_FZAXISHEIGHT") - kernel_height()) < 0.2; }))
        << "the PLC publishes the kernel's height: " << read<LREAL>("G_FZAXISHEIGHT");
  }
  void program_runs() {
    write<BOOL>("G_BPLCSTARTM", 1);
    ASSERT_TRUE(eventually([&] { return read<LREAL>("G_DCURPLCSTATE") == 1.0; }));
  }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
  TaskController tc_;
};

TEST_F(ZProtections, AutoCropEdgePointsAndEdgeProtectionOnTheSimulatedSheet) {
  power_and_home();
  ASSERT_FALSE(HasFatalFailure());
  follow_in();
  ASSERT_FALSE(HasFatalFailure());
  program_runs();
  ASSERT_FALSE(HasFatalFailure());
  xy_speed(20.0);

  // M113 P2.0, then the sheet ends: the edge pulse, laser off and Z up to the lift coordinate.
  write<BOOL>("G_BLASERCUTTINGENABLE", 1);
  ASSERT_TRUE(mcode(113, 2.0));
  ASSERT_TRUE(eventually([&] { return disable_negative(); }, 2000)) << "searching: no following downwards";
  surface(-30.0);
  EXPECT_TRUE(eventually([&] { return edge_seen(); }));
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BLASERCUTTINGENABLE") == 0; }));
  EXPECT_TRUE(eventually([&] { return std::fabs(z() - kLiftCoord) < 0.05; })) << z();
  EXPECT_FALSE(disable_negative()) << "the crop's end allows following down again";

  // M114 P1 Q2.0 at X 100, Y 50 and the same drop; M115 publishes the point.
  forget_edge();
  follow_in();
  ASSERT_FALSE(HasFatalFailure());
  hal_.must("setp pin_0.__IL4_01 100.0");
  hal_.must("setp pin_0.__IL4_02 50.0");
  ASSERT_TRUE(mcode(114, 1, 2.0)) << "answered once following";
  surface(-40.0);
  EXPECT_TRUE(eventually([&] { return edge_seen(); }));
  const uint32_t dx1 = kAutoFindEdgeInSegment + offsetof(FB_AUTOPARALLE_MEMBERS, DX);
  const uint32_t dy1 = kAutoFindEdgeInSegment + offsetof(FB_AUTOPARALLE_MEMBERS, DY);
  EXPECT_TRUE(eventually([&] { return plc_->read<LREAL>(dx1) == 100.0; }));
  EXPECT_EQ(plc_->read<LREAL>(dy1), 50.0);
  EXPECT_TRUE(eventually([&] { return std::fabs(z() - kLiftCoord) < 0.05; })) << z();
  EXPECT_TRUE(disable_negative()) << "the point's end leaves following up only";
  tc_.request(115);
  EXPECT_TRUE(eventually([&] { return read<LREAL>("G_X1") == 100.0 && read<LREAL>("G_Y1") == 50.0; }));
  write<BOOL>("G_BAUTOFINDEDGECALCLOSE", 1);  // the outside alignment answers M115
  EXPECT_TRUE(eventually([&] { return tc_.done(); }));

  // Following again (the follow-in allows downwards again), then the sheet-edge protection of
  // TRIGGER_RANDF with border 2.0 at XY speed 6.0: the surface drops 5.0. The layer end it asks for
  // is taken by the layer sequencer, whose release at the end of the sequence would clear the motion
  // block within a few scans: a long stop-light time keeps that end in its first wait.
  follow_in();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(disable_negative());
  write<DINT>("G_NLAYERENDSTOPLIGHT_TIME", 600000);
  plc_->write<LREAL>(protection_hmi::kTriggerRandfInSegment + protection_hmi::kBorder, 2.0);
  plc_->write<BOOL>(protection_hmi::kTriggerRandfInSegment + protection_hmi::kOpen, 1);
  xy_speed(6.0);
  wait_ms(50);
  EXPECT_FALSE(out("__QX0_25")) << "on the sheet at follow height";
  EXPECT_EQ(hal_.get_int("pin_0.__QW0_1"), 0) << "no layer end";
  surface(-45.0);
  EXPECT_TRUE(eventually([&] { return out("__QX0_25"); }));
  EXPECT_TRUE(eventually([&] { return hal_.get_int("pin_0.__QW0_1") == 100; })) << "the layer end request was taken";
  EXPECT_FALSE(read<BOOL>("G_BLAYERENDM"));
  plc_->write<BOOL>(protection_hmi::kTriggerRandfInSegment + protection_hmi::kOpen, 0);
  EXPECT_TRUE(eventually([&] { return !out("__QX0_25"); })) << "switching it off releases motion";
  EXPECT_EQ(hal_.get_int("pin_0.__QW0_1"), 100) << "while the layer end still waits";
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(ZProtections, OverTheFrontTableZMayNotGoBelowTheSoftLimit) {
  power_and_home();
  ASSERT_FALSE(HasFatalFailure());
  // Homed at 0.0, the top of Z's travel; down to -5.0 by the located absolute move.
  hal_.must("setp pin_0.__IL0_0 -5");
  hal_.must("setp pin_0.__IL0_1 50");
  hal_.must("setp pin_0.__IX0_0 1");
  ASSERT_TRUE(eventually([&] { return out("__QX0_0"); }));
  hal_.must("setp pin_0.__IX0_0 0");
  ASSERT_NEAR(z(), -5.0, 1e-3);

  write<INT>("G_TABLE_MODLE", 6);
  write<BOOL>("G_BHIGHTTABLEF_INPLACE", 1);
  write<BOOL>("G_BSWITCHTABLEOPEN", 1);
  write<BOOL>("G_BOPENZAIXSSOFTLIMIT", 1);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZAIXSUPTABLESOFTLIMITALARM") == 1; }));
  EXPECT_TRUE(read<BOOL>("G_BOHIGHTTABLEINCUTAERA"));

  const auto jog = [&](uint32_t button) {
    plc_->write<BOOL>(zaxis_hmi::in_segment(button), 1);
    wait_ms(300);
    plc_->write<BOOL>(zaxis_hmi::in_segment(button), 0);
    wait_ms(300);
  };
  jog(zaxis_hmi::kJogBackward);
  EXPECT_NEAR(z(), -5.0, 1e-3) << "downwards refused";
  jog(zaxis_hmi::kJogForward);
  EXPECT_GT(z(), -5.0 + 0.5) << "upwards allowed";

  // Without the switching table Z may go down again.
  write<BOOL>("G_BSWITCHTABLEOPEN", 0);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BZAIXSUPTABLESOFTLIMITALARM") == 0; }));
  const double at = z();
  jog(zaxis_hmi::kJogBackward);
  EXPECT_LT(z(), at - 0.5);
}

TEST_F(ZProtections, ANozzleChangeWithTheReadingStillHighRaisesTheAlarm) {
  power_and_home();
  ASSERT_FALSE(HasFatalFailure());
  const uint32_t slot335 = plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * 335;
  write<UDINT>("G_NTRAALARMVALUE", 30000);  // readings up to 30000 above the end are no line fault
  // The nozzle is off: the reading far above the end value at standstill for 1 s.
  raw_reading(kEndSensor + 20000);
  EXPECT_TRUE(eventually([&] { return plc_->read<INT>(kNozzleState) == 20; }, 3000));
  // The new nozzle touches the sheet (raised under it; contact by the pre-touch height) and leaves it;
  // 5 s later the reading is still too high.
  write<BOOL>("G_BPRETOUCHENABLE", 1);
  write<LREAL>("G_DPRETOUCHHEIGHT", 0.3);
  surface(-0.05);
  EXPECT_TRUE(eventually([&] { return plc_->read<INT>(kNozzleState) == 30; }, 2000)) << read<LREAL>("G_FZAXISHEIGHT");
  surface(-20.0);
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BTOUCHPANEL") == 0; }, 2000));
  raw_reading(kEndSensor + 5000);
  wait_ms(4000);
  EXPECT_EQ(plc_->read<INT>(slot335), 0) << "not before 5 s without contact";
  EXPECT_TRUE(eventually([&] { return plc_->read<INT>(slot335) == 1111; }, 3000));
  // The reading back near its end value ends the alarm.
  raw_reading(kOnSheet);
  EXPECT_TRUE(eventually([&] { return plc_->read<INT>(slot335) == 0; }, 2000));
}

}  // namespace
