// General axes: which wrappers a scan runs and the NC alarm slots against a scripted NC segment,
// then homing, absolute moves, pause and resume, clamp refusal and unhome against the NC kernel core
// run in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/blocks/FB_GENERALAXISLISTEN.h"
#include "plc/runtime/plc_module_params.h"

namespace {

int* const kAxisParameters[kGeneralAxes] = {&NA_g_GeneralAxis0, &NA_g_GeneralAxis1, &NA_g_GeneralAxis2,
                                            &NA_g_GeneralAxis3, &NA_g_GeneralAxis4, &NA_g_GeneralAxis5,
                                            &NA_g_GeneralAxis6, &NA_g_GeneralAxis7, &NA_g_GeneralAxis8,
                                            &NA_g_GeneralAxis9};

// The container on the heap (its room is half a megabyte), general axis i on NC slot i.
struct Listen : SegmentFixture {
  std::unique_ptr<FB_GENERALAXISLISTEN> owned{
      static_cast<FB_GENERALAXISLISTEN*>(::operator new(sizeof(FB_GENERALAXISLISTEN)))};
  FB_GENERALAXISLISTEN& block = *owned;

  Listen() {
    for (int i = 0; i < kGeneralAxes; ++i) *kAxisParameters[i] = i;
    std::memset(owned.get(), 0, sizeof(FB_GENERALAXISLISTEN));
    FB_GENERALAXISLISTEN_init__(owned.get(), 0);
  }
  ~Listen() override {
    for (int* p : kAxisParameters) *p = 100;
  }
  void scan(long n = 1) {
    for (long i = 0; i < n; ++i) {
      FB_GENERALAXISLISTEN_body__(&block);
      clock.tick();
    }
  }
  MC_AXISCONTROL& control(int i) { return block.AXISCONTROL[i].AXISCONTROL; }
};

struct Scripted : Listen {
  NcStandIn nc;
};

struct VisitCase {
  const char* name;
  INT axis_num;
  unsigned configured;  // bit i: axis i configured
  unsigned expected;    // bit i: axis i run
};
class Visits : public Scripted, public ::testing::WithParamInterface<VisitCase> {};
TEST_P(Visits, RunsConfiguredAxesUpToTheAxisNumberOnly) {
  const VisitCase& c = GetParam();
  G(G_NAXISNUM) = c.axis_num;
  for (int i = 0; i < kGeneralAxisElements; ++i) {
    G(G_BOPENAXISCONTROLARR).table[i] = (c.configured >> i) & 1;
    G(G_BAXISHOMEENABLEARR).table[i] = 1;
    if (i < kGeneralAxes) nc.set_state(i, 2);
  }
  scan();
  for (int i = 0; i < kGeneralAxes; ++i) {
    const bool ran = (c.expected >> i) & 1;
    EXPECT_EQ(G(G_GENERALAXISACTSTATES).table[i], ran ? 2 : 0) << "axis " << i;
    if (!ran) {
      EXPECT_EQ(G(G_BAXISHOMEENABLEARR).table[i], 1) << "a request of axis " << i << " stays pending";
    }
  }
  EXPECT_EQ(G(G_GENERALAXISACTSTATES).table[10], 0) << "index 10 has no wrapper";
}
INSTANTIATE_TEST_SUITE_P(Cases, Visits,
                         ::testing::Values(VisitCase{"Default", 10, 0x7ff, 0x3ff},
                                           VisitCase{"UpToFour", 4, 0x7ff, 0x01f},
                                           VisitCase{"UnconfiguredSkipped", 10, 0x2a5, 0x2a5},
                                           VisitCase{"OnlyZero", 0, 0x7ff, 0x001},
                                           VisitCase{"HmiWritesTooLarge", 32000, 0x7ff, 0x3ff},
                                           VisitCase{"HmiWritesNegative", -3, 0x7ff, 0x000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scripted, AxisErrorCodeGoesToItsNcAlarmSlotButCommandAbortedDoesNot) {
  G(G_BOPENAXISCONTROLARR).table[3] = 1;
  nc.set_state(3, 2);
  struct {
    int32_t code;
    INT slot59;
  } cases[] = {{51, 0}, {1, 0}, {112, 11112}, {21767, 32767}, {21768, 32767}, {54536, 32767}, {INT32_MAX, 32767}};
  for (const auto& c : cases) {
    nc.axis(3).NcToPlc.iState[NTP_ErrorCode] = c.code;
    scan();
    EXPECT_EQ(G(G_ALARM).NCALARMARRAY[59], c.slot59) << "code " << c.code;
  }
  for (int s = 0; s < 200; ++s)
    if (s != 59) {
      EXPECT_EQ(G(G_ALARM).NCALARMARRAY[s], 0) << "slot " << s;
    }
}

TEST_F(Scripted, ClampWhileTheAxisMovesIsRefusedAndTheRequestCleared) {
  G(G_BOPENAXISCONTROLARR).table[2] = 1;
  nc.set_state(2, 6);  // moving
  G(G_BCLAMPEXECUTEARR).table[2] = 1;
  scan(3);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[237], 1002);
  EXPECT_EQ(G(G_BCLAMPEXECUTEARR).table[2], 0);
  EXPECT_EQ(control(2).ISTATE.value, 0);
  EXPECT_EQ(control(2).MOVEABS.EXECUTE.value, 0) << "no motion";
}

// The composite block alone: a clamp while a release is held is refused with 1001.
TEST_F(Scripted, ClampDuringAReleaseIsRefused) {
  MC_AXISCONTROL c{};
  MC_AXISCONTROL_init__(&c, 0);
  c.AXIS.value.NCADDR = 1;
  nc.set_state(1, 2);
  c.RELEASEENABLE.value = 1;
  MC_AXISCONTROL_body__(&c);
  EXPECT_EQ(c.ISTATE.value, 110);
  c.ISTATE.value = 0;  // the release ended, its request still held
  c.CLAMPEXECUTE.value = 1;
  MC_AXISCONTROL_body__(&c);
  EXPECT_EQ(c.ERROR.value, 1);
  EXPECT_EQ(c.ERRORID.value, 1001);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[237], 1001);
  EXPECT_EQ(c.VER.value, 9143);
}

// General axis 0 on the kernel core's axis 0.
struct WithKernel : Listen {
  KernelScan k{1};
  WithKernel() {
    G(G_BOPENAXISCONTROLARR).table[0] = 1;
    G(G_BAXISPOWERENABLEARR).table[0] = 1;
    G(G_BAXISPOWEENABLENEGATIVEARR).table[0] = 1;
    G(G_BAXISPOWERENABLEPOSITIONARR).table[0] = 1;
    G(G_DACCELERATIONARR).table[0] = 500.0;
    G(G_DDECELERATIONARR).table[0] = 500.0;
    G(G_DJERKARR).table[0] = 1e5;
  }
  void cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      scan();
      k.step();
    }
  }
  const NCTOPLC_AXIS_REF& axis() { return G(G_GENERALAXIS0).NCTOPLC; }
  bool powered() { return CycleUntilPowered(*this, control(0).POWER, axis()); }
  // Cycles until `done` holds; the largest |set velocity| seen, or -1 when it did not get there.
  template <class F>
  double run_until(F done, int limit = 20000) {
    double vmax = 0.0;
    for (int i = 0; i < limit; ++i) {
      cycle();
      vmax = std::fmax(vmax, std::fabs(axis().SETVELO));
      if (done()) return vmax;
    }
    return -1.0;
  }
  void move_to(double target, double velocity) {
    G(G_DAXISABSPOSITIONARR).table[0] = target;
    G(G_DAXISABSVELOCITYARR).table[0] = velocity;
    G(G_BAXISABSEXECUTEARR).table[0] = 1;
  }
};

