// The M-code service behind the real task-1 handshake: the task controller's request record, the
// handshake before every scan and FB_CNCMCONTROL in the scan. A request replaced within one period is
// served as a new one; a refused request raises the refusal alarm and stays pending; a move of a
// general axis that still serves an earlier request is refused; M505 on fly-cut type 1 waits for B.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mcode_fixture.h"
#include "plc/program/number_word.h"
#include "plc/program/userio/user_outputs.h"
#include "plc/runtime/mcode_handshake.h"

namespace {

// The M-code blocks and, after them in the main scan, the user I/O that serves M302's wait.
struct Service : McodeScan {
  FB_USERDEFINELISTEN& userio = seg.record<FB_USERDEFINELISTEN>(PLC_INSTANCE1_OFFSET + 2922008);
  Service() { FB_USERDEFINELISTEN_init__(&userio, 0); }
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_CNCMNUMBLE_body__(&num);
      FB_CNCMCONTROL_body__(&ctl);
      FB_USERDEFINELISTEN_body__(&userio);
      updateTime();
    }
  }
};

struct Requests : ::testing::Test {
  std::unique_ptr<Service> m = std::make_unique<Service>();
  Cnc_Mcontrol record{};
  McodeLatches latches{};

  // The task controller: the words first, then _running.
  void post(int code, const McodeWords& w = {}) {
    record.m_Num = code - 100;
    record.h_number = w.H;
    record.i_number = w.I;
    record.j_number = w.J;
    record.k_number = w.K;
    record.p_number = w.P;
    record.q_number = w.Q;
    __atomic_store_n(&record._running, 1, __ATOMIC_RELEASE);
  }
  void withdraw() { __atomic_store_n(&record._running, 0, __ATOMIC_RELEASE); }
  bool reported_done() { return __atomic_load_n(&record._running, __ATOMIC_ACQUIRE) == 0; }
  // One task-1 call: the handshake, then the scan.
  void task1(int n = 1) {
    for (int i = 0; i < n; ++i) {
      plc_mcode_handshake(&record, &G(M), latches);
      m->scan();
    }
  }
  // Task-1 calls until the task controller sees its request done (at most `limit`); the calls taken.
  int calls_until_done(int limit = 20000) {
    for (int i = 1; i <= limit; ++i) {
      task1();
      if (reported_done()) return i;
    }
    return -1;
  }
  INT alarm(int slot) { return G(G_ALARM).ALARMARRAY[slot]; }
};

// M134 P1 served; the task controller withdraws it and posts M134 P2 before the next call: P2 opens
// output 2 and is reported done only when its own input closes.
TEST_F(Requests, AnM134ReplacedWithinOnePeriodIsServedWithItsOwnWords) {
  post(134, {.P = 1});
  task1();
  ASSERT_TRUE(G(G_BOM134OPEN1));
  G(G_BIM134CLOSE1) = 1;  // output 1's input closes: the program answers P1
  m->scan();
  G(G_BIM134CLOSE1) = 0;
  ASSERT_FALSE(m->pending(134));
  post(134, {.P = 2});  // withdrawn and replaced within the period
  task1(3);
  EXPECT_FALSE(reported_done()) << "P2 is not answered by P1's end";
  EXPECT_TRUE(G(G_BOM134OPEN2)) << "P2 was served with its own words";
  G(G_BIM134CLOSE2) = 1;
  EXPECT_GE(calls_until_done(10), 1);
  EXPECT_FALSE(G(G_BOM134OPEN2));
}

// M302 H1 P3 Q5000 re-raised as P4 Q10: the wait restarts with the new words.
TEST_F(Requests, AnM302ReplacedWithinOnePeriodWaitsItsNewTime) {
  post(302, {.P = 3, .H = 1, .Q = 5000, .I = 1, .K = 1});
  task1(100);
  ASSERT_FALSE(reported_done());
  post(302, {.P = 4, .H = 1, .Q = 10, .I = 1, .K = 1});
  const int calls = calls_until_done(6000);
  EXPECT_GT(calls, 0);
  EXPECT_LT(calls, 20) << "the new request's 10 ms, not what was left of 5000 ms";
  EXPECT_EQ(G(G_NWAITINPUTPORTNUMBER), 4.0);
}

