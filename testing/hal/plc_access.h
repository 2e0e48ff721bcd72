// The running PLC program seen from a HAL test, the way the operator panel and the task controller
// see it: the PLC memory segment (key 500) attached as ULAPI, globals read and written by place
// (their offsets taken by name from the declaration lists), single steps of the three tasks, and the
// task controller's M-code request record (key 105).
//
// Stepping: step_mode() puts the module into single-step mode; each step() lets one call of each
// task function through and returns once the main program's heartbeat (__QX1_223) has toggled and
// one more thread period has passed, so the located outputs of all three tasks are on their pins.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>

#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_globals.h"
#include "ulapi_segment.h"

namespace plcaccess {

// Offset of a global's value in the PLC memory segment: its cell, block instance or located
// variable. Throws for a name that no declaration list holds.
inline uint32_t offset_of(const std::string& name) {
  static const std::unordered_map<std::string, uint32_t> offsets = [] {
    std::unordered_map<std::string, uint32_t> m;
#define PLC_GLOBAL_OFFSET_CELL(scope, name, T, off, init) m.emplace(#name, off);
#define PLC_GLOBAL_OFFSET_BLOCK(scope, name, B, off) m.emplace(#name, off);
#define PLC_GLOBAL_OFFSET_LOCATED(scope, name, T, addr, init) \
  m.emplace(#name, PLC_PINMOMERY_OFFSET + offsetof(PINMOMERY, ____##addr));
#define PLC_GLOBAL_OFFSET_LOCATED_ARRAY(scope, name, T, init, ...)
#define PLC_GLOBALS_EXPAND OFFSET
#include "plc/runtime/configuration0_globals.inc"
#define PLC_GLOBALS_EXPAND OFFSET
#include "plc/runtime/resource0_globals.inc"
#undef PLC_GLOBAL_OFFSET_CELL
#undef PLC_GLOBAL_OFFSET_BLOCK
#undef PLC_GLOBAL_OFFSET_LOCATED
#undef PLC_GLOBAL_OFFSET_LOCATED_ARRAY
    return m;
  }();
  const auto it = offsets.find(name);
  if (it == offsets.end()) throw std::invalid_argument("no global " + name);
  return it->second;
}

class PlcSegment : public UlapiSegment {
 public:
  PlcSegment() : UlapiSegment(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES, "plc_test") {}
  using UlapiSegment::get;  // the base address

  template <class T>
  T get(const std::string& global) const {
    return read<T>(offset_of(global));
  }
  template <class T>
  void set(const std::string& global, const T& v) const {
    write<T>(offset_of(global), v);
  }

  // Single-step mode: from here on each task runs one call per step().
  void step_mode() {
    write<int32_t>(kTimeflag, counter_);
    write<int32_t>(kSingleflag, 1);
    std::this_thread::sleep_for(kPeriod * 5);
  }
  // Free running again.
  void run() { write<int32_t>(kSingleflag, 0); }

  // One call of each task. Throws when the main program does not answer within a second.
  void step() {
    const uint8_t beat = read<uint8_t>(kHeartbeat);
    write<int32_t>(kTimeflag, ++counter_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (read<uint8_t>(kHeartbeat) == beat) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the PLC made no step");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(kPeriod * 2);
  }
  // Steps until `done` holds, at most `steps` steps; whether it held.
  bool steps_until(const std::function<bool()>& done, int steps) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }

 private:
  static constexpr unsigned long kSingleflag = offsetof(PLCANDPIN_MOMERY, singleflag);
  static constexpr unsigned long kTimeflag = offsetof(PLCANDPIN_MOMERY, timeflag);
  static constexpr unsigned long kHeartbeat = PLC_PINMOMERY_OFFSET + offsetof(PINMOMERY, ____QX1_223);
  static constexpr std::chrono::milliseconds kPeriod{1};  // the PLC thread's period, at most
  int32_t counter_ = 1000;
};

// The task controller's side of the M-code handshake: a request of M code 101 to 899 is posted with
// its words (as entry code - 100 of the M-code table) and is complete once the PLC has acknowledged it.
class TaskController {
 public:
  TaskController() : seg_(105, CNC_MCONTROL_SHMEM_BYTES, "task_controller") {}
  bool attached() const { return seg_.get() != nullptr; }

  void request(int mcode, double h = 0, double i = 0, double j = 0, double k = 0, double p = 0, double q = 0) {
    Cnc_Mcontrol* r = record();
    r->m_Num = mcode - 100;
    r->h_number = h;
    r->i_number = i;
    r->j_number = j;
    r->k_number = k;
    r->p_number = p;
    r->q_number = q;
    __atomic_store_n(&r->_running, 1, __ATOMIC_RELEASE);
  }
  bool done() const { return __atomic_load_n(&record()->_running, __ATOMIC_ACQUIRE) == 0; }
  void cancel() { __atomic_store_n(&record()->_running, 0, __ATOMIC_RELEASE); }

 private:
  UlapiSegment seg_;
  Cnc_Mcontrol* record() const { return static_cast<Cnc_Mcontrol*>(seg_.get()); }
};

}  // namespace plcaccess
