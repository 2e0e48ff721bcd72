// The simulated machine end to end: the HAL configuration of sim/ with the drive stand-ins, its
// configuration loaded by Ncloader, and the PLC stand-in posting a move into the NC memory
// segment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "nc/NC_shm.h"
#include "nc/tests/hal/sim_machine.h"
#include "nc/tests/hal/ulapi_segment.h"

using halharness::HalSession;

namespace {

TEST(SimulatedMachine, PowersHomesAndMovesAnAxis) {
  HalSession hal;
  LoadMachine(hal);
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_Disabled);

  UlapiSegment segment(NC_SHM_KEY, NC_SHM_SIZE, "nc_machine_test");
  ASSERT_NE(segment.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(segment.get());

  std::atomic<bool> finished{false};
  halharness::Result posted;
  std::thread plc([&] {
    posted = halharness::run(NC_POST_MOVE, "--home 5 0 10 50");
    finished = true;
  });
  // The state as the PLC reads it, every millisecond: the move takes a tenth of a second.
  bool seen_moving = false;
  while (!finished) {
    if (__atomic_load_n(&nc->Axis[0].NcToPlc.iState[NTP_AxisState], __ATOMIC_RELAXED) == MC_Axis_DiscreteMotion)
      seen_moving = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  plc.join();
  EXPECT_EQ(posted.status, 0) << posted.output;
  EXPECT_NE(posted.output.find("homed 5.0"), std::string::npos) << posted.output;
  EXPECT_NE(posted.output.find("done 10.0"), std::string::npos) << posted.output;
  EXPECT_TRUE(seen_moving);
  EXPECT_TRUE(hal.get_bit("nc.driveControl.0.drive-done"));
  EXPECT_EQ(hal.get_int("nc.driveControl.0.drive-control"), 31);
  // Homing named the start point 5: internal coordinates moved by 5 units, at 1e-4
  // units per count; this drive counts against the axis (EncoderDir not set).
  EXPECT_NEAR(hal.get_float("nc.axis.0.joint-pos-cmd"), 5.0, 1e-6);
  EXPECT_NEAR(hal.get_float("nc.axis.0.motor-pos-cmd"), -50000.0, 1.0);
  EXPECT_NEAR(hal.get_float("cia402sim.0.pos-fb"), -50000.0, 1.0);
  EXPECT_NEAR(hal.get_float("nc.axis.0.joint-pos-fb"), 5.0, 1e-3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_StandStill);

  EXPECT_EQ(nc->Axis[0].NcToPlc.iState[NTP_HomingState], 1);
  EXPECT_NEAR(nc->Axis[0].NcToPlc.dState[NTP_ActPos], 10.0, 1e-3);
  EXPECT_EQ(nc->Axis[0].BufQueue.RdIdx, 1);
  EXPECT_EQ(nc->Axis[0].BufQueue.WdIdx, 1);
  EXPECT_TRUE(nc->Axis[0].BufQueue.CmdBuf[0].Done);

  // A drive fault stops the axis with error 112.
  hal.must("setp cia402sim.0.fault 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-error"), MC_ERROR_OPERA_IN_ERROR);
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), MC_Axis_ErrorStop);
}

}  // namespace
