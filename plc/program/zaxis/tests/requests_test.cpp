// Z requests on the kernel core: a paused move that a program stop, a reset or an emergency stop ends
// for good, a second request on a move instance that is still busy (of the same block or another), a
// speed word below 0, and a reset during a homing search.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "plc/program/zaxis/tests/z_kernel_fixture.h"

namespace {

// The requests as the M-code service hands them to Z.
void m111(WithKernel& f, double p, double q) {
  SETL(G_DZAXISRELMOVEDISM, p);
  SETL(G_DZAXISRELMOVEVELM, q);
  G(G_BZAXISRELMOVEM) = 1;
  f.m_entry(zaxis_ack::kM111Relative) = 1;
}
void m112(WithKernel& f, double p, double q) {
  SETL(G_DZAXISABSMOVEPOSM, p);
  SETL(G_DZAXISABSMOVEVELM, q);
  G(G_BZAXISABSMOVEM) = 1;
  f.m_entry(zaxis_ack::kM112Absolute) = 1;
}
void m150(double p, double q) {
  SETL(G_CYCLEZRELMOVEDISM, p);
  SETL(G_CYCLEZRELMOVEVELM, q);
  G(G_BCYCLEZRELMOVEENABLEM) = 1;
}

template <class C>
void print_name(const C& c, std::ostream* os) {
  *os << c.name;
}

INT abs_state(WithKernel& f) { return f.block.FBZAIXSABS.NABSSTATE.value; }
INT rel_state(WithKernel& f) { return f.block.FBZAXISREL.NRELSTATE.value; }
INT cycle_state(WithKernel& f) { return f.block.CYCLEZRELMOVE.ICYCLEZRELMOVESTATES.value; }

struct Z : WithKernel {
  void SetUp() override { ASSERT_TRUE(power_up()); }
  // Z stands: no set velocity for 20 cycles in a row.
  bool stands() {
    for (int i = 0; i < 20; ++i) {
      if (velocity() != 0.0) return false;
      cycle();
    }
    return true;
  }
};

// ---- a paused move and what ends it ----

struct PausedMove {
  const char* name;
  void (*request)(WithKernel&);
  bool (*paused)(WithKernel&);
  int ack;  // the M-code entry the move answers; -1: none
};
const PausedMove kPausedMoves[] = {
    {"M112 P50 Q20", [](WithKernel& f) { m112(f, 50.0, 20.0); }, [](WithKernel& f) { return abs_state(f) == 20; },
     zaxis_ack::kM112Absolute},
    {"M111 P-30 Q20", [](WithKernel& f) { m111(f, -30.0, 20.0); }, [](WithKernel& f) { return rel_state(f) == 20; },
     zaxis_ack::kM111Relative},
    {"M150 P5 Q20", [](WithKernel&) { m150(5.0, 20.0); }, [](WithKernel& f) { return cycle_state(f) == 150; }, -1},
};

void PrintTo(const PausedMove& c, std::ostream* os) { print_name(c, os); }
struct PauseEnd {
  const char* name;
  void (*end)(WithKernel&);
};
void PrintTo(const PauseEnd& c, std::ostream* os) { print_name(c, os); }
const PauseEnd kPauseEnds[] = {
    {"program stop", [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); }},
    {"reset", [](WithKernel& f) { ScanRequest(f, G(G_BPLCRESETBUFFER)); }},
    {"emergency stop",
     [](WithKernel& f) {
       G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
       f.cycle(50);
       G(G_BCONTROLPANELEMERGENCYSTOP) = 0;
     }},
};

struct PausedThenEnded : Z, ::testing::WithParamInterface<std::tuple<PausedMove, PauseEnd>> {};

TEST_P(PausedThenEnded, NothingMovesAtTheNextStart) {
  const auto& [move, end] = GetParam();
  move.request(*this);
  cycle(300);
  ASSERT_NE(velocity(), 0.0) << "Z moves";
  ScanRequest(*this, G(G_BPLCPAUSEBUFFER));
  ASSERT_TRUE(cycle_until([&] { return move.paused(*this) && velocity() == 0.0; })) << "paused";
  end.end(*this);
  cycle(2000);
  const double at = position();
  ScanRequest(*this, G(G_BPLCSTARTBUFFER));
  for (int i = 0; i < 3000; ++i) {
    cycle();
    ASSERT_EQ(velocity(), 0.0) << "cycle " << i << " after the start: Z moves";
  }
  EXPECT_EQ(position(), at);
  EXPECT_EQ(abs_state(*this), 0);
  EXPECT_EQ(rel_state(*this), 0);
  EXPECT_EQ(cycle_state(*this), 0);
  if (move.ack >= 0) EXPECT_EQ(m_entry(move.ack), 1) << "a move that ended unfinished is not answered";
}

