// The start-state initialisation, with recording stand-ins for the block and program initialisations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_block_inits.h"
#include "start_state.h"

namespace {

struct InitCall {
  std::string type;
  const uint8_t* instance;
  BOOL retain;
};
std::vector<InitCall> calls;
std::function<void(const InitCall&)> on_init;  // runs inside each recorded initialisation

void record(const char* type, const void* instance, BOOL retain) {
  calls.push_back({type, static_cast<const uint8_t*>(instance), retain});
  if (on_init) on_init(calls.back());
}

}  // namespace

#define PLC_RECORD_BLOCK_INIT(B, bytes) \
  void B##_init__(B* data__, BOOL retain) { record(#B, data__, retain); }
PLC_BLOCK_TYPES(PLC_RECORD_BLOCK_INIT)
void PRG_Q7MVERSION2_init__(PRG_Q7MVERSION2* data__, BOOL retain) { record("PRG_Q7MVERSION2", data__, retain); }
void PRG_Q7MVERSION2EXT_init__(PRG_Q7MVERSION2EXT* data__, BOOL retain) { record("PRG_Q7MVERSION2EXT", data__, retain); }
void PRG_CNCPIN_init__(PRG_CNCPIN* data__, BOOL retain) { record("PRG_CNCPIN", data__, retain); }

