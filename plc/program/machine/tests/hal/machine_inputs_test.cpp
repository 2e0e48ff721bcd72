// The machine's inputs, signal tower and laser dot in the real PLC module beside motcore, as the
// operator meets them: switch pins set with halcmd, the PLC stepped one period at a time (single
// step), lamps and signals read back from their pins.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "hal_harness.h"
#include "sim_machine.h"
#include "nc/NC_AxisRef.h"
#include "plc/program/machine/run_frame_laser_dot.h"
#include "plc_access.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr unsigned long kDotPosition = RUNFRAMELASERDOT_SEGMENT_OFFSET + 64;

// motcore and the PLC module with its three functions in its thread, the PLC in single step.
struct Machine {
  HalSession hal;
  PlcSegment plc;

  Machine() {
    hal.must("loadrt motcore");
    hal.must("loadrt plc_Q7MVersion2_0");
    halharness::add_plc_tasks(hal);
    hal.must("start");
    if (plc.get() != nullptr) plc.step_mode();
  }
  void step() { plc.step(); }
};

TEST(MachineInputs, OpeningTheEmergencyStopChainStopsTheLaserAfterTheFilterTime) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_EQ(m.plc.get<double>("G_NFILTERTIMEHMI"), 40.0) << "the start value";
  ASSERT_EQ(m.plc.get<uint8_t>("BCONTROLPANELEMERGENCYSTOP"), 0) << "a normally closed chain";
  m.plc.set<uint8_t>("G_BLASERPOWERONHMI", 1);

  m.hal.must("setp pin_0.__IX0_38 1");
  for (int i = 0; i < 5; ++i) m.step();
  m.plc.set<uint8_t>("G_BOLASERENABLE", 1);  // as the laser blocks would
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
  m.plc.set<uint8_t>("G_BOLASERENABLE", 1);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_46")) << "and stays stopped";

  m.hal.must("setp pin_0.__IX0_38 1");
  m.step();
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_27")) << "closing the chain releases at once";
  m.plc.set<uint8_t>("G_BOLASERENABLE", 1);
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_46"));
}

// Red lamp flashing 500 on, 300 off: the lamp block shows each new level from the scan after its
// timer elapsed, so a phase lasts its time and one step.
TEST(MachineInputs, TheRedLampFlashesOnItsPinStepByStep) {
  Machine m;
  ASSERT_NE(m.plc.get(), nullptr);
  m.plc.set<uint8_t>("G_BREDLIGHTFLASHENABLE", 1);
  m.plc.set<int32_t>("G_FREDLIGHTONTIME", 500);
  m.plc.set<int32_t>("G_FREDLIGHTOFFTIME", 300);
  m.step();
  m.plc.set<uint8_t>("G_BOREDLIGHT", 1);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_28")) << "dark in the step that sees the request";

  const struct {
    bool lit;
    int steps;
  } phases[] = {{true, 501}, {false, 301}, {true, 501}, {false, 301}};
  for (const auto& ph : phases) {
    for (int i = 0; i < ph.steps; ++i) {
      m.step();
      ASSERT_EQ(m.plc.get<uint8_t>("G_BOREDLIGHTOUT") != 0, ph.lit) << "step " << i << " of a phase lit " << ph.lit;
      if (i == 0 || i == ph.steps - 1) {
        EXPECT_EQ(m.hal.get_bit("pin_0.__QX0_28"), ph.lit) << i;
      }
    }
  }
  m.step();
  EXPECT_TRUE(m.hal.get_bit("pin_0.__QX0_28")) << "the next on phase";
  m.plc.set<uint8_t>("G_BOREDLIGHT", 0);
  m.step();
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_28"));
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_29"));
  EXPECT_FALSE(m.hal.get_bit("pin_0.__QX0_60"));
}

// M164 P3 from the task controller teaches the dot height: Z's actual position lands in the laser-dot
// instance where the panel reads it, and the request completes.
TEST(MachineInputs, M164P3TeachesTheZPositionAndCompletes) {
  Machine m;
  plcaccess::TaskController task;
  ASSERT_NE(m.plc.get(), nullptr);
  ASSERT_TRUE(task.attached());
  // Z's actual position as the mirror of its axis handle shows it, forced so that the Z executor
  // does not refresh it from the (absent) NC axis.
  m.plc.write<uint8_t>(plcaccess::offset_of("AXIS_Z") + offsetof(__IEC_AXIS_REF_t, flags), PLC_FLAG_FORCED);
  m.plc.write<double>(plcaccess::offset_of("AXIS_Z") + offsetof(AXIS_REF, NCTOPLC) + offsetof(NCTOPLC_AXIS_REF, ACTPOS),
                      7.5);
  task.request(164, 0, 0, 0, 0, 3);

  m.step();
  EXPECT_EQ(m.plc.read<double>(kDotPosition), 7.5);
  EXPECT_EQ(m.hal.get_int("pin_0.__QW0_16"), 164) << "the current M code";
  m.step();
  EXPECT_TRUE(task.done()) << "M164 completed";
}

}  // namespace
