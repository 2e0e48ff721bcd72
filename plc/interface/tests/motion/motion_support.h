// What the motion block tests share: the NC memory segment behind NcShmem (a scripted stand-in
// that no kernel consumes, or the kernel core run in-process), and the outputs of one block.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_move_fixture.h"
#include "plc/interface/FunctionState.h"
#include "plc/interface/NCInterface.h"

// A zeroed NC memory segment that nothing consumes: the test plays the kernel (or a stalled one).
class NcStandIn {
 public:
  NcStandIn() : hal_(static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)))) { NcShmem = hal_; }
  ~NcStandIn() {
    NcShmem = nullptr;
    std::free(hal_);
  }
  NcStandIn(const NcStandIn&) = delete;
  NcStandIn& operator=(const NcStandIn&) = delete;

  NC_hal_data_t& hal() { return *hal_; }
  MC_Axis_data_t& axis(int a) { return hal_->Axis[a]; }
  void set_state(int a, int32_t state) { axis(a).NcToPlc.iState[NTP_AxisState] = state; }
  Axis_Buf_t& buf(int a, int slot) { return axis(a).BufQueue.CmdBuf[slot]; }
  Axis_Cmd_t& cmd(int a, int slot) { return axis(a).CmdQueue.CmdBuf[slot]; }

 private:
  NC_hal_data_t* hal_;
};

// How the kernel refuses the stops of one axis for a while (KernelScan::refuse_stops).
enum class StopRefusal {
  kFullRing,  // the axis's command ring is kept full: a stop finds no room (refused at the block)
  kNoNumber,  // every stop posted reaches the kernel with a deceleration that is no number
};
struct StopRefusalCase {
  const char* name;
  StopRefusal kind;
  uint16_t code;  // the code the stop block shows
};
inline constexpr StopRefusalCase kStopRefusals[] = {
    {"full command ring", StopRefusal::kFullRing, MC_ERROR_BUFFERMOD_IS_FULL},
    {"deceleration that is no number", StopRefusal::kNoNumber, MC_ERROR_PARAMETER_NOT_CORRECT},
};

inline void PrintTo(const StopRefusalCase& c, std::ostream* os) { *os << c.name; }

// The kernel core behind NcShmem: one scan of the PLC, then one control cycle.
class KernelScan : public MoveFixture {
 public:
  explicit KernelScan(int n = 1) : MoveFixture(n) { NcShmem = &hal(); }
  ~KernelScan() { NcShmem = nullptr; }

  // From now on the stops of axis `a` are refused, until accept_stops(): with a full ring, the ring
  // is topped up after every control cycle with stops that the kernel refuses itself; with no
  // number, the stops waiting in the ring get a deceleration that is none before each cycle.
  void refuse_stops(int a, StopRefusal kind) {
    refused_axis_ = a;
    refusal_ = kind;
    refusing_ = true;
    if (kind == StopRefusal::kFullRing) fill_ring();
  }
  void accept_stops() { refusing_ = false; }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      if (refusing_ && refusal_ == StopRefusal::kNoNumber) spoil_stops();
      MoveFixture::step();
      if (refusing_ && refusal_ == StopRefusal::kFullRing) fill_ring();
    }
  }

 private:
  static Axis_Cmd_t spoiled_stop() {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_Stop;
    e.CmdData.MoveStop.Dcc = std::numeric_limits<float>::quiet_NaN();
    return e;
  }
  void fill_ring() {
    MC_Axis_CmdQueue& q = hal().Axis[refused_axis_].CmdQueue;
    while (!nc_ring::full(q)) nc_ring::post(q, spoiled_stop());
  }
  void spoil_stops() {
    MC_Axis_CmdQueue& q = hal().Axis[refused_axis_].CmdQueue;
    for (int32_t i = q.RdIdx; i != q.WdIdx; i = (i + 1) % AXIS_CMD_QUEUE_NUM)
      if (q.CmdBuf[i].Type == AxisCmd_Stop) q.CmdBuf[i].CmdData.MoveStop.Dcc = std::numeric_limits<float>::quiet_NaN();
  }
  int refused_axis_ = 0;
  StopRefusal refusal_ = StopRefusal::kFullRing;
  bool refusing_ = false;
};

// One refused stop of a program, played scan by scan on the kernel core. `ask` asks the program for
// its stop (with the scans that takes); the kernel refuses the stop of `axis` in the way of `r` for
// `refused_scans` scans, during which at every scan the stop instance shows Error with the refusal's
// code, the program still waits (`waiting`) and the axis still moves. Then the kernel takes stops
// again: the program waits on until the axis stands, and goes on (`went_on`) within `limit` scans.
// A test name of a case's words: every other character than a letter, a digit or '_' taken out,
// words joined by capitals.
inline std::string CamelName(const char* words) {
  std::string out;
  bool up = true;
  for (const char* p = words; *p != 0; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      up = false;
    } else {
      up = true;
      if (*p == '_') out += '_';
    }
  }
  return out;
}

// A test name of a refusal and a case.
inline std::string RefusedStopTestName(const char* refusal, const char* sequence) {
  return CamelName(refusal) + "_" + CamelName(sequence);
}

