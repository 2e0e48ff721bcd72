// The static_asserts in the shared headers fix every record; this walks every element of
// the segment's arrays against the absolute offsets other programs address it by.
#include "nc/NC_shm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Gives each test its own block in ordinary memory; the tests only take addresses in it, so
// offsets count from its start and no shared segment has to be attached.
class SegmentLayout : public ::testing::Test {
 protected:
  std::unique_ptr<NC_hal_data_t> shm = std::make_unique<NC_hal_data_t>();
  // Byte distance from the start of the block. The pointer must lie in the block or just past its
  // end: one below the start would wrap to a huge size_t.
  size_t at(const void* p) const {
    return static_cast<size_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(shm.get()));
  }
};

TEST_F(SegmentLayout, EveryAxisSlotAndElementAtItsAbsoluteOffset) {
  for (int n = 0; n < NC_AXIS_SLOT_NUM; ++n) {
    SCOPED_TRACE(n);
    MC_Axis_data_t& a = shm->Axis[n];
    EXPECT_EQ(at(&a), nc_offset::Axis(n));
    // The bool count also bounds the int and double arrays, so an element either had beyond it
    // would go unchecked.
    for (int k = 0; k < NTP_BOOL_NUM; ++k) {
      EXPECT_EQ(at(&a.NcToPlc.bState[k]), nc_offset::bState(n, k));
      EXPECT_EQ(at(&a.NcToPlc.iState[k]), nc_offset::iState(n, k));
      EXPECT_EQ(at(&a.NcToPlc.dState[k]), nc_offset::dState(n, k));
    }
    for (int k = 0; k < PTN_BOOL_NUM; ++k) {
      EXPECT_EQ(at(&a.PlcToNc.bPlcSet[k]), nc_offset::bPlcSet(n, k));
      EXPECT_EQ(at(&a.PlcToNc.iPlcSet[k]), nc_offset::iPlcSet(n, k));
      EXPECT_EQ(at(&a.PlcToNc.dPlcSet[k]), nc_offset::dPlcSet(n, k));
    }
    EXPECT_EQ(at(&a.BufQueue), nc_offset::BufQueue(n));
    EXPECT_EQ(at(&a.CmdQueue), nc_offset::CmdQueue(n));
    EXPECT_EQ(at(&a.RdWdPara), nc_offset::RdWdPara(n));
    EXPECT_EQ(at(&a.FormQueue), nc_offset::FormQueue(n));
    EXPECT_EQ(at(&a.SuperQueue), nc_offset::SuperQueue(n));
    EXPECT_EQ(at(&a.Special[0]), nc_offset::Special(n));
    // Slot 19 must start 19 * 80 = 1520 bytes after slot 0, which pins the record size at 80.
    EXPECT_EQ(at(&a.Special[19]), nc_offset::Special(n) + 19 * 80);

    // Axis parameters sit under Para, apart from the axis records, but use the same slot number.
    MC_Axis_para& p = shm->Para.AxisPara[n];
    EXPECT_EQ(at(&p), nc_offset::AxisPara(n));
    for (int k = 0; k < AXIS_PARA_DOUBLE_NUM; ++k) EXPECT_EQ(at(&p.dData[k]), nc_offset::AxisParaDData(n, k));
    EXPECT_EQ(at(&p.stGantry), nc_offset::AxisParaGantry(n));
    EXPECT_EQ(at(&p.stCali), nc_offset::AxisParaCali(n));
  }
}

TEST_F(SegmentLayout, EveryChannelCamTableAndChannelParameterSet) {
  for (int c = 0; c < NC_CHANNEL_SLOT_NUM; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(at(&shm->Chan[c]), nc_offset::Chan(c));
    EXPECT_EQ(at(&shm->Chan[c].CmdQueue), nc_offset::ChanCmdQueue(c));
    EXPECT_EQ(at(&shm->Chan[c].Status), nc_offset::ChanStatus(c));
    EXPECT_EQ(at(&shm->Para.ChanPara[c]), nc_offset::ChanPara(c));
  }
  for (int t = 0; t < CAM_TABLE_NUM; ++t) EXPECT_EQ(at(&shm->CamTable.CamPoint[t]), nc_offset::CamPoint(t));
  // One past the block gives sizeof(NC_hal_data_t), tail padding included, so growth behind the
  // last member shows here too.
  EXPECT_EQ(at(shm.get() + 1), NC_SHM_SIZE);
}

}  // namespace
