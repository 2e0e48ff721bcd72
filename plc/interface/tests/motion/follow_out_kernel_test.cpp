// MC_MoveFollowOut on the kernel core, with the head following a sheet: it always takes over from
// following, whatever its BufferMode input says (following in place stays the current entry, so a
// follow-out waiting behind it would never start).
#include <gtest/gtest.h>

#include "nc/tests/nc_sheet_fixture.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

TEST(KernelFollowOut, EndsFollowingWhateverItsBufferMode) {
  for (int32_t mode : {int32_t{MC_Aborting}, int32_t{MC_Buffered}, int32_t{MC_BlendingLow}, int32_t{MC_BlendingHigh}, 7}) {
    SCOPED_TRACE(::testing::Message() << "buffer mode " << mode);
    SheetFixture k;
    NcShmem = &k.hal();
    const int in = k.following(1.0, 200);
    ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_Following);
    Block f;
    auto call = [&](bool execute) {
      MC_MoveFollowOut(&f.axis, execute, &f.fs, 0.0, 0.0, mode, &f.out.Done, &f.out.Busy, &f.out.CommandAborted,
                       &f.out.Error, &f.out.ErrorID);
    };
    int i = 0;
    for (; i < 20000; ++i) {
      call(true);
      if (f.out.Done || f.out.Error || f.out.CommandAborted) break;
      k.run();
    }
    ASSERT_LT(i, 20000) << "the follow-out never ended";
    EXPECT_EQ(f.out, out(true, false, false, false, false, 0));
    EXPECT_EQ(k.entry(0, in).ErrorID, MC_ERROR_COMMANDABORT) << "the follow-in was taken over";
    call(false);
    EXPECT_EQ(f.out, out(false, false, false, false, false, 0));
    // The axis follows the sheet no more.
    k.run(5);
    ASSERT_EQ(k.status(0).iState[NTP_AxisState], MC_Axis_StandStill);
    const double at = k.set_pos(0);
    k.surface -= 3.0;
    k.run(500);
    EXPECT_EQ(k.set_pos(0), at);
    NcShmem = nullptr;
  }
}

}  // namespace
