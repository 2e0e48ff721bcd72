// Zone dust extraction: zones under the head, valve and blower requests, delays, purge, manual valves.
#include <cstring>
#include <limits>
#include <vector>

#include "auxiliary_fixture.h"
#include "plc/program/auxiliary/dust_extraction.h"

namespace {

// The limits that STATUSFB holds at `offset`, element by element.
LREAL* limits_at(uint32_t offset) {
  return reinterpret_cast<LREAL*>(reinterpret_cast<uint8_t*>(__GET_GLOBAL_STATUSFB()) + offset);
}
void set_limits(uint32_t offset, std::initializer_list<LREAL> values) {
  int i = 0;
  for (LREAL v : values) global_put(limits_at(offset) + i++, v);
}
LREAL limit(uint32_t offset, int i) { return global_get(limits_at(offset) + i); }

template <int N>
std::vector<int> on(const __IEC_BOOL_t (&requests)[N]) {
  std::vector<int> v;
  for (int n = 1; n <= N; ++n)
    if (requests[n - 1].value) v.push_back(n);
  return v;
}
using Cells = std::vector<int>;

// The table of the worked example: 2 x 2 zones, columns at 0, 1500, 3000 mm, rows at 0, 750, 1500 mm,
// borders 200 mm; extraction in mode 2.0.
struct DustTest : BlockTest<FB_NEWDUSTCNOTROL, FB_NEWDUSTCNOTROL_init__, FB_NEWDUSTCNOTROL_body__> {
  DustTest() {
    set_limits(PLC_HMIARR_DUSTCLEAN_X, {0, 1500, 3000, 99});
    set_limits(PLC_HMIARR_DUSTCLEAN_Y, {0, 750, 1500, 99});
    GSET(G_DDUSTPUBLICLENGTH1, 200.0);
    GSET(G_DDUSTPUBLICLENGTH2, 200.0);
    GSET(G_DCURMODE, 2.0);
  }
  void head(LREAL x, LREAL y) {
    GSET(G_FICURRENTCOORDX, x);
    GSET(G_FICURRENTCOORDY, y);
  }
  void start() {
    GSET(G_BDUSTENABLE, 1);
    step();
  }
  Cells valves() { return on(block->BDUSTCLEAN); }
  Cells blowers() { return on(block->BDUSTCLEANBLOWER); }
  Cells valve_outputs() {
    Cells v;
    for (int n = 1; n <= PLC_DUST_VALVES; ++n)
      if (*block->G_BODUSTCLEAN[n - 1].value) v.push_back(n);
    return v;
  }
};

TEST_F(DustTest, WorkedExample) {
  GSET(G_DDUSTDELAYTIME, 0.5);
  head(1450, 300);
  start();
  EXPECT_EQ(valves(), (Cells{1, 2})) << "column 1 near its upper border";
  EXPECT_EQ(valve_outputs(), Cells{}) << "the outputs follow one scan later";
  step();
  EXPECT_EQ(valve_outputs(), (Cells{1, 2}));
  EXPECT_EQ(limit(PLC_HMIARR_DUSTCLEAN_X, 3), 0.0) << "the entry after the last used limit";
  EXPECT_EQ(limit(PLC_HMIARR_DUSTCLEAN_Y, 3), 0.0);

  head(1590, 300);
  step();
  EXPECT_EQ(valves(), (Cells{1, 2})) << "column 2 near its lower border";
  head(2000, 300);
  step();
  EXPECT_EQ(valves(), (Cells{2}));
  step(499);
  EXPECT_EQ(valve_outputs(), (Cells{1, 2}));
  step();
  EXPECT_EQ(valve_outputs(), (Cells{2})) << "valve 1 closes its off-delay later";

  head(2000, 1400);  // row 2: cell (2 - 1) * 2 + 2
  step();
  EXPECT_EQ(valves(), (Cells{4}));
}

TEST_F(DustTest, ZonesAtAndBeyondTheLimits) {
  const struct {
    LREAL x, y;
    Cells valves;
  } cases[] = {{-50, -50, {1}}, {0, 0, {1}}, {3000, 1500, {4}}, {9999, 300, {2}}, {700, 9999, {3}},
               {std::numeric_limits<LREAL>::quiet_NaN(), 300, {1}}};
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    head(700, 300);
    step();
    head(c.x, c.y);
    step();
    EXPECT_EQ(valves(), c.valves);
  }
}