// M156 withdrawn and M124 posted at once: M156's entry falls, and the next M156 is a new request.
TEST_F(Requests, AWithdrawnRequestReplacedByAnotherCodeLeavesNoEntryBehind) {
  post(156);
  task1();
  ASSERT_TRUE(m->pending(156));
  post(124);
  task1();
  EXPECT_FALSE(m->pending(156));
  EXPECT_EQ(calls_until_done(2), 1) << "M124 is answered at once, reported at the next call";
  post(156);
  task1();
  EXPECT_TRUE(m->pending(156)) << "seen as new";
  EXPECT_EQ(G(NUMM156), 2.0) << "counted twice";
}

// A request the service refuses raises alarm 955 with its code; the part program waits.
TEST_F(Requests, ARefusedRequestRaisesTheRefusalAlarmAndWaits) {
  struct Case {
    int code;
    McodeWords w;
  };
  const Case cases[] = {
      {111, {.P = 20, .Q = -10}}, {112, {.P = 20, .Q = -10}}, {112, {.P = std::nan(""), .Q = 10}},
      {150, {.P = 5, .Q = -10}},  {202, {.P = 10, .Q = -1}},  {203, {.P = 10, .Q = 5, .I = std::nan("")}},
  };
  for (const Case& c : cases) {
    m = std::make_unique<Service>();
    latches = McodeLatches{};
    post(c.code, c.w);
    task1(100);
    EXPECT_FALSE(reported_done()) << c.code;
    EXPECT_EQ(alarm(236), 955) << c.code;
    EXPECT_EQ(G(G_ALARM).ALARMVALUEARRAY[236], static_cast<REAL>(c.code));
    EXPECT_EQ(G(G_NCURMCODE), 0) << c.code << ": not shown";
    withdraw();
    task1();
  }
}

// M202 H0 K0 is answered at once while the axis moves; an M202 on that axis before the move ended
// is refused (the axis answers one request at a time), and one after it is served.
TEST_F(Requests, AMoveOfAGeneralAxisThatStillMovesIsRefused) {
  post(202, {.P = 100, .H = 0, .Q = 20, .K = 0});
  EXPECT_EQ(calls_until_done(3), 2) << "answered at once, reported at the next call";
  ASSERT_TRUE(G(G_BAXISABSEXECUTEARR).table[0]) << "the axis's request stands while it moves";
  post(202, {.P = 0, .H = 0, .Q = 20, .K = 1});
  task1(50);
  EXPECT_FALSE(reported_done());
  EXPECT_EQ(alarm(236), 955);
  EXPECT_EQ(G(G_DAXISABSPOSITIONARR).table[0], 100.0) << "the refused target reaches nothing";
  withdraw();
  task1();
  G(G_BAXISABSEXECUTEARR).table[0] = 0;  // the first move ended
  post(202, {.P = 0, .H = 0, .Q = 20, .K = 1});
  task1();
  EXPECT_TRUE(G(G_BAXISABSEXECUTEARR).table[0]);
  EXPECT_EQ(G(G_DAXISABSPOSITIONARR).table[0], 0.0);
}

