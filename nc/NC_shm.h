// The NC memory segment: one NC_hal_data_t record shared by the motion kernel, the PLC
// and the configuration loader. Every user opens it by NC_SHM_KEY and NC_SHM_SIZE.
#ifndef NC_SHM_H
#define NC_SHM_H

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_Error.h"
#include "nc/NC_Interpolation.h"
#include "nc/NC_LayoutCheck.h"
#include "nc/NC_Motion.h"
#include "nc/NC_Para.h"

constexpr int NC_SHM_KEY = 301;
// A literal and not sizeof, so a nested type that grows breaks the build at the size check below,
// where sizeof would let the segment change unnoticed. The end works out as 2330168 + 13 * 780 =
// 2340308.
constexpr unsigned long NC_SHM_SIZE = 2340308;

// Version starts at byte 12 and ends at 62, and two padding bytes bring Axis to 64. A length up to
// 52 keeps that start; 53 would move Axis to 68 and shift every later table by 4 bytes.
constexpr int32_t NC_VERSION_LEN = 50;
#define NC_VERSION_TEXT "1.29.48a34157"

#pragma pack(push, 4)

// The packing of 4 caps member alignment, so the tables follow one another without 8-byte
// rounding. A member added, resized or moved here can shift those behind it and break programs
// that address the record by offset.
struct NC_hal_data_t {
  int32_t Reserved;  // zero after module start
  int32_t UsedAxisNum;     // axes 0 .. UsedAxisNum-1 are run (0 to 100)
  int32_t UsedChannelNum;  // channels 0 .. UsedChannelNum-1 are run (0 to 12)
  char Version[NC_VERSION_LEN];
  MC_Axis_data_t Axis[NC_AXIS_SLOT_NUM];
  MC_Chan_data_t Chan[NC_CHANNEL_SLOT_NUM];
  MC_CamTables CamTable;
  MC_Para_t Para;
};

#pragma pack(pop)

// sizeof counts the terminating zero, so the 13 characters need 14 bytes, and 49 characters are
// the longest text that passes.
static_assert(sizeof(NC_VERSION_TEXT) <= NC_VERSION_LEN, "version text fits");

NC_SIZE(NC_hal_data_t, 2340308);
static_assert(sizeof(NC_hal_data_t) == NC_SHM_SIZE, "segment size");
NC_LAYOUT(NC_hal_data_t, Reserved, 0);
NC_LAYOUT(NC_hal_data_t, UsedAxisNum, 4);
NC_LAYOUT(NC_hal_data_t, UsedChannelNum, 8);
NC_LAYOUT(NC_hal_data_t, Version, 12);
NC_LAYOUT(NC_hal_data_t, Axis, 64);
// Each start is the one before plus that table's size, as in 64 + 2042624 = 2042688 and 2042688 +
// 47060 = 2089748, so resizing one table means new numbers for those after it.
NC_LAYOUT(NC_hal_data_t, Chan, 2042688);
NC_LAYOUT(NC_hal_data_t, CamTable, 2089748);
NC_LAYOUT(NC_hal_data_t, Para, 2135032);
static_assert(sizeof(NC_hal_data_t::Axis) == 2042624, "Axis table size");
static_assert(sizeof(NC_hal_data_t::Chan) == 47060, "Chan table size");

// Absolute byte offsets from the start of the segment, for axis n, channel c, cam table t
// and array element k. Other programs address the record by these numbers.
namespace nc_offset {
// The index is not checked here or in the functions below: n runs from 0 to 100, and 101 already
// gives 2042688, the first byte of Chan.
constexpr size_t Axis(int n) { return 64 + 20224 * size_t(n); }
constexpr size_t bState(int n, int k) { return 64 + 20224 * size_t(n) + size_t(k); }
constexpr size_t iState(int n, int k) { return 116 + 20224 * size_t(n) + 4 * size_t(k); }
// The doubles start 252 bytes into the axis slot, a multiple of 4 but not of 8, so a reader must
// not count on 8-byte alignment. Axis 1, element 2 lies at 316 + 20224 + 16 = 20556.
constexpr size_t dState(int n, int k) { return 316 + 20224 * size_t(n) + 8 * size_t(k); }
constexpr size_t bPlcSet(int n, int k) { return 716 + 20224 * size_t(n) + size_t(k); }
constexpr size_t iPlcSet(int n, int k) { return 736 + 20224 * size_t(n) + 4 * size_t(k); }
constexpr size_t dPlcSet(int n, int k) { return 816 + 20224 * size_t(n) + 8 * size_t(k); }
constexpr size_t BufQueue(int n) { return 976 + 20224 * size_t(n); }
constexpr size_t CmdQueue(int n) { return 9984 + 20224 * size_t(n); }
constexpr size_t RdWdPara(int n) { return 11752 + 20224 * size_t(n); }
constexpr size_t FormQueue(int n) { return 12000 + 20224 * size_t(n); }
constexpr size_t SuperQueue(int n) { return 18488 + 20224 * size_t(n); }
constexpr size_t Special(int n) { return 18688 + 20224 * size_t(n); }
constexpr size_t Chan(int c) { return 2042688 + 3620 * size_t(c); }
constexpr size_t ChanCmdQueue(int c) { return 2045896 + 3620 * size_t(c); }
constexpr size_t ChanStatus(int c) { return 2045984 + 3620 * size_t(c); }
constexpr size_t CamPoint(int t) { return 2089752 + 4528 * size_t(t); }
constexpr size_t AxisPara(int n) { return 2135036 + 1932 * size_t(n); }
// 200 values of 8 bytes end at 2135088 + 1600 = 2136688, where the gantry block of the same axis
// starts.
constexpr size_t AxisParaDData(int n, int k) { return 2135088 + 1932 * size_t(n) + 8 * size_t(k); }
constexpr size_t AxisParaGantry(int n) { return 2136688 + 1932 * size_t(n); }
constexpr size_t AxisParaCali(int n) { return 2136724 + 1932 * size_t(n); }
constexpr size_t ChanPara(int c) { return 2330168 + 780 * size_t(c); }
}  // namespace nc_offset