TEST_F(WithKernel, AbsoluteMoveWithoutVelocityRunsAtTenAndIsAcknowledged) {
  ASSERT_TRUE(powered());
  G(M).ENABLE[102] = 1;
  move_to(50.0, 0.0);
  const double vmax = run_until([&] { return G(G_BAXISABSEXECUTEARR).table[0] == 0; });
  ASSERT_GT(vmax, 0.0);
  EXPECT_NEAR(vmax, 10.0, 1e-6);
  EXPECT_NEAR(axis().ACTPOS, 50.0, 1e-6);
  EXPECT_EQ(control(0).BOAXISABSDONE.value, 1);
  EXPECT_EQ(G(M).ENABLE[102], 0);
  EXPECT_NEAR(G(G_GENERALAXISACTPOS).table[0], 50.0, 1e-6);
}

TEST_F(WithKernel, ClampRequestDuringAMoveIsRefusedAndTheMoveGoesOn) {
  ASSERT_TRUE(powered());
  move_to(20.0, 40.0);
  cycle(50);
  G(G_BCLAMPEXECUTEARR).table[0] = 1;
  cycle(3);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[237], 1002);
  EXPECT_EQ(G(G_BCLAMPEXECUTEARR).table[0], 0);
  ASSERT_GE(run_until([&] { return G(G_BAXISABSEXECUTEARR).table[0] == 0; }), 0.0);
  EXPECT_NEAR(axis().ACTPOS, 20.0, 1e-6);
}

