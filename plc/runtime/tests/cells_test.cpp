#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "segment_buffer.h"

namespace {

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
      {"G_TECHDATAH", __GET_GLOBAL_G_TECHDATAH(), 3108692},
      {"LAYSTARTPOINTARR", __GET_GLOBAL_LAYSTARTPOINTARR(), 3136568},
      {"M", __GET_GLOBAL_M(), 3168720},
      {"AXIS_Z", __GET_GLOBAL_AXIS_Z(), 3246812},
      {"G_ALARM", __GET_GLOBAL_G_ALARM(), 3250164},
      {"STCALDATALIST", __GET_GLOBAL_STCALDATALIST(), 3254480},
      {"label with a run of X", __GET_GLOBAL_FB_SWITCHAXISCONTROLTXXXXXXXXXXXXXXXXXXX(), 3253732},
      {"G_TECHDATA", __GET_GLOBAL_G_TECHDATA(), 3499592},
      {"QTRDATAMONITORINST", __GET_GLOBAL_QTRDATAMONITORINST(), 3514476},
      {"HLAYERARROBJ", __GET_GLOBAL_HLAYERARROBJ(), 3577512},
      {"CURUSELAYEROBJ", __GET_GLOBAL_CURUSELAYEROBJ(), 3614500},
      {"G_BHMISTART_UP", __GET_GLOBAL_G_BHMISTART_UP(), 3620687},
      {"STATUSFB", __GET_GLOBAL_STATUSFB(), 3621536},
      {"G_DVERSION, declared first", __GET_GLOBAL_G_DVERSION(), 3646504},
      {"the last cell", __GET_GLOBAL_G_BIPHOTOELECTRICITYFINDEDGEFILTER(), 3646570},
      {"RESOURCE0 G_BHIGHTF_CLAMPDONE", __GET_GLOBAL_G_BHIGHTF_CLAMPDONE(), 3107036},
      {"RESOURCE0 ZEROFOCUSARROBJ", __GET_GLOBAL_ZEROFOCUSARROBJ(), 3208788},
      {"block G_FLYCUTMASTERRESET, the first", __GET_GLOBAL_G_FLYCUTMASTERRESET(), 3646572},
      {"block MACHINESSTATERINGBUFFER", __GET_GLOBAL_MACHINESSTATERINGBUFFER(), 3656640},
      {"block R142", __GET_GLOBAL_R142(), 3664440},
      {"block G_ZMOVEABS", __GET_GLOBAL_G_ZMOVEABS(), 3664452},
      {"block G_FLYCUTMASTEROVERRIDE, the last", __GET_GLOBAL_G_FLYCUTMASTEROVERRIDE(), 3713308},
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

// The axis handle is the NC kernel's own AXIS_REF: 156 value bytes, the flags byte at 156 of its cell.
TEST(PlcCells, AxisRefCellHoldsTheKernelsAxisHandleWithItsFlagsBehindIt) {
  SegmentBuffer seg(0xA5);
  const uint32_t cell = 3246812;  // AXIS_Z
  AXIS_REF none{};
  none.NCADDR = NC_NO_AXIS;
  __INIT_GLOBAL_AXIS_Z(&none);
  EXPECT_EQ(seg.get<int32_t>(cell + 152), 100) << "NCADDR";
  EXPECT_EQ(seg.get<int32_t>(cell + 0), 0) << "PLCTONC.MASTERID";
  EXPECT_EQ(seg.get<uint8_t>(cell + 156), 0xA5) << "flags untouched";
  EXPECT_EQ(__GET_GLOBALFLAGS_AXIS_Z(), 0xA5);
  EXPECT_EQ(__IS_GLOBAL_AXIS_Z_FORCED(), 0);

  seg.put<uint8_t>(cell + 156, PLC_FLAG_FORCED);
  seg.put<double>(cell + 20 + 36, 12.5);  // the kernel's mirror: NCTOPLC.ACTPOS
  EXPECT_EQ(__IS_GLOBAL_AXIS_Z_FORCED(), 2);
  EXPECT_EQ(__GET_GLOBAL_AXIS_Z()->NCTOPLC.ACTPOS, 12.5) << "reads are not gated";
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

// A located array's record lies in module memory; a block in the segment reaches it by an offset
// into the module area and each element by its own reference into the located variables. Writes
// are guarded by the array's own flags byte.
TEST(PlcCells, LocatedArrayIsReachedThroughTheModuleArea) {
  SegmentBuffer seg;
  struct Area {
    __IEC__S__ARRAY_OF_BOOL_11_t before;
    __IEC__S__ARRAY_OF_INT_11_t axes;
  };
  static Area area{};
  plc_bind_module_area(&area, sizeof area);
  area.axes.value.table[3] = SegmentRef<INT>::of(reinterpret_cast<INT*>(__ID0_0));

  IecRef<_S__ARRAY_OF_INT_11, ModuleRef> ref{};  // the block's reference, bound by __GET_GLOBAL_
  ref.value = ModuleRef<_S__ARRAY_OF_INT_11>::of(&area.axes.value);
  EXPECT_EQ(ref.value.offset, sizeof(area.before));
  *ref.value->table[3] = 42;
  EXPECT_EQ(seg.get<int16_t>(3713680 + 24), 42);

  IecRef<INT> element{};
  element.value = ref.value->table[3];
  area.axes.flags = PLC_FLAG_FORCED;
  plc_guarded_store(element, area.axes.flags, INT{7});
  EXPECT_EQ(seg.get<int16_t>(3713680 + 24), 42) << "blocked by the array's flags";
  area.axes.flags = 0;
  plc_guarded_store(element, area.axes.flags, INT{7});
  EXPECT_EQ(seg.get<int16_t>(3713680 + 24), 7);
  plc_bind_module_area(nullptr, 0);
}

// A reference is a word of the segment that anyone attached to it can write: one whose target does
// not lie wholly inside the segment (or the module area) reaches a scratch value of the module, so a
// store through it changes nothing of the segment and nothing beyond it.
TEST(PlcCells, AReferenceOutsideItsSegmentOrAreaReachesNothingThere) {
  SegmentBuffer seg;
  const uint32_t last_lreal = PLC_SEGMENT_BYTES - sizeof(LREAL);
  const struct {
    uint32_t offset;
    bool inside;
  } cases[] = {{4, true},
               {last_lreal, true},
               {last_lreal + 1, false},
               {PLC_SEGMENT_BYTES, false},
               {PLC_SEGMENT_BYTES + 4096, false},
               {0x80000000u, false},
               {0xFFFFFFFFu, false}};
  const std::vector<uint8_t> before(seg.bytes(), seg.bytes() + PLC_SEGMENT_BYTES);
  for (const auto& c : cases) {
    IecRef<LREAL> ref{};
    ref.value.offset = c.offset;
    const uint32_t refused = plc_refused_references;
    const uint8_t* target = reinterpret_cast<const uint8_t*>(ref.value.get());
    const bool in_segment = target >= seg.bytes() && target + sizeof(LREAL) <= seg.bytes() + PLC_SEGMENT_BYTES;
    EXPECT_EQ(in_segment, c.inside) << c.offset;
    EXPECT_EQ(plc_refused_references - refused, c.inside ? 0u : 1u) << c.offset;
    plc_guarded_store(ref, 0, LREAL{42.0});
    if (c.inside) EXPECT_EQ(seg.get<LREAL>(c.offset), 42.0) << c.offset;
  }
  for (uint32_t at = 0; at < PLC_SEGMENT_BYTES; ++at)
    if ((at < 4 || at >= 12) && at < last_lreal) ASSERT_EQ(seg.bytes()[at], before[at]) << at;

  // The module area: a reference past its end, or straddling it, leads to the scratch value as well.
  struct Area {
    LREAL a, b;
  };
  static Area area{};
  plc_bind_module_area(&area, sizeof area);
  for (const uint32_t offset : {0u, 8u, 9u, 16u, 0xFFFFFFF8u}) {
    IecRef<LREAL, ModuleRef> ref{};
    ref.value.offset = offset;
    const auto* target = reinterpret_cast<const uint8_t*>(ref.value.get());
    const auto* base = reinterpret_cast<const uint8_t*>(&area);
    EXPECT_EQ(target >= base && target + sizeof(LREAL) <= base + sizeof area, offset <= 8u) << offset;
  }
  plc_bind_module_area(nullptr, 0);
}

}  // namespace
