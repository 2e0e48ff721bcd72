// Slow start and end zone on the contour cut of cut_contour_fixture.h: layer 1 with a slow start of
// 10.0 mm at 50 % feed and an end-cut gas pressure of 0.3 bar; the path speed input at 125 mm/s once
// the part program is released, and M62 P9 (the motion controller's synchronised output) raised and
// dropped by the test.
#include <gtest/gtest.h>

#include "cut_contour_fixture.h"

namespace {

using cutcontour::CutContour;

constexpr long long kCutPressure = 1638;     // 0.6 of 12.0 bar
constexpr long long kEndCutPressure = 819;   // 0.3 of 12.0 bar

class SlowStartEndCut : public CutContour {
 protected:
  bool slow() { return bit("__QX4_50"); }
  double slow_feed() { return hal_.get_float("pin_0.__QL0_10"); }
  long long pressure() { return word("__QD0_51"); }
};

TEST_F(SlowStartEndCut, SlowFeedOverTheFirst10MmThenEndCutPressureWhileM62P9) {
  machine_ready();
  layer_slot(12, 1);      // slow start on
  layer_slot(13, 10.0);   // over 10.0 mm
  layer_slot(14, 50.0);   // at 50 % feed
  layer_slot(449, 0.3);   // end-cut gas pressure, bar
  program_start();
  ASSERT_TRUE(mcode(104));
  ASSERT_TRUE(step_until([&] { return word("__QW0_0") == 500; }, 20000)) << ::testing::PrintToString(starts_.seen);
  EXPECT_FALSE(bit("__QX0_25")) << "the part program is released";
  EXPECT_FALSE(slow()) << "the feed slows from the scan after the start state reached 500";
  EXPECT_EQ(pressure(), kCutPressure);

  // The path moves from the next scan on: 0.125 mm per 1 ms scan, 10.0 mm in the 80th scan.
  hal_.must("setp pin_0.__IL0_282 125");
  for (int n = 1; n < 80; ++n) {
    step();
    ASSERT_TRUE(slow()) << "scan " << n << " of the slow start";
    ASSERT_EQ(slow_feed(), 0.5) << "scan " << n;
  }
  step();
  EXPECT_FALSE(slow()) << "10.0 mm reached in the 80th scan";
  for (int n = 0; n < 200; ++n) {
    step();
    ASSERT_FALSE(slow()) << "once per entry into cutting; scan " << n;
  }
  EXPECT_EQ(word("__QW0_0"), 500);
  EXPECT_EQ(pressure(), kCutPressure);

  // The end zone: the gas goes to the end-cut pressure and holds it while M62 P9 is up; the
  // end-cut state waits the power control's cycle + 20 ms before it watches M62 P9 drop.
  const long wait = static_cast<long>(read<LREAL>("G_FPOWERCONTROLCOMMUNICATIONCYCLE")) + 20;
  hal_.must("setp pin_0.__IX1_123 1");
  const long raised = scan_;
  ASSERT_TRUE(step_until([&] { return pressure() != kCutPressure; }, 10));
  EXPECT_LE(scan_ - raised, 2);
  EXPECT_EQ(pressure(), kEndCutPressure);
  for (long n = 0; n < wait + 10; ++n) {
    step();
    ASSERT_EQ(pressure(), kEndCutPressure) << "scan " << n << " in the end zone";
  }
  EXPECT_FALSE(slow());
  hal_.must("setp pin_0.__IX1_123 0");
  const long dropped = scan_;
  ASSERT_TRUE(step_until([&] { return pressure() != kEndCutPressure; }, 10));
  EXPECT_LE(scan_ - dropped, 2);
  EXPECT_EQ(pressure(), kCutPressure) << "the cutting pressure restored";
  for (int n = 0; n < 50; ++n) {
    step();
    ASSERT_EQ(pressure(), kCutPressure) << "scan " << n << " after the end zone";
  }
  EXPECT_EQ(word("__QW0_0"), 500);
  EXPECT_FALSE(slow());

  hal_.must("setp pin_0.__IL0_282 0");
  plc_->run();
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

}  // namespace