// Border 0: one cell (type 0) or one row valve and one column blower (type 1); type 2 clears all.
TEST_F(DustTest, TypesAndBorders) {
  GSET(G_DDUSTPUBLICLENGTH1, 0.0);
  GSET(G_DDUSTPUBLICLENGTH2, 0.0);
  head(1450, 740);
  start();
  EXPECT_EQ(valves(), (Cells{1}));
  GSET(G_BDUSTTYPE, 1);
  step();
  EXPECT_EQ(valves(), (Cells{1}));
  EXPECT_EQ(blowers(), (Cells{1}));
  GSET(G_DDUSTPUBLICLENGTH2, 200.0);
  step();
  EXPECT_EQ(valves(), (Cells{1, 2})) << "rows 1 and 2 (Y near the row border)";
  EXPECT_EQ(blowers(), (Cells{1}));
  GSET(G_BDUSTTYPE, 2);
  step();
  EXPECT_EQ(valves(), Cells{});
  EXPECT_EQ(blowers(), Cells{});
}

// The falling request: 10 s, then one purge scan: valve requests off, the blowers of all cells on
// until the next extraction.
TEST_F(DustTest, EndDelayAndPurge) {
  head(700, 300);
  start();
  GSET(G_BDUSTENABLE, 0);
  step();
  EXPECT_EQ(block->NDUSTSTATE.value, 20);
  step(10000);
  EXPECT_EQ(block->NDUSTSTATE.value, 30);
  EXPECT_EQ(valves(), (Cells{1}));
  step();
  EXPECT_EQ(block->NDUSTSTATE.value, 0);
  EXPECT_EQ(valves(), Cells{});
  EXPECT_EQ(blowers(), (Cells{1, 2, 3, 4}));
  step();
  EXPECT_EQ(*block->G_BOBLOWER[3].value, 1);
  start();
  EXPECT_EQ(blowers(), Cells{});
}

// Requests count in mode 2.0 outside dry run only; not limited to cutting and homed, extraction runs
// on every scan and never ends.
TEST_F(DustTest, StartConditions) {
  head(700, 300);
  GSET(G_BDRYRUNENABLE, 1);
  start();
  EXPECT_EQ(block->NDUSTSTATE.value, 0);
  GSET(G_BDUSTENABLE, 0);
  GSET(G_BDRYRUNENABLE, 0);
  GSET(G_DCURMODE, 1.0);
  start();
  EXPECT_EQ(block->NDUSTSTATE.value, 0);

  GSET(G_BONLYCUTDUST, 0);
  step();
  EXPECT_EQ(block->NDUSTSTATE.value, 0) << "not homed";
  GSET(G_BXYHOMEDONE, 1);
  GSET(G_DCURMODE, 2.0);
  for (int i = 0; i < 3; ++i) {
    GSET(G_BDUSTENABLE, i % 2);
    step(11000);
    EXPECT_EQ(block->NDUSTSTATE.value, 10);
    EXPECT_EQ(valves(), (Cells{1}));
  }
}

TEST_F(DustTest, FlyCutSlaveReplacesY) {
  head(700, 300);
  GSET(G_DFLYCUTSLAVECOORD, 1200.0);
  GSET(G_NMACHINETYPE, 1);
  GSET(G_BFLYCUTSLAVEAXISOPEN, 1);
  start();
  EXPECT_EQ(valves(), (Cells{3}));
}

// Manual valves: a command while extraction is requested is ignored and stays pending; an index
// outside 1..40 sets nothing.
TEST_F(DustTest, ManualValves) {
  GSET(G_BMANNUALDUST, 1);
  block->NINDEX.value = 7;
  block->BMANUALDUSTENABLE.value = 1;
  block->BMANUALDUST.value = 1;
  step();
  EXPECT_EQ(valves(), (Cells{7}));
  EXPECT_EQ(block->BMANUALDUST.value, 0);
  step();
  EXPECT_EQ(valve_outputs(), (Cells{7}));

  GSET(G_BDUSTENABLE, 1);
  block->NINDEX.value = 8;
  block->BMANUALDUST.value = 1;
  step(3);
  EXPECT_EQ(valves(), (Cells{7}));
  EXPECT_EQ(block->BMANUALDUST.value, 1);
  EXPECT_EQ(block->NDUSTSTATE.value, 0) << "manual mode holds idle";
  GSET(G_BDUSTENABLE, 0);
  step();
  EXPECT_EQ(valves(), (Cells{7})) << "the next command needs a new rising edge";

  for (const INT index : {INT{0}, INT{41}, INT{-1}, INT{32767}}) {
    block->NINDEX.value = index;
    block->BMANUALDUST.value = 0;
    step();
    block->BMANUALDUST.value = 1;
    step();
    EXPECT_EQ(valves(), (Cells{7})) << index;
  }
}

