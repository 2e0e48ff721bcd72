// Homing blocks against a stand-in of the NC memory segment: admission by mode, the entry, the live
// reference-cam copy and the outcome.
#include <gtest/gtest.h>

#include <vector>

#include "plc/interface/MC_Home.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// Drives the homing blocks call by call and checks two sides of each call: the block's outputs and
// the entry it leaves in the axis's command ring. Nothing consumes the ring here, so a test plays
// the NC itself by marking an entry active, done or failed between calls. The block finds that
// entry again through the bufId kept in its FunctionState, so the same Block has to be passed on
// each call of a sequence. The macro expands to the outputs of a variable that must be called b.
#define HOME_OUTPUTS &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID

// Position stays 12.5 and the buffer mode is MC_BlendingLow, so an entry that holds MC_Aborting
// shows that the mode passed in was not used.
void Home(Block& b, bool execute, int32_t mode, bool cam = false) {
  MC_Home(&b.axis, execute, &b.fs, 12.5, mode, MC_BlendingLow, cam, HOME_OUTPUTS);
}

TEST(Home, DisabledAndErrorStopAxesTakeOnlyTheModesThatNeedNoMotion) {
  for (int32_t mode = MC_DefaultHoming; mode <= MC_ResetCalibration; ++mode) {
    // The expected code depends on the mode only in the first two rows: a disabled axis takes
    // MC_UnHome and MC_Direct, an axis in error stop takes MC_UnHome alone. The other three states
    // give one answer for each mode.
    struct Case {
      int32_t state;
      uint16_t code;
    } cases[] = {
        {MC_Axis_Disabled, mode == MC_UnHome || mode == MC_Direct ? uint16_t{0} : uint16_t{MC_ERROR_AXIS_NO_POWER}},
        {MC_Axis_ErrorStop, mode == MC_UnHome ? uint16_t{0} : uint16_t{MC_ERROR_AXIS_IS_ERRORSTOP}},
        {MC_Axis_StandStill, 0},
        {MC_Axis_Homing, MC_ERROR_AXIS_IS_HOMING},
        {MC_Axis_SynchronizedMotion, MC_ERROR_AXIS_IS_COUPLING},
    };
    for (const Case& c : cases) {
      NcStandIn nc;
      nc.set_state(0, c.state);
      Block b;
      Home(b, true, mode);
      EXPECT_EQ(b.out, out(false, false, false, false, c.code != 0, c.code)) << mode << " " << c.state;
      EXPECT_EQ(nc_ring::count(nc.axis(0).CmdQueue), c.code == 0 ? 1 : 0) << mode << " " << c.state;
      EXPECT_EQ(b.fs.iHomeState, c.code == 0 ? STATE_RUN : STATE_INIT);
    }
  }
}

TEST(Home, EntryCarriesModePositionAndDistanceAndAlwaysAborts) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  nc.set_state(1, MC_Axis_StandStill);
  Block home, home2(1);
  Home(home, true, MC_AutoFind, true);
  MC_Home2(&home2.axis, true, &home2.fs, -4.0, 8.0, MC_Block, false, &home2.out.Done, &home2.out.Busy,
           &home2.out.Active, &home2.out.CommandAborted, &home2.out.Error, &home2.out.ErrorID);
  struct Case {
    // References into the rings, so both blocks must have posted before the table is built; each
    // entry is the first of its axis, hence slot 0.
    const Axis_Cmd_t& entry;
    uint8_t cam;
    int32_t mode;
    double distance, position;
  } cases[] = {{nc.cmd(0, 0), 1, MC_AutoFind, 0.0, 12.5}, {nc.cmd(1, 0), 0, MC_Block, -4.0, 8.0}};
  for (const Case& c : cases) {
    Axis_Cmd_t expect;
    // The comparison below is bytewise, so padding and unused bytes must be zero on both sides.
    std::memset(&expect, 0, sizeof(expect));
    expect.Type = AxisCmd_Home;
    expect.CmdData.MoveHome.bCalibrationCam = c.cam;
    expect.CmdData.MoveHome.BufferMode = MC_Aborting;
    expect.CmdData.MoveHome.HomingMode = c.mode;
    expect.CmdData.MoveHome.Distance = c.distance;
    expect.CmdData.MoveHome.Position = c.position;
    expect.iBufidx = 1;  // the tag of the first post into the slot
    EXPECT_EQ(std::memcmp(&c.entry, &expect, sizeof(expect)), 0) << c.mode;
  }
}

TEST(Home, CopiesTheCamIntoTheRunningEntryAndNeverIntoAnEndedOne) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  Home(b, true, MC_DefaultHoming, false);
  Axis_Cmd_t& e = nc.cmd(0, b.fs.bufId);
  nc_ring::mark_active(e);
  // Seeded with the wrong value, so the FALSE expected after the next call proves that the block
  // writes this output.
  b.out.CommandAborted = 1;  // driven FALSE while the homing runs
  Home(b, true, MC_DefaultHoming, true);
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 1);
  EXPECT_EQ(b.out, out(false, true, true, false, false, 0));
  Home(b, false, MC_DefaultHoming, false);  // Execute falling does not stop the homing or the copy
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 0);
  EXPECT_EQ(b.fs.iHomeState, STATE_RUN);
  Home(b, true, MC_DefaultHoming, true);
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 1);

  // The entry still holds TRUE, and the next two calls pass FALSE, so a late write into the ended
  // entry would show.
  nc_ring::finish_done(e);
  Home(b, true, MC_DefaultHoming, false);  // the call that sees the end writes nothing
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 1);
  EXPECT_EQ(b.out, out(true, false, false, false, false, 0));
  Home(b, true, MC_DefaultHoming, false);
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 1);
  EXPECT_EQ(b.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(nc_ring::count(nc.axis(0).CmdQueue), 1);  // held Execute posts no second homing
  Home(b, false, MC_DefaultHoming, true);
  EXPECT_EQ(b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(e.CmdData.MoveHome.bCalibrationCam, 1);
}

TEST(Home, AbortShowsAsCommandAbortedAndAFullRingAsSeven) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  Home(b, true, MC_Direct);
  nc_ring::finish_error(nc.cmd(0, b.fs.bufId), MC_ERROR_COMMANDABORT);
  Home(b, true, MC_Direct);
  EXPECT_EQ(b.out, out(false, false, false, true, false, 0));
  Home(b, true, MC_Direct);
  EXPECT_EQ(b.out, out(false, false, false, true, false, 0));
  // Execute has to fall here, or the call on the full ring would be no rising edge and would
  // attempt no post.
  Home(b, false, MC_Direct);

  // Nine unconsumed commands in the ring.
  std::vector<Block> others(AXIS_CMD_QUEUE_NUM - 2);
  // Eight new entries join the aborted one, which was never taken out and still counts: 8 + 1 = 9,
  // one less than the ring's size.
  for (Block& o : others) Home(o, true, MC_Direct);
  ASSERT_EQ(nc_ring::count(nc.axis(0).CmdQueue), AXIS_CMD_QUEUE_NUM - 1);
  Home(b, true, MC_Direct);
  EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_BUFFERMOD_IS_FULL));
  EXPECT_EQ(b.fs.iHomeState, STATE_INIT);
}

}  // namespace