TEST_F(WithKernel, PauseDuringAnAbsoluteMoveResumesTheSameTarget) {
  ASSERT_TRUE(powered());
  move_to(30.0, 20.0);
  cycle(200);
  G(G_BPLCPAUSEBUFFER) = 1;
  cycle();
  G(G_BPLCPAUSEBUFFER) = 0;
  ASSERT_GE(run_until([&] { return control(0).MOVESTOP.DONE.value != 0 && axis().AXISSTATE == 2; }), 0.0);
  const double stopped = axis().ACTPOS;
  EXPECT_LT(stopped, 30.0);
  EXPECT_EQ(control(0).NOAXISABSSTATE.value, 20);
  G(G_BPLCSTARTBUFFER) = 1;
  cycle();
  G(G_BPLCSTARTBUFFER) = 0;
  ASSERT_GE(run_until([&] { return G(G_BAXISABSEXECUTEARR).table[0] == 0; }), 0.0);
  cycle(3);
  EXPECT_NEAR(k.set_pos(0), 30.0, 1e-6);
  EXPECT_NEAR(axis().ACTPOS, 30.0, 1.5e-3);  // one encoder count
}

TEST_F(WithKernel, DirectHomingHomesAndUnhomeLeavesTheAxisNotHomed) {
  ASSERT_TRUE(powered());
  G(G_NAXISHOMINGMODEARR).table[0] = 2;
  G(G_BAXISHOMEENABLEARR).table[0] = 1;
  ASSERT_GE(run_until([&] { return G(G_BAXISHOMEENABLEARR).table[0] == 0; }), 0.0);
  cycle(2);
  EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 1);
  EXPECT_EQ(control(0).NOAXISHOMESTATE.value, 0);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[238], 0);

  control(0).BICLEANAXISHOMED.value = 1;
  ASSERT_GE(run_until([&] { return control(0).NOAXISHOMESTATE1.value == 0; }), 0.0);
  cycle(2);
  EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 0) << "an axis whose reference was removed is not homed";
}

// A program stop ends an absolute move for good, running or paused: the axis stops and a later start
// resumes nothing.
TEST_F(WithKernel, AProgramStopEndsAnAbsoluteMoveForGood) {
  for (bool paused_first : {false, true}) {
    ASSERT_TRUE(powered());
    const double from = axis().ACTPOS;
    move_to(from + 30.0, 20.0);
    cycle(200);
    if (paused_first) {
      G(G_BPLCPAUSEBUFFER) = 1;
      cycle();
      G(G_BPLCPAUSEBUFFER) = 0;
      ASSERT_GE(run_until([&] { return control(0).MOVESTOP.DONE.value != 0 && axis().AXISSTATE == 2; }), 0.0);
      ASSERT_EQ(control(0).NOAXISABSSTATE.value, 20);
    }
    G(G_BPLCSTOPBUFFER) = 1;
    cycle();
    G(G_BPLCSTOPBUFFER) = 0;
    ASSERT_GE(run_until([&] { return control(0).NOAXISABSSTATE.value == 0 && axis().AXISSTATE == 2; }), 0.0)
        << paused_first;
    const double stopped = axis().ACTPOS;
    EXPECT_LT(stopped, from + 30.0) << paused_first;
    EXPECT_EQ(control(0).MOVESTOP.EXECUTE.value, 0);
    EXPECT_EQ(control(0).BOAXISABSDONE.value, 0);
    G(G_BPLCSTARTBUFFER) = 1;
    cycle();
    G(G_BPLCSTARTBUFFER) = 0;
    cycle(300);
    EXPECT_NEAR(axis().ACTPOS, stopped, 1e-6) << "nothing resumes";
    EXPECT_EQ(control(0).MOVEABS.EXECUTE.value, 0);
    G(G_BAXISABSEXECUTEARR).table[0] = 0;
    cycle(3);
  }
}

