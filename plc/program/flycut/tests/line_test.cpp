// The whole fly-cut supervisor (executor and every control block) with the M-code service before it,
// as the main scan runs them, against the NC kernel core: the master is NC axis 0, the slave 1, the
// load axis 2 and B 3, all powered. The part program's requests reach the M-code table as the task-1
// handshake puts them there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/flycut/tests/flycut_fixture.h"
#include "plc/program/mcode/FB_CNCMCONTROL.h"
#include "plc/runtime/plc_module_params.h"

namespace {

constexpr int kMaster = 0, kSlave = 1, kLoad = 2, kB = 3;

struct Words {
  double P = 0, H = 0, Q = 0, I = 0;
};

struct Line : FlyBlock<FB_FLYCUTLINSTEN, FB_FLYCUTLINSTEN_init__, FB_FLYCUTLINSTEN_body__> {
  KernelScan k{4};
  std::unique_ptr<FB_CNCMCONTROL> mcode{static_cast<FB_CNCMCONTROL*>(::operator new(sizeof(FB_CNCMCONTROL)))};

  Line() {
    NA_Axis_FlyCutMaster = kMaster;
    NA_Axis_FlyCutSlave = kSlave;
    NA_Axis_FlyCutLoad = kLoad;
    NA_g_BAxis = kB;
    std::memset(&block, 0, sizeof block);
    FB_FLYCUTLINSTEN_init__(&block, 0);
    std::memset(mcode.get(), 0, sizeof(FB_CNCMCONTROL));
    FB_CNCMCONTROL_init__(mcode.get(), 0);
    G(G_NMACHINETYPE) = 1;
    G(G_BFLYCUTPOWERENABLE) = 1;
    SETL(G_DFEEDRATE, 100.0);
    SETL(G_DFEEDRATELAXIS, 100.0);
  }
  ~Line() override {
    NA_Axis_FlyCutMaster = NA_Axis_FlyCutSlave = NA_Axis_FlyCutLoad = NA_g_BAxis = 100;
  }

  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_CNCMCONTROL_body__(mcode.get());
      FB_FLYCUTLINSTEN_body__(&block);
      clock.tick();
      k.step();
    }
  }
  template <class Until>
  bool cycle_until(Until until, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (until()) return true;
      cycle();
    }
    return until();
  }
  // Until the PLC's four power blocks report their axes powered and standing.
  bool power_up() {
    return cycle_until([&] {
      for (const MC_POWER* p : {&G(G_FLYCUTMASTERPOWER), &G(G_FLYCUTSLAVEPOWER), &G(G_FLYCUTLOADPOWER), &G(G_BPOWER)})
        if (!p->STATUS.value) return false;
      for (int a : {kMaster, kSlave, kLoad, kB})
        if (state(a) != MC_Axis_StandStill) return false;
      return true;
    }, 2000);
  }
  void request(int code, const Words& w = {}) {
    CNC_MCONTROL& m = G(M);
    const int e = code - 100;
    m.PARAMETER_P[e] = w.P;
    m.PARAMETER_H[e] = w.H;
    m.PARAMETER_Q[e] = w.Q;
    m.PARAMETER_I[e] = w.I;
    m.PARAMETER_J[e] = 0;
    m.PARAMETER_K[e] = 0;
    m.ENABLE[e] = 1;
  }
  bool pending(int code) { return G(M).ENABLE[code - 100] != 0; }
  double pos(int a) { return k.set_pos(a); }
  double vel(int a) { return k.status(a).dState[NTP_SetVelo]; }
  int32_t state(int a) { return k.status(a).iState[NTP_AxisState]; }
  // The line runs at `v` (M503 H1 I0).
  void run_line(double v) {
    SETL(G_DFLYCUTLOADVEL, v);
    request(503, {.H = 1});
    ASSERT_TRUE(cycle_until([&] { return std::fabs(vel(kMaster) - v) < 1e-9; })) << "the line runs at " << v;
  }
};

struct FlyCutLine : Line {
  void SetUp() override { ASSERT_TRUE(power_up()); }
};

// ---- the line velocity (M503) ----

