/*
 * Checks the layout of the PLC segment against fixed byte offsets, so a shifted field or a
 * reordered variable list fails here. Constructing a SegmentBuffer fills heap storage and then
 * points the module's global pointers into it; the tests compare those pointers, or bytes read by
 * offset, with the expected numbers. The binding is process-wide: the globals refer to the buffer
 * bound last, so the relocation test depends on the order in which it builds, copies and rebinds
 * its two buffers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "segment_buffer.h"

namespace {

// Slot of each located variable: its place in the located-variable order (PINMOMERY, the HAL pins).
enum LocatedSlot {
// An entry becomes one enumerator without a value, so its number is its position in the list, and
// inserting an entry moves those after it.
#define PLC_LOCATED_VARIABLE(addr, T) slot_##addr,
#include "plc/runtime/located_variables.inc"
  located_variables
};
static_assert(slot_IX0_0 == 0 && slot_QW0_14 == 752 && slot_IX8_29 == 1403 && slot_QX8_22 == 1425 &&
                  located_variables == 1426,
              "the configuration's 752 located variables, then the resource's");

// Subtracts addresses, so p must point into seg's storage, which means seg must be the buffer
// bound last.
uint32_t offset_of(const void* p, SegmentBuffer& seg) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - seg.bytes());
}

TEST(PlcSegment, BindsEveryModulePointerAtItsOffset) {
  SegmentBuffer seg;
  EXPECT_EQ(static_cast<void*>(ALLMOMERY), seg.bytes());
  EXPECT_EQ(static_cast<void*>(PLCSTRUCT), seg.bytes());
  EXPECT_EQ(offset_of(PlcTOCncMControl, seg), 3168720u);
  EXPECT_EQ(offset_of(__IX0_0, seg), 3713680u);
  EXPECT_EQ(offset_of(__IX0_1, seg), 3713681u);
  EXPECT_EQ(offset_of(__IL0_1, seg), 3713692u);
  EXPECT_EQ(offset_of(__ID0_0, seg), 3713704u);
  EXPECT_EQ(offset_of(__ID0_01, seg), 3713708u);
  EXPECT_EQ(offset_of(__QW0_14, seg), 3713680u + 1890) << "the resource's first located variable";
  EXPECT_EQ(offset_of(__QX8_22, seg), 3717162u) << "the last located variable";
  EXPECT_NE(static_cast<void*>(__ID0_0), static_cast<void*>(__ID0_01));
}

// Inputs (%I) and outputs (%Q) by IEC type: what the HAL pins of the process image will be.
TEST(PlcSegment, ProcessImageHas800InputsAnd626OutputsByType) {
  std::map<std::pair<char, std::string>, int> count;
// Stringizing keeps the type name as written, so IEC types that share one C++ representation are
// still counted apart.
#define PLC_LOCATED_VARIABLE(addr, T) ++count[{#addr[0], #T}];
#include "plc/runtime/located_variables.inc"
  const std::map<std::pair<char, std::string>, int> want = {
      {{'I', "BOOL"}, 503}, {{'Q', "BOOL"}, 337}, {{'I', "SINT"}, 1},   {{'Q', "SINT"}, 2},    {{'I', "INT"}, 135},
      {{'Q', "INT"}, 82},   {{'I', "DINT"}, 24},  {{'Q', "DINT"}, 18},  {{'Q', "USINT"}, 1},   {{'I', "BYTE"}, 6},
      {{'I', "UINT"}, 13},  {{'Q', "UINT"}, 7},   {{'I', "WORD"}, 12},  {{'Q', "WORD"}, 3},    {{'I', "UDINT"}, 50},
      {{'Q', "UDINT"}, 20}, {{'I', "DWORD"}, 19}, {{'Q', "DWORD"}, 7},  {{'I', "REAL"}, 3},    {{'Q', "REAL"}, 1},
      {{'I', "LREAL"}, 34}, {{'Q', "LREAL"}, 148}};
  EXPECT_EQ(count, want);
}

TEST(PlcSegment, BindingSetsTheChannelStartValuesAndClearsNothingElse) {
  // The 0xA5 fill is written before bind() runs, so a field that still reads 0xA5 was left alone,
  // while a 0 or -1 was stored by the binding.
  SegmentBuffer seg(0xA5);
  for (int k = 0; k < PLC_SCOPE_CHANNELS; ++k) {
    const uint32_t ch = 3717172 + 16028u * k;
    EXPECT_EQ(seg.get<uint32_t>(ch + 0), 0u);
    EXPECT_EQ(seg.get<int16_t>(ch + 4), 0);
    EXPECT_EQ(seg.get<int16_t>(ch + 6), -1);
    EXPECT_EQ(seg.get<uint32_t>(ch + 8), 0xA5A5A5A5u) << "haloffset is kept";
    EXPECT_EQ(seg.get<int16_t>(ch + 16012), -1);
    EXPECT_EQ(seg.get<int16_t>(ch + 16014), -1);
    EXPECT_EQ(seg.get<int16_t>(ch + 16016), 0);
    EXPECT_EQ(seg.get<int32_t>(ch + 16020), 0);
    EXPECT_EQ(seg.get<uint32_t>(ch + 16024), 0xA5A5A5A5u) << "nowchangeindex_1 is kept";
  }
  // Channel 9 starts at 3717172 + 9 * 16028 = 3861424, and 16012 bytes further is 3877436.
  EXPECT_EQ(seg.get<int16_t>(3877436), -1) << "channel 9 readflag";
  EXPECT_EQ(seg.get<uint32_t>(3877452), 0xA5A5A5A5u) << "scopereadFlag";
  EXPECT_EQ(seg.get<uint32_t>(3717164), 0xA5A5A5A5u) << "singleflag";
  EXPECT_EQ(seg.get<uint32_t>(3717168), 0xA5A5A5A5u) << "timeflag";
  EXPECT_EQ(seg.get<uint8_t>(3168720 + 40000), 0xA5) << "flags byte of M";
  EXPECT_EQ(seg.get<uint8_t>(3713680), 0xA5) << "located variables";
}

// A reference stored in the segment is an offset: it still designates its global when the segment
// is mapped at another address (another process, or a reload).
TEST(PlcSegment, ReferencesInTheSegmentFollowTheSegmentToAnotherAddress) {
  SegmentBuffer first;
  auto& ref = first.record<__IEC_LREAL_p>(PLC_INSTANCE1_OFFSET + 64);  // a block's reference in the program
  ref.value = SegmentRef<LREAL>::of(__GET_GLOBAL_G_DVERSION());
  ref.flags = 0;
  const LREAL version = 26535.0;
  __INIT_GLOBAL_G_DVERSION(&version);

  // Constructing second moves the module pointers to it while first stays alive, so the two
  // segments cannot share an address.
  SegmentBuffer second;
  std::memcpy(second.bytes(), first.bytes(), PLC_SEGMENT_BYTES);
  second.bind();
  auto& moved = second.record<__IEC_LREAL_p>(PLC_INSTANCE1_OFFSET + 64);
  // The reference was made while first was bound, yet it must resolve into second, at the global's
  // offset 3646504.
  EXPECT_EQ(static_cast<void*>(moved.value.get()), second.bytes() + 3646504);
  EXPECT_EQ(*moved.value, 26535.0);
}

}  // namespace
