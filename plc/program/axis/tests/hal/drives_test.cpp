// The drive blocks and the gantry of task 3 in the real PLC module beside motcore: three CiA 402
// drive stand-ins take the X, Y and Y1 control words and positions from the PLC's pins; the test
// plays the operator panel on the PLC memory segment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc/program/auxiliary/auxiliary_listen.h"
#include "plc_access.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr unsigned long kAuxiliaryListen = PLC_INSTANCE1_OFFSET + 934656;
constexpr unsigned long kXEnableState = kAuxiliaryListen + offsetof(FB_AUXILIARYLISTEN, SERVOCONTROL) +
                                        offsetof(FB_SERVOCONTROL, SERVOENABLECONTROL_X) +
                                        offsetof(FB_SERVOENABLECONTROL, NENABLESTATES);
unsigned long alarm_slot(int k) { return plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * k; }

bool eventually(const std::function<bool()>& done, int ms = 5000) { return halharness::eventually(done, ms); }
using halharness::wait_ms;

class DrivesInPlc : public ::testing::Test {
 protected:
  // Drives 4, 5, 6 of the stand-in are X, Y and Y1.
  void load(bool x_status_wired = true) {
    hal_.must("loadrt motcore NC_joints_num=4 NC_channel_num=1");
    hal_.must("loadrt cia402sim count=7");
    hal_.must("loadrt integ count=1");
    hal_.must("addf cia402sim.update nc-thread");
    hal_.must("addf nc-controller nc-thread");
    hal_.must("loadrt plc_Q7MVersion2_0");
    hal_.must("net x-control pin_0.__QD0_42 => cia402sim.4.control");
    if (x_status_wired) hal_.must("net x-status cia402sim.4.status => pin_0.__ID0_27");
    hal_.must("net y-control pin_0.__QD0_41 => cia402sim.5.control");
    hal_.must("net y-status cia402sim.5.status => pin_0.__ID0_26");
    hal_.must("net y1-control pin_0.__QD0_43 => cia402sim.6.control");
    hal_.must("net y1-status cia402sim.6.status => pin_0.__ID0_28");
    hal_.must("net y-cmd pin_0.__QL0_1 => cia402sim.5.pos-cmd");
    hal_.must("net y-fb cia402sim.5.pos-fb => pin_0.__IL0_23");
    hal_.must("net y1-cmd pin_0.__QL0_2 => cia402sim.6.pos-cmd");
    hal_.must("net y1-fb cia402sim.6.pos-fb => pin_0.__IL0_25");
    hal_.must("net x-cmd pin_0.__QL0_7 => cia402sim.4.pos-cmd");
    hal_.must("net x-fb cia402sim.4.pos-fb => pin_0.__IL0_43");
    // The motion controller's Y command: a ramp of 10 units per PLC millisecond, once started.
    hal_.must("net y-motion integ.0.out => pin_0.__IL0_24");
    hal_.must("addf integ.0 pt_Q7MVersion2_0_Task1");
    halharness::add_plc_tasks(hal_);
    hal_.must("start");
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    for (int k : {73, 74, 75}) plc_->write<INT>(alarm_slot(k), -1);  // "never checked" marks
  }

  template <class T>
  T read(unsigned long at) {
    return plc_->read<T>(at);
  }
  template <class T>
  T read(const char* global) {
    return plc_->get<T>(global);
  }
  template <class T>
  void write(const char* global, T v) {
    plc_->set<T>(global, v);
  }
  long long pin(const std::string& name) { return hal_.get_int("pin_0." + name); }
  double fpin(const std::string& name) { return hal_.get_float("pin_0." + name); }
  bool control_words_are(long long x, long long y, long long y1) {
    return pin("__QD0_42") == x && pin("__QD0_41") == y && pin("__QD0_43") == y1;
  }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
};

