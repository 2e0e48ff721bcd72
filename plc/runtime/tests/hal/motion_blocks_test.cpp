// The motion block types in the PLC's own real-time thread: a test component holds one power,
// write-parameter, absolute-move, stop and axis-status instance and scans them after the PLC's first
// task function. On axis 3 of the NC kernel with a simulated drive they power the axis, set its
// limits, move it, stop a move, and refuse a move without power.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "ulapi_segment.h"

#include "nc/NC_shm.h"
#include "waiting.h"

using halharness::HalSession;

namespace {

// Index 3 is the last of the four axes that NC_joints_num=4 gives. It goes to the probe's axis pin
// and indexes Axis[] in the kernel's segment, but the net commands in SetUp() spell the 3 out, so
// a change here needs them changed too.
constexpr int kAxis = 3;

bool eventually(const std::function<bool()>& done, int ms = 5000) { return halharness::eventually(done, ms); }

std::string pin(const char* name) { return std::string("plc-block-probe.") + name; }

class MotionBlocksInPlcThread : public ::testing::Test {
 protected:
  void SetUp() override {
    hal_.must("loadrt motcore NC_joints_num=4 NC_channel_num=1");
    hal_.must("loadrt cia402sim count=4");
    // The drive model is added before nc-controller, and HAL runs a thread's functions in the
    // order they were added. A position the controller commands in one period therefore reaches
    // the drive model in the next.
    hal_.must("addf cia402sim.update nc-thread");
    hal_.must("addf nc-controller nc-thread");
    hal_.must("net z-control  nc.driveControl.3.drive-control => cia402sim.3.control");
    hal_.must("net z-status   cia402sim.3.status => nc.driveControl.3.drive-status");
    hal_.must("net z-error    cia402sim.3.error-code => nc.driveControl.3.drive-errorcode");
    hal_.must("net z-pos-cmd  nc.axis.3.motor-pos-cmd => cia402sim.3.pos-cmd");
    hal_.must("net z-pos-fb   cia402sim.3.pos-fb => nc.axis.3.motor-pos-fb");
    hal_.must("loadrt plc_Q7MVersion2_0");
    hal_.must("loadrt plc_block_probe");
    // Each addf appends to the thread, so this list is also the run order within one PLC period.
    for (const char* f : {"pf_Q7MVersion2_0_Task1", "plc-block-probe.scan", "pf_Q7MVersion2_0_Task3",
                          "pf_Q7MVersion2_0_Task2"})
      hal_.must(std::string("addf ") + f + " pt_Q7MVersion2_0_Task1");
    // The axis pin is set before the thread starts, so that no scan works on slot 0.
    hal_.must("setp " + pin("axis") + " " + std::to_string(kAxis));
    hal_.must("start");
    nc_ = std::make_unique<UlapiSegment>(NC_SHM_KEY, NC_SHM_SIZE, "plc_block_probe_test");
    // A count above zero proves that the PLC thread runs the probe. If this assertion fails in
    // SetUp(), gtest skips the test body.
    ASSERT_TRUE(eventually([&] { return hal_.get_int(pin("scans")) > 0; }));
  }

  // The stream's default format keeps six significant digits: 20000.0 becomes "20000", while a
  // longer value would be rounded.
  void set(const char* name, double value) {
    std::ostringstream text;
    text << value;  // "1", "25", "0.5": what halcmd takes for bit, s32 and float pins alike
    hal_.must("setp " + pin(name) + " " + text.str());
  }
  bool bit(const char* name) { return hal_.get_bit(pin(name)); }
  long long integer(const char* name) { return hal_.get_int(pin(name)); }
  long long scans() { return integer("scans"); }
  // The probe raises the counter as the last step of a scan, so a higher count means that a scan
  // has finished since the count was read.
  void next_scan() {
    const long long now = scans();
    ASSERT_TRUE(eventually([&] { return scans() > now; }));
  }

  // Both direction enables are written before enable itself, so no scan sees enable rise without
  // them.
  void power_on() {
    set("power.enable-positive", 1);
    set("power.enable-negative", 1);
    set("power.enable", 1);
    ASSERT_TRUE(eventually([&] { return bit("power.status"); })) << hal_.log();
    EXPECT_FALSE(bit("power.error"));
  }