// M505 on fly-cut type 1 with B not in gear: B's coupling is asked first, the master's frame move
// only once B is in gear, and M505 is answered no earlier (P0 too). Withdrawn while it waits, it
// moves nothing.
TEST_F(Requests, M505OnTypeOneAsksTheFrameMoveOnlyOnceBIsInGear) {
  G(G_NMACHINETYPE) = 1;
  G(G_DFLYCUTTYPE) = 1;
  post(505, {.P = 0});
  task1(20);
  EXPECT_TRUE(G(G_BFLYCUTBGEARINEXECUTE));
  EXPECT_FALSE(G(G_BFLYCUTMASTERABSEXECUTE)) << "the master waits for B";
  EXPECT_FALSE(reported_done());
  G(G_BFLYCUTBGEARSTATUS) = 1;
  EXPECT_EQ(calls_until_done(3), 2) << "answered when B is in gear, reported at the next call";
  EXPECT_TRUE(G(G_BFLYCUTMASTERABSEXECUTE));

  G(G_BFLYCUTMASTERABSEXECUTE) = 0;
  G(G_BFLYCUTBGEARSTATUS) = 0;
  post(505, {.P = 1});
  task1(5);
  withdraw();  // the program stops while B couples
  task1();
  G(G_BFLYCUTBGEARSTATUS) = 1;
  task1(20);
  EXPECT_FALSE(G(G_BFLYCUTMASTERABSEXECUTE)) << "a withdrawn M505 moves nothing";
}

// A number word rounds half away from zero: an end of the range takes the half that rounds into it.
TEST(NumberWords, AWordFitsExactlyWhereItRoundsIntoTheRange) {
  struct Case {
    double word, lo, hi;
    bool fits;
  };
  const Case cases[] = {
      {0.5, 1, 24, true},    {0.49, 1, 24, false}, {24.49, 1, 24, true},  {24.5, 1, 24, false},
      {-0.5, 0, 10, false},  {-0.49, 0, 10, true}, {10.5, 0, 10, false},  {-2.5, -10, -3, true},
      {-2.49, -10, -3, false}, {-10.5, -10, -3, false}, {std::nan(""), 0, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plc_word_fits(c.word, c.lo, c.hi), c.fits) << c.word << " in " << c.lo << ".." << c.hi;
    if (c.fits) {
      const double r = std::round(c.word);
      EXPECT_TRUE(r >= c.lo && r <= c.hi) << c.word;
    }
  }
}

}  // namespace

// A Z request of the part program that reaches the service while the layer end runs (M105 is
// answered at once, and the layer end then lifts Z with requests of its own) waits until the layer
// end is done, and is served then; the layer end's requests and the program's never command Z at once.
TEST(ZRequests, WaitForTheLayerEndAndAreServedAfterIt) {
  struct Case {
    int code;
    McodeWords words;
    BOOL& (*flag)();
  };
  const Case cases[] = {
      {106, {}, []() -> BOOL& { return G(G_BZAXISUPLIFTM143); }},
      {111, {.P = 2.0, .Q = 20.0}, []() -> BOOL& { return G(G_BZAXISRELMOVEM); }},
      {112, {.P = 5.0, .Q = 20.0}, []() -> BOOL& { return G(G_BZAXISABSMOVEM); }},
      {143, {}, []() -> BOOL& { return G(G_BZAXISUPLIFTM143); }},
      {150, {.P = 1.7, .Q = 13.2}, []() -> BOOL& { return G(G_BCYCLEZRELMOVEENABLEM); }},
  };
  for (const Case& c : cases) {
    for (const bool requested_only : {true, false}) {
      SCOPED_TRACE(std::to_string(c.code) + (requested_only ? " after M105" : " in the lift"));
      McodeScan s;
      // Just after M105 the layer end is requested, then it runs (307: it waits for its full lift).
      if (requested_only)
        G(G_BLAYERENDM) = 1;
      else
        G(G_NLAYERENDSTATETEST) = 307;
      s.request(c.code, c.words);
      s.scan(20);
      EXPECT_EQ(c.flag(), 0) << "served while the layer end owns Z";
      EXPECT_TRUE(s.pending(c.code));
      G(G_BLAYERENDM) = 0;
      G(G_NLAYERENDSTATETEST) = 601;  // done
      s.scan();
      EXPECT_EQ(c.flag(), 1) << "served once the layer end is done";
    }
  }
}
