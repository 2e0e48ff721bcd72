// A PLC memory segment on the heap in its start state, the PLC clock at 0, access to globals by
// name, and a model of the tables that answers the outputs with the sensors, for scanning the
// exchange-table blocks one task-1 scan (1 ms) at a time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

template <class T, class V>
void global_put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}
template <class T>
T global_get(const T* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
#define GSET(name, v) global_put(__GET_GLOBAL_##name(), (v))
#define GGET(name) global_get(__GET_GLOBAL_##name())
#define GON(name) (GGET(name) != 0)

inline int64_t time_ms(const TIME& t) { return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }
inline TIME ms_time(int64_t ms) { return TIME{int32_t(ms / 1000), int32_t(ms % 1000) * 1000000}; }

// One table between rear (0) and front (`length`): it moves while its brake is released (brake
// output TRUE) and a direction output is on, fast or slow; the sensors follow its position.
struct TableCarriage {
  double position = 0.0;
  double length = 1000.0, slow_zone = 100.0, fast = 1.0, slow = 0.2;  // mm, mm per ms
  void step(bool forward, bool backward, bool fast_speed, bool slow_speed, bool brake_released) {
    if (!brake_released || forward == backward || !(fast_speed || slow_speed)) return;
    const double v = fast_speed ? fast : slow;
    position += forward ? v : -v;
    if (position > length + 5) position = length + 5;
    if (position < -5) position = -5;
  }
  bool front() const { return position >= length - 0.5; }
  bool rear() const { return position <= 0.5; }
  bool front_slow() const { return position >= length - slow_zone; }
  bool rear_slow() const { return position <= slow_zone; }
  void at_front() { position = length; }
  void at_rear() { position = 0.0; }
};

// A clamp cylinder (or bolt): its clamped / loose sensor comes `delay_ms` after its valve changed.
struct Clamp {
  int delay_ms = 20;
  bool clamped = false, loose = true;
  bool command_clamp = false;
  int since = 1000000;
  void step(bool clamp_valve, bool loose_valve) {
    const bool want = clamp_valve && !loose_valve ? true : (!clamp_valve && loose_valve ? false : command_clamp);
    if (want != command_clamp) {
      command_clamp = want;
      since = 0;
      clamped = loose = false;
    }
    if (++since >= delay_ms) {
      clamped = command_clamp;
      loose = !command_clamp;
    }
  }
};

struct TableFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;

  TableFixture() { config_init__(); }

  INT alarm_slot(int slot) { return global_get(reinterpret_cast<const INT*>(__GET_GLOBAL_G_ALARM()) + slot); }
  void set_alarm_slot(int slot, INT v) { global_put(reinterpret_cast<INT*>(__GET_GLOBAL_G_ALARM()) + slot, v); }

  template <class B>
  std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
    std::unique_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))));
    std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
    init(b.get(), 0);
    return b;
  }

  // The Z axis homed at `z` and standing still, as the Z blocks report it.
  void z_homed_at(double z) {
    AXIS_REF* axis = __GET_GLOBAL_AXIS_Z();
    axis->NCTOPLC.HOMINGSTATE = 1;
    axis->NCTOPLC.AXISSTATE = 2;
    GSET(G_BZHOMEDONE, 1);
    GSET(G_FZCOORDINATE, z);
    GSET(G_FZVELOCITYFB, 0.0);
  }
  // The HMI up and alive, the machine out of emergency stop.
  void machine_ready() {
    GSET(G_BHMISTART_UP, 1);
    GSET(G_BHEARTCHECKWITHHMI, 1);
    GSET(G_BOEMERGENCYSTOPOUT, 1);
    GSET(G_BSWITCHTABLEOPEN, 1);
  }
};
