// One contour cut on the simulated machine (cut_contour_fixture.h): M102, M101 P1, M108, M104,
// M105 P-1 and M103, the layer start and end states and the process outputs after every scan.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cut_contour_fixture.h"

namespace {

using cutcontour::CutContour;
using cutcontour::kLiftCoord;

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
