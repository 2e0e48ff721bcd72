// The real motcore component: pins per configured axis and channel, the segments it
// creates, zeroes and releases, and its function running under the thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

#include "hal_harness.h"
#include "rtapi.h"
#include "ulapi_segment.h"

#include "nc/NC_Aux.h"
#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"

using halharness::HalSession;

namespace {

// One axis brings 28 pins under "nc.", its nc.axis.N and nc.driveControl.N pins together, so a pin
// added to either group changes this number.
constexpr int kAxisPins = 28;
constexpr int kChanPins = 9;
// The pins outside any axis or channel: nc.shmem-size, nc.aux-size and the one whose name carries
// the version.
constexpr int kModulePins = 3;

// Size 0 without a create flag makes shmget a plain lookup: it neither creates nor attaches, so
// asking does not keep a segment alive.
bool segment_exists(int key) { return shmget(key, 0, 0) >= 0; }

TEST(MotcoreModule, ClampedCountsGivePinsForConfiguredAxesAndChannelsOnly) {
  HalSession hal;
  // Both counts lie above the limits of 100 axes and 12 channels; the load still succeeds, with
  // the counts cut down to them.
  hal.must("loadrt motcore NC_joints_num=150 NC_channel_num=20");
  // 100 * 28 + 12 * 9 + 3 = 2911 pins.
  EXPECT_EQ(hal.count_pins("nc."), 100 * kAxisPins + 12 * kChanPins + kModulePins);
  EXPECT_TRUE(hal.exists("nc.axis.99.test4"));
  EXPECT_TRUE(hal.exists("nc.driveControl.99.drive-errorcode"));
  // Indices start at 0, so 99 is the last axis and 100 the first without pins; for channels the
  // border lies between 11 and 12.
  EXPECT_FALSE(hal.exists("nc.axis.100.motor-pos-cmd"));
  EXPECT_TRUE(hal.exists("nc.channel.11.test4"));
  EXPECT_FALSE(hal.exists("nc.channel.12.ChannelMode"));
  // The exact sizes tie the test to the segment layout: a field added to either structure shows up
  // here and concerns every program that maps it.
  EXPECT_DOUBLE_EQ(hal.get_float("nc.shmem-size"), 2340308.0);
  EXPECT_DOUBLE_EQ(hal.get_float("nc.aux-size"), 232716.0);
  EXPECT_FALSE(hal.get_bit("nc.version-1.29.48a34157"));
  EXPECT_TRUE(hal.exists("nc-controller.time"));  // the exported function
  EXPECT_NE(hal.halcmd("show thread nc-thread").output.find("nc-thread"), std::string::npos);

  UlapiSegment seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(seg.get());
  // The segment has to show the clamped counts, not the 150 and 20 asked for, because its users go
  // by them.
  EXPECT_EQ(nc->UsedAxisNum, 100);
  EXPECT_EQ(nc->UsedChannelNum, 12);
}

TEST(MotcoreModule, DefaultsRunOneAxisAndTheSegmentStartsZeroed) {
  HalSession hal;
  // Whatever a user wrote before the kernel loads is wiped at start.
  {
    // This handle stays open across the load below. Closed earlier, it could take the segment with
    // it, and the check for the wiped value would prove nothing.
    UlapiSegment early(NC_SHM_KEY, NC_SHM_SIZE);
    ASSERT_NE(early.get(), nullptr);
    // Axis 5 is beyond the single default axis, so the wipe is shown to reach slots that are not
    // configured.
    static_cast<NC_hal_data_t *>(early.get())->Axis[5].BufQueue.WdIdx = 7;
    hal.must("loadrt motcore");
  }
  // 28 + 3 = 31: without NC_channel_num there is no channel and so no channel pin.
  EXPECT_EQ(hal.count_pins("nc."), kAxisPins + kModulePins);
  EXPECT_TRUE(hal.exists("nc.axis.0.motor-pos-cmd"));
  EXPECT_TRUE(hal.exists("nc.driveControl.0.drive-control"));
  EXPECT_EQ(hal.count_pins("nc.channel."), 0);

  UlapiSegment seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(seg.get());
  EXPECT_EQ(nc->Reserved, 0);
  EXPECT_EQ(nc->UsedAxisNum, 1);
  EXPECT_EQ(nc->UsedChannelNum, 0);
  EXPECT_STREQ(nc->Version, "1.29.48a34157");
  EXPECT_EQ(nc->Axis[0].NcToPlc.iState[NTP_AxisState], MC_Axis_Disabled);
  EXPECT_EQ(nc->Axis[0].PlcToNc.dPlcSet[PTN_Override], 1.0);
  EXPECT_EQ(nc->Para.AxisPara[0].dData[AxisDefaultVel], 100.0);
  EXPECT_EQ(nc->Para.AxisPara[0].dData[AxisOutPutScale], 0.0001);
  EXPECT_EQ(nc->Axis[5].BufQueue.WdIdx, 0);
  // Apart from the axis ids, an unconfigured slot is all zero.
  NC_hal_data_t *copy = new NC_hal_data_t;
  // The ids are blanked in a private copy, which leaves the live segment as the kernel wrote it.
  std::memcpy(copy, nc, sizeof(NC_hal_data_t));
  // Each slot gets its own index as id, configured or not; once checked it is cleared so that the
  // byte count below can expect 0.
  for (int i = 0; i < NC_AXIS_SLOT_NUM; ++i) {
    EXPECT_EQ(copy->Axis[i].NcToPlc.iState[NTP_AxisId], i);
    copy->Axis[i].NcToPlc.iState[NTP_AxisId] = 0;
  }
  // The scan starts at slot 1 because axis 0 is configured and holds nonzero defaults, such as its
  // override of 1.0.
  const auto *bytes = reinterpret_cast<const unsigned char *>(&copy->Axis[1]);
  size_t nonzero = 0;
  for (size_t b = 0; b < sizeof(MC_Axis_data_t) * 100; ++b) nonzero += bytes[b] != 0;
  EXPECT_EQ(nonzero, 0u);
  delete copy;

  UlapiSegment aux(NC_AUX_KEY, NC_AUX_SIZE);
  ASSERT_NE(aux.get(), nullptr);
  EXPECT_EQ(static_cast<const NC_aux_data_t *>(aux.get())->AxisNUm, 1);
  EXPECT_EQ(static_cast<const NC_aux_data_t *>(aux.get())->ChanNum, 0);
}

TEST(MotcoreModule, UnloadReleasesBothSegmentsAndLoadsAgain) {
  HalSession hal;
  // Another component keeps realtime up while motcore is unloaded.
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  hal.must("loadrt motcore NC_joints_num=2");
  EXPECT_TRUE(segment_exists(NC_SHM_KEY));
  EXPECT_TRUE(segment_exists(NC_AUX_KEY));
  hal.must("unload motcore");
  // No segment is held open by the test at this point; an attached one could outlive the unload
  // and spoil the check.
  EXPECT_FALSE(segment_exists(NC_SHM_KEY));
  EXPECT_FALSE(segment_exists(NC_AUX_KEY));

  hal.must("loadrt motcore NC_joints_num=4 NC_channel_num=1");
  // 4 * 28 + 9 + 3 = 124: the second load builds its pins from its own counts, with nothing left
  // of the first.
  EXPECT_EQ(hal.count_pins("nc."), 4 * kAxisPins + kChanPins + kModulePins);
  hal.must("addf nc-controller nc-thread");
  // 8 sets bit 3 alone, the fault bit of a CiA 402 status word. It is set before the start, so the
  // first cycle already sees it.
  hal.must("setp nc.driveControl.3.drive-status 8");
  hal.must("start");
  // The cycle runs: the drive's fault bit becomes axis error 112.
  for (int i = 0; i < 200 && hal.get_int("nc.axis.3.axis-state") != MC_Axis_ErrorStop; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-state"), MC_Axis_ErrorStop);
  EXPECT_EQ(hal.get_int("nc.axis.3.axis-error"), MC_ERROR_OPERA_IN_ERROR);
  // The fault stays with its own axis: the neighbour is merely unpowered.
  EXPECT_EQ(hal.get_int("nc.axis.2.axis-state"), MC_Axis_Disabled);
  UlapiSegment seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(seg.get(), nullptr);
  const auto *nc = static_cast<const NC_hal_data_t *>(seg.get());
  EXPECT_EQ(nc->Axis[3].NcToPlc.iState[NTP_DriveState], 8);
  EXPECT_NE(nc->Axis[3].NcToPlc.bState[NTP_DriveError], 0);
}

// nc-thread, left by an unloaded motcore, is taken over only at the period asked for: a reload with
// another period is refused, naming both.
TEST(MotcoreModule, AReloadWithAnotherPeriodIsRefused) {
  HalSession hal;
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  hal.must("loadrt motcore NC_period_nsec=2000000");
  hal.must("unload motcore");
  // Run through halcmd and not must, since this load is expected to fail.
  const halharness::Result r = hal.halcmd("loadrt motcore NC_period_nsec=3000000");
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(hal.exists("nc.shmem-size"));
  EXPECT_FALSE(segment_exists(NC_SHM_KEY));
  EXPECT_NE(hal.log().find("NC: nc-thread left by an earlier load runs at 2000000 nsec, not the 3000000 nsec asked for"),
            std::string::npos)
      << hal.log();
  // The refusal leaves the old thread usable: a load at its own 2000000 nsec takes it over.
  hal.must("loadrt motcore NC_period_nsec=2000000");
  EXPECT_TRUE(hal.exists("nc.shmem-size"));
  hal.must("unload motcore");
}

TEST(MotcoreModule, RefusesALoadWithoutAPeriod) {
  HalSession hal;
  for (const char *period : {"0", "-1000000"}) {
    const halharness::Result r = hal.halcmd(std::string("loadrt motcore NC_period_nsec=") + period);
    EXPECT_NE(r.status, 0) << period;
    EXPECT_FALSE(hal.exists("nc.shmem-size")) << period;
  }
  EXPECT_NE(hal.log().find("NC: NC_period_nsec must be above 0"), std::string::npos) << hal.log();
  EXPECT_FALSE(segment_exists(NC_SHM_KEY));
}

// An axis as the kernel starts it, nothing configured but the power: a move that brings its
// own acceleration, deceleration and jerk reaches its target, or is refused; it is never
// answered Done anywhere else.
TEST(MotcoreModule, MoveOnAnUnconfiguredAxisReachesItsTargetOrIsRefused) {
  HalSession hal;
  hal.must("loadrt motcore");
  hal.must("loadrt cia402sim count=1");
  // Functions run in the order they are added: the drive updates first, the controller then reads
  // fresh status and feedback, and its new command reaches the drive one cycle later.
  hal.must("addf cia402sim.update nc-thread");
  hal.must("addf nc-controller nc-thread");
  hal.must("net x-control nc.driveControl.0.drive-control => cia402sim.0.control");
  hal.must("net x-status cia402sim.0.status => nc.driveControl.0.drive-status");
  hal.must("net x-pos-cmd nc.axis.0.motor-pos-cmd => cia402sim.0.pos-cmd");
  hal.must("net x-pos-fb cia402sim.0.pos-fb => nc.axis.0.motor-pos-fb");
  hal.must("start");

  UlapiSegment seg(NC_SHM_KEY, NC_SHM_SIZE);
  ASSERT_NE(seg.get(), nullptr);
  auto *nc = static_cast<NC_hal_data_t *>(seg.get());
  ManagePower_ctrl &pw = nc->Axis[0].Special[SpecialCmd_Power].Power;
  nc_ring::store_flag(pw.EnablePositive, true);
  nc_ring::store_flag(pw.EnableNegative, true);
  // Enable goes last because the cycle is already running and should find both directions
  // permitted when it sees the request.
  nc_ring::store_flag(pw.Enable, true);
  for (int i = 0; i < 200 && !nc_ring::load_flag(pw.Status); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(nc_ring::load_flag(pw.Status));

  Axis_Buf_t move{};
  move.Type = AxisCmd_Absolute;
  move.BufferMode = MC_Aborting;
  move.BufData.MovePTP.pos = 12.5;
  move.BufData.MovePTP.vel = 50.0;
  move.BufData.MovePTP.acc = 500.0;
  move.BufData.MovePTP.dcc = 500.0;
  move.BufData.MovePTP.jerk = 5000.0;
  const int slot = nc_ring::post(nc->Axis[0].BufQueue, move);
  // A negative slot means the ring did not take the move, and it must not be used as an index
  // below.
  ASSERT_GE(slot, 0);
  Axis_Buf_t &e = nc->Axis[0].BufQueue.CmdBuf[slot];
  // Waits up to 5 s. With these limits the speed ramps take 0.2 s and 5 units each, leaving 2.5
  // units at speed 50, about 0.45 s in all.
  for (int i = 0; i < 500 && !nc_ring::load_flag(e.Done) && !nc_ring::load_flag(e.Error); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(nc_ring::load_flag(e.Done) || nc_ring::load_flag(e.Error));
  if (nc_ring::load_flag(e.Done)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NEAR(hal.get_float("nc.axis.0.joint-pos-cmd"), 12.5, 1e-6);
    // 1e-4 units per count, the drive counting against the axis.
    EXPECT_NEAR(hal.get_float("cia402sim.0.pos-fb"), -125000.0, 1.0);
  } else {
    // A refusal has to give its reason: Error with an ErrorID of 0 fails the test.
    EXPECT_NE(nc_ring::load_relaxed(e.ErrorID), 0);
  }
}

}  // namespace
