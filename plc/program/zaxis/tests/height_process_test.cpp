// The Z height processes on the kernel core: the external head's M120 descent, the two capacitive
// calibrations, the calibration by the kernel, the forced real-time calibration and the self-tuning,
// each ended by a program stop, by a pause then a stop then the next program's start, by a reset, by
// a drive that drops out, by an emergency stop while paused, or refused by the kernel from the
// start. Z comes to rest within its stopping distance, nothing moves again at a later start, and
// no success is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "plc/program/zaxis/tests/z_kernel_fixture.h"

namespace {

constexpr double kDcc = 1000.0;  // the kernel fixture's deceleration

// Z 0 with the lift coordinate and the kernel's calibration top at 50, reached at 20.
void lift_configured(WithKernel& f) {
  SETL(G_FLIFTCOORD, 50.0);
  f.k.para(0).dData[CalOverUpCoord] = 50.0;
  f.k.para(0).dData[AxisDefaultVel] = 20.0;
}

struct Process {
  const char* name;
  void (*start)(WithKernel&);    // the settings and the request
  bool (*running)(WithKernel&);  // the process runs (and moves Z where it moves it)
  bool (*idle)(WithKernel&);     // its block is back at idle
};

void capacitive(WithKernel& f, INT type) {
  G(G_NSENSOR) = 1;
  G(G_BNCALCONTROLTYPE) = type;
  G(G_NIZSENSORVALUE) = 50000;
  SETL(G_NCALIBRATEDOWNVALUE, 1e6);  // no touch on the way down
  SETL(G_DCALIBRATEVEL, 5.0);
  f.m_entry(28) = 1;
  f.cycle(50);  // the filter settles on the reading
  G(G_BZCALIBRATEENABLE) = 1;
}

const Process kProcesses[] = {
    {"M120 descent",
     [](WithKernel& f) {
       G(G_NSENSOR) = 2;
       SETL(G_DZAXISVELMOVEVELM, 5.0);
       f.m_entry(20) = 1;
       G(G_BZAXISVELMOVEM) = 1;
     },
     [](WithKernel& f) { return f.block.FBZAXISPRESTERCAL.NVELSTATE.value == 20 && f.velocity() < 0.0; },
     [](WithKernel& f) { return f.block.FBZAXISPRESTERCAL.NVELSTATE.value == 0; }},
    {"sensor-touch calibration", [](WithKernel& f) { capacitive(f, 0); },
     [](WithKernel& f) { return f.block.FBZAXISCAL.NCALIBRATESTATE.value == 1 && f.velocity() < 0.0; },
     [](WithKernel& f) { return f.block.FBZAXISCAL.NCALIBRATESTATE.value == 0 && G(G_NCALSTATUS) == 0; }},
    {"touch-panel calibration", [](WithKernel& f) { capacitive(f, 1); },
     [](WithKernel& f) { return f.block.FBZAXISCAL.NTOUCHCALIBRATESTATE.value == 1 && f.velocity() < 0.0; },
     [](WithKernel& f) { return f.block.FBZAXISCAL.NTOUCHCALIBRATESTATE.value == 0 && G(G_NCALSTATUS) == 0; }},
    {"calibration by the kernel", [](WithKernel& f) { capacitive(f, 2); },
     [](WithKernel& f) {
       return f.block.FBZAXISNCCAL.NCALIBRATESTATE.value == 20 &&
              f.k.status(0).iState[NTP_AxisState] == MC_Axis_Calibration;
     },
     [](WithKernel& f) { return f.block.FBZAXISNCCAL.NCALIBRATESTATE.value == 0 && G(G_NCALSTATUS) == 0; }},
    {"forced real-time calibration",
     [](WithKernel& f) {
       G(G_NSENSOR) = 1;
       G(G_BNCALCONTROLTYPE) = 2;
       G(G_NIZSENSORVALUE) = 50000;
       lift_configured(f);
       G(G_BZREALTIMECAFORCE) = 1;
     },
     [](WithKernel& f) { return f.block.FBZAXISREALTIMECAL.REALTIMECALFORCESTATE.value == 5 && f.velocity() > 0.0; },
     [](WithKernel& f) { return f.block.FBZAXISREALTIMECAL.REALTIMECALFORCESTATE.value == 0; }},
    {"self-tuning",
     [](WithKernel& f) {
       lift_configured(f);
       G(G_BZAXISSELFTUNING) = 1;
     },
     [](WithKernel& f) { return f.block.FBZAXISSELFTUNING.SELFTUNINGSTATE.value == 3 && f.velocity() > 0.0; },
     [](WithKernel& f) { return f.block.FBZAXISSELFTUNING.SELFTUNINGSTATE.value == 0; }},
};

void PrintTo(const Process& p, std::ostream* os) { *os << p.name; }

bool success_reported() {
  return G(G_BISCAL) || G(G_BZCALIBRATEDONE) || G(G_BZCALIBRATEDONEM) || G(G_ZAXISSELFTUNINGDONE) ||
         G(G_BZREALTIMECAFORCESUCCEED);
}

enum class End { kStop, kPauseStopStart, kReset, kDriveDropOut, kPauseEmergencyStopStart };
struct Ending {
  const char* name;
  End end;
};
const Ending kEndings[] = {{"program stop", End::kStop},
                           {"pause then stop then start", End::kPauseStopStart},
                           {"reset", End::kReset},
                           {"drive drops out", End::kDriveDropOut},
                           {"pause then emergency stop then start", End::kPauseEmergencyStopStart}};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

struct ProcessEnd : WithKernel, ::testing::WithParamInterface<std::tuple<Process, Ending>> {};

TEST_P(ProcessEnd, ZComesToRestAndNothingStartsAgain) {
  const auto& [p, e] = GetParam();
  ASSERT_TRUE(power_up());
  p.start(*this);
  int i = 0;
  for (; i < 500 && !p.running(*this); ++i) cycle();
  ASSERT_TRUE(p.running(*this)) << "the process runs";
  cycle(200);
  ASSERT_TRUE(p.running(*this));

  const double v = velocity(), at = position();
  switch (e.end) {
    case End::kStop:
      ScanRequest(*this, G(G_BPLCSTOPBUFFER));
      break;
    case End::kPauseStopStart:
      ScanRequest(*this, G(G_BPLCPAUSEBUFFER));
      cycle(300);
      ScanRequest(*this, G(G_BPLCSTOPBUFFER));
      cycle(300);
      break;
    case End::kReset:
      ScanRequest(*this, G(G_BPLCRESETBUFFER));
      break;
    case End::kDriveDropOut:
      k.pins(0).driveStatus = KernelFixture::kFault;
      break;
    case End::kPauseEmergencyStopStart:
      // Paused, then the emergency stop pressed and released (Z keeps its power here): the paused
      // process resumes at no later start.
      ScanRequest(*this, G(G_BPLCPAUSEBUFFER));
      cycle(300);
      G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
      cycle(300);
      G(G_BCONTROLPANELEMERGENCYSTOP) = 0;
      break;
  }
  // Every ending stops Z where it is (a reset ends a lift under way through the stop too).
  for (i = 0; i < 5000 && (velocity() != 0.0 || !p.idle(*this)); ++i) cycle();
  ASSERT_EQ(velocity(), 0.0) << "Z at rest";
  ASSERT_TRUE(p.idle(*this)) << "the process ended";
  EXPECT_LE(std::fabs(position() - at), v * v / (2 * kDcc) + std::fabs(v) * 0.01) << "within the stopping distance";
  EXPECT_FALSE(success_reported());

  // The next program's start, 5 s later: nothing moves.
  if (e.end == End::kDriveDropOut) k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  cycle(5000);
  const double rest = position();
  ScanRequest(*this, G(G_BPLCSTARTBUFFER));
  for (i = 0; i < 1000; ++i) {
    cycle();
    ASSERT_EQ(velocity(), 0.0) << "scan " << i << " after the start";
  }
  EXPECT_EQ(position(), rest);
  EXPECT_TRUE(p.idle(*this));
  EXPECT_EQ(G(G_NCALSTATUS), 0);
  EXPECT_FALSE(success_reported());
}

INSTANTIATE_TEST_SUITE_P(Processes, ProcessEnd, ::testing::Combine(::testing::ValuesIn(kProcesses), ::testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                           return RefusedStopTestName(std::get<0>(info.param).name, std::get<1>(info.param).name);
                         });

// A calibration keeps the sensor and the kind it started with: a parameter download that changes
// either while it runs leaves its block scanned, so the stop request, a program stop or a reset still
// end it (whatever the kind is now), Z comes to rest and touch detection is given back.
struct KindChange {
  const char* name;
  INT kind;                    // the calibration started
  void (*change)();            // the download while it runs
  void (*end)(WithKernel&);    // what ends it
};
const KindChange kKindChanges[] = {
    {"sensor touch, kind 1 and the stop request", 0, [] { G(G_BNCALCONTROLTYPE) = 1; },
     [](WithKernel& f) { ScanRequest(f, G(G_BCALSTOP)); }},
    {"sensor touch, kind 2 and a program stop", 0, [] { G(G_BNCALCONTROLTYPE) = 2; },
     [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); }},
    {"touch panel, kind 0 and the stop request", 1, [] { G(G_BNCALCONTROLTYPE) = 0; },
     [](WithKernel& f) { ScanRequest(f, G(G_BCALSTOP)); }},
    {"touch panel, no sensor and a reset", 1, [] { G(G_NSENSOR) = 0; },
     [](WithKernel& f) { ScanRequest(f, G(G_BPLCRESETBUFFER)); }},
    {"by the kernel, the external head and the stop request", 2, [] { G(G_NSENSOR) = 2; },
     [](WithKernel& f) { ScanRequest(f, G(G_BCALSTOP)); }},
    {"by the kernel, kind 0 and a program stop", 2, [] { G(G_BNCALCONTROLTYPE) = 0; },
     [](WithKernel& f) { ScanRequest(f, G(G_BPLCSTOPBUFFER)); }},
};
void PrintTo(const KindChange& c, std::ostream* os) { *os << c.name; }