// The homing's offset move that the kernel refuses (a homing velocity that is no number) ends the
// homing with the homing alarm; the axis is not reported homed.
TEST_F(WithKernel, ARefusedHomingOffsetMoveEndsTheHomingWithItsAlarm) {
  ASSERT_TRUE(powered());
  control(0).DIAXISHOMINGVEL.value = std::nan("");
  G(G_DAXISHOMINGVELARR).table[0] = std::nan("");
  control(0).NOAXISHOMESTATE.value = 2;  // homed onto the switch, the offset move comes next
  ASSERT_GE(run_until([&] { return control(0).NOAXISHOMESTATE.value == 0; }, 200), 0.0);
  EXPECT_EQ(G(G_ALARM).ALARMARRAY[238], 1008);
  EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 0);
  EXPECT_EQ(control(0).MOVEABS.EXECUTE.value, 0);
}

// A program stop during a homing ends it through the stop, not homed, and a start does not restart it.
TEST_F(WithKernel, AProgramStopEndsAHomingNotHomed) {
  ASSERT_TRUE(powered());
  control(0).NOAXISHOMESTATE.value = 3;  // the offset move under way
  control(0).MOVEABS.EXECUTE.value = 1;
  control(0).MOVEABS.POSITION.value = 40.0;
  control(0).MOVEABS.VELOCITY.value = 20.0;
  cycle(100);
  ASSERT_GT(std::fabs(axis().SETVELO), 0.0);
  G(G_BPLCSTOPBUFFER) = 1;
  cycle();
  G(G_BPLCSTOPBUFFER) = 0;
  ASSERT_GE(run_until([&] { return control(0).NOAXISHOMESTATE.value == 0 && axis().AXISSTATE == 2; }), 0.0);
  EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 0);
  EXPECT_EQ(control(0).MOVESTOP.EXECUTE.value, 0);
  G(G_BPLCSTARTBUFFER) = 1;
  cycle();
  G(G_BPLCSTARTBUFFER) = 0;
  cycle(5);
  EXPECT_EQ(control(0).NOAXISHOMESTATE.value, 0);
  EXPECT_EQ(control(0).HOME.EXECUTE.value, 0);
}

// A stop of the axis that the kernel refuses, in each sequence that stops it and waits: the stop
// shows the refusal at every scan, as the sequence's alarm too, and is posted again;
// the sequence waits in its stop state until the axis stands, then goes on as after a finished stop.
using GeneralStopCase = StopSequence<WithKernel>;
void long_move(WithKernel& f) {
  f.move_to(300.0, 20.0);
  f.cycle(200);
}
// The refusal shown as `alarm` in the move alarm slot.
bool shown(WithKernel&, INT alarm) { return G(G_ALARM).ALARMARRAY[238] == alarm; }
const GeneralStopCase kGeneralStopCases[] = {
    {"an absolute move paused, the start held", long_move,
     [](WithKernel& f) {
       ScanRequest(f, G(G_BPLCPAUSEBUFFER));
       G(G_BPLCSTARTBUFFER) = 1;
     },
     [](WithKernel& f) { return f.control(0).NOAXISABSSTATE.value == 20 && shown(f, 1011); },
     [](WithKernel& f) { return f.control(0).NOAXISABSSTATE.value == 1; }},
    {"an absolute move stopped", long_move, [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); },
     [](WithKernel& f) { return f.control(0).NOAXISABSSTATE.value == 30 && shown(f, 1011); },
     [](WithKernel& f) { return f.control(0).NOAXISABSSTATE.value == 0; }},
    {"a homing stopped",
     [](WithKernel& f) {
       f.control(0).NOAXISHOMESTATE.value = 3;  // the offset move under way
       f.control(0).MOVEABS.EXECUTE.value = 1;
       f.control(0).MOVEABS.POSITION.value = 300.0;
       f.control(0).MOVEABS.VELOCITY.value = 20.0;
       f.cycle(100);
     },
     [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); },
     [](WithKernel& f) { return f.control(0).NOAXISHOMESTATE.value == 30 && shown(f, 1009); },
     [](WithKernel& f) { return f.control(0).NOAXISHOMESTATE.value == 0; }},
};

