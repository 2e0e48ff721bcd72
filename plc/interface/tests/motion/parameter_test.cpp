// Parameter read and write blocks, against the kernel core and against a stalled stand-in.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "plc/interface/MC_Parameter.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// The read blocks have a Valid output that Out lacks, so it is kept here. Both methods share the
// FunctionState of `b`, so changing from one to the other with Enable held is no new edge for the
// test to rely on.
struct Read {
  explicit Read(int32_t ncaddr = 0) : b(ncaddr) {}
  Block b;
  // -1.0 here and 9 below are values these tests do not expect from a read, so an output the block
  // left alone can be told from one it wrote.
  double value = -1.0;
  IEC_BOOL bool_value = 9;
  IEC_BOOL valid = 9;
  void dbl(bool enable, int32_t number, int32_t mode) {
    MC_ReadParameter(&b.axis, enable, &b.fs, number, mode, &valid, &b.out.Busy, &b.out.Error, &b.out.ErrorID, &value);
  }
  void boolean(bool enable, int32_t number, int32_t mode) {
    MC_ReadBoolParameter(&b.axis, enable, &b.fs, number, mode, &valid, &b.out.Busy, &b.out.Error, &b.out.ErrorID,
                         &bool_value);
  }
};

// The write blocks have no Active and no CommandAborted output; both stay 0 in the comparisons
// with out().
void Write(Block& b, bool execute, int32_t number, double value) {
  MC_WriteParameter(&b.axis, execute, &b.fs, number, value, &b.out.Done, &b.out.Busy, &b.out.Error, &b.out.ErrorID);
}
void WriteBool(Block& b, bool execute, int32_t number, bool value) {
  MC_WriteBoolParameter(&b.axis, execute, &b.fs, number, value, &b.out.Done, &b.out.Busy, &b.out.Error,
                        &b.out.ErrorID);
}