// Zone counts beyond the request tables: at most 16 rows and columns and 40 cells; below 1 nothing;
// the cleared limit entry stays within the table.
TEST_F(DustTest, HostileZoneCounts) {
  set_limits(PLC_HMIARR_DUSTCLEAN_X, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300,
                                      1400, 1500, 1600});
  set_limits(PLC_HMIARR_DUSTCLEAN_Y, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300,
                                      1400, 1500, 1600});
  GSET(G_DDUSTPUBLICLENGTH1, 0.0);
  GSET(G_DDUSTPUBLICLENGTH2, 0.0);
  const struct {
    LREAL rows, columns, x, y;
    Cells valves;
  } cases[] = {
      {16, 16, 250, 50, {3}},     // row 1: cell 3
      {16, 16, 250, 250, {35}},   // row 3: (3 - 1) * 16 + 3
      {16, 16, 1550, 1550, {}},   // cell 256: beyond the requests
      {20, 20, 1650, 50, {16}},   // 16 columns used, beyond the last limit: the last one
      {0, 2, 50, 50, {}},
      {-3, 2, 50, 50, {}},
      {std::numeric_limits<LREAL>::quiet_NaN(), 2, 50, 50, {}},
      {1e9, 2, 50, 50, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " at " << c.x << ", " << c.y);
    block = make(FB_NEWDUSTCNOTROL_init__);
    GSET(G_BDUSTENABLE, 0);
    GSET(G_DDUSTSEGMENT, c.rows);
    GSET(G_DDUSTCOLUMNSNUM, c.columns);
    head(c.x, c.y);
    start();
    EXPECT_EQ(valves(), c.valves);
    // A count of -3 would clear element -2 of the rows, which is element 15 of the columns.
    EXPECT_EQ(limit(PLC_HMIARR_DUSTCLEAN_X, 15), 1500.0);
    EXPECT_EQ(limit(PLC_HMIARR_DUSTCLEAN_X, 16), 1600.0);
    EXPECT_EQ(limit(PLC_HMIARR_DUSTCLEAN_Y, 16), 1600.0);
  }
}

TEST(DustZones, NeighbourWithinHalfTheBorder) {
  const LREAL limits[] = {0, 1000, 2000, 3000};
  const struct {
    LREAL p, h;
    INT zone, neighbour;
  } cases[] = {{500, 100, 1, 1},  {1050, 100, 2, 1}, {1100, 100, 2, 2}, {1900, 100, 2, 3}, {1000, 0, 2, 2},
               {-1, 100, 1, 1},   {3000, 100, 3, 3}, {2950, 100, 3, 4}};
  for (const auto& c : cases) {
    const DustZones z = dust_zones(limits, 3, c.p, c.h, {0, 0});
    EXPECT_EQ(z.zone, c.zone) << c.p;
    EXPECT_EQ(z.neighbour, c.neighbour) << c.p;
  }
  EXPECT_EQ(dust_zones(limits, 3, 500, 0, {0, 0}).zone, 1);
  EXPECT_EQ(dust_zones(limits, 0, 500, 0, {5, 6}).neighbour, 6) << "no zones: unchanged";
}

// The older block type: equal zones between begin and end, valves of the rows, blowers 1 and 2.
struct OldDustTest : BlockTest<FB_DUSTCNOTROL, FB_DUSTCNOTROL_init__, FB_DUSTCNOTROL_body__> {};

TEST_F(OldDustTest, EqualZonesRowValvesAndOneBlower) {
  GSET(G_BDUSTOUTPUTENABLE, 1);
  GSET(G_DCURMODE, 2.0);
  GSET(G_DDUSTBEGINPOS1, 0.0);
  GSET(G_DDUSTENDPOS1, 1000.0);
  GSET(G_DDUSTBEGINPOS2, 0.0);
  GSET(G_DDUSTENDPOS2, 1000.0);
  GSET(G_DDUSTPUBLICLENGTH1, 100.0);
  GSET(G_BDUSTBLOWER1ENABLE, 1);
  GSET(G_FICURRENTCOORDX, 480.0);  // rows along X: row 1 near the border with row 2
  GSET(G_BDUSTENABLE, 1);
  step(2);
  EXPECT_EQ(on(block->BDUSTCLEAN), (Cells{1, 2}));
  EXPECT_EQ(GGET(G_BOBLOWER1), 1);
  EXPECT_EQ(GGET(G_BOBLOWER2), 0);
  GSET(G_BDOUBLEROWDUSTREMOVAL, 1);
  GSET(G_FICURRENTCOORDX, 900.0);
  GSET(G_FICURRENTCOORDY, 900.0);
  step();
  EXPECT_EQ(on(block->BDUSTCLEAN), (Cells{4}));
  GSET(G_DDUSTENDPOS1, 0.0);  // zero zone length: clamped, no fault
  step();
  EXPECT_EQ(on(block->BDUSTCLEAN), (Cells{2}));

  GSET(G_BDUSTOUTPUTENABLE, 0);  // disabled: every output off, once
  step();
  EXPECT_EQ(GGET(G_BODUSTCLEAN2), 0);
  EXPECT_EQ(GGET(G_BOBLOWER1), 0);
  GSET(G_BOBLOWER1, 1);
  step();
  EXPECT_EQ(GGET(G_BOBLOWER1), 1);
}

}  // namespace