struct GeneralRefusedStop : WithKernel,
                            ::testing::WithParamInterface<std::tuple<StopRefusalCase, GeneralStopCase>> {};

TEST_P(GeneralRefusedStop, IsShownPostedAgainAndWaitedOn) {
  ASSERT_TRUE(powered());
  PlayRefusedStop(*this, k, 0, GetParam(), control(0).MOVESTOP);
  EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 0);
  EXPECT_EQ(control(0).BOAXISABSDONE.value, 0);
}

INSTANTIATE_REFUSED_STOP_TESTS(Sequences, GeneralRefusedStop, kGeneralStopCases);

TEST_F(WithKernel, AxisResetClearsRequestsAndIsOneScan) {
  ASSERT_TRUE(powered());
  move_to(40.0, 20.0);
  G(G_BAXISJOGFORWARDENABLEARR).table[7] = 1;
  cycle(20);
  G(G_BAXISRESET) = 1;
  G(M).ENABLE[101] = G(M).ENABLE[102] = G(M).ENABLE[103] = G(M).ENABLE[104] = 1;
  cycle();
  EXPECT_EQ(G(G_BAXISRESET), 0);
  EXPECT_EQ(G(G_BAXISABSEXECUTEARR).table[0], 0);
  EXPECT_EQ(G(G_BAXISJOGFORWARDENABLEARR).table[7], 0);
  EXPECT_EQ(control(0).NOAXISABSSTATE.value, 0);
  for (int n = 101; n <= 104; ++n) EXPECT_EQ(G(M).ENABLE[n], 0) << "M" << n + 100;
}

// What ends a paused sequence for good, or a jog: a program stop, a reset or an emergency stop.
struct Ending {
  const char* name;
  void (*end)(WithKernel&);
};
void PrintTo(const Ending& c, std::ostream* os) { *os << c.name; }
const Ending kEndings[] = {
    {"program stop",
     [](WithKernel& f) {
       G(G_BPLCSTOPBUFFER) = 1;
       f.cycle();
       G(G_BPLCSTOPBUFFER) = 0;
     }},
    {"reset",
     [](WithKernel& f) {
       G(G_BPLCRESETBUFFER) = 1;
       f.cycle();
       G(G_BPLCRESETBUFFER) = 0;
     }},
    {"emergency stop",
     [](WithKernel& f) {
       G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
       f.cycle(50);
       G(G_BCONTROLPANELEMERGENCYSTOP) = 0;
     }},
};
struct EndedWhilePaused : WithKernel, ::testing::WithParamInterface<Ending> {};

// A paused absolute move (M202 K1 waits for it): ended, then the next program's start moves nothing
// and answers nothing.
TEST_P(EndedWhilePaused, AnAbsoluteMoveResumesNothingAtTheNextStart) {
  ASSERT_TRUE(powered());
  G(M).ENABLE[102] = 1;
  move_to(40.0, 20.0);
  cycle(200);
  G(G_BPLCPAUSEBUFFER) = 1;
  cycle();
  G(G_BPLCPAUSEBUFFER) = 0;
  ASSERT_GE(run_until([&] { return control(0).NOAXISABSSTATE.value == 20 && axis().AXISSTATE == 2; }), 0.0);
  GetParam().end(*this);
  cycle(500);
  const double at = axis().ACTPOS;
  G(G_BPLCSTARTBUFFER) = 1;
  cycle();
  G(G_BPLCSTARTBUFFER) = 0;
  for (int i = 0; i < 1000; ++i) {
    cycle();
    ASSERT_EQ(axis().SETVELO, 0.0) << i;
  }
  EXPECT_EQ(axis().ACTPOS, at);
  EXPECT_EQ(control(0).NOAXISABSSTATE.value, 0);
  EXPECT_EQ(control(0).BOAXISABSDONE.value, 0);
}