// Two readers of one parameter run side by side with Enable held. The write takes effect in the
// kernel's cycle, not in the posting call, so the cyclic reader goes from 100 to 42 after the step
// while the other keeps the 100 of its edge.
TEST(ReadParameter, OnceHoldsTheValueOfItsEdgeWhileCycleFollowsTheKernel) {
  KernelScan k;
  Read once, cycle;
  Block writer;
  once.dbl(true, AxisVeloMax, ReadMode_Once);
  cycle.dbl(true, AxisVeloMax, ReadMode_Cycle);
  EXPECT_EQ(once.value, 100.0);
  EXPECT_EQ(once.valid, 1);
  EXPECT_EQ(once.b.out.Busy, 1);
  Write(writer, true, AxisVeloMax, 42.0);
  EXPECT_EQ(writer.out.Busy, 1);  // Busy from the posting call on
  k.step();
  Write(writer, true, AxisVeloMax, 42.0);
  EXPECT_EQ(writer.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(k.para(0).dData[AxisVeloMax], 42.0);

  once.dbl(true, AxisVeloMax, ReadMode_Once);
  cycle.dbl(true, AxisVeloMax, ReadMode_Cycle);
  EXPECT_EQ(once.value, 100.0);
  EXPECT_EQ(cycle.value, 42.0);
  // The fall of Enable drops Valid and arms the next edge, which then fetches the 42.
  once.dbl(false, AxisVeloMax, ReadMode_Once);
  EXPECT_EQ(once.value, 100.0);  // kept while Enable is FALSE
  EXPECT_EQ(once.valid, 0);
  EXPECT_EQ(once.b.out.Busy, 0);
  once.dbl(true, AxisVeloMax, ReadMode_Once);
  EXPECT_EQ(once.value, 42.0);
  once.dbl(true, AxisVeloMax, 7);  // an unknown mode leaves Value
  EXPECT_EQ(once.value, 42.0);
  EXPECT_EQ(once.valid, 1);
}

// Differs from the double read in two ways: a single read shows Busy 0 where the double read shows
// 1, and a disabled block sets its value to FALSE where the double read keeps the last one.
TEST(ReadParameter, BoolReadsShowBusyOnlyWhenCyclicAndFalseWhenDisabled) {
  KernelScan k;
  k.para(0).bData[EnableLimitNeg] = 1;
  Read r;
  r.boolean(true, EnableLimitNeg, ReadMode_Once);
  EXPECT_EQ(r.bool_value, 1);
  EXPECT_EQ(r.valid, 1);
  EXPECT_EQ(r.b.out.Busy, 0);
  k.para(0).bData[EnableLimitNeg] = 0;
  // Enable has not fallen since the first read, so the 1 is kept although the parameter is now 0.
  r.boolean(true, EnableLimitNeg, ReadMode_Once);
  EXPECT_EQ(r.bool_value, 1);
  // A change of mode needs no new edge: the cyclic read fetches the 0 at once.
  r.boolean(true, EnableLimitNeg, ReadMode_Cycle);
  EXPECT_EQ(r.bool_value, 0);
  EXPECT_EQ(r.b.out.Busy, 1);
  r.b.out.Busy = 5;
  r.bool_value = 5;
  r.boolean(true, EnableLimitNeg, 3);  // unknown mode: neither Busy nor Value written
  EXPECT_EQ(r.b.out.Busy, 5);
  EXPECT_EQ(r.bool_value, 5);
  r.boolean(false, EnableLimitNeg, ReadMode_Cycle);
  EXPECT_EQ(r.bool_value, 0);
  EXPECT_EQ(r.valid, 0);
  EXPECT_EQ(r.b.out.Error, 0);
}

// A number outside the parameter arrays, or a reference outside the axis table, reads nothing.
TEST(ReadParameter, RefusesNumbersAndAxesOutsideTheTables) {
  struct Case {
    bool boolean;
    int32_t ncaddr, number;
    uint16_t code;
  } cases[] = {
      {false, 0, -1, MC_ERROR_PARAID_ERROR},
      {false, 0, AXIS_PARA_DOUBLE_NUM, MC_ERROR_PARAID_ERROR},
      {false, 0, INT32_MIN, MC_ERROR_PARAID_ERROR},
      {true, 0, -1, MC_ERROR_PARAID_ERROR},
      {true, 0, AXIS_PARA_BOOL_NUM, MC_ERROR_PARAID_ERROR},
      {false, NC_AXIS_SLOT_NUM, 0, MC_ERROR_AXIS_CONFIG_ERROR},
      {true, -1, 0, MC_ERROR_AXIS_CONFIG_ERROR},
  };
  for (const Case& c : cases) {
    NcStandIn nc;
    // Known values at number 0 of axis 0, for the corrected call at the end of the loop body.
    nc.hal().Para.AxisPara[0].dData[0] = 3.25;
    nc.hal().Para.AxisPara[0].bData[0] = 1;
    Read r(c.ncaddr);
    auto call = [&](int32_t number) {
      if (c.boolean)
        r.boolean(true, number, ReadMode_Once);
      else
        r.dbl(true, number, ReadMode_Once);
    };
    // Preset to 1, so the 0 expected below proves that the refusal writes Busy rather than leaving
    // it.
    r.b.out.Busy = 1;
    call(c.number);
    EXPECT_EQ(r.valid, 0) << c.number;
    EXPECT_EQ(r.b.out.Busy, 0) << c.number;
    EXPECT_EQ(r.b.out.Error, 1) << c.number;
    EXPECT_EQ(r.b.out.ErrorID, c.code) << c.number;
    // The refused read must leave both values at their presets.
    EXPECT_EQ(r.value, -1.0) << c.number;
    EXPECT_EQ(r.bool_value, 9) << c.number;
    // Set right while Enable stays: the first good call reads as at a rising edge.
    r.b.axis.NCADDR = 0;
    // The mode is ReadMode_Once and Enable has not fallen. Had the refused call used up the edge,
    // this call would not fetch the value and the preset would remain.
    call(0);
    EXPECT_EQ(r.valid, 1) << c.number;
    EXPECT_EQ(r.b.out.Error, 0) << c.number;
    if (c.boolean)
      EXPECT_EQ(r.bool_value, 1);
    else
      EXPECT_EQ(r.value, 3.25);
  }
}

// The block posts a number without judging it, so the error arrives only after the kernel's cycle,
// unlike the refusals at the edge further down.
TEST(WriteParameter, KernelJudgesTheNumberAndChangesNothingOnARefusal) {
  KernelScan k;
  const MC_Axis_para before = k.para(0);
  Block b;
  WriteBool(b, true, BoolParaMax, true);
  k.step();
  WriteBool(b, true, BoolParaMax, true);
  EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_PARAID_ERROR));
  // The error stays while Execute is held, and clears with its fall.
  WriteBool(b, true, BoolParaMax, true);
  EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_PARAID_ERROR));
  EXPECT_EQ(std::memcmp(&k.para(0), &before, sizeof(before)), 0);
  WriteBool(b, false, BoolParaMax, true);
  EXPECT_EQ(b.out, out(false, false, false, false, false, 0));

  // A bool travels as 1.0 or 0.0.
  WriteBool(b, true, EnableLimitPos, true);
  // Looked at before the kernel's cycle, while the slot still holds what the block posted.
  EXPECT_EQ(k.hal().Axis[0].RdWdPara.RWBuf[b.fs.bufId].Value, 1.0);
  EXPECT_EQ(k.hal().Axis[0].RdWdPara.RWBuf[b.fs.bufId].type, RDWD_TYPE_BOOL);
  WriteBool(b, false, EnableLimitPos, true);  // falls before the answer: stays posted
  EXPECT_EQ(b.out.Busy, 1);
  // The kernel carries the posted write out although Execute has fallen. The next call finds the
  // answer, returns to STATE_INIT and shows no Done, yet the parameter is 1.
  k.step();
  WriteBool(b, false, EnableLimitPos, true);
  EXPECT_EQ(b.out, out(false, false, false, false, false, 0));
  EXPECT_EQ(b.fs.iWdState, STATE_INIT);
  EXPECT_EQ(k.para(0).bData[EnableLimitPos], 1);
}

