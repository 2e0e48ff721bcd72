// The task functions as the module links them: the start-state initialisation, then one call of a
// task function puts the initial values of located outputs onto their pins.
#include <gtest/gtest.h>

#include <string>

#include "pin_storage.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_tasks.h"
#include "segment_buffer.h"

namespace {

TEST(TasksAsLinked, TheFirstCycleAfterTheStartStatePutsInitialOutputsOnTheirPins) {
  SegmentBuffer seg(0xA5);  // whatever the segment held, but not in single-step mode
  seg.record<PLCANDPIN_MOMERY>(0).singleflag = 0;
  PinStorage pins;
  const std::vector<LocatedPin> located = located_pins(pins);
  config_init__();
  pf_Q7MVersion2_0_Task2(&pins.block, 0);
  int checked = 0;
  for (const LocatedPin& l : located) {
    if (l.name == "QW4_05") {  // G_NOHEART_BEAT
      EXPECT_EQ(l.get_pin(), 58);
      ++checked;
    } else if (l.name.rfind("QL6072_0__", 0) == 0) {  // G_FOMAXTORQUEARR
      EXPECT_EQ(l.get_pin(), 200.0) << l.name;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 12);
}

}  // namespace
