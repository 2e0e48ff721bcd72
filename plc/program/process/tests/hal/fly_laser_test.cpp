// The fly-cut laser of task 3 in the running PLC module beside the NC kernel. The test plays the
// task controller (M102, M101 P5, M108, M104 on segment 105), the motion controller's synchronised
// outputs and laser events (halcmd on the located inputs) and the HMI (settings in the PLC memory
// segment), steps the PLC one scan of each task at a time and reads the pattern words on their pins.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hal_harness.h"
#include "sim_machine.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

using Words = std::vector<long long>;
constexpr long long ON = 4294967295LL;

struct FlyLaserHal : ::testing::Test {
  HalSession hal;
  PlcSegment plc;
  TaskController cnc;

  void SetUp() override {
    halharness::run_kernel_and_plc(hal, true);
    ASSERT_NE(plc.get(), nullptr);
    ASSERT_TRUE(cnc.attached());
    plc.step_mode();
  }
  bool mcode(int code, double p = 0) {
    cnc.request(code, 0, 0, 0, 0, p);
    return plc.steps_until([&] { return cnc.done(); }, 20);
  }
  Words words() {
    return {hal.get_int("pin_0.__QD0_81"), hal.get_int("pin_0.__QD0_82"), hal.get_int("pin_0.__QD0_83"),
            hal.get_int("pin_0.__QD0_84")};
  }
};

TEST_F(FlyLaserHal, LaserWindowAndEventPatternsOnTheFlyLayer) {
  // The source powered and the gas on, as for any cut; fly-cut type 0 with a 3 ms open delay.
  plc.set<uint16_t>("G_NLASERBRAND", 0);
  plc.set<uint8_t>("G_BLASERPOWERONHMI", 1);
  plc.set<uint8_t>("G_BGAS_ENABLE", 1);
  plc.set<double>("G_DAIR_PRESSURE", 0.8);
  plc.set<int16_t>("G_NFLYCUTTYPE", 0);
  plc.set<double>("G_BFLYCUTOPENLIGHTDELAY", 3.0);
  ASSERT_EQ(plc.get<double>("G_FFLYCUTCOMMUNICATIONCYCLE"), 4.0);

  ASSERT_TRUE(mcode(102));
  ASSERT_TRUE(mcode(101, 5));
  ASSERT_TRUE(mcode(108));
  ASSERT_TRUE(mcode(104));
  plc.step();
  ASSERT_EQ(plc.get<double>("G_DCURPLCSTATE"), 1.0) << "the program runs";
  ASSERT_EQ(plc.get<int16_t>("G_NTOOLNUM"), 5);
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));

  // M64 P1, then the laser window M62 P0: the request after the open delay, then the gate.
  hal.must("setp pin_0.__IX0_211 1");
  plc.step();
  EXPECT_EQ(hal.get_int("pin_0.__QW4_26"), 5);
  hal.must("setp pin_0.__IX0_288 1");
  plc.step();
  EXPECT_EQ(hal.get_int("pin_0.__QW4_26"), 10);
  EXPECT_EQ(plc.get<uint8_t>("G_BLASERCUTTINGENABLE"), 0);
  int scans = 1;
  while (!plc.get<uint8_t>("G_BLASERCUTTINGENABLE") && scans < 20) {
    plc.step();
    ++scans;
  }
  EXPECT_EQ(scans, 4) << "the laser request 3 ms after the window opened";
  EXPECT_TRUE(plc.steps_until([&] { return hal.get_bit("pin_0.__QX0_46"); }, 3)) << "the gate follows";

  // A laser-on event at 300 µs: on the device's words four scans later, all on after that.
  hal.must("setp pin_0.__ID0_60 300");
  hal.must("setp pin_0.__ID0_59 1");
  plc.step();  // scan k
  for (int i = 1; i <= 3; ++i) {
    plc.step();
    EXPECT_EQ(words(), Words({0, 0, 0, 0})) << "scan k+" << i;
  }
  plc.step();
  EXPECT_EQ(words(), Words({0, 4294967232LL, ON, ON})) << "scan k+4";
  plc.step();
  EXPECT_EQ(words(), Words({ON, ON, ON, ON}));

  // A laser-off event at 600 µs.
  hal.must("setp pin_0.__ID0_62 600");
  hal.must("setp pin_0.__ID0_61 1");
  plc.step();
  for (int i = 1; i <= 3; ++i) {
    plc.step();
    EXPECT_EQ(words(), Words({ON, ON, ON, ON})) << "scan k+" << i;
  }
  plc.step();
  EXPECT_EQ(words(), Words({ON, ON, 8191, 0}));
  plc.step();
  EXPECT_EQ(words(), Words({0, 0, 0, 0}));
  EXPECT_EQ(hal.get_int("pin_0.__QD0_831"), 8191) << "task 1 copies the words for the second device type a scan later";
  plc.step();
  EXPECT_EQ(hal.get_int("pin_0.__QD0_831"), 0);
  EXPECT_EQ(plc.get<int16_t>("MAXQTRMONITORDATA"), 1000);
}

}  // namespace