// An M503 H1 while the line still stops for an H0 starts once the line stands; the next H0 is
// answered only when the stop it posted has stopped the line.
TEST_F(FlyCutLine, AStartDuringTheLinesStopRunsTheLineOnceItStands) {
  run_line(50.0);
  request(503, {.H = 0});
  cycle(3);
  request(503, {.H = 1});
  bool stood = false;
  ASSERT_TRUE(cycle_until([&] {
    stood = stood || vel(kMaster) == 0.0;
    return stood && std::fabs(vel(kMaster) - 50.0) < 1e-9;
  })) << "the line stands, then runs at 50 again";
  G(G_BFLYCUTMASTERVELDONE) = 0;
  request(503, {.H = 0});
  for (int i = 0; i < 3000 && !G(G_BFLYCUTMASTERVELDONE); ++i) {
    cycle();
    if (G(G_BFLYCUTMASTERVELDONE)) {
      EXPECT_EQ(vel(kMaster), 0.0) << "done only once the line stands";
    }
  }
  EXPECT_TRUE(G(G_BFLYCUTMASTERVELDONE));
  cycle(2000);
  EXPECT_EQ(vel(kMaster), 0.0) << "the line no longer runs";
}

// ---- a second request on the master's absolute move ----

// M507 moves the master by P (answered at once); an M505 during that move (B already in gear) is
// answered only at its own target, where the master stood at M505 plus one part.
TEST_F(FlyCutLine, AnM505DuringAnM507IsAnsweredAtItsOwnTarget) {
  G(G_DFLYCUTTYPE) = 1;
  G(G_BOPENVBMOVEVEL) = 1;
  SETL(G_DFLYCUTBGEARRATIO, 100.0);
  request(510, {.P = 2.0});  // B in gear with the standing master
  ASSERT_TRUE(cycle_until([&] { return state(kB) == MC_Axis_SynchronizedMotion; }));
  SETL(G_DFLYCUTMASTERDIS, 10.0);
  SETL(G_DFLYCUTFRAMELENGTH, 2.0);
  SETL(G_DFLYCUTLOADVEL, 50.0);
  request(507, {.P = 200.0, .Q = 50.0});
  ASSERT_TRUE(cycle_until([&] { return pos(kMaster) > 8.0; }));
  EXPECT_FALSE(pending(507));
  const double target = G(AXIS_FLYCUTMASTER).NCTOPLC.ACTPOS + 12.0;
  request(505, {.P = 1.0});
  ASSERT_TRUE(cycle_until([&] { return !pending(505); }));
  EXPECT_NEAR(pos(kMaster), target, 1e-6) << "answered at its own target";
  cycle(500);
  EXPECT_NEAR(pos(kMaster), target, 1e-6) << "nothing moves the master on";
}

// An M505 that waits for B's coupling is not answered by the end of an M507 move under way: the
// coupling is refused while the master moves, which raises the coupling alarm, and M505 waits.
TEST_F(FlyCutLine, AnM505WaitingForBIsNotAnsweredByAnM507sEnd) {
  G(G_DFLYCUTTYPE) = 1;
  SETL(G_DFLYCUTBGEARRATIO, 100.0);
  SETL(G_DFLYCUTLOADVEL, 50.0);
  request(507, {.P = 30.0, .Q = 50.0});
  cycle(100);
  request(505, {.P = 1.0});
  ASSERT_TRUE(cycle_until([&] { return std::fabs(pos(kMaster) - 30.0) < 1e-9 && vel(kMaster) == 0.0; }));
  cycle(500);
  EXPECT_TRUE(pending(505)) << "the M507 move's end is no answer of M505";
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[240], 957);
  EXPECT_EQ(G(G_ALARM).ALARMVALUEARRAY[240], 3.0f) << "B";
}

// ---- B couples before the master moves its frame (type 1) ----

TEST_F(FlyCutLine, M505OnTypeOneCouplesBBeforeTheMasterMoves) {
  G(G_DFLYCUTTYPE) = 1;
  SETL(G_DFLYCUTBGEARRATIO, 100.0);
  SETL(G_DFLYCUTMASTERDIS, 20.0);
  SETL(G_DFLYCUTFRAMELENGTH, 0.0);
  SETL(G_DFLYCUTLOADVEL, 50.0);
  request(505, {.P = 1.0});
  bool master_moved = false;
  ASSERT_TRUE(cycle_until([&] {
    if (vel(kMaster) != 0.0) {
      master_moved = true;
      EXPECT_EQ(state(kB), MC_Axis_SynchronizedMotion) << "the master moves only with B in gear";
    }
    return !pending(505);
  }));
  EXPECT_TRUE(master_moved);
  EXPECT_NEAR(pos(kMaster), 20.0, 1e-6);
  EXPECT_NEAR(pos(kB), 20.0, 1e-6) << "B followed the frame";
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[240], 0);
}

