/*
 * Checks the table of PLC globals against the memory layout and against the accessors belonging to
 * each name. The first three tests walk the rows: one counts them and looks for duplicates, one
 * sorts cells and instances by offset and follows a running end through the segment, and one calls
 * the functions stored in the rows. The last three pick single globals and follow addresses,
 * references and flag-guarded writes by hand. Rows hold functions instead of addresses, so a place
 * is looked up at the call, and the tests that look one up create their SegmentBuffer first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>

#include "global_table.h"
#include "segment_buffer.h"

namespace {

// Rounds up by integer division, so align must not be 0: 13 with align 8 gives 20 / 8 * 8 = 16,
// while 16 stays 16.
uint32_t align_up(uint32_t at, uint32_t align) { return (at + align - 1) / align * align; }

TEST(PlcGlobals, EachGlobalIsDeclaredOnceAndEveryLocatedVariableBelongsToOneGlobal) {
  const struct {
    const std::vector<GlobalRow>& rows;
    size_t count;
    int cells, located, blocks, arrays;
  } scopes[] = {{configuration_rows(), 2340, 1442, 752, 146, 0}, {resource_rows(), 822, 258, 553, 0, 11}};
  // One set serves both scopes, so a resource global that repeats a configuration name fails as
  // well.
  std::set<std::string> names;
  for (const auto& s : scopes) {
    // Indexed by GlobalRow::Kind, whose four values run from 0 to 3; a further kind needs a larger
    // array here.
    int kinds[4] = {};
    for (const auto& r : s.rows) {
      ++kinds[r.kind];
      EXPECT_TRUE(names.insert(r.name).second) << r.name << " declared twice";
    }
    EXPECT_EQ(s.rows.size(), s.count);
    EXPECT_EQ(kinds[GlobalRow::cell], s.cells);
    EXPECT_EQ(kinds[GlobalRow::located], s.located);
    EXPECT_EQ(kinds[GlobalRow::block], s.blocks);
    EXPECT_EQ(kinds[GlobalRow::located_array], s.arrays);
  }
  EXPECT_STREQ(configuration_rows().front().name, "G_DVERSION");

  SegmentBuffer seg;
  std::set<const void*> variables;
  for (const auto& r : all_rows()) {
    // Cells and blocks carry a null variable function, so their element count of 0 also keeps it
    // from being called.
    const int elements = r.kind == GlobalRow::located_array ? 11 : r.kind == GlobalRow::located ? 1 : 0;
    for (int i = 0; i < elements; ++i) EXPECT_TRUE(variables.insert(r.variable(i)).second) << r.name << " " << i;
  }
  // 752 + 553 located globals plus 11 arrays of 11 elements: 1305 + 121 = 1426.
  EXPECT_EQ(variables.size(), 1426u) << "every located variable has its global";
}

// Cells and instances sorted by place: each starts at the first multiple of its alignment behind the
// one before, so the only room left between them is alignment padding; the cells fill their region
// from its start, the instances the block region to the end of the record.
TEST(PlcGlobals, CellsAndInstancesFillTheirRegionsWithOnlyAlignmentPadding) {
  std::vector<GlobalRow> placed;
  for (const auto& r : all_rows())
    if (r.kind == GlobalRow::cell || r.kind == GlobalRow::block) placed.push_back(r);
  std::sort(placed.begin(), placed.end(), [](const GlobalRow& a, const GlobalRow& b) { return a.offset < b.offset; });
  ASSERT_EQ(placed.size(), 1700u + 146u);

  uint32_t end = PLC_CELLS_OFFSET;
  for (const auto& r : placed) {
    // True only at the first instance: after it, end lies beyond PLC_BLOCKS_OFFSET. Setting end to
    // the region start keeps a wrong cell end from being reported a second time as a misplaced
    // instance.
    if (r.kind == GlobalRow::block && end <= PLC_BLOCKS_OFFSET) {
      EXPECT_EQ(end, PLC_BLOCKS_OFFSET) << "the cells end where the instances begin";
      end = PLC_BLOCKS_OFFSET;
    }
    EXPECT_EQ(r.offset % r.align, 0u) << r.name << " aligned";
    // Equality catches both errors: with end 13 and align 8 only 16 passes, a smaller offset
    // overlaps and 24 leaves a hole.
    EXPECT_EQ(r.offset, align_up(end, r.align)) << r.name << ": overlap or a hole before it";
    // The maximum keeps end from moving back when a short entry lies inside a longer one, so later
    // entries are measured from the furthest byte used.
    end = std::max(end, r.offset + r.cell_bytes);
  }
  EXPECT_EQ(end, PLC_MOMERY_BYTES) << "the last instance ends the record";

  const auto at = [&](const char* name) {
    return std::find_if(placed.begin(), placed.end(), [&](const GlobalRow& r) { return std::string(r.name) == name; });
  };
  EXPECT_EQ(at("G_BHIGHTF_CLAMPDONE"), placed.begin()) << "the first cell";
  EXPECT_EQ(at("G_BIPHOTOELECTRICITYFINDEDGEFILTER") + 1, at("G_FLYCUTMASTERRESET")) << "last cell, first instance";
  EXPECT_EQ(at("G_FLYCUTMASTEROVERRIDE") + 1, placed.end()) << "the last instance";
}

// Every accessor of every global, over a segment that held something before: the getter gives the
// place, the initialiser writes exactly the value's bytes there, the flags accessors read the flags
// byte right behind the value (a located global's own record, module memory, for the others).
TEST(PlcGlobals, EveryAccessorReachesItsOwnGlobal) {
  SegmentBuffer seg(0xA5);
  // Must be at least as long as the largest value_bytes of the initialised rows, because the
  // initialiser and memcmp read that many bytes from it.
  std::vector<uint8_t> source(sizeof(ST_CALIBRATEDATA));
  // Gives 1, 8, 15, 22 and so on; neighbouring bytes differ, so a shifted or shortened copy shows
  // up.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);

  for (const auto& r : all_rows()) {
    SCOPED_TRACE(std::string(r.scope) + "__" + r.name);
    const uint8_t* value = static_cast<const uint8_t*>(r.get());
    switch (r.kind) {
      case GlobalRow::block:
        EXPECT_EQ(value, seg.bytes() + r.offset);
        // Blocks and located arrays have no initialiser in their row, so they skip the part behind
        // the switch, which would call a null pointer.
        continue;
      case GlobalRow::located_array:
        for (int i = 0; i < 11; ++i) EXPECT_EQ(r.element(i), r.variable(i)) << "element " << i;
        EXPECT_EQ(r.flags(), 0);
        EXPECT_EQ(r.forced(), 0);
        continue;
      case GlobalRow::located:
        // Without this, a null getter result would match a null variable and pass the next check.
        ASSERT_NE(r.variable(0), nullptr);
        EXPECT_EQ(value, r.variable(0));
        EXPECT_EQ(r.flags(), 0);
        EXPECT_EQ(r.forced(), 0);
        break;
      case GlobalRow::cell: {
        ASSERT_EQ(value, seg.bytes() + r.offset);
        uint8_t& flags = seg.bytes()[r.offset + r.value_bytes];
        // The two combinations read back as 0x03 and 0x05, and the forced accessor returns the
        // masked bit itself, 2, not 1.
        flags = PLC_FLAG_FORCED | PLC_FLAG_KEEP;
        EXPECT_EQ(r.flags(), 0x03);
        EXPECT_EQ(r.forced(), 2);
        flags = PLC_FLAG_KEEP | PLC_FLAG_RETAIN;
        EXPECT_EQ(r.flags(), 0x05);
        EXPECT_EQ(r.forced(), 0);
        break;
      }
    }
    // For a cell this is the flags byte, still 0x05 from above, so the initialiser is also shown
    // to write although flags are set.
    const uint8_t after = value[r.value_bytes];
    r.init(source.data());
    EXPECT_EQ(std::memcmp(value, source.data(), r.value_bytes), 0) << "the initialiser writes the whole value";
    EXPECT_EQ(value[r.value_bytes], after) << "and nothing behind it";
  }
}

// An address is a name: fields count as written, leading zeros included.
TEST(PlcGlobals, AddressesThatReadAsOneNumberAreTwoVariables) {
  SegmentBuffer seg;
  static_assert(std::is_same<decltype(__GET_GLOBAL_G_NIZSENSORVALUE_VKT300()), UDINT*>::value, "%ID0.01");
  static_assert(std::is_same<decltype(__GET_GLOBAL_G_FIDRIVERVELCITY_Y()), REAL*>::value, "%ID0.1");
  static_assert(std::is_same<decltype(__GET_GLOBAL_G_NTON_FROGLEAPOPENGASET()), LREAL*>::value, "%QL4.16");
  static_assert(std::is_same<decltype(__GET_GLOBAL_M63P7NUM()), LREAL*>::value, "%QL4.016");
  const struct {
    const char* name;
    const void* global;
    const void* variable;
  } cases[] = {
      {"G_NIZSENSORVALUE_VKT300", __GET_GLOBAL_G_NIZSENSORVALUE_VKT300(), __ID0_01},
      {"G_FIDRIVERVELCITY_Y", __GET_GLOBAL_G_FIDRIVERVELCITY_Y(), __ID0_1},
      {"G_NTON_FROGLEAPOPENGASET", __GET_GLOBAL_G_NTON_FROGLEAPOPENGASET(), __QL4_16},
      {"M63P7NUM", __GET_GLOBAL_M63P7NUM(), __QL4_016},
      {"G_NOHEART_BEAT", __GET_GLOBAL_G_NOHEART_BEAT(), seg.bytes() + PLC_PINMOMERY_OFFSET + 98},
      {"G_CONFIGLISTENDO_1", __GET_GLOBAL_G_CONFIGLISTENDO_1(), __QL99_0200},
      {"G_CONFIGLISTENDO_72", __GET_GLOBAL_G_CONFIGLISTENDO_72(), __QL99_0271},
      {"G_USERDEFINEOUTPUTDO_1", __GET_GLOBAL_G_USERDEFINEOUTPUTDO_1(), __QX99_0600},
      {"G_USERDEFINEOUTPUTDO_96", __GET_GLOBAL_G_USERDEFINEOUTPUTDO_96(), __QX99_0695},
      {"G_CONFIGMONITORDO_704, an input", __GET_GLOBAL_G_CONFIGMONITORDO_704(), __IX99_0704},
      {"G_OUTCYCLEZRELMOVESTATES, the resource's first", __GET_GLOBAL_G_OUTCYCLEZRELMOVESTATES(),
       seg.bytes() + PLC_PINMOMERY_OFFSET + 1890},
      {"G_FIDRIVERTORQUEARR element 9", __GET_GLOBAL_G_FIDRIVERTORQUEARR()->table[9].get(), __IW6077_0__9},
      {"G_BIAXISPOSLIMITARR element 10", __GET_GLOBAL_G_BIAXISPOSLIMITARR()->table[10].get(), __IX98_1__10},
  };
  for (const auto& c : cases) EXPECT_EQ(c.global, c.variable) << c.name;
  // The loop would also pass if both names and both variables had collapsed into one address;
  // these two checks rule that out.
  EXPECT_NE(cases[0].global, cases[1].global);
  EXPECT_NE(cases[2].global, cases[3].global);
}

// A block reaches a located array through an offset into the module area; writes to an element go
// to its located variable and are guarded by the array's own flags byte, which nothing sets.
TEST(PlcGlobals, LocatedArraysLieInTheModuleAreaAndReachTheirVariables) {
  SegmentBuffer seg;
  IecRef<_S__ARRAY_OF_LREAL_11, ModuleRef> ref{};
  ref.value = ModuleRef<_S__ARRAY_OF_LREAL_11>::of(__GET_GLOBAL_G_FOMAXTORQUEARR());
  EXPECT_EQ(ref.value.get(), __GET_GLOBAL_G_FOMAXTORQUEARR());
  IecRef<LREAL> element{};
  // Element 4 is itself a reference, so the store below lands in __QL6072_0__4 and not in the
  // table.
  element.value = ref.value->table[4];
  plc_guarded_store(element, __GET_GLOBALFLAGS_G_FOMAXTORQUEARR(), 150.0);
  EXPECT_EQ(*__QL6072_0__4, 150.0);
  EXPECT_EQ(__IS_GLOBAL_G_FOMAXTORQUEARR_FORCED(), 0);
}

// The resource's cells carry the same flags byte as the configuration's.
TEST(PlcGlobals, AResourceCellsFlagsBlockProgramWritesWhateverBitIsSet) {
  SegmentBuffer seg;
  const uint32_t at = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(__GET_GLOBAL_G_NAXISNUM()) - seg.bytes());
  __IEC_INT_p ref{};
  ref.value = SegmentRef<INT>::of(__GET_GLOBAL_G_NAXISNUM());
  const struct {
    IEC_BYTE flags, forced;
    bool written;
  } cases[] = {{0x00, 0, true}, {0x01, 0, false}, {0x02, 2, false}, {0x04, 0, false}};
  // Each round puts 10 back first, so a result of 11 can only come from this round's write. Flags
  // 0x01 and 0x04 report forced as 0 yet still leave 10: an unforced global is not necessarily
  // writable.
  for (const auto& c : cases) {
    seg.put<INT>(at, 10);
    // The flags byte follows the two bytes of the INT value, hence at + 2.
    seg.put<uint8_t>(at + 2, c.flags);
    EXPECT_EQ(__IS_GLOBAL_G_NAXISNUM_FORCED(), c.forced) << int(c.flags);
    PLC_SET_GLOBAL(G_NAXISNUM, ref, INT{11});
    EXPECT_EQ(*__GET_GLOBAL_G_NAXISNUM(), c.written ? 11 : 10) << int(c.flags);
  }
}

}  // namespace
