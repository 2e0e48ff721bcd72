// The machine's inputs, signal tower and laser dot in the real PLC module beside motcore, as the
// operator meets them: switch pins set with halcmd, the PLC stepped one period at a time (single
// step), lamps and signals read back from their pins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "hal_harness.h"
#include "ulapi_segment.h"

#include "plc/interface/CNCInterface.h"
#include "plc/program/machine/run_frame_laser_dot.h"
#include "plc/runtime/plc_segment.h"

using halharness::HalSession;

namespace {

constexpr const char* kThread = "pt_Q7MVersion2_0_Task1";
constexpr unsigned long kSingleflag = offsetof(PLCANDPIN_MOMERY, singleflag);
constexpr unsigned long kTimeflag = offsetof(PLCANDPIN_MOMERY, timeflag);
constexpr unsigned long located(size_t member) { return PLC_PINMOMERY_OFFSET + member; }
constexpr unsigned long kHeartbeat = located(offsetof(PINMOMERY, ____QX1_223));
constexpr unsigned long kLaserEnable = located(offsetof(PINMOMERY, ____QX0_46));
constexpr unsigned long kRedLampOut = located(offsetof(PINMOMERY, ____QX0_28));
// Cells of segment 500 the panel writes.
constexpr unsigned long kLaserPermitted = 3512020;      // G_BLASERPOWERONHMI
constexpr unsigned long kEstopPolarity = 3498116;       // BCONTROLPANELEMERGENCYSTOP
constexpr unsigned long kFilterTimeHmi = 3644060;       // G_NFILTERTIMEHMI
constexpr unsigned long kRedLamp = 3646108;             // G_BOREDLIGHT
constexpr unsigned long kRedFlash = 3253138;            // G_BREDLIGHTFLASHENABLE
constexpr unsigned long kRedOnTime = 3512260;           // G_FREDLIGHTONTIME
constexpr unsigned long kRedOffTime = 3617332;          // G_FREDLIGHTOFFTIME
constexpr unsigned long kZActualPosition = 3246812 + 20 + 36;  // AXIS_Z, NCTOPLC.ACTPOS
constexpr unsigned long kDotPosition = RUNFRAMELASERDOT_SEGMENT_OFFSET + 64;

// motcore and the PLC module with its three functions in its thread, the PLC held in single step.
class Machine {
 public:
  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    for (const char* f : {"pf_Q7MVersion2_0_Task1", "pf_Q7MVersion2_0_Task3", "pf_Q7MVersion2_0_Task2"})
      hal.must(std::string("addf ") + f + " " + kThread);
    plc.write<int32_t>(kTimeflag, 0);
    plc.write<int32_t>(kSingleflag, 1);
    hal.must("start");
  }

  // One period: each task scans once. Returns once task 1 has toggled the heartbeat and the tasks
  // after it in the thread have had their period.
  void step() {
    const uint8_t beat = plc.read<uint8_t>(kHeartbeat);
    plc.write<int32_t>(kTimeflag, ++count_);
    for (int i = 0; i < 20000 && plc.read<uint8_t>(kHeartbeat) == beat; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    ASSERT_NE(plc.read<uint8_t>(kHeartbeat), beat) << "the PLC did not step";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  HalSession hal;
  UlapiSegment plc{PLC_SHMEM_KEY, PLC_SEGMENT_BYTES};

 private:
  int32_t count_ = 0;
};

TEST(MachineInputs, OpeningTheEmergencyStopChainStopsTheLaserAfterTheFilterTime) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_EQ(m.plc.read<double>(kFilterTimeHmi), 40.0) << "the start value";
  ASSERT_EQ(m.plc.read<uint8_t>(kEstopPolarity), 0) << "a normally closed chain";
  m.plc.write<uint8_t>(kLaserPermitted, 1);

  m.hal.must("setp pin_0.__IX0_38 1");
  for (int i = 0; i < 5; ++i) m.step();
  m.plc.write<uint8_t>(kLaserEnable, 1);  // as the laser blocks would
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_27")) << "no emergency stop";
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_46")) << "the laser enable passes";

  m.hal.must("setp pin_0.__IX0_38 0");
  for (int i = 0; i < 40; ++i) {
    m.step();
    ASSERT_TRUE(m.hal.get_bit("pin_0.__QX0_27")) << "step " << i;
  }
  int dropped = -1;
  for (int i = 40; i < 42 && dropped < 0; ++i) {
    m.step();
    if (!m.hal.get_bit("pin_0.__QX0_27")) dropped = i;
  }
  EXPECT_GE(dropped, 40) << "the emergency-stop output drops within two steps after the filter time";
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_46")) << "the laser is stopped";
  m.plc.write<uint8_t>(kLaserEnable, 1);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_46")) << "and stays stopped";

  m.hal.must("setp pin_0.__IX0_38 1");
  m.step();
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_27")) << "closing the chain releases at once";
  m.plc.write<uint8_t>(kLaserEnable, 1);
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_46"));
}

// Red lamp flashing 500 on, 300 off: the lamp block shows each new level from the scan after its
// timer elapsed, so a phase lasts its time and one step.
TEST(MachineInputs, TheRedLampFlashesOnItsPinStepByStep) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  m.plc.write<uint8_t>(kRedFlash, 1);
  m.plc.write<int32_t>(kRedOnTime, 500);
  m.plc.write<int32_t>(kRedOffTime, 300);
  m.step();
  m.plc.write<uint8_t>(kRedLamp, 1);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_28")) << "dark in the step that sees the request";

  const struct {
    bool lit;
    int steps;
  } phases[] = {{true, 501}, {false, 301}, {true, 501}, {false, 301}};
  for (const auto& ph : phases) {
    for (int i = 0; i < ph.steps; ++i) {
      m.step();
      ASSERT_EQ(m.plc.read<uint8_t>(kRedLampOut) != 0, ph.lit) << "step " << i << " of a phase lit " << ph.lit;
      if (i == 0 || i == ph.steps - 1) EXPECT_EQ(m.hal.get_bit("pin_0.__QX0_28"), ph.lit) << i;
    }
  }
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_28")) << "the next on phase";
  m.plc.write<uint8_t>(kRedLamp, 0);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_28"));
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_29"));
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_60"));
}

// M164 P3 from the task controller teaches the dot height: Z's actual position lands in the laser-dot
// instance where the panel reads it, and the request completes.
TEST(MachineInputs, M164P3TeachesTheZPositionAndCompletes) {
  Machine m;
  UlapiSegment task(105, CNC_MCONTROL_SHMEM_BYTES, "task_controller");
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_NE(task.get(), nullptr);
  m.plc.write<double>(kZActualPosition, 7.5);  // as the Z axis mirror shows it
  auto* request = static_cast<Cnc_Mcontrol*>(task.get());
  request->m_Num = 64;
  request->p_number = 3;
  __atomic_store_n(&request->_running, 1, __ATOMIC_RELEASE);

  m.step();
  EXPECT_EQ(m.plc.read<double>(kDotPosition), 7.5);
  EXPECT_EQ(m.hal.get_int("pin_0.__QW0_16"), 164) << "the current M code";
  m.step();
  EXPECT_EQ(__atomic_load_n(&request->_running, __ATOMIC_ACQUIRE), 0) << "M164 completed";
}

}  // namespace
