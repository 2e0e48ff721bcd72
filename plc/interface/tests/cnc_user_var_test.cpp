// The 400 user variables of segment 106, one double each at byte 8 x n.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plc/interface/CNCInterface.h"
#include "plc/interface/cnc_user_var.h"

namespace {

// The vector stands in for the segment and keeps it aligned for doubles. It dies with the fixture,
// so TearDown must clear the global pointer.
struct UserVariables : ::testing::Test {
  std::vector<uint64_t> storage = std::vector<uint64_t>(CNC_USER_VARIABLES, 0);
  uint8_t* seg() { return reinterpret_cast<uint8_t*>(storage.data()); }
  void SetUp() override { ve_double_array = reinterpret_cast<double*>(storage.data()); }
  void TearDown() override { ve_double_array = nullptr; }
};

TEST_F(UserVariables, IndexNIsTheDoubleAtByte8N) {
  orvex_Channel_Ref ch{};
  ASSERT_EQ(SetREAL64Value(&ch, 5, false, 2.75), 0);
  double stored;
  // Index 5 starts at byte 5 x 8 = 40. Reading the raw bytes checks the layout without relying on
  // the getter.
  std::memcpy(&stored, seg() + 40, 8);
  EXPECT_EQ(stored, 2.75);
  for (int i = 0; i < CNC_USER_VARIABLES * 8; ++i) {
    if (i < 40 || i >= 48) {
      ASSERT_EQ(seg()[i], 0) << "byte " << i;
    }
  }

  const double other = -1.0e6;
  // The last variable, bytes 3192 to 3199, written directly so that the getter is tested apart
  // from the setter.
  std::memcpy(seg() + 8 * 399, &other, 8);
  double v = 0;
  EXPECT_EQ(GetREAL64Value(&ch, 5, false, &v), 0);
  EXPECT_EQ(v, 2.75);
  EXPECT_EQ(GetREAL64Value(nullptr, 399, true, &v), 0) << "channel and scope are not consulted";
  EXPECT_EQ(v, other);
  EXPECT_EQ(SetREAL64Value(nullptr, 0, true, 1.5), 0);
  EXPECT_EQ(GetREAL64Value(&ch, 0, false, &v), 0);
  EXPECT_EQ(v, 1.5);
}

TEST_F(UserVariables, AnIndexOutsideTheFourHundredIsRefused) {
  const auto before = storage;
  // 400 is the first index past the end; the two extremes would overflow a 32-bit byte offset.
  for (int32_t index : {400, -1, INT32_MIN, INT32_MAX}) {
    double v = 8.0;
    EXPECT_EQ(GetREAL64Value(nullptr, index, false, &v), -1) << index;
    // A refused read leaves the caller's value alone.
    EXPECT_EQ(v, 8.0);
    EXPECT_EQ(SetREAL64Value(nullptr, index, false, 3.0), -1) << index;
  }
  EXPECT_EQ(storage, before);
}

// Uses no fixture, because SetUp would attach the storage.
TEST(UserVariablesUnattached, AreRefused) {
  ve_double_array = nullptr;
  double v = 8.0;
  EXPECT_EQ(GetREAL64Value(nullptr, 0, false, &v), -1);
  EXPECT_EQ(v, 8.0);
  EXPECT_EQ(SetREAL64Value(nullptr, 0, false, 1.0), -1);
}

}  // namespace