namespace {

struct ConfigInit : ::testing::Test {
  void SetUp() override {
    calls.clear();
    on_init = nullptr;
  }
  void TearDown() override { on_init = nullptr; }
};

// A segment that held something before, as a reloaded module finds it.
TEST_F(ConfigInit, EveryGlobalStartsAtItsInitialValueAndNoFlagsByteChanges) {
  SegmentBuffer seg(0xA5);
  config_init__();
  expect_start_state(seg, 0xA5);

  const struct {
    const char* name;
    double got;
    double want;
  } samples[] = {
      {"G_DVERSION", *__GET_GLOBAL_G_DVERSION(), 26535.0},
      {"G_DPLEXAROERSION", *__GET_GLOBAL_G_DPLEXAROERSION(), 2.4214153},
      {"G_NZLIFTSENSORMIN (UDINT)", double(*__GET_GLOBAL_G_NZLIFTSENSORMIN()), 1700000},
      {"G_NPREFECTENDCUTFREQUENCY (DINT)", double(*__GET_GLOBAL_G_NPREFECTENDCUTFREQUENCY()), 5000},
      {"G_BAXISSTOPPOSERRORSET (LREAL)", *__GET_GLOBAL_G_BAXISSTOPPOSERRORSET(), 0.2},
      {"G_NLASEROPENLIGHTDELAYTIME (UINT)", double(*__GET_GLOBAL_G_NLASEROPENLIGHTDELAYTIME()), 50},
      {"MAXQTRMONITORDATA (INT)", double(*__GET_GLOBAL_MAXQTRMONITORDATA()), 1000},
      {"G_BZHOMEDONE", double(*__GET_GLOBAL_G_BZHOMEDONE()), 1},
      {"G_DMINPOSITION", *__GET_GLOBAL_G_DMINPOSITION(), -10.0},
      {"G_DVERSIONBRANCH, a zero global", *__GET_GLOBAL_G_DVERSIONBRANCH(), 0.0},
      {"%QW4.05 G_NOHEART_BEAT", double(*__QW4_05), 58},
      {"%QW0.2", double(*__QW0_2), 5},
      {"%QW0.3", double(*__QW0_3), 50},
      {"G_NAXISNUM", double(*__GET_GLOBAL_G_NAXISNUM()), 10},
      {"G_NTOOLNUMFORZEROFOCUS", double(*__GET_GLOBAL_G_NTOOLNUMFORZEROFOCUS()), -1},
      {"G_BUSERDEFINEALARMLOGIC16", double(*__GET_GLOBAL_G_BUSERDEFINEALARMLOGIC16()), 1},
      {"G_BLOWR_CYLINDERCLAMP_LOGIC", double(*__GET_GLOBAL_G_BLOWR_CYLINDERCLAMP_LOGIC()), 1},
      {"G_FOMAXTORQUEARR element 10", *__GET_GLOBAL_G_FOMAXTORQUEARR()->table[10], 200.0},
      {"%QL6072.0.0", *__QL6072_0__0, 200.0},
  };
  for (const auto& s : samples) EXPECT_EQ(s.got, s.want) << s.name;

  const STRING& label = *__GET_GLOBAL_ZAXISFB_ZAXISABSCONTROL();
  EXPECT_EQ(label.len, 0);
  for (uint8_t b : label.body) ASSERT_EQ(b, 0);
  EXPECT_EQ(__GET_GLOBAL_AXIS_Z()->NCADDR, 0) << "the axis references start all zero";

  // The preset piercing times, with their neighbours zero.
  const struct {
    uint32_t at;
    DINT want;
  } preset[] = {{3499756, 1}, {3510444, 1}, {3499756 - 4, 0}, {3499756 + 4, 0}, {3108900, 1},
                {3129180, 1}, {3108900 + 120, 1}, {3108900 + 116, 0}, {3614708, 1}, {3615308, 1},
                {3615308 + 4, 0}, {3614708 - 4, 0}};
  for (const auto& p : preset) EXPECT_EQ(seg.get<DINT>(p.at), p.want) << "at " << p.at;
}

// A reload runs the initialisation again on what the segment holds: the values come out the same
// whatever was there, and the flags bytes, set from outside, stay.
TEST_F(ConfigInit, AReloadWritesTheSameValuesAndKeepsTheFlags) {
  SegmentBuffer first(0xA5);
  config_init__();
  expect_start_state(first, 0xA5);
  SegmentBuffer second(0x5A);  // no value byte can match the start state under both fills unless written
  config_init__();
  expect_start_state(second, 0x5A);

  second.put<uint8_t>(3646504 + 8, PLC_FLAG_FORCED);  // G_DVERSION forced from outside
  second.put<LREAL>(3646504, 1.0);
  config_init__();
  EXPECT_EQ(*__GET_GLOBAL_G_DVERSION(), 26535.0);
  EXPECT_EQ(__IS_GLOBAL_G_DVERSION_FORCED(), 2) << "still forced after the reload";
}

// The block instances are initialised in declaration order on their own places with retain FALSE,
// each after the globals declared before it hold their values; the programs come last, when every
// global, the resource's included, holds its initial value and the task flags are FALSE.
TEST_F(ConfigInit, InstancesThenProgramsAreInitialisedInOrderOnTheirPlaces) {
  SegmentBuffer seg(0xA5);
  TASK1 = TASK2 = TASK3 = 1;
  std::vector<const GlobalRow*> blocks;
  for (const auto& r : configuration_rows())
    if (r.kind == GlobalRow::block) blocks.push_back(&r);

  int bound_at_first = -1, program_checks = 0;
  on_init = [&](const InitCall& c) {
    if (calls.size() == 1)  // every pointer, the resource's too, is bound before the first value is written
      bound_at_first = __GET_GLOBAL_G_BOSWITCHBACKLOADDONE() != nullptr &&
                       static_cast<void*>(__GET_GLOBAL_G_BHIGHTF_CLAMPDONE()) == seg.bytes() + 3107036 &&
                       static_cast<void*>(__GET_GLOBAL_G_FLYCUTMASTEROVERRIDE()) == seg.bytes() + 3713308;
    if (c.type == "MC_MOVEABSOLUTE" && c.instance == seg.bytes() + 3664452) {  // G_ZMOVEABS, the 10th global
      EXPECT_EQ(*__GET_GLOBAL_G_DVERSION(), 26535.0) << "declared before it";
      EXPECT_EQ(seg.get<uint8_t>(3496572 + 4), 0xA5) << "the label ending its group comes after it";
    }
    if (c.type == "PRG_Q7MVERSION2") {
      ++program_checks;
      expect_start_state(seg, 0xA5);
      EXPECT_EQ(TASK1 | TASK2 | TASK3, 0);
    }
  };
  config_init__();

  ASSERT_EQ(calls.size(), blocks.size() + 3);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(calls[i].type, blocks[i]->type) << blocks[i]->name;
    EXPECT_EQ(calls[i].instance, seg.bytes() + blocks[i]->offset) << blocks[i]->name;
    EXPECT_EQ(calls[i].retain, 0);
  }
  const struct {
    const char* type;
    uint32_t offset;
  } programs[] = {{"PRG_Q7MVERSION2", 14752}, {"PRG_Q7MVERSION2EXT", 0}, {"PRG_CNCPIN", 3021212}};
  for (int k = 0; k < 3; ++k) {
    const InitCall& c = calls[blocks.size() + k];
    EXPECT_EQ(c.type, programs[k].type);
    EXPECT_EQ(c.instance, seg.bytes() + programs[k].offset) << c.type;
    EXPECT_EQ(c.retain, 0);
  }
  EXPECT_EQ(bound_at_first, 1);
  EXPECT_EQ(program_checks, 1);
}

}  // namespace
