// A reference whose NCADDR lies outside the axis table (0..100): every block refuses it with
// MC_ERROR_AXIS_CONFIG_ERROR and neither reads nor writes the NC memory segment.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "plc/interface/MC_Calibration.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/MC_Status.h"
#include "plc/interface/MC_Suppression.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Pairs a block's name with a lambda, so that one loop can drive blocks whose signatures differ.
// The bool is the input that starts the block, Execute or Enable, and run lets the block report
// into b.out. State from one run to the next lives in the Block, so the three runs the test makes
// with one Block form a rising, a held and a falling input.
struct Call {
  const char* name;
  // One call with the trigger given; the outputs go into the block's.
  std::function<void(Block&, bool)> run;
};

// The lambdas capture nothing, so the list can be walked with a new Block per address without one
// case affecting the next.
std::vector<Call> Calls() {
  return {
      {"MC_MoveFollowIn2",
       [](Block& b, bool t) {
         // Set height 1.0 and measured height 2.0 lie above 0, so the height check gives no second
         // reason to refuse.
         MC_MoveFollowIn2(&b.axis, t, &b.fs, false, 1.0, 2.0, 0.1, 10.0, 0.0, 0.0, 0.0, MC_Aborting, &b.out.Done,
                          &b.out.Busy, &b.out.Active, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_MoveLeapFrog_Smooth",
       [](Block& b, bool t) {
         IEC_BOOL leap = 0, start = 0;
         // The cutting height 1.0 is below the pierce height 3.0 and the remaining time 0.2 is
         // above 0, so neither input check would refuse this call. Done receives the pierce-end
         // output, since this block has no Done of its own.
         MC_MoveLeapFrog_Smooth(&b.axis, t, &b.fs, false, 0.5, 3.0, 1.0, 2.0, 0.1, 5.0, 1.0, 0.2, 10.0, 10.0, 0.0, 0.0,
                                0.0, MC_Aborting, &leap, &start, &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.Error,
                                &b.out.ErrorID);
       }},
      {"MC_MoveFollowOut",
       [](Block& b, bool t) {
         MC_MoveFollowOut(&b.axis, t, &b.fs, 0.0, 0.0, MC_Aborting, &b.out.Done, &b.out.Busy, &b.out.CommandAborted,
                          &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_ExternalAdditive",
       [](Block& b, bool t) {
         MC_ExternalAdditive(&b.axis, t, MC_Additive_Vel, 1.0, 1.0, &b.out.Done, &b.out.Busy, &b.out.Active,
                             &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_Power",
       [](Block& b, bool t) {
         // No Busy here: the block's first output goes into Done, so the test's check that Done
         // stays 0 covers it.
         MC_Power(&b.axis, t, true, true, &b.out.Done, &b.out.Active, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_SetOverride",
       [](Block& b, bool t) {
         MC_SetOverride(&b.axis, t, 0.5, 0.0, 0.0, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_Reset",
       [](Block& b, bool t) { MC_Reset(&b.axis, t, &b.fs, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID); }},
      {"MC_Reset2",
       [](Block& b, bool t) {
         MC_Reset2(&b.axis, t, &b.fs, 100.0, 0.0, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_SetPosition",
       [](Block& b, bool t) {
         MC_SetPosition(&b.axis, t, &b.fs, 1.0, false, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_Jog",
       [](Block& b, bool t) {
         MC_Jog(&b.axis, t, false, &b.fs, MC_Jogmode_Continous, 0.0, 5.0, 0.0, 0.0, 0.0, &b.out.Done, &b.out.Busy,
                &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_ReadStatus",
       [](Block& b, bool t) {
         IEC_BOOL f[8] = {};
         MC_ReadStatus(&b.axis, t, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID, &f[0], &f[1], &f[2], &f[3],
                       &f[4], &f[5], &f[6], &f[7]);
       }},
      {"MC_ReadAxisError",
       [](Block& b, bool t) {
         uint16_t e = 0;
         MC_ReadAxisError(&b.axis, t, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID, &e);
       }},
      {"MC_ReadActualPosition",
       [](Block& b, bool t) {
         double v = 0.0;
         MC_ReadActualPosition(&b.axis, t, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID, &v);
       }},
      {"MC_ReadActualVelocity",
       [](Block& b, bool t) {
         double v = 0.0;
         MC_ReadActualVelocity(&b.axis, t, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID, &v);
       }},
      {"MC_HeightCalibrate",
       [](Block& b, bool t) {
         double a = 0.0, s = 0.0;
         int32_t h = 0, c = 0;
         MC_HeightCalibrate(&b.axis, t, &b.fs, 1, &b.out.Done, &b.out.Busy, &b.out.CommandAborted, &b.out.Error,
                            &b.out.ErrorID, &a, &s, &h, &c);
       }},
      {"MC_RealtimeCalibrate, run",
       [](Block& b, bool t) {
         IEC_BOOL ok = 0;
         // This block has two triggers, so it appears twice in the list: here execute carries the
         // trigger while enable stays false, and the next entry swaps them. Both paths must check
         // the address.
         MC_RealtimeCalibrate(&b.axis, t, false, &b.fs, false, &b.out.Done, &ok, &b.out.Busy, &b.out.CommandAborted,
                              &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_RealtimeCalibrate, switch",
       [](Block& b, bool t) {
         IEC_BOOL ok = 0;
         MC_RealtimeCalibrate(&b.axis, false, t, &b.fs, false, &b.out.Done, &ok, &b.out.Busy, &b.out.CommandAborted,
                              &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_MoveSelfTuning",
       [](Block& b, bool t) {
         double cf = 0.0, fh = 0.0, acc = 0.0;
         MC_MoveSelfTuning(&b.axis, t, &b.fs, 1.0, &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted,
                           &b.out.Error, &b.out.ErrorID, &cf, &fh, &acc);
       }},
      {"MC_VibrationSuppression",
       [](Block& b, bool t) {
         // Level 5 is inside the accepted range 1..10, so a level error cannot hide the axis
         // error.
         MC_VibrationSuppression(&b.axis, t, 5, 1.0, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_ResonanceSuppression",
       [](Block& b, bool t) {
         MC_ResonanceSuppression(&b.axis, t, 5, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
      {"MC_EdgeVibrationSuppression",
       [](Block& b, bool t) {
         MC_EdgeVibrationSuppression(&b.axis, t, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
       }},
  };
}

TEST(AxisRange, EveryBlockRefusesAnAxisOutsideTheTableAndTouchesNothing) {
  NcStandIn nc;
  // Every slot in a state that admits what the blocks post, so only the index refuses.
  for (int a = 0; a < NC_AXIS_SLOT_NUM; ++a) nc.set_state(a, MC_Axis_Following);
  // Taken after the states are set and compared after the last case, so a byte of the segment
  // changed by one of the blocks makes the test fail.
  std::vector<unsigned char> before(sizeof(NC_hal_data_t));
  std::memcpy(before.data(), &nc.hal(), before.size());
  for (const Call& c : Calls()) {
    // -1 and NC_AXIS_SLOT_NUM are the nearest addresses on either side of the table. The two int32
    // ends catch a check that does arithmetic on the address before comparing it.
    for (int32_t ncaddr : {-1, NC_AXIS_SLOT_NUM, INT32_MIN, INT32_MAX}) {
      Block b(ncaddr);
      // Some blocks read this mirror instead of the live state, so it gets a state in which the
      // follow-in blocks would be admitted. The copy below is taken afterwards and therefore
      // includes it.
      b.axis.NCTOPLC.AXISSTATE = MC_Axis_StandStill;
      const AXIS_REF axis = b.axis;
      c.run(b, true);
      EXPECT_EQ(b.out.Error, 1) << c.name << " " << ncaddr;
      EXPECT_EQ(b.out.ErrorID, MC_ERROR_AXIS_CONFIG_ERROR) << c.name << " " << ncaddr;
      EXPECT_EQ(b.out.Done, 0) << c.name << " " << ncaddr;  // no Done, Status, Valid or Enabled
      // The trigger is still TRUE, so there is no new edge: the error must be held, not shown for
      // one call.
      c.run(b, true);
      EXPECT_EQ(b.out.ErrorID, MC_ERROR_AXIS_CONFIG_ERROR) << c.name << " " << ncaddr;
      c.run(b, false);
      EXPECT_EQ(b.out.Error, 0) << c.name << " " << ncaddr;
      EXPECT_EQ(b.out.ErrorID, 0) << c.name << " " << ncaddr;
      EXPECT_EQ(std::memcmp(&b.axis, &axis, sizeof(axis)), 0) << c.name << " " << ncaddr;
    }
  }
  EXPECT_EQ(std::memcmp(before.data(), &nc.hal(), before.size()), 0);
}

}  // namespace