// ---- the load axis's own velocity (M508) and its coupling again ----

TEST_F(FlyCutLine, M508RunsTheGearedLoadAxisAtItsOwnVelocity) {
  G(G_BOPENVBMOVEVEL) = 1;
  SETL(G_DFLYCUTLOADGEARRATIO, 100.0);
  request(510, {.P = 1.0});  // the load axis in gear with the standing line
  ASSERT_TRUE(cycle_until([&] { return state(kLoad) == MC_Axis_SynchronizedMotion; }));
  run_line(50.0);
  ASSERT_NEAR(vel(kLoad), 50.0, 1e-9) << "geared at 100 %";
  SETL(G_BVMOVEVELVELOCITY, 20.0);
  request(508, {.P = 1.0});
  cycle(2000);
  EXPECT_NEAR(vel(kLoad), 20.0, 1e-9) << "the load axis runs at its own velocity";
  EXPECT_NE(state(kLoad), MC_Axis_SynchronizedMotion);
  EXPECT_FALSE(pending(508));

  // The end of the cycle couples it again; the kernel refuses a coupling to the running line, and
  // that raises the line's coupling alarm instead of ending silently.
  G(G_BCYCLEDONE) = 1;
  cycle();
  G(G_BCYCLEDONE) = 0;
  ASSERT_TRUE(cycle_until([&] { return block.FBFLYCUTLOADGEAR.NLOADGEARSTATE.value == 500 ||
                                       state(kLoad) == MC_Axis_SynchronizedMotion; }));
  if (state(kLoad) != MC_Axis_SynchronizedMotion) {
    cycle();
    EXPECT_EQ(G(G_ALARM).ALARMARRAY[240], 957);
    EXPECT_EQ(G(G_ALARM).ALARMVALUEARRAY[240], 2.0f) << "the load axis";
  }
}

// ---- a coupling asked while the slave is decoupled ----

// An M500 or M502 asked while M501 still decouples the slave (its gear-out, or the stop of a slave
// that moves on after it) carries on with the decoupling: M501 is answered by its own end, and only
// then is the slave coupled again and the request answered by that coupling.
struct CouplingAfterDecoupling {
  const char* name;
  bool line_runs;  // the slave moves on after its gear-out: the decoupling stops it (210)
  int code;        // asked once the decoupling is under way
  int carried;     // the decoupling's state while it carries the request
};
void PrintTo(const CouplingAfterDecoupling& c, std::ostream* os) { *os << c.name; }

struct DecoupledLine : Line, ::testing::WithParamInterface<CouplingAfterDecoupling> {
  void SetUp() override { ASSERT_TRUE(power_up()); }
  int gear_state() { return block.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value; }
};

