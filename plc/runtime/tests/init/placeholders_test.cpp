// The initialisation as the module links it while the block and program libraries are not built:
// the instances stay as the segment held them.
#include <gtest/gtest.h>

#include "plc/runtime/config_init.h"
#include "start_state.h"

namespace {

TEST(ConfigInitWithPlaceholders, GlobalsStartAndInstancesAreLeftAsTheyWere) {
  SegmentBuffer seg(0xA5);
  config_init__();
  expect_start_state(seg, 0xA5);
  for (uint32_t at = 0; at < PLC_CELLS_OFFSET; ++at) ASSERT_EQ(seg.bytes()[at], 0xA5) << "program instances, at " << at;
  for (uint32_t at = PLC_BLOCKS_OFFSET; at < PLC_MOMERY_BYTES; ++at) ASSERT_EQ(seg.bytes()[at], 0xA5) << "at " << at;
}

}  // namespace
