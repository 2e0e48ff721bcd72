// Commands to an axis slot the kernel does not serve (a slot beyond the configured axes, the spare
// slot an unassigned reference names): refused at the edge with 46, as MC_Power answers there, and
// nothing posted; never left Busy for an answer that cannot come. Played on the kernel core with one
// configured axis.
#include <gtest/gtest.h>

#include <functional>

#include "plc/interface/MC_Calibration.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Gear.h"
#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Parameter.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Probe.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// These lists follow the blocks' own output order, so one macro fills several arguments of a call.
// STOP_OUTPUTS leaves out Active, and SHORT_OUTPUTS leaves out CommandAborted as well. A block
// must be paired with the list that matches its signature.
#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID
#define STOP_OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID
#define SHORT_OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Error, &(b).out.ErrorID

// The bool is the level of Execute for this one call. The test calls with TRUE over many cycles
// and then once with FALSE, so one entry covers the rising edge, the held level and the falling
// edge.
struct Command {
  const char* name;
  std::function<void(Block&, bool)> call;
};

// The test points it at axis 0 before it runs a command, so a refusal of GearIn comes from the
// slot of the driven axis and not from the master.
AXIS_REF g_master{};  // a served master for the couplings: axis 0
MC_TRIGGER_REF g_trigger{};
// Both sinks only give the blocks somewhere to write values that this test does not check.
// HeightCalibrate is handed each of them twice, so their contents mean nothing.
double g_sink = 0.0;
int32_t g_isink = 0;

// A command added here is run by the test on both slots without further code.
const Command kCommands[] = {
    {"MoveAbsolute",
     [](Block& b, bool x) {
       MC_MoveAbsolute(&b.axis, x, &b.fs, 5.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting, OUTPUTS(b));
     }},
    {"MoveVelocity",
     [](Block& b, bool x) {
       MC_MoveVelocity(&b.axis, x, &b.fs, 0.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting, OUTPUTS(b));
     }},
    {"Halt", [](Block& b, bool x) { MC_Halt(&b.axis, x, &b.fs, 0.0, 0.0, MC_Aborting, OUTPUTS(b)); }},
    {"Stop", [](Block& b, bool x) { MC_Stop(&b.axis, x, &b.fs, 0.0, 0.0, STOP_OUTPUTS(b)); }},
    {"Home",
     [](Block& b, bool x) { MC_Home(&b.axis, x, &b.fs, 0.0, MC_DefaultHoming, MC_Aborting, false, OUTPUTS(b)); }},
    {"Reset", [](Block& b, bool x) { MC_Reset(&b.axis, x, &b.fs, SHORT_OUTPUTS(b)); }},
    {"Reset2", [](Block& b, bool x) { MC_Reset2(&b.axis, x, &b.fs, 0.0, 0.0, SHORT_OUTPUTS(b)); }},
    {"SetPosition", [](Block& b, bool x) { MC_SetPosition(&b.axis, x, &b.fs, 1.0, false, SHORT_OUTPUTS(b)); }},
    {"Jog",
     [](Block& b, bool x) {
       // Execute drives the first of the two jog inputs and the other stays FALSE, so dropping
       // Execute releases the jog altogether.
       MC_Jog(&b.axis, x, false, &b.fs, MC_Jogmode_Continous, 0.0, 10.0, 0.0, 0.0, 0.0, OUTPUTS(b));
     }},
    {"MoveProbe",
     [](Block& b, bool x) {
       MC_MoveProbe(&b.axis, x, &b.fs, false, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting, OUTPUTS(b),
                    &g_sink);
     }},
    {"TouchProbe",
     [](Block& b, bool x) {
       MC_TouchProbe(&b.axis, &g_trigger, x, &b.fs, false, 0.0, 0.0, STOP_OUTPUTS(b), &g_sink);
     }},
    {"TorqueControl",
     [](Block& b, bool x) {
       MC_TorqueControl(&b.axis, x, &b.fs, true, 5.0, 100.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Aborting,
                        OUTPUTS(b));
     }},
    {"MoveSuperimposed",
     [](Block& b, bool x) {
       MC_MoveSuperimposed(&b.axis, x, &b.fs, 0.0, 1.0, 10.0, 0.0, 0.0, 0.0, OUTPUTS(b), &g_sink);
     }},
    {"WriteParameter", [](Block& b, bool x) { MC_WriteParameter(&b.axis, x, &b.fs, 1, 1.0, SHORT_OUTPUTS(b)); }},
    {"GearIn",
     [](Block& b, bool x) {
       MC_GearIn(&g_master, &b.axis, x, &b.fs, false, 1.0, 1, 0, 0.0, 0.0, 0.0, MC_Aborting, OUTPUTS(b));
     }},
    {"GearOut", [](Block& b, bool x) { MC_GearOut(&b.axis, x, &b.fs, SHORT_OUTPUTS(b)); }},
    {"FollowOut",
     [](Block& b, bool x) { MC_MoveFollowOut(&b.axis, x, &b.fs, 0.0, 0.0, MC_Aborting, STOP_OUTPUTS(b)); }},
    {"HeightCalibrate",
     [](Block& b, bool x) {
       MC_HeightCalibrate(&b.axis, x, &b.fs, 0, STOP_OUTPUTS(b), &g_sink, &g_sink, &g_isink, &g_isink);
     }},
};

TEST(UnservedSlot, EveryCommandIsRefusedWith46AsMcPowerAnswers) {
  // With one configured axis, slot 3 still lies inside the segment but is not served, while
  // NC_NO_AXIS is the spare slot.
  for (int32_t slot : {3, NC_NO_AXIS}) {
    for (const Command& c : kCommands) {
      SCOPED_TRACE(::testing::Message() << c.name << " on slot " << slot);
      KernelScan k;  // one configured axis
      g_master.NCADDR = 0;
      MC_Axis_data_t& a = k.hal().Axis[slot];
      // A post moves the write index of its queue. Taking all four catches a command whichever
      // queue it would have used.
      const int32_t posted[] = {a.BufQueue.WdIdx, a.CmdQueue.WdIdx, a.SuperQueue.WdIdx, a.RdWdPara.WdIdx};
      Block b(slot);
      // Execute stays TRUE for 50 kernel cycles, so there is a single rising edge, and a block
      // that waited for an answer would still be Busy at the end.
      for (int i = 0; i < 50; ++i) {
        c.call(b, true);
        k.step();
      }
      // One call after the last kernel step, so the outputs checked below reflect everything the
      // kernel did. It also shows that the error is held while Execute is TRUE.
      c.call(b, true);
      EXPECT_EQ(b.out.Error, 1);
      EXPECT_EQ(b.out.ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
      EXPECT_EQ(b.out.Done, 0);
      const int32_t now[] = {a.BufQueue.WdIdx, a.CmdQueue.WdIdx, a.SuperQueue.WdIdx, a.RdWdPara.WdIdx};
      EXPECT_EQ(std::memcmp(now, posted, sizeof(now)), 0) << "posted where nobody answers";
      c.call(b, false);
      EXPECT_EQ(b.out.Error, 0) << "cleared when Execute falls";
      EXPECT_EQ(b.out.Busy, 0);

      // MC_Power on the same slot gives the same answer.
      IEC_BOOL status = 0, valid = 0, error = 0;
      uint16_t id = 0;
      // A single call has to be enough here: the answer may not depend on a kernel step in
      // between.
      MC_Power(&b.axis, true, true, true, &status, &valid, &error, &id);
      EXPECT_EQ(error, 1);
      EXPECT_EQ(id, MC_ERROR_AXIS_CONFIG_ERROR);
    }
  }
}

}  // namespace