// An M200 jog stops on a pause, a program stop or an emergency stop and does not come back by itself
// (the reset has always ended it).
TEST_P(EndedWhilePaused, AnM200JogStopsAndStaysStopped) {
  ASSERT_TRUE(powered());
  G(G_DAXISJOGCONTROLVELARR).table[0] = 10.0;
  G(G_BAXISJOGFORWARDENABLEARR).table[0] = 1;  // M200 H0 I1 J1
  cycle(300);
  ASSERT_GT(std::fabs(axis().SETVELO), 0.0) << "jogging";
  if (std::string(GetParam().name) == "reset") {
    G(G_BPLCPAUSEBUFFER) = 1;  // the pause, in place of the reset that always ended the jog
    cycle();
    G(G_BPLCPAUSEBUFFER) = 0;
  } else {
    GetParam().end(*this);
  }
  ASSERT_GE(run_until([&] { return axis().SETVELO == 0.0; }, 3000), 0.0);
  EXPECT_EQ(G(G_BAXISJOGFORWARDENABLEARR).table[0], 0) << "the jog enable is dropped";
  const double at = axis().ACTPOS;
  cycle(2000);
  EXPECT_EQ(axis().ACTPOS, at) << "stands";
}

INSTANTIATE_TEST_SUITE_P(Ends, EndedWhilePaused, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return RefusedStopTestName(info.param.name, ""); });

// A set zero or clear homed asked while the axis moves is refused by the homing block: it ends with
// the homing alarm and drops its command, and the homing asked next runs and homes the axis (its
// request is not taken for failed by the earlier command's outputs).
TEST_F(WithKernel, ASetZeroDuringAMoveEndsWithItsAlarmAndALaterHomingRuns) {
  for (bool unhome : {false, true}) {
    ASSERT_TRUE(powered());
    move_to(axis().ACTPOS + 60.0, 20.0);
    cycle(100);
    ASSERT_GT(std::fabs(axis().SETVELO), 0.0);
    G(G_ALARM).ALARMARRAY[238] = 0;
    if (unhome)
      control(0).BICLEANAXISHOMED.value = 1;
    else
      G(G_BSETAXISZEROPOS).table[0] = 1;
    ASSERT_GE(run_until([&] { return control(0).NOAXISHOMESTATE0.value == 0 && control(0).NOAXISHOMESTATE1.value == 0; },
                        200),
              0.0)
        << unhome << ": it ends";
    EXPECT_EQ(G(G_ALARM).ALARMARRAY[238], 1008) << unhome;
    EXPECT_EQ(control(0).HOME.EXECUTE.value, 0) << unhome;
    control(0).BICLEANAXISHOMED.value = 0;
    G(G_BSETAXISZEROPOS).table[0] = 0;
    ASSERT_GE(run_until([&] { return G(G_BAXISABSEXECUTEARR).table[0] == 0; }), 0.0);
    G(G_NAXISHOMINGMODEARR).table[0] = 2;
    G(G_BAXISHOMEENABLEARR).table[0] = 1;
    ASSERT_GE(run_until([&] { return G(G_BAXISHOMEENABLEARR).table[0] == 0; }), 0.0);
    cycle(2);
    EXPECT_EQ(control(0).BOAXISHOMEDONE.value, 1) << unhome << ": the homing ran";
  }
}

}  // namespace

namespace {

// The drive's side of the mode of operation: the display follows the command after a few scans.
struct Clamp : WithKernel {
  INT& display() { return *G(G_FIMODEOFOPERATIONDISPLAYARR).table[0]; }
  INT commanded() { return *G(G_FOMODEOFOPERATIONARR).table[0]; }
  void drive_cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      cycle();
      display() = commanded();
    }
  }
};

