// The attach layer of segmod against the in-process RTAPI: the PLC memory segment attached under
// segmod's component, and every failure leaving neither an attachment nor a released component.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/segmod/creatSegmod.h"
#include "fake_rtapi.h"
#include "plc/runtime/plc_segment.h"
#include "rtapi.h"

namespace {

struct AttachLayer : ::testing::Test {
  int comp = -1;
  void SetUp() override {
    fake_rtapi::reset();
    comp = rtapi_init("segmod");
  }
  void TearDown() override { freeAllPlcMemeory(); }
  fake_rtapi::State& rt() { return fake_rtapi::state(); }
};

TEST_F(AttachLayer, AttachesThePlcSegmentWithItsContent) {
  uint8_t* seg = fake_rtapi::create(500, PLC_SEGMENT_BYTES);  // the PLC module's
  seg[PLC_M_OFFSET] = 0x77;
  EXPECT_EQ(getheaderQ7MVersion2_0(), nullptr);
  ASSERT_EQ(connectQ7MVersion2_0(comp), 0);
  EXPECT_EQ(getheaderQ7MVersion2_0(), seg);
  EXPECT_EQ(getHeaderPointer(0), seg);
  EXPECT_EQ(getHeaderPointer(1), nullptr);
  EXPECT_EQ(getHeaderPointer(-1), nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(getHeaderPointer(0))[PLC_M_OFFSET], 0x77);
  EXPECT_EQ(fake_rtapi::find(500)->users, 2);

  EXPECT_EQ(freeQ7MVersion2_0(), 0);
  EXPECT_EQ(getHeaderPointer(0), nullptr);
  EXPECT_EQ(fake_rtapi::find(500)->users, 1) << "the PLC module keeps its segment";
  EXPECT_TRUE(rt().attachments.empty());
}

// Loaded before the PLC module, segmod creates the segment (empty, of the full size).
TEST_F(AttachLayer, CreatesTheSegmentWhenNoOneHoldsIt) {
  ASSERT_EQ(connectAllPlcMemeory(comp), 0);
  ASSERT_NE(fake_rtapi::find(500), nullptr);
  EXPECT_EQ(fake_rtapi::find(500)->size, 3877456u);
  EXPECT_EQ(freeAllPlcMemeory(), 0);
  EXPECT_EQ(fake_rtapi::find(500), nullptr);
}

TEST_F(AttachLayer, FailuresGiveMinusOneAndKeepTheComponent) {
  EXPECT_EQ(connectplcmemory(-3), -1);
  EXPECT_EQ(connectQ7MVersion2_0(-1), -1);
  EXPECT_TRUE(rt().segments.empty());

  rt().fail_new = {500};
  EXPECT_EQ(connectQ7MVersion2_0(comp), -1);
  EXPECT_EQ(getHeaderPointer(0), nullptr);
  rt().fail_new.clear();

  // An attachment without address is deleted; the component is the caller's to release, once.
  rt().fail_getptr = {500};
  EXPECT_EQ(connectQ7MVersion2_0(comp), -1);
  EXPECT_EQ(getHeaderPointer(0), nullptr);
  EXPECT_TRUE(rt().segments.empty());
  EXPECT_TRUE(rt().attachments.empty());
  EXPECT_EQ(rt().registrations.count(comp), 1u);

  // Nothing attached: the detach has nothing to delete.
  EXPECT_EQ(freeQ7MVersion2_0(), 0);
}

}  // namespace
