#include <gtest/gtest.h>

#include <cstddef>

#include "segment_buffer.h"

namespace {

// A record of AXIS_REF's size and alignment: the cell rule gives 160 bytes with the flags at 156.
#pragma pack(push, 4)
struct AxisRefSized {
  int32_t words[37];
  double tail;
};
#pragma pack(pop)
static_assert(sizeof(AxisRefSized) == 156, "stand-in");
static_assert(sizeof(IecCell<AxisRefSized>) == 160 && offsetof(IecCell<AxisRefSized>, flags) == 156, "AXIS_REF cell");

// 30 BOOL members: a 31-byte cell that may start at an odd offset; 10 LREAL: 84 bytes.
struct Bools30 {
  BOOL b[30];
};
struct Lreals10 {
  LREAL table[10];
};
static_assert(sizeof(IecCell<Bools30>) == 31 && alignof(IecCell<Bools30>) == 1, "communication-check cell");
static_assert(sizeof(IecCell<Lreals10>) == 84 && offsetof(IecCell<Lreals10>, flags) == 80, "LREAL[10] cell");

TEST(PlcCells, GettersReturnTheCellsPlaceInTheSegment) {
  SegmentBuffer seg;
  const struct {
    const char* name;
    const void* got;
    uint32_t offset;
  } cases[] = {
      {"G_BNOINDUCTIVEPIERENABLE", __GET_GLOBAL_G_BNOINDUCTIVEPIERENABLE(), 3107038},
      {"M", __GET_GLOBAL_M(), 3168720},
      {"G_DVERSION", __GET_GLOBAL_G_DVERSION(), 3646504},
      {"G_BHMISTART_UP", __GET_GLOBAL_G_BHMISTART_UP(), 3620687},
      {"RESOURCE0 G_BHIGHTF_CLAMPDONE", __GET_GLOBAL_G_BHIGHTF_CLAMPDONE(), 3107036},
      {"RESOURCE0 ZEROFOCUSARROBJ", __GET_GLOBAL_ZEROFOCUSARROBJ(), 3208788},
      {"block G_ZMOVEABS", __GET_GLOBAL_G_ZMOVEABS(), 3664452},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, seg.bytes() + c.offset) << c.name;
  EXPECT_EQ(static_cast<void*>(__GET_GLOBAL_M()), static_cast<void*>(PlcTOCncMControl));
}

// Flags bytes are written from outside through the segment; the program reads them through the accessors.
TEST(PlcCells, AnyFlagBlocksProgramWritesOnlyTheForcedBitIsReportedReadsAreNeverGated) {
  SegmentBuffer seg;
  const uint32_t value_at = 3646504, flags_at = value_at + 8;  // G_DVERSION, LREAL
  __IEC_LREAL_p ref{};                                         // a block's reference, bound at its init
  ref.value = SegmentRef<LREAL>::of(__GET_GLOBAL_G_DVERSION());

  const struct {
    IEC_BYTE flags;
    IEC_BYTE forced;
    bool written;
  } cases[] = {{0x00, 0, true}, {0x01, 0, false}, {0x02, 2, false}, {0x04, 0, false}, {0x80, 0, false}, {0x03, 2, false}};
  for (const auto& c : cases) {
    seg.put<LREAL>(value_at, 1.5);
    seg.put<uint8_t>(flags_at, c.flags);
    EXPECT_EQ(__GET_GLOBALFLAGS_G_DVERSION(), c.flags);
    EXPECT_EQ(__IS_GLOBAL_G_DVERSION_FORCED(), c.forced) << int(c.flags);
    PLC_SET_GLOBAL(G_DVERSION, ref, 7.25);
    EXPECT_EQ(*ref.value, c.written ? 7.25 : 1.5) << "flags " << int(c.flags);
    EXPECT_EQ(*__GET_GLOBAL_G_DVERSION(), c.written ? 7.25 : 1.5) << "reads are not gated";
    EXPECT_EQ(seg.get<uint8_t>(flags_at), c.flags);
  }
}

TEST(PlcCells, KeepBitOfTheBlocksOwnReferenceBlocksItsWrites) {
  SegmentBuffer seg;
  __IEC_BOOL_p ref{};
  ref.value = SegmentRef<BOOL>::of(__GET_GLOBAL_G_BHMISTART_UP());
  ref.flags = PLC_FLAG_KEEP;
  seg.put<uint8_t>(3620687 + 1, 0);
  *__GET_GLOBAL_G_BHMISTART_UP() = 0;
  PLC_SET_GLOBAL(G_BHMISTART_UP, ref, BOOL{1});
  EXPECT_EQ(*__GET_GLOBAL_G_BHMISTART_UP(), 0);
  ref.flags = PLC_FLAG_RETAIN;
  PLC_SET_GLOBAL(G_BHMISTART_UP, ref, BOOL{1});
  EXPECT_EQ(*__GET_GLOBAL_G_BHMISTART_UP(), 1);
}

TEST(PlcCells, InitialiserWritesWhateverTheFlagsAndLeavesThem) {
  SegmentBuffer seg(0xA5);  // a segment that held something before
  const LREAL version = 26535.0;
  __INIT_GLOBAL_G_DVERSION(&version);
  EXPECT_EQ(seg.get<LREAL>(3646504), 26535.0);
  EXPECT_EQ(__GET_GLOBALFLAGS_G_DVERSION(), 0xA5);

  const STRING empty{};
  __INIT_GLOBAL_ZAXISADDGLOBLEVALUEOVER(&empty);
  EXPECT_EQ(seg.get<int32_t>(3496572), 0);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(seg.get<uint8_t>(3496572 + 4 + i), 0) << "body byte " << i;
  EXPECT_EQ(seg.get<uint8_t>(3496572 + 132), 0xA5) << "flags of the STRING cell at 132";

  static const HLAYERARR zero{};
  __INIT_GLOBAL_ZEROFOCUSARROBJ(&zero);
  EXPECT_EQ(seg.get<LREAL>(3208788 + 35992), 0.0) << "last element of HLAYER9";
  EXPECT_EQ(seg.get<uint8_t>(3208788 + 36000), 0xA5);

  const DINT d = -7;
  __INIT_GLOBAL_G_BTRALINEERRORVALUE(&d);
  EXPECT_EQ(seg.get<int32_t>(3107428), -7);
  EXPECT_EQ(seg.get<uint8_t>(3107428 + 4), 0xA5);
}

TEST(PlcCells, LocatedGlobalsReachTheirLocatedVariable) {
  SegmentBuffer seg;
  EXPECT_EQ(static_cast<void*>(__GET_GLOBAL_G_BIZABSEXECUTE()), static_cast<void*>(__IX0_0));
  EXPECT_EQ(static_cast<void*>(__GET_GLOBAL_G_FIZABSPOSITION()), static_cast<void*>(__IL0_0));

  const UDINT a = 11, b = 22;
  __INIT_GLOBAL_G_NIZSENSORVALUE(&a);
  __INIT_GLOBAL_G_NIZSENSORVALUE_VKT300(&b);
  EXPECT_EQ(seg.get<uint32_t>(3713680 + 24), 11u) << "%ID0.0";
  EXPECT_EQ(seg.get<uint32_t>(3713680 + 28), 22u) << "%ID0.01 is another variable";

  // A block's write through the getter is what the output copy sends to the pin.
  __IEC_BOOL_p ref{};
  ref.value = SegmentRef<BOOL>::of(__GET_GLOBAL_G_BOZABSDONE());
  PLC_SET_GLOBAL(G_BOZABSDONE, ref, BOOL{1});
  EXPECT_EQ(*__QX0_0, 1);
  EXPECT_EQ(__GET_GLOBALFLAGS_G_BOZABSDONE(), 0);
  EXPECT_EQ(__IS_GLOBAL_G_BOZABSDONE_FORCED(), 0);
}

TEST(PlcCells, ModuleReferencesResolveInTheModuleArea) {
  SegmentBuffer seg;
  struct Area {
    int32_t pad;
    SegmentRef<INT> table[11];  // a located array's element references
  };
  static Area area{};
  plc_bind_module_area(&area);
  area.table[3] = SegmentRef<INT>::of(reinterpret_cast<INT*>(__ID0_0));

  IecRef<SegmentRef<INT>[11], ModuleRef> ref{};  // a block's reference to the located array
  ref.value = ModuleRef<SegmentRef<INT>[11]>::of(&area.table);
  EXPECT_EQ(ref.value.offset, 4u);
  *(*ref.value)[3] = 42;
  EXPECT_EQ(seg.get<int16_t>(3713680 + 24), 42);
  plc_bind_module_area(nullptr);
}

}  // namespace
