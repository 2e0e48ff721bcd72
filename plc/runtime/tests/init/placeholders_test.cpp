// The initialisation as the module links it: the IEC standard and motion blocks from their
// libraries, the machine-state ring and the programs from the program library (whose own tests
// check the program instances member by member).
#include <gtest/gtest.h>

#include <string>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/config_init.h"
#include "start_state.h"

// The records of the standard library fill the room their global instances have in PLC memory.
PLC_CHECK_BLOCK_ROOM(TON);
PLC_CHECK_BLOCK_ROOM(R_TRIG);

namespace {

TEST(ConfigInitAsLinked, GlobalsStartTimersEdgesMotionBlocksAndTheRingAreInitialised) {
  SegmentBuffer seg(0x5A);  // keep bit clear, force bit set in every flags byte
  config_init__();
  expect_start_state(seg, 0x5A);

  for (const auto& r : configuration_rows()) {
    if (r.kind != GlobalRow::block) continue;
    const std::string type = r.type;
    if (type == "TON") {
      const TON& t = *static_cast<const TON*>(r.get());
      EXPECT_EQ(t.EN.value, 1) << r.name;
      EXPECT_EQ(t.ENO.value, 1) << r.name;
      EXPECT_EQ(t.IN.value | t.Q.value | t.PREV_IN.value | t.STATE.value, 0) << r.name;
      EXPECT_EQ(t.PT.value.tv_sec | t.PT.value.tv_nsec | t.ET.value.tv_sec | t.START_TIME.value.tv_nsec, 0) << r.name;
      for (IEC_BYTE f : {t.EN.flags, t.ENO.flags, t.IN.flags, t.PT.flags, t.Q.flags, t.ET.flags, t.STATE.flags,
                         t.PREV_IN.flags, t.CURRENT_TIME1.flags, t.START_TIME.flags})
        EXPECT_EQ(f, 0x5A) << r.name << ": no flags byte changes";
    } else if (type == "R_TRIG") {
      const R_TRIG& e = *static_cast<const R_TRIG*>(r.get());
      EXPECT_EQ(e.EN.value & e.ENO.value, 1) << r.name;
      EXPECT_EQ(e.CLK.value | e.Q.value | e.M.value, 0) << r.name;
      EXPECT_EQ(e.M.flags, 0x5A | PLC_FLAG_RETAIN) << "the edge memory carries the retain mark";
      for (IEC_BYTE f : {e.EN.flags, e.ENO.flags, e.CLK.flags, e.Q.flags}) EXPECT_EQ(f, 0x5A) << r.name;
    } else if (type.rfind("MC_", 0) == 0) {  // member by member in the motion blocks' own test
      EXPECT_EQ(seg.bytes()[r.offset], 1) << r.name << ": EN";
      EXPECT_EQ(seg.bytes()[r.offset + 1], 0x5A) << r.name << ": EN flags";
      EXPECT_EQ(seg.bytes()[r.offset + 2], 1) << r.name << ": ENO";
    } else if (type == "FB_MACHINESTATERINGBUFFER") {
      EXPECT_EQ(seg.get<BOOL>(r.offset), 1) << r.name << ": EN";
      EXPECT_EQ(seg.get<DINT>(r.offset + 464), 100) << r.name << ": MAXLENGTH";
      for (uint32_t at : {4u, 60u, 256u, 456u, 472u, 480u, 528u}) EXPECT_EQ(seg.get<DINT>(r.offset + at), 0) << r.name << " at " << at;
    } else {
      for (uint32_t i = 0; i < r.cell_bytes; ++i) ASSERT_EQ(seg.bytes()[r.offset + i], 0x5A) << r.name << " byte " << i;
    }
  }
}

}  // namespace