  // The five pairs go one after another through a single block instance, which starts a write on
  // the rising edge of execute. Number and value are therefore in place before execute goes to 1.
  void write_parameters() {
    const struct {
      int number;
      double value;
    } parameters[] = {{2, 200.0}, {3, 2000.0}, {4, 2000.0}, {5, 20000.0}, {15, 1.0}};
    for (const auto& p : parameters) {
      set("write.number", p.number);
      set("write.value", p.value);
      set("write.execute", 1);
      // Waiting for either output lets a refused write end the wait at once instead of after the 5
      // s limit.
      EXPECT_TRUE(eventually([&] { return bit("write.done") || bit("write.error"); })) << p.number;
      EXPECT_TRUE(bit("write.done")) << p.number << " error " << integer("write.errorid");
      set("write.execute", 0);
      // The block must see execute at 0 in a scan, or the next 1 would be no new edge and the next
      // parameter would not be written.
      next_scan();
    }
  }

  // Execute goes up last, so that the block finds the whole command on the edge. It stays at 1 on
  // return, because the block's outputs hold their result only while execute is up.
  void start_move(double position) {
    set("move.position", position);
    set("move.velocity", 50.0);
    set("move.acceleration", 500.0);
    set("move.deceleration", 500.0);
    set("move.jerk", 5000.0);
    set("move.execute", 1);
  }

  const NC_hal_data_t* nc() { return static_cast<const NC_hal_data_t*>(nc_->get()); }

  // Members are destroyed in reverse order, so nc_ lets go of the kernel's segment while this
  // session still exists.
  HalSession hal_;
  std::unique_ptr<UlapiSegment> nc_;  // the NC kernel's segment, attached once motcore runs
};

TEST_F(MotionBlocksInPlcThread, PowersSetsParametersAndMovesToTheTarget) {
  power_on();
  write_parameters();

  start_move(25.0);
  ASSERT_TRUE(eventually([&] { return bit("move.busy") || bit("move.error"); }));
  EXPECT_FALSE(bit("move.error")) << integer("move.errorid");
  // A move can finish between two polls, so done counts as well as active.
  EXPECT_TRUE(eventually([&] { return bit("move.active") || bit("move.done"); }));
  ASSERT_TRUE(eventually([&] { return bit("move.done") || bit("move.error"); }));
  EXPECT_TRUE(bit("move.done"));
  EXPECT_FALSE(bit("move.error"));
  EXPECT_EQ(integer("move.errorid"), 0);
  // This is the commanded position, not the drive's feedback, which is why the tolerance can be as
  // tight as 1e-6.
  EXPECT_NEAR(hal_.get_float(pin("status.set-pos")), 25.0, 1e-6);
  set("move.execute", 0);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(MotionBlocksInPlcThread, MoveStoppedByStopEndsAborted) {
  power_on();
  write_parameters();

  start_move(500.0);
  // At a velocity of 50 per second, 500 units take at least 10 s, so the move is still under way
  // when the position passes 5 and the stop has something to interrupt.
  ASSERT_TRUE(eventually([&] { return hal_.get_float(pin("status.set-pos")) > 5.0; })) << integer("move.errorid");
  set("stop.deceleration", 1000.0);
  set("stop.jerk", 10000.0);
  set("stop.execute", 1);
  ASSERT_TRUE(eventually([&] { return bit("stop.done") || bit("stop.error"); }));
  EXPECT_TRUE(bit("stop.done")) << integer("stop.errorid");
  EXPECT_FALSE(bit("stop.error"));
  // A stop ends the move as aborted, which is neither done nor an error, so errorid stays 0.
  EXPECT_TRUE(bit("move.aborted"));
  EXPECT_FALSE(bit("move.done"));
  EXPECT_FALSE(bit("move.error"));
  EXPECT_EQ(integer("move.errorid"), 0);
  EXPECT_LT(hal_.get_float(pin("status.set-pos")), 500.0);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(MotionBlocksInPlcThread, MoveWithoutPowerReportsNoPowerAndPostsNothing) {
  ASSERT_NE(nc_->get(), nullptr);
  power_on();
  set("power.enable", 0);
  ASSERT_TRUE(eventually([&] { return !bit("power.status"); }));
  next_scan();
  // WdIdx is read before the move is commanded and compared afterwards: an unchanged index shows
  // that the refused move put nothing in the axis queue. The real-time side runs meanwhile, hence
  // the atomic loads.
  const int32_t written = __atomic_load_n(&nc()->Axis[kAxis].BufQueue.WdIdx, __ATOMIC_ACQUIRE);

  start_move(25.0);
  ASSERT_TRUE(eventually([&] { return bit("move.error"); }));
  EXPECT_EQ(integer("move.errorid"), 50);
  EXPECT_FALSE(bit("move.busy"));
  // One more scan gives a late post the chance to show before the index is compared.
  next_scan();
  EXPECT_EQ(__atomic_load_n(&nc()->Axis[kAxis].BufQueue.WdIdx, __ATOMIC_ACQUIRE), written);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

}  // namespace