struct CalibrationKindChange : WithKernel, ::testing::WithParamInterface<KindChange> {};

TEST_P(CalibrationKindChange, TheRunningCalibrationIsStillEnded) {
  const KindChange& c = GetParam();
  ASSERT_TRUE(power_up());
  capacitive(*this, c.kind);
  cycle(100);
  ASSERT_EQ(G(G_NCALSTATUS), 1);
  auto running = [&] {
    return block.FBZAXISCAL.NCALIBRATESTATE.value != 0 || block.FBZAXISCAL.NTOUCHCALIBRATESTATE.value != 0 ||
           block.FBZAXISNCCAL.NCALIBRATESTATE.value != 0;
  };
  ASSERT_TRUE(running());
  c.change();
  cycle(100);
  ASSERT_TRUE(running()) << "the calibration goes on with the sensor and kind it started with";
  c.end(*this);
  int i = 0;
  for (; i < 2000 && (running() || velocity() != 0.0); ++i) cycle();
  EXPECT_FALSE(running());
  EXPECT_EQ(velocity(), 0.0);
  EXPECT_EQ(G(G_NCALSTATUS), 0) << "touch detection given back";
  EXPECT_NE(k.status(0).iState[NTP_AxisState], MC_Axis_Calibration) << "the kernel's calibration ended";
  EXPECT_FALSE(success_reported());
  const double rest = position();
  cycle(1000);
  EXPECT_EQ(position(), rest);
}

INSTANTIATE_TEST_SUITE_P(Downloads, CalibrationKindChange, ::testing::ValuesIn(kKindChanges),
                         [](const auto& info) {
                           std::string name = RefusedStopTestName(info.param.name, "");
                           name.pop_back();  // the separator of the empty second part
                           return name;
                         });

}  // namespace
