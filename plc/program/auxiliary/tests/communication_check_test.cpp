// EtherCAT station watch, HMI heartbeat and device heartbeat counters.
#include <limits>

#include "auxiliary_fixture.h"
#include "plc/program/auxiliary/communication_check.h"

namespace {

struct CommunicationTest
    : BlockTest<FB_COMMUNICATIONCHECK, FB_COMMUNICATIONCHECK_init__, FB_COMMUNICATIONCHECK_body__> {
  // The OP input of station n (1 to 30).
  void set_station(int n, bool op) { *block->G_BISLAVESTATIONISOP[n - 1].value.get() = op; }
  bool op_flag(int n) {
    return reinterpret_cast<ST_COMMUNICATIONCHECK*>(__GET_GLOBAL_G_BCOMMUNICATIONCHECK())->SLAVESTATEOP[n - 1];
  }
  void set_counter(int k, UINT v) { global_put(block->G_NICAPHEART[k - 1].value.get(), v); }
};

TEST_F(CommunicationTest, NoStationConfiguredTestsNothing) {
  step(6000);
  EXPECT_EQ(block->BSLAVEDISCONNECT.value, 0);
  EXPECT_EQ(GGET(G_BSLAVENOPOWERWARNFORTABLE), 0);
  EXPECT_EQ(GGET(G_BSLAVENOPOWER), 0);
}

// The flag rises with the input and falls 30 ms (OPFILTERTIMEHMI) after it: a shorter drop never shows.
TEST_F(CommunicationTest, OpInputsAreDebounced) {
  GSET(G_NSLAVENUMS, 2);
  set_station(1, true);
  set_station(2, true);
  step();
  EXPECT_TRUE(op_flag(1));
  EXPECT_TRUE(op_flag(2));
  EXPECT_EQ(GGET(G_BSLAVENOPOWERWARNFORTABLE), 0);

  set_station(2, false);
  step(29);
  set_station(2, true);
  step(100);
  EXPECT_TRUE(op_flag(2));
  EXPECT_EQ(GGET(G_BSLAVENOPOWERWARNFORTABLE), 0);

  set_station(2, false);
  step(30);
  EXPECT_TRUE(op_flag(2));
  step();
  EXPECT_FALSE(op_flag(2));
  EXPECT_EQ(GGET(G_BSLAVENOPOWERWARNFORTABLE), 1);

  // Another time, also one that is not a number: whole milliseconds, NaN as 0.
  for (const LREAL t : {5.4, std::numeric_limits<LREAL>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    GSET(OPFILTERTIMEHMI, t);
    set_station(2, true);
    step();
    set_station(2, false);
    step(t == t ? 5 : 0);
    EXPECT_TRUE(op_flag(2));
    step(2);
    EXPECT_FALSE(op_flag(2));
  }
}

// G_BSLAVENOPOWER after 5 s out of OP without interruption; a reconnection at 4.9 s starts anew; the
// flag falls as soon as every configured station is back.
TEST_F(CommunicationTest, SlavePowerFlagAfterFiveSeconds) {
  GSET(G_NSLAVENUMS, 1);
  GSET(OPFILTERTIMEHMI, 0.0);
  step(2);  // station 1 never in OP: disconnected from the first scans
  ASSERT_EQ(block->BSLAVEDISCONNECT.value, 1);
  step(4900);
  set_station(1, true);
  step(10);
  set_station(1, false);
  step(4990);
  EXPECT_EQ(GGET(G_BSLAVENOPOWER), 0) << "5 s counted from the new disconnect";
  step(20);
  EXPECT_EQ(GGET(G_BSLAVENOPOWER), 1);
  EXPECT_EQ(block->IDEVICEOPSTATE.value, 10);
  set_station(1, true);
  step(2);
  EXPECT_EQ(GGET(G_BSLAVENOPOWER), 0);
  EXPECT_EQ(GGET(G_BSLAVENOPOWERWARNFORTABLE), 0);
}

// Stations 16 to 30 are filtered only with 16 or more configured; a count above 30 reads 30 flags.
TEST_F(CommunicationTest, LateStationsAndCountsBeyondTheRecord) {
  for (int n = 1; n <= 30; ++n) set_station(n, true);
  GSET(G_NSLAVENUMS, 15);
  step(3);
  EXPECT_TRUE(op_flag(15));
  EXPECT_FALSE(op_flag(16));
  GSET(G_NSLAVENUMS, 16);
  step();
  EXPECT_TRUE(op_flag(30));
  EXPECT_EQ(block->BSLAVEDISCONNECT.value, 1) << "station 16's flag was read before it was filtered";
  step();
  EXPECT_EQ(block->BSLAVEDISCONNECT.value, 0);

  for (const INT count : {INT{31}, INT{32767}}) {
    GSET(G_NSLAVENUMS, count);
    step(2);
    EXPECT_EQ(block->NSLAVENUM.value, 30) << count;
    EXPECT_EQ(block->BSLAVEDISCONNECT.value, 0) << count;
  }
  GSET(G_NSLAVENUMS, -3);
  set_station(1, false);
  step(100);
  EXPECT_EQ(block->BSLAVEDISCONNECT.value, 0);
}

// The HMI writes 54321 once with a period of 1 s: the PLC answers 12345 at the end of the first period
// and finds no new 54321 at the end of the second.
TEST_F(CommunicationTest, LostHmiHeartbeat) {
  block->NHEARTCHECKTIME.value = 1;
  GSET(G_BLASERCUTTINGENABLE, 1);
  GSET(G_BGAS_ENABLE, 1);
  step(10);
  EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 0) << "not watched before the first 54321";
  block->NHEARTBEAT.value = 54321;
  step();
  EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 1);
  step(1000);
  EXPECT_EQ(block->NHEARTBEAT.value, 54321);
  step();
  EXPECT_EQ(block->NHEARTBEAT.value, 12345) << "1 s after the period started";
  step(1002);
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), 0);
  step();
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), 1) << "the scan after the second period ended";
  EXPECT_EQ(GGET(G_BPLCPAUSE), 1);
  EXPECT_EQ(GGET(G_BLASERCUTTINGENABLE), 0);
  EXPECT_EQ(GGET(G_BGAS_ENABLE), 0);
  EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 0);
  EXPECT_EQ(block->NHEARTCASE.value, 0);

  step(5);
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), 1) << "held until the HMI releases it";
  block->BCNCMOVEFLAG.value = 1;
  step();
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), 0);
  EXPECT_EQ(block->BCNCMOVEFLAG.value, 0);
}