TEST_P(DecoupledLine, ACouplingAskedMeanwhileFollowsTheDecouplingsEnd) {
  const CouplingAfterDecoupling& c = GetParam();
  SETL(G_DFLYCUTMASTERDIS, 400.0);
  SETL(G_DFLYCUTFRAMELENGTH, 0.0);
  request(502);  // the slave in gear with the standing line
  ASSERT_TRUE(cycle_until([&] { return !pending(502) && state(kSlave) == MC_Axis_SynchronizedMotion; }));
  if (c.line_runs) run_line(50.0);

  request(501);
  ASSERT_TRUE(cycle_until([&] { return gear_state() == (c.line_runs ? 210 : 200); }, 2000));
  request(c.code);
  cycle();
  EXPECT_EQ(gear_state(), c.carried);
  bool answered_early = false;
  ASSERT_TRUE(cycle_until([&] {
    answered_early = answered_early || !pending(c.code);
    return !pending(501);
  })) << "M501 answered by the decoupling's end";
  EXPECT_FALSE(answered_early) << "M" << c.code << " answered during the decoupling";
  EXPECT_EQ(vel(kSlave), 0.0) << "decoupled and at rest";
  ASSERT_TRUE(cycle_until([&] { return !pending(c.code); })) << "the coupling asked meanwhile";
  EXPECT_EQ(state(kSlave), MC_Axis_SynchronizedMotion);
  EXPECT_EQ(gear_state(), c.code == 500 ? 110 : 109);
  EXPECT_EQ(G(G_FLYCUTGEAROUT).EXECUTE.value, 0);
  EXPECT_EQ(G(G_FLYCUTSLAVESTOP).EXECUTE.value, 0);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[240], 0);
  if (c.line_runs) {
    cycle(100);
    EXPECT_NEAR(vel(kSlave), -50.0, 1e-9) << "the slave follows the line again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DecoupledLine,
    ::testing::Values(CouplingAfterDecoupling{"M500DuringTheSlavesStop", true, 500, 212},
                      CouplingAfterDecoupling{"M502DuringTheGearOut", false, 502, 204}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- paused sequences of the line and what ends them ----

struct PausedSequence {
  const char* name;
  void (*start)(Line&);
  bool (*paused)(Line&);
  int axis;
};
void PrintTo(const PausedSequence& c, std::ostream* os) { *os << c.name; }
const PausedSequence kPausedSequences[] = {
    {"the master's M507 move",
     [](Line& f) {
       SETL(G_DFLYCUTLOADVEL, 50.0);
       f.request(507, {.P = 300.0, .Q = 50.0});
     },
     [](Line& f) { return f.block.FBFLYCUTABS.NFLYCUTMASTERABSSTATE.value == 20; }, kMaster},
    {"the line velocity",
     [](Line& f) {
       SETL(G_DFLYCUTLOADVEL, 50.0);
       f.request(503, {.H = 1});
     },
     [](Line& f) { return f.block.FBFLYCUTVEL.NMASTERVELSTATE.value == 120; }, kMaster},
    {"the load axis's own velocity",
     [](Line&) {
       G(G_BOPENVBMOVEVEL) = 1;
       SETL(G_BVMOVEVELVELOCITY, 30.0);
       G(G_BVMOVEVELEXECUTE) = 1;
     },
     [](Line& f) { return f.block.FBVAXISVEL.NVAXISVELSTATE.value == 120; }, kLoad},
};
struct SequenceEnd {
  const char* name;
  BOOL* (*flag)();
};
void PrintTo(const SequenceEnd& c, std::ostream* os) { *os << c.name; }
const SequenceEnd kSequenceEnds[] = {
    {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER},
    {"reset", __GET_GLOBAL_G_BPLCRESETBUFFER},
    {"emergency stop", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP},
};

struct PausedLine : Line, ::testing::WithParamInterface<std::tuple<PausedSequence, SequenceEnd>> {
  void SetUp() override { ASSERT_TRUE(power_up()); }
};

TEST_P(PausedLine, EndedNothingMovesAtTheNextStart) {
  const auto& [seq, end] = GetParam();
  seq.start(*this);
  ASSERT_TRUE(cycle_until([&] { return std::fabs(vel(seq.axis)) > 10.0; })) << "moves";
  G(G_BPLCPAUSEBUFFER) = 1;
  cycle();
  G(G_BPLCPAUSEBUFFER) = 0;
  ASSERT_TRUE(cycle_until([&] { return seq.paused(*this) && vel(seq.axis) == 0.0; })) << "paused";
  *end.flag() = 1;
  cycle(20);
  *end.flag() = 0;
  cycle(500);
  const double at = pos(seq.axis);
  G(G_BPLCSTARTBUFFER) = 1;
  cycle();
  G(G_BPLCSTARTBUFFER) = 0;
  for (int i = 0; i < 2000; ++i) {
    cycle();
    ASSERT_EQ(vel(seq.axis), 0.0) << i << ": it moves again";
  }
  EXPECT_EQ(pos(seq.axis), at);
}

INSTANTIATE_TEST_SUITE_P(Sequences, PausedLine,
                         ::testing::Combine(::testing::ValuesIn(kPausedSequences), ::testing::ValuesIn(kSequenceEnds)),
                         [](const auto& info) {
                           return RefusedStopTestName(std::get<0>(info.param).name, std::get<1>(info.param).name);
                         });

}  // namespace