INSTANTIATE_TEST_SUITE_P(Moves, PausedThenEnded, ::testing::Combine(::testing::ValuesIn(kPausedMoves), ::testing::ValuesIn(kPauseEnds)),
                         [](const auto& info) {
                           return RefusedStopTestName(std::get<0>(info.param).name, std::get<1>(info.param).name);
                         });

// The pause alone: the start resumes the M-code move to its target, and only then is it answered.
TEST_F(Z, APausedM112ResumesToItsTargetOnTheStart) {
  m112(*this, 30.0, 20.0);
  cycle(300);
  ScanRequest(*this, G(G_BPLCPAUSEBUFFER));
  ASSERT_TRUE(cycle_until([&] { return abs_state(*this) == 20 && velocity() == 0.0; }));
  cycle(500);
  EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 1);
  ScanRequest(*this, G(G_BPLCSTARTBUFFER));
  ASSERT_TRUE(cycle_until([&] { return m_entry(zaxis_ack::kM112Absolute) == 0; }));
  EXPECT_NEAR(position(), 30.0, 1e-6);
}

// ---- a second request while the move instance is busy ----

struct SecondRequest {
  const char* name;
  void (*first)(WithKernel&);
  void (*second)(WithKernel&);  // asked while the first moves
  double distance;              // the second's target: where Z stood at the request plus this ...
  bool absolute;                // ... or this target itself
  bool (*answered)(WithKernel&);
};
void PrintTo(const SecondRequest& c, std::ostream* os) { print_name(c, os); }
const SecondRequest kSecondRequests[] = {
    {"M111 while M150 cycles", [](WithKernel&) { m150(5.0, 20.0); },
     [](WithKernel& f) { m111(f, 20.0, 50.0); }, 20.0, false,
     [](WithKernel& f) { return f.m_entry(zaxis_ack::kM111Relative) == 0; }},
    {"M112 while M150 cycles", [](WithKernel&) { m150(5.0, 20.0); },
     [](WithKernel& f) { m112(f, -15.0, 50.0); }, -15.0, true,
     [](WithKernel& f) { return f.m_entry(zaxis_ack::kM112Absolute) == 0; }},
    {"a process move while M112 moves", [](WithKernel& f) { m112(f, 100.0, 20.0); },
     [](WithKernel&) {
       SETL(G_FZABSPOSITION, -5.0);
       SETL(G_FZABSVELOCITY, 50.0);
       G(G_BZABSEXECUTE) = 1;
     },
     -5.0, true, [](WithKernel&) { return G(G_BZABSDONE) != 0; }},
    {"a process step while M111 moves", [](WithKernel& f) { m111(f, 100.0, 20.0); },
     [](WithKernel&) {
       SETL(G_FZRELDISTANCE, -8.0);
       SETL(G_FZRELVELOCITY, 50.0);
       G(G_BZRELEXECUTE) = 1;
     },
     -8.0, false, [](WithKernel&) { return G(G_BZRELDONE) != 0; }},
};

struct SecondWhileBusy : Z, ::testing::WithParamInterface<SecondRequest> {};

TEST_P(SecondWhileBusy, IsAnsweredOnlyAtItsOwnTarget) {
  const SecondRequest& c = GetParam();
  c.first(*this);
  cycle(230);
  ASSERT_NE(velocity(), 0.0) << "the first request moves Z";
  // A relative target counts from the set position Z reports to the blocks at the request.
  const double target = c.absolute ? c.distance : axis().NCTOPLC.SETPOS + c.distance;
  c.second(*this);
  int answered_at = -1;
  for (int i = 0; i < 20000 && answered_at < 0; ++i) {
    cycle();
    if (c.answered(*this)) answered_at = i;
  }
  ASSERT_GE(answered_at, 0) << "the second request is answered";
  EXPECT_NEAR(position(), target, 1e-6) << "answered at its own target";
  EXPECT_TRUE(stands()) << "nothing moves Z on after the answer";
  EXPECT_NEAR(position(), target, 1e-6);
  EXPECT_EQ(cycle_state(*this), 0) << "the cycle ended when another request took Z";
}