TEST(WriteParameter, RefusedWhileTheBlockIsUpdatedAndWhenTheRingIsFull) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  nc.hal().Para.UpdatePara = 1;
  Block b;
  Write(b, true, 3, 1.0);
  EXPECT_EQ(b.out, out(false, false, false, false, true, MC_ERROR_PARA_IS_READING));
  nc.hal().Para.UpdatePara = 0;
  // The update is over, but Execute has stayed TRUE: the old error remains and nothing is posted
  // until Execute falls and rises again.
  Write(b, true, 3, 1.0);  // needs a new edge
  EXPECT_EQ(b.out.ErrorID, MC_ERROR_PARA_IS_READING);
  EXPECT_TRUE(nc_ring::empty(nc.axis(0).RdWdPara));
  Write(b, false, 3, 1.0);
  Write(b, true, 3, 1.0);
  EXPECT_EQ(b.out, out(false, true, false, false, false, 0));

  // Ten writers on one axis of a kernel that does not consume: nine wait, the tenth is refused.
  std::vector<Block> writers(AXIS_RDWD_QUEUE_NUM - 1);
  // `b` already holds one place, so eight of these nine fit: writers[7] takes the ninth and last
  // place, and writers.back(), which is writers[8], is refused.
  for (Block& w : writers) Write(w, true, 4, 2.0);
  EXPECT_EQ(writers[7].out.Busy, 1);
  EXPECT_EQ(writers.back().out, out(false, false, false, false, true, MC_ERROR_PARAQUEUE_IS_FULL));
  EXPECT_EQ(nc_ring::count(nc.axis(0).RdWdPara), AXIS_RDWD_QUEUE_NUM - 1);
}

// The kernel serves no parameter writes of an encoder axis or a gantry slave: refused at the edge,
// never left waiting for an answer.
TEST(WriteParameter, RefusedOnAnAxisWhoseWritesTheKernelDoesNotServe) {
  const struct {
    double type;
    uint16_t code;
  } cases[] = {{1.0, MC_ERROR_AXIS_TYPE_IS_ENCODER}, {3.0, MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    KernelScan k;
    k.para(0).dData[AxisType] = c.type;
    k.step(2);
    Block b;
    // Execute is held over many scans to show that the refusal stays and that no later call posts
    // the write after all.
    for (int i = 0; i < 20; ++i) {
      Write(b, true, 3, 1.0);
      k.step();
    }
    Write(b, true, 3, 1.0);
    EXPECT_EQ(b.out, out(false, false, false, false, true, c.code));
    EXPECT_TRUE(nc_ring::empty(k.hal().Axis[0].RdWdPara));
  }
}

TEST(WriteParameter, AReusedSlotIsDoneOnlyOnceTheKernelAnsweredTheNewRequest) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  MC_Axis_RdWdPara& q = nc.axis(0).RdWdPara;
  // Equal indices make the ring empty, and the next post lands in slot 6, where the stale Done
  // waits.
  q.RdIdx = q.WdIdx = 6;
  q.RWBuf[6].Done = 1;  // the previous request in that slot
  Block b;
  Write(b, true, 5, 9.0);
  // A stale Done left by the post would end the write in this call; Busy shows that the post
  // cleared it.
  Write(b, true, 5, 9.0);
  EXPECT_EQ(b.out, out(false, true, false, false, false, 0));
  // The answer to the new request, given by hand as no kernel runs here.
  nc_ring::finish_done(q.RWBuf[6]);
  Write(b, true, 5, 9.0);
  EXPECT_EQ(b.out, out(true, false, false, false, false, 0));
}

}  // namespace