TEST_F(CommunicationTest, AnsweringHmiKeepsMotion) {
  block->NHEARTCHECKTIME.value = 1;
  block->NHEARTBEAT.value = 54321;
  for (int i = 0; i < 6000; ++i) {
    step();
    if (i % 500 == 0 && block->NHEARTBEAT.value == 12345) block->NHEARTBEAT.value = 54321;  // answered late
  }
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE), 0);
  EXPECT_EQ(GGET(G_BPLCPAUSE), 0);
  EXPECT_EQ(GGET(G_BHEARTCHECKWITHHMI), 1);
}

// A counter standing for five scans raises the alarm; one changing every scan never does. Only the
// first G_BCAPHEARTNUM devices count, and only while the watch is enabled.
TEST_F(CommunicationTest, DeviceHeartbeats) {
  const struct {
    INT devices;
    BOOL enabled;
    int standing;  // the device whose counter stands, 0 none
    BOOL alarm;
  } cases[] = {{3, 1, 0, 0}, {3, 1, 3, 1}, {1, 1, 2, 0}, {1, 1, 1, 1}, {3, 0, 1, 0}, {0, 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.devices << " devices, enabled " << int(c.enabled) << ", standing " << c.standing);
    block = make(FB_COMMUNICATIONCHECK_init__);
    GSET(G_BCAPHEARTALARM, 0);
    GSET(G_BCAPHEARTNUM, c.devices);
    GSET(G_BCAPHEARTENABLE, c.enabled);
    UINT beat = 100;
    bool alarm = false;
    int first_alarm = -1;
    for (int scan = 0; scan < 50; ++scan) {
      ++beat;
      for (int k = 1; k <= 3; ++k) set_counter(k, k == c.standing ? UINT{7} : beat);
      step();
      alarm = alarm || GGET(G_BCAPHEARTALARM);
      if (alarm && first_alarm < 0) first_alarm = scan;
    }
    EXPECT_EQ(alarm, bool(c.alarm));
    if (c.alarm) {
      EXPECT_EQ(first_alarm, 6) << "the second scan sees it standing, the timer's Q 5 ms later";
    }
  }
}

}  // namespace