// The kernel core refuses the torque command (no torque loop: error 1). The clamp does not push on
// as if it were in torque mode: it leaves torque mode through the stop, the drive reset and position
// mode, reports no clamp done (M203 waits) and shows the torque block's alarm. After an axis reset a
// release resets the drive, confirms position mode and moves to the release position.
TEST_F(Clamp, ARefusedTorquePushLeavesTorqueModeWithoutDoneAndReleaseEndsAtTheReleasePosition) {
  ASSERT_TRUE(powered());
  move_to(5.0, 20.0);  // sets velocity, acceleration and jerk of the move block
  for (int i = 0; i < 5000 && G(G_BAXISABSEXECUTEARR).table[0]; ++i) drive_cycle();
  ASSERT_EQ(G(G_BAXISABSEXECUTEARR).table[0], 0);
  G(G_DCLAMPPOSARR).table[0] = 10.0;
  G(G_DCLAMPINPOSARR).table[0] = 0.5;
  G(G_DTORQUEARR).table[0] = 0.0;
  G(G_DTORQUEINPOSARR).table[0] = 1.0;
  G(G_DRELEASEPOSARR).table[0] = 2.0;
  G(M).ENABLE[103] = G(M).ENABLE[104] = 1;
  G(G_BCLAMPEXECUTEARR).table[0] = 1;
  bool approached = false, torque_mode = false;
  for (int i = 0; i < 3000; ++i) {
    drive_cycle();
    approached |= control(0).ISTATE.value == 40;
    torque_mode |= control(0).ISTATE.value == 60 && commanded() == 10;
  }
  EXPECT_TRUE(approached);
  EXPECT_TRUE(torque_mode);
  EXPECT_NEAR(axis().ACTPOS, 10.0, 1e-3);
  EXPECT_EQ(control(0).ISTATE.value, 0);
  EXPECT_EQ(commanded(), 8) << "back in position mode";
  EXPECT_EQ(control(0).MOVETORQUE.EXECUTE.value, 0);
  EXPECT_EQ(control(0).MOVESTOP.EXECUTE.value, 0);
  EXPECT_EQ(control(0).CLAMPDONE.value, 0) << "not at the torque beyond the approach position";
  EXPECT_EQ(G(G_BCLAMPEXECUTEARR).table[0], 0) << "the request ends with the failure";
  EXPECT_EQ(G(M).ENABLE[103], 1) << "M203 waits";
  EXPECT_EQ(G(G_ALARM).NCALARMARRAY[21], 10401) << "the torque block's alarm";

  G(G_BAXISRESET) = 1;
  drive_cycle();
  EXPECT_EQ(G(M).ENABLE[103], 0);
  drive_cycle(5);

  G(G_BRELEASEENABLEARR).table[0] = 1;
  for (int i = 0; i < 20000 && G(G_BRELEASEENABLEARR).table[0]; ++i) drive_cycle();
  ASSERT_EQ(G(G_BRELEASEENABLEARR).table[0], 0);
  EXPECT_EQ(control(0).RELEASEDONE.value, 1);
  EXPECT_EQ(G(M).ENABLE[104], 0);
  EXPECT_EQ(commanded(), 8) << "back in position mode";
  EXPECT_EQ(control(0).MOVETORQUE.EXECUTE.value, 0);
  EXPECT_NEAR(k.set_pos(0), 2.0, 1e-6);
}

// A program stop during the approach stops the axis and ends the clamp: no clamp done, back in
// position mode, M203 waits.
TEST_F(Clamp, AProgramStopDuringTheApproachStopsTheAxisAndEndsTheClamp) {
  ASSERT_TRUE(powered());
  move_to(5.0, 20.0);
  for (int i = 0; i < 5000 && G(G_BAXISABSEXECUTEARR).table[0]; ++i) drive_cycle();
  G(G_DCLAMPPOSARR).table[0] = 60.0;
  G(M).ENABLE[103] = 1;
  G(G_BCLAMPEXECUTEARR).table[0] = 1;
  for (int i = 0; i < 3000 && !(control(0).ISTATE.value == 30 && std::fabs(axis().SETVELO) > 0.0); ++i)
    drive_cycle();
  ASSERT_EQ(control(0).ISTATE.value, 30);
  G(G_BPLCSTOPBUFFER) = 1;
  drive_cycle();
  G(G_BPLCSTOPBUFFER) = 0;
  for (int i = 0; i < 3000 && control(0).ISTATE.value != 0; ++i) drive_cycle();
  drive_cycle(3);
  EXPECT_EQ(control(0).ISTATE.value, 0);
  EXPECT_EQ(axis().AXISSTATE, 2) << "stopped";
  EXPECT_LT(axis().ACTPOS, 60.0);
  EXPECT_EQ(control(0).MOVEABS.EXECUTE.value, 0);
  EXPECT_EQ(control(0).MOVESTOP.EXECUTE.value, 0);
  EXPECT_EQ(commanded(), 8);
  EXPECT_EQ(control(0).CLAMPDONE.value, 0);
  EXPECT_EQ(G(G_BCLAMPEXECUTEARR).table[0], 0);
  EXPECT_EQ(G(M).ENABLE[103], 1);
}

}  // namespace
