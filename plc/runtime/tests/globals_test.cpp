#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>

#include "global_table.h"
#include "segment_buffer.h"

namespace {

std::vector<GlobalRow> all_rows() {
  std::vector<GlobalRow> rows = configuration_rows();
  rows.insert(rows.end(), resource_rows().begin(), resource_rows().end());
  return rows;
}

TEST(PlcGlobals, ConfigurationHasItsGlobalsOnceEachWithDistinctLocatedVariables) {
  const auto& rows = configuration_rows();
  int kinds[3] = {};
  std::set<std::string> names;
  for (const auto& r : rows) {
    ++kinds[r.kind];
    EXPECT_TRUE(names.insert(r.name).second) << r.name << " declared twice";
  }
  EXPECT_EQ(rows.size(), 2340u);
  EXPECT_EQ(kinds[GlobalRow::cell], 1442);
  EXPECT_EQ(kinds[GlobalRow::located], 752);
  EXPECT_EQ(kinds[GlobalRow::block], 146);
  EXPECT_STREQ(rows.front().name, "G_DVERSION");

  SegmentBuffer seg;
  std::set<const void*> variables;
  for (const auto& r : rows)
    if (r.kind == GlobalRow::located) EXPECT_TRUE(variables.insert(r.located_variable()).second) << r.name;
}

// Cells and instances sorted by place: each starts at a multiple of its alignment behind the end of
// the one before; cells stay in the cell region, instances fill the block region to its end.
TEST(PlcGlobals, CellsAndInstancesLieInTheirRegionsWithoutOverlap) {
  std::vector<GlobalRow> placed;
  for (const auto& r : all_rows())
    if (r.kind != GlobalRow::located) placed.push_back(r);
  std::sort(placed.begin(), placed.end(), [](const GlobalRow& a, const GlobalRow& b) { return a.offset < b.offset; });

  for (size_t i = 0; i < placed.size(); ++i) {
    const GlobalRow& r = placed[i];
    EXPECT_EQ(r.offset % r.align, 0u) << r.name << " aligned";
    if (r.kind == GlobalRow::cell) {
      EXPECT_GE(r.offset, PLC_CELLS_OFFSET) << r.name;
      EXPECT_LE(r.offset + r.cell_bytes, PLC_BLOCKS_OFFSET) << r.name;
    } else {
      EXPECT_GE(r.offset, PLC_BLOCKS_OFFSET) << r.name;
    }
    if (i + 1 < placed.size())
      EXPECT_LE(r.offset + r.cell_bytes, placed[i + 1].offset) << r.name << " overlaps " << placed[i + 1].name;
  }
  EXPECT_STREQ(placed.front().name, "G_BHIGHTF_CLAMPDONE");
  const GlobalRow* last_cell = nullptr;
  for (const auto& r : placed)
    if (r.kind == GlobalRow::cell) last_cell = &r;
  EXPECT_STREQ(last_cell->name, "G_BIPHOTOELECTRICITYFINDEDGEFILTER");
  EXPECT_EQ(last_cell->offset, 3646570u);
  EXPECT_STREQ(placed.back().name, "G_FLYCUTMASTEROVERRIDE");
  EXPECT_EQ(placed.back().offset + placed.back().cell_bytes, PLC_MOMERY_BYTES) << "the last instance ends the record";

  uint32_t instance_bytes = 0;
  for (const auto& r : placed)
    if (r.kind == GlobalRow::block) instance_bytes += r.cell_bytes;
  EXPECT_EQ(instance_bytes, PLC_BLOCKS_BYTES) << "the instances fill the block region without a hole";
}

// Every accessor of every global, over a segment that held something before: the getter gives the
// place, the initialiser writes exactly the value's bytes there, the flags accessors read the flags
// byte right behind the value (a located global's own record, which is module memory, for the others).
TEST(PlcGlobals, EveryAccessorReachesItsOwnGlobal) {
  SegmentBuffer seg(0xA5);
  std::vector<uint8_t> source(sizeof(ST_CALIBRATEDATA));
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);

  for (const auto& r : all_rows()) {
    SCOPED_TRACE(std::string(r.scope) + "__" + r.name);
    const uint8_t* value = static_cast<const uint8_t*>(r.get());
    switch (r.kind) {
      case GlobalRow::block:
        EXPECT_EQ(value, seg.bytes() + r.offset);
        continue;
      case GlobalRow::located:
        ASSERT_NE(r.located_variable(), nullptr);
        EXPECT_EQ(value, r.located_variable());
        EXPECT_EQ(r.flags(), 0);
        EXPECT_EQ(r.forced(), 0);
        break;
      case GlobalRow::cell: {
        ASSERT_EQ(value, seg.bytes() + r.offset);
        uint8_t& flags = seg.bytes()[r.offset + r.value_bytes];
        flags = PLC_FLAG_FORCED | PLC_FLAG_KEEP;
        EXPECT_EQ(r.flags(), 0x03);
        EXPECT_EQ(r.forced(), 2);
        flags = PLC_FLAG_KEEP | PLC_FLAG_RETAIN;
        EXPECT_EQ(r.flags(), 0x05);
        EXPECT_EQ(r.forced(), 0);
        break;
      }
    }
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
  };
  for (const auto& c : cases) EXPECT_EQ(c.global, c.variable) << c.name;
  EXPECT_NE(cases[0].global, cases[1].global);
  EXPECT_NE(cases[2].global, cases[3].global);
}

}  // namespace
