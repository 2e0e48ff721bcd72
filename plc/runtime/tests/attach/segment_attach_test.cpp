/*
 * Exercises init_comm_buffers() against a fake RTAPI, once on a segment that already exists and
 * once with each RTAPI step failing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fake_rtapi.h"
#include "plc/interface/shm_keys.h"
#include "plc/runtime/plc_segment.h"
#include "plc/runtime/plc_segment_attach.h"
#include "rtapi.h"

namespace {

struct SegmentAttach : ::testing::Test {
  void SetUp() override {
    fake_rtapi::reset();
    plc_shm_keys = PlcShmKeys{};
    plc_comp_id = rtapi_init("plc_Q7MVersion2_0");
  }
  fake_rtapi::State& rt() { return fake_rtapi::state(); }
};

// The capture module created the segment first: the PLC attaches it with its content.
TEST_F(SegmentAttach, AttachesTheSegmentWithItsContentAndBindsThePointers) {
  uint8_t* seg = fake_rtapi::create(500, PLC_SEGMENT_BYTES);
  // A non-zero fill makes any clearing during the attach visible.
  std::memset(seg, 0x5A, PLC_SEGMENT_BYTES);
  ASSERT_EQ(init_comm_buffers(), 0);
  EXPECT_EQ(fake_rtapi::find(500)->size, 3877456u);
  EXPECT_EQ(static_cast<void*>(ALLMOMERY), seg);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(PlcTOCncMControl) - seg, 3168720);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(__IX0_0) - seg, 3713680);
  // M's value takes 40000 bytes, so this is the flags byte right behind it.
  EXPECT_EQ(seg[3168720 + 40000], 0x5A) << "a forced flag survives the reload";
  // The fill would read as 0x5A5A here, so -1 proves the start values reached the last channel.
  EXPECT_EQ(ALLMOMERY->scopecom[9].readflag, -1);
  EXPECT_EQ(rt().messages, std::vector<std::string>{"3:plc: init_comm_buffers() starting...\n"});
}

TEST_F(SegmentAttach, FailuresLeaveNoAttachment) {
  rt().fail_new = {500};
  EXPECT_EQ(init_comm_buffers(), -1);
  // Creation must succeed again so that the second call reaches the address lookup and has a
  // segment to delete.
  rt().fail_new.clear();
  rt().fail_getptr = {500};
  EXPECT_EQ(init_comm_buffers(), -1);
  EXPECT_TRUE(rt().segments.empty());
  EXPECT_TRUE(rt().attachments.empty());
}

}  // namespace