// The table at the first, second and last slot of each array (the runtime layout test
// walks every element).
#define NC_ABS(designator, expected) \
  static_assert(offsetof(NC_hal_data_t, designator) == (expected), #designator " absolute offset")
// The last assertion has no semicolon because the line that uses the macro supplies it.
#define NC_ABS_AXIS(n)                                                              \
  NC_ABS(Axis[n], nc_offset::Axis(n));                                              \
  NC_ABS(Axis[n].NcToPlc.bState[0], nc_offset::bState(n, 0));                       \
  NC_ABS(Axis[n].NcToPlc.bState[49], nc_offset::bState(n, 49));                     \
  NC_ABS(Axis[n].NcToPlc.iState[0], nc_offset::iState(n, 0));                       \
  NC_ABS(Axis[n].NcToPlc.iState[49], nc_offset::iState(n, 49));                     \
  NC_ABS(Axis[n].NcToPlc.dState[0], nc_offset::dState(n, 0));                       \
  NC_ABS(Axis[n].NcToPlc.dState[49], nc_offset::dState(n, 49));                     \
  NC_ABS(Axis[n].PlcToNc.bPlcSet[0], nc_offset::bPlcSet(n, 0));                     \
  NC_ABS(Axis[n].PlcToNc.bPlcSet[19], nc_offset::bPlcSet(n, 19));                   \
  NC_ABS(Axis[n].PlcToNc.iPlcSet[0], nc_offset::iPlcSet(n, 0));                     \
  NC_ABS(Axis[n].PlcToNc.iPlcSet[19], nc_offset::iPlcSet(n, 19));                   \
  NC_ABS(Axis[n].PlcToNc.dPlcSet[PTN_Override], nc_offset::dPlcSet(n, PTN_Override)); \
  NC_ABS(Axis[n].PlcToNc.dPlcSet[19], nc_offset::dPlcSet(n, 19));                   \
  NC_ABS(Axis[n].BufQueue, nc_offset::BufQueue(n));                                 \
  NC_ABS(Axis[n].CmdQueue, nc_offset::CmdQueue(n));                                 \
  NC_ABS(Axis[n].RdWdPara, nc_offset::RdWdPara(n));                                 \
  NC_ABS(Axis[n].FormQueue, nc_offset::FormQueue(n));                               \
  NC_ABS(Axis[n].SuperQueue, nc_offset::SuperQueue(n));                             \
  NC_ABS(Axis[n].Special, nc_offset::Special(n));                                   \
  NC_ABS(Para.AxisPara[n], nc_offset::AxisPara(n));                                 \
  NC_ABS(Para.AxisPara[n].dData[0], nc_offset::AxisParaDData(n, 0));                \
  NC_ABS(Para.AxisPara[n].dData[199], nc_offset::AxisParaDData(n, 199));            \
  NC_ABS(Para.AxisPara[n].stGantry, nc_offset::AxisParaGantry(n));                  \
  NC_ABS(Para.AxisPara[n].stCali, nc_offset::AxisParaCali(n))
#define NC_ABS_CHAN(c)                                   \
  NC_ABS(Chan[c], nc_offset::Chan(c));                   \
  NC_ABS(Chan[c].CmdQueue, nc_offset::ChanCmdQueue(c));  \
  NC_ABS(Chan[c].Status, nc_offset::ChanStatus(c));      \
  NC_ABS(Para.ChanPara[c], nc_offset::ChanPara(c))

// Slot 0 proves the base numbers, slot 1 the stride and slot 100 the far end. A wrong stride would
// still pass at slot 0, where it is multiplied by zero.
NC_ABS_AXIS(0);
NC_ABS_AXIS(1);
NC_ABS_AXIS(100);
NC_ABS_CHAN(0);
NC_ABS_CHAN(1);
NC_ABS_CHAN(12);
NC_ABS(CamTable.CamPoint[0], nc_offset::CamPoint(0));
NC_ABS(CamTable.CamPoint[1], nc_offset::CamPoint(1));
NC_ABS(CamTable.CamPoint[9], nc_offset::CamPoint(9));
// One past the last channel gives the end of the array, so this fails if anything is added behind
// the channel parameters or if the slot count changes alone.
static_assert(nc_offset::ChanPara(NC_CHANNEL_SLOT_NUM) == NC_SHM_SIZE, "parameter block ends the segment");

#undef NC_ABS_AXIS
#undef NC_ABS_CHAN
#undef NC_ABS

#endif  // NC_SHM_H
