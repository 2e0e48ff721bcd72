#include "plc/runtime/mcode_handshake.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Handshake : ::testing::Test {
  Cnc_Mcontrol request{};
  std::unique_ptr<CNC_MCONTROL> table = std::make_unique<CNC_MCONTROL>();
  McodeLatches latches{};

  // The task controller's side: words first, then _running.
  void post(int32_t m, double h, double p) {
    request.m_Num = m;
    request.h_number = h;
    request.i_number = h + 1;
    request.j_number = h + 2;
    request.k_number = h + 3;
    request.p_number = p;
    request.q_number = h + 5;
    __atomic_store_n(&request._running, 1, __ATOMIC_RELEASE);
  }
  void task1() { plc_mcode_handshake(&request, table.get(), latches); }
};

TEST_F(Handshake, ServesARequestOnceAndAcknowledgesAfterTheProgram) {
  post(3, 10.0, 2.0);
  task1();
  EXPECT_EQ(table->ENABLE[3], 1);
  EXPECT_EQ(table->PARAMETER_H[3], 10.0);
  EXPECT_EQ(table->PARAMETER_I[3], 11.0);
  EXPECT_EQ(table->PARAMETER_J[3], 12.0);
  EXPECT_EQ(table->PARAMETER_K[3], 13.0);
  EXPECT_EQ(table->PARAMETER_P[3], 2.0);
  EXPECT_EQ(table->PARAMETER_Q[3], 15.0);
  EXPECT_NE(request._running, 0);

  // Nothing happens while the program serves; the entry's words are the program's to use.
  table->PARAMETER_H[3] = 5.0;
  task1();
  task1();
  EXPECT_EQ(table->ENABLE[3], 1);
  EXPECT_EQ(table->PARAMETER_H[3], 5.0);
  EXPECT_NE(request._running, 0);

  table->ENABLE[3] = 0;  // the program's acknowledgement
  task1();
  EXPECT_EQ(request._running, 0);
  EXPECT_EQ(latches.temp_enable[3], 0);
  task1();
  EXPECT_EQ(table->ENABLE[3], 0);

  post(3, 20.0, 0.0);  // the next request for the same entry is served again
  task1();
  EXPECT_EQ(table->ENABLE[3], 1);
  EXPECT_EQ(table->PARAMETER_H[3], 20.0);
}

TEST_F(Handshake, EntriesOutsideOneTo799AreNeverServed) {
  for (int32_t m : {0, 800, -1, 100000}) {
    post(m, 1.0, 1.0);
    for (int i = 0; i < 3; ++i) task1();
    EXPECT_NE(request._running, 0) << m;
  }
  for (int n = 0; n < PLC_MCODE_ENTRIES; ++n) ASSERT_EQ(table->ENABLE[n], 0) << n;
  EXPECT_EQ(table->PARAMETER_H[0], 0.0);
  EXPECT_EQ(latches.held, 0);
}

TEST_F(Handshake, Entry799IsServed) {
  post(799, 4.0, 0.0);
  task1();
  EXPECT_EQ(table->ENABLE[799], 1);
  EXPECT_EQ(table->PARAMETER_H[799], 4.0);
}

TEST_F(Handshake, NothingHappensWithoutTheRequestRecordOrTheTable) {
  post(3, 1.0, 1.0);
  plc_mcode_handshake(nullptr, table.get(), latches);
  plc_mcode_handshake(&request, nullptr, latches);
  EXPECT_EQ(table->ENABLE[3], 0);
  EXPECT_EQ(latches.held, 0);
}

// The task controller withdraws a request itself (clears _running) before the program has served it.
// Neither the latch nor the entry outlives the request: the program sees the entry fall, and the next
// request for the same entry is served as a new one, not acknowledged unserved.
TEST_F(Handshake, AWithdrawnRequestEndsItsLatchAndClearsItsEntry) {
  post(5, 1.0, 0.0);
  task1();
  ASSERT_EQ(table->ENABLE[5], 1);
  __atomic_store_n(&request._running, 0, __ATOMIC_RELEASE);  // withdrawn
  task1();
  EXPECT_EQ(latches.temp_enable[5], 0);
  EXPECT_EQ(table->ENABLE[5], 0) << "the withdrawn request's entry is cleared";
  EXPECT_EQ(latches.held, 0);

  post(5, 2.0, 0.0);
  task1();
  EXPECT_EQ(table->ENABLE[5], 1) << "new request raised";
  EXPECT_EQ(table->PARAMETER_H[5], 2.0) << "its words copied";
  EXPECT_NE(request._running, 0) << "not acknowledged before the program served it";
}

// The task controller withdraws a request and posts the next one within one period, so that no call
// sees _running at 0. The record carries one request at a time: each such case is told apart and
// the new request is served as a new one, never answered by the end of the one before.
struct Replaced {
  const char* name;
  int32_t first_m;
  double first_p;
  bool first_served;  // the program acknowledged the first before it was withdrawn
  int32_t second_m;
  double second_p;
};

TEST_F(Handshake, ARequestReplacedWithinOnePeriodIsServedAsANewOne) {
  const Replaced cases[] = {
      {"M134 P1 served, then M134 P2", 34, 1.0, true, 34, 2.0},
      {"M302 P3 pending, then M302 P4", 202, 3.0, false, 202, 4.0},
      {"M156 pending, then M124", 56, 0.0, false, 24, 0.0},
      {"M124 served, then M156", 24, 0.0, true, 56, 0.0},
  };
  for (const Replaced& c : cases) {
    table = std::make_unique<CNC_MCONTROL>();
    latches = McodeLatches{};
    post(c.first_m, 1.0, c.first_p);
    task1();
    ASSERT_EQ(table->ENABLE[c.first_m], 1) << c.name;
    if (c.first_served) table->ENABLE[c.first_m] = 0;
    post(c.second_m, 1.0, c.second_p);  // withdrawn and replaced between two calls
    task1();
    EXPECT_NE(request._running, 0) << c.name << ": the new request is not answered by the old one's end";
    EXPECT_EQ(table->ENABLE[c.first_m], 0) << c.name << ": the old request's entry has fallen";
    if (c.second_m == c.first_m) task1();  // the same entry: risen again in the next call
    EXPECT_EQ(table->ENABLE[c.second_m], 1) << c.name << ": the new request is raised";
    EXPECT_EQ(table->PARAMETER_P[c.second_m], c.second_p) << c.name << ": with its own words";
    EXPECT_EQ(latches.held, 1) << c.name;
    table->ENABLE[c.second_m] = 0;  // the program serves the new request
    task1();
    EXPECT_EQ(request._running, 0) << c.name;
    post(c.first_m, 1.0, c.first_p);  // the first code again: a new request, raised
    task1();
    EXPECT_EQ(table->ENABLE[c.first_m], 1) << c.name;
  }
}

}  // namespace