template <class Stop>
void PlayRefusedStop(KernelScan& k, int axis, const StopRefusalCase& r, const Stop& stop,
                     const std::function<void()>& cycle, const std::function<void()>& ask,
                     const std::function<bool()>& waiting, const std::function<bool()>& went_on,
                     int refused_scans = 40, int limit = 5000) {
  auto velocity = [&] { return k.status(axis).dState[NTP_SetVelo]; };
  ASSERT_NE(velocity(), 0.0) << "the axis moves before the stop";
  k.refuse_stops(axis, r.kind);
  ask();
  // The program may take a few scans to reach its stop; a stop that the kernel takes and refuses
  // shows from the scan after the one that posted it, and a program that scans its stop after its
  // own logic sees it one scan later.
  for (int i = 0; i < 10 && stop.ERROR.value == 0; ++i) cycle();
  cycle();
  for (int i = 0; i < refused_scans; ++i) {
    cycle();
    ASSERT_EQ(stop.ERROR.value, 1) << "scan " << i << ": the refused stop is shown";
    ASSERT_EQ(stop.ERRORID.value, r.code) << "scan " << i;
    ASSERT_EQ(stop.DONE.value, 0) << "scan " << i;
    ASSERT_TRUE(waiting()) << "scan " << i << ": the program goes on while the axis moves";
    ASSERT_NE(velocity(), 0.0) << "scan " << i << ": the axis was stopped without a stop";
  }
  k.accept_stops();
  int i = 0;
  for (; i < limit && !went_on(); ++i) {
    ASSERT_TRUE(waiting() || velocity() == 0.0) << "scan " << i << ": the program left its wait while the axis moves";
    cycle();
  }
  ASSERT_LT(i, limit) << "the program never went on after the stop";
  EXPECT_EQ(velocity(), 0.0) << "the program went on before the axis stood";
}

// Scans (blocks, then one kernel cycle) until `until` holds after a scan's block calls; the number
// of scans, or -1 when `limit` scans did not get there.
inline int ScanUntil(KernelScan& k, const std::function<void()>& blocks, const std::function<bool()>& until,
                     int limit = 20000) {
  for (int i = 0; i < limit; ++i) {
    blocks();
    if (until()) return i;
    k.step();
  }
  return -1;
}

// Cycles fixture `f` (cycle()) until its axis is powered: `power`, its MC_POWER instance, reports
// STATUS and `axis`, the axis's status mirror (NCTOPLC), stands; false when 500 cycles did not get there.
template <class F, class Power, class Axis>
bool CycleUntilPowered(F& f, const Power& power, const Axis& axis) {
  for (int i = 0; i < 500; ++i) {
    f.cycle();
    if (power.STATUS.value && axis.AXISSTATE == MC_Axis_StandStill) return true;
  }
  return false;
}

// The outputs of one block instance.
struct Out {
  IEC_BOOL Done = 0, Busy = 0, Active = 0, CommandAborted = 0, Error = 0;
  uint16_t ErrorID = 0;
};

// One block instance: its axis reference, its FunctionState and its outputs.
struct Block {
  explicit Block(int32_t ncaddr = 0) { axis.NCADDR = ncaddr; }
  AXIS_REF axis{};
  FunctionState fs{};
  Out out;
};

inline bool operator==(const Out& a, const Out& b) {
  return a.Done == b.Done && a.Busy == b.Busy && a.Active == b.Active && a.CommandAborted == b.CommandAborted &&
         a.Error == b.Error && a.ErrorID == b.ErrorID;
}

// Outputs written as {Done, Busy, Active, CommandAborted, Error, ErrorID}.
inline Out out(IEC_BOOL done, IEC_BOOL busy, IEC_BOOL active, IEC_BOOL aborted, IEC_BOOL error, uint16_t id) {
  Out o;
  o.Done = done;
  o.Busy = busy;
  o.Active = active;
  o.CommandAborted = aborted;
  o.Error = error;
  o.ErrorID = id;
  return o;
}

inline std::ostream& operator<<(std::ostream& os, const Out& o) {
  return os << "{Done " << int(o.Done) << ", Busy " << int(o.Busy) << ", Active " << int(o.Active) << ", Aborted "
            << int(o.CommandAborted) << ", Error " << int(o.Error) << ", ErrorID " << o.ErrorID << "}";
}

// A sequence of a program that stops an axis and waits, on fixture F (which scans with cycle()):
// `start` sets the axis moving, `ask` asks for the stop (with the scans that takes), `waiting` holds
// while the sequence waits on its stop, `went_on` once it has gone on as after a finished stop.
template <class F>
struct StopSequence {
  const char* name;
  void (*start)(F&);
  void (*ask)(F&);
  bool (*waiting)(F&);
  bool (*went_on)(F&);
};
template <class F>
void PrintTo(const StopSequence<F>& c, std::ostream* os) {
  *os << c.name;
}

// A one-scan request: `flag` raised for one cycle of fixture `f`.
template <class F, class Flag>
void ScanRequest(F& f, Flag& flag) {
  flag = 1;
  f.cycle();
  flag = 0;
}

// PlayRefusedStop for one refusal and one sequence of fixture F; `f` is the fixture or a test of it.
template <class T, class F, class Stop>
void PlayRefusedStop(T& f, KernelScan& k, int axis, const std::tuple<StopRefusalCase, StopSequence<F>>& param,
                     const Stop& stop) {
  const auto& [r, c] = param;
  c.start(f);
  PlayRefusedStop(
      k, axis, r, stop, [&] { f.cycle(); }, [&] { c.ask(f); }, [&] { return c.waiting(f); },
      [&] { return c.went_on(f); });
}

// The refused-stop tests of suite `Suite` (a fixture with a tuple of a refusal and a StopSequence as
// its parameter): every refusal with every sequence of `sequences`.
#define INSTANTIATE_REFUSED_STOP_TESTS(Prefix, Suite, sequences)                                               \
  INSTANTIATE_TEST_SUITE_P(Prefix, Suite,                                                                     \
                           ::testing::Combine(::testing::ValuesIn(kStopRefusals), ::testing::ValuesIn(sequences)), \
                           [](const auto& info) {                                                             \
                             return RefusedStopTestName(std::get<0>(info.param).name, std::get<1>(info.param).name); \
                           })
