// The three task functions on a pin block over plain memory and a heap segment, with recording
// program scans in place of the programs: single-step gate, M-code handshake, the copies of every
// located variable, the PLC clock and the resource's schedule.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "pin_storage.h"
#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_program_bodies.h"
#include "plc/runtime/plc_tasks.h"
#include "plc/runtime/resource0.h"
#include "segment_buffer.h"

// Recording program scans: which program ran, on which instance, and a hook the test sets.
namespace {
// One entry per program scan. The instance is kept as an offset because the segment's address
// differs from one test to the next.
struct Scan {
  std::string program;
  uint32_t instance;  // offset from PLCSTRUCT
};
std::vector<Scan> scans;
// Runs inside the main program's scan, so a test can observe or change state between the steps a
// task does before the scan and those it does after it.
std::function<void()> on_main_scan;

// Measures from PLCSTRUCT, so the segment must be bound and data must lie inside it.
void record(const char* program, const void* data) {
  scans.push_back({program, static_cast<uint32_t>(static_cast<const uint8_t*>(data) -
                                                  reinterpret_cast<const uint8_t*>(PLCSTRUCT))});
}
}  // namespace

// Defines the symbol the task functions call, so this test has to be linked without the real
// program bodies.
void PRG_Q7MVERSION2_body__(PRG_Q7MVERSION2* data__) {
  // The scan is recorded before the hook runs, so a hook already finds its own scan in the list.
  record("main", data__);
  if (on_main_scan) on_main_scan();
}
void PRG_Q7MVERSION2EXT_body__(PRG_Q7MVERSION2EXT* data__) { record("ext", data__); }
void PRG_CNCPIN_body__(PRG_CNCPIN* data__) { record("cncpin", data__); }

namespace {

using TaskFunction = void (*)(void*, long);
// Indexed from zero, so index 0 is Task1; kPrograms uses the same order, and the tests rely on the
// two matching.
constexpr TaskFunction kTasks[3] = {pf_Q7MVersion2_0_Task1, pf_Q7MVersion2_0_Task2, pf_Q7MVersion2_0_Task3};
const char* const kPrograms[3] = {"main", "ext", "cncpin"};

// Member order matters: seg binds the globals that located_pins() reads, and pins must exist
// before located takes their addresses. The segment and the pin values start as zeros, so the
// single-step gate is open and variables read 0 until a test sets them.
struct TaskCycle : ::testing::Test {
  SegmentBuffer seg;
  PinStorage pins;
  std::vector<LocatedPin> located = located_pins(pins);
  std::map<std::string, const LocatedPin*> by_name;
  Cnc_Mcontrol request{};

  TaskCycle() {
    // These pointers refer to elements of located, so that vector must not grow or be reassigned
    // afterwards.
    for (const LocatedPin& l : located) by_name[l.name] = &l;
    // The task statics, clock and request pointer are globals that outlive a fixture; without this
    // reset a test would start from the counters and time the previous one left.
    plc_task_statics = {};
    __CURRENT_TIME1 = {0, 0};
    muserCommand = nullptr;
    scans.clear();
    on_main_scan = nullptr;
  }
  // request is a member and hooks capture locals of the test body, so both globals would dangle
  // once the test is over.
  ~TaskCycle() override {
    muserCommand = nullptr;
    on_main_scan = nullptr;
  }