TEST_F(DrivesInPlc, AllAxesPowerEnablesTheDrivesAndAFaultIsResetByTheHardwareReset) {
  load();
  EXPECT_TRUE(eventually([&] { return control_words_are(6, 6, 6); }));
  write<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return control_words_are(31, 31, 31); }))
      << pin("__QD0_42") << " " << pin("__QD0_41") << " " << pin("__QD0_43");
  EXPECT_TRUE(eventually([&] {
    return read<BOOL>("G_BXAXISENABLESTATUS") && read<BOOL>("G_BYAXISENABLESTATUS") &&
           read<BOOL>("G_BY1AXISENABLESTATUS");
  }));
  EXPECT_EQ(read<BOOL>("BDRIVEENABLE"), 1);
  EXPECT_EQ(read<BOOL>("G_ZPOWERENABLE"), 1);
  // The power check writes its slots after 400 ms of requested power.
  EXPECT_TRUE(eventually([&] { return read<INT>(alarm_slot(73)) == 0; }));
  EXPECT_EQ(read<INT>(alarm_slot(74)), 0);
  EXPECT_EQ(read<INT>(alarm_slot(75)), 0);

  // A Y drive fault: the warning at once, the shutdown word after 200 ms.
  hal_.must("setp cia402sim.5.fault 1");
  ASSERT_TRUE(eventually([&] { return read<BOOL>("G_BYAXISSERVOWARNING") == 1; }));
  ASSERT_TRUE(eventually([&] { return pin("__QD0_41") == 6; }));
  EXPECT_EQ(pin("__QD0_42"), 31);
  hal_.must("setp cia402sim.5.fault 0");
  wait_ms(50);
  EXPECT_EQ(pin("__QD0_41"), 6);  // the drive stays faulted until it is reset

  // The operator's hardware reset: the fault-reset bit over the shutdown word clears the fault.
  write<BOOL>("G_BPLCHARDWARERESET", 1);
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BYAXISSERVOWARNING") == 0; }));
  EXPECT_TRUE(eventually([&] { return pin("__QD0_41") == 6; }));
  EXPECT_EQ(read<BOOL>("G_BPLCHARDWARERESET"), 0);  // served by the main program
  wait_ms(100);
  EXPECT_EQ(pin("__QD0_41"), 6);  // reset is not re-enabling

  // Power off and on enables it again.
  write<BOOL>("G_BALLAXISPOWER", 0);
  ASSERT_TRUE(eventually([&] { return control_words_are(6, 6, 6); }));
  EXPECT_EQ(read<BOOL>("G_ZPOWERENABLE"), 0);
  write<BOOL>("G_BALLAXISPOWER", 1);
  EXPECT_TRUE(eventually([&] { return control_words_are(31, 31, 31); }));
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(DrivesInPlc, XDriveWithoutItsStatusTimesOutAndRaisesItsPowerAlarm) {
  load(/*x_status_wired=*/false);
  write<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return pin("__QD0_41") == 31 && pin("__QD0_43") == 31; }));
  EXPECT_EQ(pin("__QD0_42"), 6);
  EXPECT_TRUE(eventually([&] { return read<INT>(alarm_slot(74)) == 787; }));
  EXPECT_EQ(read<INT>(alarm_slot(73)), 0);
  EXPECT_TRUE(eventually([&] { return read<INT>(kXEnableState) == 99; }, 10000)) << read<INT>(kXEnableState);
  EXPECT_EQ(pin("__QD0_42"), 6);
  EXPECT_EQ(read<BOOL>("G_BXAXISENABLESTATUS"), 0);
}

TEST_F(DrivesInPlc, Task3SplitsTheYCommandAndWatchesTheStandstillError) {
  load();
  write<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return control_words_are(31, 31, 31); }));
  for (BOOL same : {1, 0}) {
    write<BOOL>("G_BSAMEDIRECTION", same);
    wait_ms(20);
    const double y0 = fpin("__QL0_1"), y10 = fpin("__QL0_2");
    hal_.must("setp integ.0.in 10000");  // 10 units per millisecond
    wait_ms(200);
    hal_.must("setp integ.0.in 0");
    wait_ms(20);
    const double dy = fpin("__QL0_1") - y0, dy1 = fpin("__QL0_2") - y10;
    EXPECT_GT(dy, 1000.0) << same;
    EXPECT_NEAR(dy1, same ? dy : -dy, 1e-6) << same;
    // The Y drive follows, and its feedback goes back to the motion controller.
    EXPECT_TRUE(eventually([&] { return fpin("__QL0_0") == fpin("__QL0_1"); }));
  }
  EXPECT_EQ(read<BOOL>("G_BYAXISSTOPPOSERRORALARM"), 0);

  // The Y feedback frozen while the command moves on, at rest by the path speed, the scale set.
  write<LREAL>("G_DYAXISOUTPUT_SCALE", 0.001);
  hal_.must("unlinkp pin_0.__IL0_23");
  hal_.must("setp integ.0.in 10000");
  wait_ms(200);
  hal_.must("setp integ.0.in 0");
  EXPECT_GT(read<LREAL>("G_ERRMASTER"), 1000.0);
  wait_ms(4000);
  EXPECT_EQ(read<BOOL>("G_BYAXISSTOPPOSERRORALARM"), 0);
  EXPECT_TRUE(eventually([&] { return read<BOOL>("G_BYAXISSTOPPOSERRORALARM") == 1; }, 3000));
  EXPECT_EQ(read<BOOL>("G_BY1AXISSTOPPOSERRORALARM"), 0);  // the Y1 check is off
}

}  // namespace