INSTANTIATE_TEST_SUITE_P(Requests, SecondWhileBusy, ::testing::ValuesIn(kSecondRequests),
                         [](const auto& info) { return RefusedStopTestName(info.param.name, ""); });

// The first request of a pair that lost Z to the second is not answered either.
TEST_F(Z, AnM112ThatAProcessMoveTookOverIsNotAnswered) {
  m112(*this, 100.0, 20.0);
  cycle(200);
  SETL(G_FZABSPOSITION, 2.0);
  SETL(G_FZABSVELOCITY, 50.0);
  G(G_BZABSEXECUTE) = 1;
  ASSERT_TRUE(cycle_until([&] { return G(G_BZABSDONE) != 0; }));
  cycle(200);
  EXPECT_EQ(m_entry(zaxis_ack::kM112Absolute), 1);
}

// ---- speed words ----

struct SpeedWord {
  const char* name;
  void (*request)(WithKernel&);
  int ack;
};
void PrintTo(const SpeedWord& c, std::ostream* os) { print_name(c, os); }
const SpeedWord kNegativeSpeeds[] = {
    {"M111 P20 Q-10", [](WithKernel& f) { m111(f, 20.0, -10.0); }, zaxis_ack::kM111Relative},
    {"M112 P20 Q-10", [](WithKernel& f) { m112(f, 20.0, -10.0); }, zaxis_ack::kM112Absolute},
    {"M150 P5 Q-10", [](WithKernel&) { m150(5.0, -10.0); }, -1},
};
struct NegativeSpeed : Z, ::testing::WithParamInterface<SpeedWord> {};

TEST_P(NegativeSpeed, IsRefusedAndNothingMoves) {
  GetParam().request(*this);
  for (int i = 0; i < 500; ++i) {
    cycle();
    ASSERT_EQ(velocity(), 0.0) << i;
  }
  if (GetParam().ack >= 0) EXPECT_EQ(m_entry(GetParam().ack), 1) << "not answered done";
  EXPECT_EQ(abs_state(*this), 0);
  EXPECT_EQ(rel_state(*this), 0);
  EXPECT_EQ(cycle_state(*this), 0);
}
INSTANTIATE_TEST_SUITE_P(Words, NegativeSpeed, ::testing::ValuesIn(kNegativeSpeeds),
                         [](const auto& info) { return RefusedStopTestName(info.param.name, ""); });

// A speed of 0 still stands for the default speed G_FZAXISVEL.
TEST_F(Z, SpeedZeroMovesAtTheDefaultSpeed) {
  SETL(G_FZAXISVEL, 40.0);
  m111(*this, 20.0, 0.0);
  cycle(400);
  EXPECT_NEAR(velocity(), 40.0, 1e-6);
  ASSERT_TRUE(cycle_until([&] { return m_entry(zaxis_ack::kM111Relative) == 0; }));
}

// ---- a reset during a homing search ----

TEST_F(Z, AResetDuringTheHomingSearchStopsZ) {
  k.para(0).dData[HomeFastVelocity] = 10.0;
  k.para(0).dData[HomeSlowVelocity] = 2.0;
  G(G_NHOMINGMODE) = 0;
  G(G_NZAXISHOMESIGNAL) = 0;
  SETL(G_DHOMEOFFSET, 0.0);
  SETL(G_DHOMEPOSITION, 0.0);
  block.FBZAXISHOME.BHOMEENABLE.value = 1;
  cycle(500);
  ASSERT_NE(velocity(), 0.0) << "Z searches its home switch";
  ScanRequest(*this, G(G_BPLCRESETBUFFER));
  ASSERT_TRUE(cycle_until([&] { return velocity() == 0.0; }, 3000)) << "the reset stops the search";
  EXPECT_TRUE(stands());
  EXPECT_EQ(block.FBZAXISHOME.NHOMESTATE.value, 0);
  EXPECT_EQ(G(G_BZHOMEDONE), 0);
  EXPECT_EQ(G(G_ZMOVESTOP).EXECUTE.value, 0) << "the stop is dropped once Z stands";
}

}  // namespace