  const LocatedPin& at(const std::string& name) {
    auto it = by_name.find(name);
    // Throws on an unknown name, so a misspelt variable ends the test instead of dereferencing
    // end().
    if (it == by_name.end()) throw std::runtime_error("no located variable " + name);
    return *it->second;
  }
  void call(int task) { kTasks[task](&pins.block, 1000000); }
  int scans_of(const char* program) {
    int n = 0;
    for (const Scan& s : scans) n += s.program == program;
    return n;
  }
  // Writes the two gate fields at the start of the segment; they stay in force for later calls of
  // every task until set again.
  void step(int32_t singleflag, int32_t timeflag) {
    seg.record<PLCANDPIN_MOMERY>(0).singleflag = singleflag;
    seg.record<PLCANDPIN_MOMERY>(0).timeflag = timeflag;
  }
  // The six parameters are consecutive, so a mix-up between them shows: h = 10 gives 10, 11, 12,
  // 13, 14, 15. Setting _running to 1 marks the request as pending.
  void post_mcode(int32_t m, double h) {
    request.m_Num = m;
    request.h_number = h;
    request.i_number = h + 1;
    request.j_number = h + 2;
    request.k_number = h + 3;
    request.p_number = h + 4;
    request.q_number = h + 5;
    request._running = 1;
    muserCommand = &request;
  }
};

TEST_F(TaskCycle, PinsAndVariablesConvertByTheVariablesType) {
  // The float nearest to 0.1, widened back to double; comparing with plain 0.1 would fail, because
  // a REAL cannot hold that double.
  const double nearest_tenth = static_cast<float>(0.1);
  const double inf = std::numeric_limits<double>::infinity();
  // Integers keep their low bits: 70000 - 65536 = 4464 in 16 bits, 40000 - 65536 = -25536 as INT,
  // 200 - 256 = -56 as SINT. For REAL, 0x1.ffffffp127 lies halfway between FLT_MAX and 2^128 and
  // the tie rounds up to infinity, while the slightly smaller 0x1.fffffefp127 rounds down to
  // FLT_MAX.
  struct Case {
    const char* var;
    double pin;
    double want;
  };
  // Pin into variable.
  const Case inputs[] = {
      {"IW0_0", 70000, 4464},          {"IW0_0", 40000, -25536},   {"IW0_0", -1, -1},      // INT
      {"IW0_49", 65536, 0},            {"IW0_49", 70000, 4464},                              // UINT
      {"IW1_057", 70000, 4464},                                                              // WORD
      {"IB0_2", 200, -56},             {"IB96_00", 256, 0},        {"IB96_00", 255, 255},  // SINT, BYTE
      {"ID96_00", 4294967295.0, 4294967295.0},                                               // DWORD
      {"ID0_36", -70000, -70000},      {"ID0_0", 4000000000.0, 4000000000.0},                // DINT, UDINT
      {"ID0_1", 0.1, nearest_tenth},   {"ID0_1", 1e39, inf},       {"ID0_1", -1e39, -inf},  // REAL
      {"ID0_1", FLT_MAX, FLT_MAX},     {"ID0_1", 0x1.fffffefp127, FLT_MAX},                  // still rounds down
      {"ID0_1", 0x1.ffffffp127, inf},  {"ID0_1", -inf, -inf},
      {"IL0_0", 1e300, 1e300},         {"IX0_0", 1, 1},            {"IX0_0", 0, 0},        // LREAL, BOOL
  };
  // Variable onto pin.
  const Case outputs[] = {
      {"QW0_8", 0xFFFF, 65535},        {"QW0_0", -1, -1},          {"QB0_0", -56, -56},     // WORD, INT, SINT
      {"QB0_2", 200, 200},             {"QW0_2", 65535, 65535},                               // USINT, UINT
      {"QD96_00", 0x80000000u, 2147483648.0},                                                // DWORD
      {"QD0_1", -2147483648.0, -2147483648.0}, {"QD0_41", 4294967295.0, 4294967295.0},       // DINT, UDINT
      {"QX0_0", 2, 1},                 {"QX0_0", 0, 0},                                       // BOOL
      {"QD0_08", nearest_tenth, nearest_tenth}, {"QL900", -2.5, -2.5},                       // REAL, LREAL
  };
  int n = 0;
  for (const Case& c : inputs) {
    const LocatedPin& l = at(c.var);
    ASSERT_TRUE(l.input()) << c.var;
    l.set_pin(c.pin);
    call(n++ % 3);  // every task copies every variable
    EXPECT_EQ(l.get_var(), c.want) << c.var << " pin " << c.pin;
  }
  for (const Case& c : outputs) {
    const LocatedPin& l = at(c.var);
    ASSERT_FALSE(l.input()) << c.var;
    // For outputs the pin field of the case holds the variable's value, and want is what the pin
    // must show.
    l.set_var(c.pin);
    // n carries on from the input loop, so the rotation through the three tasks continues.
    call(n++ % 3);
    EXPECT_EQ(l.get_pin(), c.want) << c.var << " variable " << c.pin;
  }
}

TEST_F(TaskCycle, EveryCallCopiesAllInputsInAndAllOutputsOutAndNothingTheOtherWay) {
  ASSERT_EQ(located.size(), 1426u);
  EXPECT_EQ(located[0].name, "IX0_0");
  EXPECT_EQ(located[4].name, "QX0_0");
  EXPECT_EQ(located[1403].name, "IX8_29");
  EXPECT_EQ(located[1425].name, "QX8_22");
  int inputs = 0, first_output = -1, last_input = -1;
  std::map<char, int> by_pin;
  for (const LocatedPin& l : located) {
    inputs += l.input();
    // Inputs and outputs are interleaved in slot order: slots 0 to 3 are inputs, the first output
    // is slot 4, and the slots after 1403 are outputs.
    if (!l.input() && first_output < 0) first_output = l.slot;
    if (l.input()) last_input = l.slot;
    ++by_pin[l.pin_type()];
  }
  EXPECT_EQ(inputs, 800);
  EXPECT_EQ(first_output, 4);
  EXPECT_EQ(last_input, 1403);
  // The pin types group the IEC types: 503 + 337 BOOL make 840 bits, and the four groups add up to
  // 1426.
  EXPECT_EQ(by_pin['b'], 840);
  EXPECT_EQ(by_pin['s'], 262);
  EXPECT_EQ(by_pin['u'], 138);
  EXPECT_EQ(by_pin['f'], 186);

  // A value of its own for each variable and pin; a bit alternates with the slot.
  auto value = [](const LocatedPin& l, int salt) -> double {
    if (l.pin_type() == 'b') return (l.slot + salt) % 2;
    // The remainder stays within 0 to 99, which an 8-bit type holds whether signed or not.
    if (l.type == "SINT" || l.type == "USINT" || l.type == "BYTE") return (l.slot + salt) % 100;
    // The largest result is 1425 * 7 + 13 = 9988, or half more for floats, so it fits INT and is
    // exact in REAL. In task 1, slot 10 gets 71 on its pin and 81 in its variable when both are
    // integers of 16 bits or more.
    return l.slot * 7 + salt + (l.pin_type() == 'f' ? 0.5 : 0);
  };
  for (int task = 0; task < 3; ++task) {
    for (const LocatedPin& l : located) {
      l.set_pin(value(l, task + 1));
      l.set_var(value(l, task + 11));
    }
    call(task);
    for (const LocatedPin& l : located) {
      if (l.input()) {
        ASSERT_EQ(l.get_var(), value(l, task + 1)) << "task " << task + 1 << ", input " << l.name;
        // The source side is checked too: after a call, pin and variable must both hold the value
        // the source had before it.
        ASSERT_EQ(l.get_pin(), value(l, task + 1)) << "task " << task + 1 << ", input pin " << l.name;
      } else {
        ASSERT_EQ(l.get_pin(), value(l, task + 11)) << "task " << task + 1 << ", output " << l.name;
        ASSERT_EQ(l.get_var(), value(l, task + 11)) << "task " << task + 1 << ", output variable " << l.name;
      }
    }
  }
}

TEST_F(TaskCycle, AnInputTheProgramOverwroteTakesItsPinAgainAndUnwrittenOutputsGoOutEveryCall) {
  const LocatedPin& in = at("IW0_0");
  const LocatedPin& out = at("QW0_0");
  in.set_pin(321);
  // The scan comes after the input copy, so -5 replaces the 321 just read, and it survives only if
  // inputs are not copied again after the scan.
  on_main_scan = [&] { in.set_var(-5); };
  call(0);
  EXPECT_EQ(in.get_var(), -5) << "the program's write stands until the next copy";
  for (int task : {1, 2, 0}) {
    // Without this, the hook would write -5 again during task 1's call and hide the fresh copy of
    // the pin.
    on_main_scan = nullptr;
    in.set_var(-5);
    out.set_var(77);
    out.set_pin(0);  // driven elsewhere meanwhile
    call(task);
    EXPECT_EQ(in.get_var(), 321) << "task " << task + 1;
    EXPECT_EQ(out.get_pin(), 77) << "task " << task + 1;
  }
}

// Each step sets singleflag and timeflag, makes `calls` calls of every task function and expects
// `runs` executed cycles of each.
TEST_F(TaskCycle, SingleStepLetsEachTaskRunOneCyclePerNewCounterValue) {
  struct Step {
    int32_t singleflag, timeflag;
    int calls, runs;
  };
  // The rows build on each other, because each task remembers the counter value it last ran on.
  // After {1, 6} the value 5 is new again and runs once; later {1, 0} is held without being
  // remembered, so the next 5 is still the old value and 6 is the first to run.
  const Step steps[] = {
      {0, 0, 2, 2},   {0, -1, 2, 2}, {0, 7, 1, 1},  // no single step: every call runs
      {1, 0, 3, 0},   {1, -1, 2, 0},                // counter not yet positive: nothing
      {1, 5, 3, 1},   {1, 6, 3, 1},                 // one cycle per new value
      {1, 5, 2, 1},                                 // going back counts as a change
      {0, 5, 2, 2},   {3, 5, 2, 0},                 // left and entered again, counter unchanged
      {1, 0, 2, 0},   {1, 5, 1, 0}, {1, 6, 2, 1},   // 0 between leaves the last value in force
  };
  const LocatedPin& in = at("IW0_0");
  const LocatedPin& out = at("QW0_0");
  int expect_clock_ms = 0;
  int row = 0;
  for (const Step& s : steps) {
    step(s.singleflag, s.timeflag);
    // The flags are set once per row, yet each task must get its own runs from the same counter
    // value; a memory shared between tasks would hold the second and third.
    for (int task = 0; task < 3; ++task) {
      const double var_before = in.get_var(), pin_before = out.get_pin();
      const int32_t index = 4 + row;  // a request of its own for each row
      if (task == 0) post_mcode(index, 1.0);
      scans.clear();
      for (int c = 0; c < s.calls; ++c) {
        // Each call gets its own numbers, so the final values tell which call was the last to
        // copy.
        in.set_pin(1000 + c);
        out.set_var(2000 + c);
        call(task);
      }
      const std::string where = "row " + std::to_string(row) + ", task " + std::to_string(task + 1);
      EXPECT_EQ(scans_of(kPrograms[task]), s.runs) << where;
      if (s.runs == 0) {  // a held call does nothing at all
        EXPECT_EQ(in.get_var(), var_before) << where;
        EXPECT_EQ(out.get_pin(), pin_before) << where;
      } else {  // runs either every call or only the first
        // For {1, 5, 3, 1} only the first of three calls runs, leaving 1000 and 2000; for {0, 0,
        // 2, 2} the second call leaves 1001 and 2001.
        const int last_run = s.runs == s.calls ? s.calls - 1 : 0;
        EXPECT_EQ(in.get_var(), 1000 + last_run) << where;
        EXPECT_EQ(out.get_pin(), 2000 + last_run) << where;
      }
      if (task == 0) {
        expect_clock_ms += s.runs;
        // ENABLE at this row's index is still 0 beforehand, so a 1 proves that the request was
        // taken in this row, and a 0 that a held call did not touch it.
        EXPECT_EQ(PlcTOCncMControl->ENABLE[index], s.runs > 0 ? 1 : 0) << where;
        EXPECT_EQ(request._running, 1) << where;
      }
    }
    EXPECT_EQ(__CURRENT_TIME1.tv_sec * 1000 + __CURRENT_TIME1.tv_nsec / 1000000, expect_clock_ms) << "row " << row;
    ++row;
  }
}

TEST_F(TaskCycle, ClockAdvancesOneMillisecondPerExecutedTaskOneCycle) {
  std::vector<IEC_TIME> seen;
  // Samples the clock during the scan, which shows whether the step comes before or after the
  // program.
  on_main_scan = [&] { seen.push_back(__CURRENT_TIME1); };
  for (int i = 0; i < 1000; ++i) call(0);
  EXPECT_EQ(__CURRENT_TIME1.tv_sec, 1);
  EXPECT_EQ(__CURRENT_TIME1.tv_nsec, 0);
  for (int i = 0; i < 200; ++i) {
    call(1);
    call(2);
  }
  // Single-step mode with counter 0 holds the calls, so they add neither time nor an entry in
  // seen.
  step(1, 0);  // held
  for (int i = 0; i < 10; ++i) call(0);
  step(0, 0);
  EXPECT_EQ(__CURRENT_TIME1.tv_sec, 1);
  EXPECT_EQ(__CURRENT_TIME1.tv_nsec, 0) << "tasks 2 and 3 and held calls leave the clock";
  for (int i = 0; i < 500; ++i) call(0);
  EXPECT_EQ(__CURRENT_TIME1.tv_sec, 1);
  EXPECT_EQ(__CURRENT_TIME1.tv_nsec, 500000000);
  ASSERT_EQ(seen.size(), 1500u);
  // The clock steps after the scan: cycle 1 reads 0, and cycle 1001 reads 1000 ms, which is 1 s
  // and 0 ns.
  for (size_t n = 1; n <= seen.size(); ++n) {  // the main scan of cycle n reads n - 1 ms
    const int64_t ms = (n - 1);
    ASSERT_EQ(seen[n - 1].tv_sec, ms / 1000) << n;
    ASSERT_EQ(seen[n - 1].tv_nsec, ms % 1000 * 1000000) << n;
  }
}

TEST(PlcClock, UpdateTimeCarriesWholeSeconds) {
  struct Case {
    IEC_TIME from, to;
  };
  // One millisecond is added before the carry: 1999500000 + 1000000 = 2000500000 ns carries two
  // seconds and leaves 500000. A negative nanosecond part does not borrow from the seconds.
  const Case cases[] = {
      {{0, 0}, {0, 1000000}},
      {{4, 998000000}, {4, 999000000}},
      {{4, 999000000}, {5, 0}},
      {{-1, 999500000}, {0, 500000}},
      {{7, 1999500000}, {9, 500000}},  // more than a second out of range: whole seconds carried
      {{0, -5000000}, {0, -4000000}},
  };
  for (const Case& c : cases) {
    __CURRENT_TIME1 = c.from;
    updateTime();
    EXPECT_EQ(__CURRENT_TIME1.tv_sec, c.to.tv_sec) << c.from.tv_sec << " s " << c.from.tv_nsec << " ns";
    EXPECT_EQ(__CURRENT_TIME1.tv_nsec, c.to.tv_nsec) << c.from.tv_sec << " s " << c.from.tv_nsec << " ns";
  }
  // The clock is a global and this test has no fixture to reset it.
  __CURRENT_TIME1 = {0, 0};
}

TEST_F(TaskCycle, TaskOneHandsAnMcodeRequestToTheScanOfTheSameCall) {
  CNC_MCONTROL& M = *PlcTOCncMControl;
  post_mcode(3, 10.0);
  // Tasks 2 and 3 leave requests alone.
  call(1);
  call(2);
  EXPECT_EQ(M.ENABLE[3], 0);

  std::vector<double> seen;
  // Copies the fields while the scan is running, so the expected values prove that the hand-over
  // precedes the program within one call.
  on_main_scan = [&] {
    seen = {static_cast<double>(M.ENABLE[3]), M.PARAMETER_H[3], M.PARAMETER_I[3], M.PARAMETER_J[3],
            M.PARAMETER_K[3], M.PARAMETER_P[3],   M.PARAMETER_Q[3]};
  };
  call(0);
  EXPECT_EQ(seen, (std::vector<double>{1, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(request._running, 1);
  call(0);
  EXPECT_EQ(request._running, 1) << "pending while the program serves";

  on_main_scan = [&] { M.ENABLE[3] = 0; };  // the program's acknowledgement
  call(0);
  // The acknowledgement is looked for before the scan, so an ENABLE cleared during this scan is
  // noticed only by the next call.
  EXPECT_EQ(request._running, 1) << "passed on in the next call";
  on_main_scan = nullptr;
  call(0);
  EXPECT_EQ(request._running, 0);

  // Without the request record the cycles run on.
  muserCommand = nullptr;
  scans.clear();
  for (int i = 0; i < 3; ++i) call(0);
  EXPECT_EQ(scans_of("main"), 3);
}

TEST_F(TaskCycle, ResourceRunsTheMainProgramEveryTickTaskTwoEveryTwentiethTaskThreeEveryOther) {
  struct Case {
    uint32_t tick;
    std::vector<std::string> programs;
  };
  // Task 2 is due when tick % 20 is 0 and task 3 when tick % 2 is 0, so 30 starts only the latter;
  // 4294967295, the largest tick, is odd and leaves 15 modulo 20, so just the main program runs.
  const Case cases[] = {
      {0, {"main", "ext", "cncpin"}}, {1, {"main"}}, {2, {"main", "cncpin"}},
      {20, {"main", "ext", "cncpin"}}, {30, {"main", "cncpin"}}, {4294967295u, {"main"}},
  };
  const LocatedPin& in = at("IW0_0");
  const LocatedPin& out = at("QW0_0");
  in.set_pin(5);
  out.set_var(6);
  for (const Case& c : cases) {
    // Both entry points must give the same schedule for a tick, so each is run with a cleared
    // list.
    for (auto run : {RESOURCE0_run__, config_run__}) {
      scans.clear();
      run(c.tick);
      std::vector<std::string> programs;
      for (const Scan& s : scans) programs.push_back(s.program);
      EXPECT_EQ(programs, c.programs) << "tick " << c.tick;
      EXPECT_EQ(TASK1, 1);
      EXPECT_EQ(TASK2, c.tick % 20 == 0) << c.tick;
      EXPECT_EQ(TASK3, c.tick % 2 == 0) << c.tick;
      for (const Scan& s : scans)
        EXPECT_EQ(s.instance, s.program == "main" ? PLC_INSTANCE1_OFFSET
                              : s.program == "ext" ? PLC_INSTANCE2_OFFSET
                                                   : PLC_INSTANCE3_OFFSET);
    }
  }
  // The pin was set to 5 and the variable to 6 before the runs; both opposite sides still read
  // their initial 0, so copying belongs to the task functions and not to the schedule.
  EXPECT_EQ(in.get_var(), 0) << "no copy";
  EXPECT_EQ(out.get_pin(), 0) << "no copy";
  EXPECT_EQ(__CURRENT_TIME1.tv_nsec, 0) << "no clock step";
}

TEST_F(TaskCycle, EachTaskScansItsOwnProgramOnItsInstance) {
  for (int task = 0; task < 3; ++task) {
    scans.clear();
    call(task);
    // Exactly one scan per call: a task function runs its own program whatever the tick schedule
    // would select.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].program, kPrograms[task]);
    EXPECT_EQ(scans[0].instance, task == 0 ? PLC_INSTANCE1_OFFSET : task == 1 ? PLC_INSTANCE2_OFFSET : PLC_INSTANCE3_OFFSET);
  }
}

}  // namespace
