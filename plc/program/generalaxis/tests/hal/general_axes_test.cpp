// General axis 0 and the swing axis driven by the running PLC module on the simulated machine, with
// two more motcore axes on CiA 402 drive stand-ins: general axis 0 on NC axis 6 (drive 9), the swing
// axis on NC axis 7 (drive 10). The test plays the operator panel and the task controller's M codes.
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
#include "sim_machine.h"
#include "plc_access.h"
#include "plc/runtime/plc_program_types.h"
#include "waiting.h"

using halharness::HalSession;
using plcaccess::PlcSegment;
using plcaccess::TaskController;

namespace {

// Polls a condition on the running machine, since the PLC and the drives answer some time after a
// request; ms bounds the wait.
bool eventually(const std::function<bool()>& done, int ms = 15000) {
  return halharness::eventually(done, ms);
}

// The machine's configuration with two rotary-free auxiliary axes 6 and 7 added.
std::string test_config() {
  std::ifstream in(SIM_DIR "/NcConfig.ini");
  std::stringstream out;
  out << in.rdbuf();
  for (int a : {6, 7})
    out << "\n[AXIS_" << a << "]\nDD_AXIS_VEL = 200\nDD_AXIS_DEFAULT_VEL = 40\nDD_AXIS_ACC = 2000\n"
        << "DD_AXIS_DCC = 2000\nDD_AXIS_JERK = 100000\nDD_AXIS_OUTPUT_SCALE = 0.0001\nDD_AXIS_TYPE = 0\n"
        << "BD_ENCODER_DIRECTION = 1\nBD_OPEN_POS_LIMIT = 0\nBD_OPEN_NEG_LIMIT = 0\n";
  // The process id keeps test processes that run side by side from overwriting each other's file.
  // The temporary stream in the next statement closes when that statement ends, so the file is
  // complete before the path is returned.
  const std::string path = "/tmp/plc_generalaxis_hal_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

class GeneralAxesInPlc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback edits lines of machine.hal by reference. Indices start at 0, so axis 7 needs 8
    // joints and drive 10 needs a count of 11. The tests with == match a whole line only: if such
    // a line changes in machine.hal, its edit here no longer applies.
    halharness::load_sim_machine(hal_, SIM_DIR "/machine.hal", [&](std::string& line) {
      if (line.rfind("loadrt motcore", 0) == 0) line = "loadrt motcore NC_joints_num=8 NC_channel_num=3 NC_period_nsec=1000000";
      if (line == "loadrt plc_Q7MVersion2_0") line += " NA_g_GeneralAxis0=6 NA_g_SwingAxis=7";
      if (line == "loadrt cia402sim count=9") line = "loadrt cia402sim count=11";
      if (line == "start") {
        // Axis a is wired to drive a + 3, so 6 goes to 9 and 7 to 10, the numbers the tests pass
        // to drive_enabled.
        for (int a : {6, 7}) halharness::net_drive(hal_, a, a + 3, "ga");
      }
    });
    const halharness::Result loaded = halharness::load_nc_config(NCLOADER, test_config());
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
  }

  template <class T>
  void element(const char* array, int i, T v) {
    // T sets the stride as well as the value's type, so it must be the array's own element type:
    // an INT at index 3 lies 6 bytes in.
    plc_->write<T>(plcaccess::offset_of(array) + sizeof(T) * i, v);
  }
  template <class T>
  T element(const char* array, int i) {
    return plc_->read<T>(plcaccess::offset_of(array) + sizeof(T) * i);
  }
  INT alarm_slot(int slot) {
    return plc_->read<INT>(plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * slot);
  }
  // Entries start at M100 and take 2 bytes each: M202 is index 102, at byte 204. The tests expect
  // 0 here once the code is answered.
  INT m_entry(int code) { return plc_->read<INT>(plcaccess::offset_of("M") + 2 * (code - 100)); }
  double pos(int a) { return hal_.get_float("nc.axis." + std::to_string(a) + ".joint-pos-fb"); }
  // The mask keeps the CiA 402 state bits and 0x27 is "operation enabled". Bit 4 and the upper
  // bits are ignored, so 0x237 also counts as enabled.
  bool drive_enabled(int d) { return (hal_.get_int("cia402sim." + std::to_string(d) + ".status") & 0x6F) == 0x27; }

  HalSession hal_;
  // Declared after hal_, so it is destroyed first, while the HAL session still exists.
  std::unique_ptr<PlcSegment> plc_;
};

TEST_F(GeneralAxesInPlc, GeneralAxisHomesMovesAndRefusesAClampWhileMoving) {
  element<BOOL>("G_BOPENAXISCONTROLARR", 0, 1);
  plc_->set<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return drive_enabled(9); }));
  EXPECT_EQ(element<BOOL>("G_BAXISPOWERENABLEARR", 0), 1);

  element<INT>("G_NAXISHOMINGMODEARR", 0, 2);
  element<BOOL>("G_BAXISHOMEENABLEARR", 0, 1);
  // The flag falling back to 0 marks the end of the homing; alarm slot 238 is checked as well,
  // because the flag alone does not show success.
  ASSERT_TRUE(eventually([&] { return element<BOOL>("G_BAXISHOMEENABLEARR", 0) == 0; }));
  EXPECT_EQ(alarm_slot(238), 0);

  TaskController tc;
  ASSERT_TRUE(tc.attached());
  tc.request(202, 0, 0, 0, 1, 50.0, 0.0);
  // The clamp request must fall within the move, so wait for motion first. The position test
  // covers a poll that misses the velocity.
  ASSERT_TRUE(eventually([&] { return hal_.get_float("nc.axis.6.joint-vel-cmd") != 0.0 || pos(6) > 0.5; }));
  element<BOOL>("G_BCLAMPEXECUTEARR", 0, 1);
  EXPECT_TRUE(eventually([&] { return alarm_slot(237) == 1002; })) << alarm_slot(237);
  EXPECT_TRUE(eventually([&] { return element<BOOL>("G_BCLAMPEXECUTEARR", 0) == 0; }));
  ASSERT_TRUE(eventually([&] { return tc.done(); })) << "M202 answered when the move is done";
  EXPECT_EQ(m_entry(202), 0);
  EXPECT_NEAR(pos(6), 50.0, 1e-3);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();
}

TEST_F(GeneralAxesInPlc, SwingAxisTurnsToItsAngleOnM129AndBackOnM130) {
  plc_->set<BOOL>("G_BSWINGAXISOPEN", 1);
  plc_->set<LREAL>("G_FSWINGAXISABSPOS", 45.0);
  plc_->set<BOOL>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(eventually([&] { return drive_enabled(10); }));
  TaskController tc;
  ASSERT_TRUE(tc.attached());
  tc.request(129);
  ASSERT_TRUE(eventually([&] { return tc.done(); }));
  EXPECT_EQ(m_entry(129), 0);
  EXPECT_NEAR(pos(7), 45.0, 1e-3);
  tc.request(130);
  ASSERT_TRUE(eventually([&] { return tc.done(); }));
  EXPECT_EQ(m_entry(130), 0);
  // G_FSWINGAXISABSPOS still holds 45 here, so the return to 0 comes from M130 itself.
  EXPECT_NEAR(pos(7), 0.0, 1e-3);
}

}  // namespace
