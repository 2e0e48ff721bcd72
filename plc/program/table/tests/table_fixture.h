// A PLC memory segment on the heap in its start state, the PLC clock at 0, access to globals by
// name, and a model of the tables that answers the outputs with the sensors, for scanning the
// exchange-table blocks one task-1 scan (1 ms) at a time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "table_model.h"
#include "plc/runtime/tests/global_access.h"
#define GON(name) (GGET(name) != 0)

inline int64_t time_ms(const TIME& t) { return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }
inline TIME ms_time(int64_t ms) { return TIME{int32_t(ms / 1000), int32_t(ms % 1000) * 1000000}; }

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

// `step` run until `done` holds; the number of steps, `limit` when it never held.
template <class Step, class Done>
int scan_until(Step step, Done done, int limit) {
  int n = 0;
  while (!done() && n < limit) step(), ++n;
  return n;
}

// A stop of the tables applied to the globals, and taken back. The one-scan command buffers (start,
// pause, reset, program stop) are cleared after each scan by the fixtures, as the main scan does.
struct StopCondition {
  const char* name;
  void (*apply)();
  void (*clear)();
};

inline void z_homing_state(bool homed) { __GET_GLOBAL_AXIS_Z()->NCTOPLC.HOMINGSTATE = homed; }
inline void clear_command_buffers() {
  GSET(G_BPLCSTARTBUFFER, 0);
  GSET(G_BPLCPAUSEBUFFER, 0);
  GSET(G_BPLCRESETBUFFER, 0);
  GSET(G_BPLCSTOPBUFFER, 0);
}

// The stops every table obeys, for the fixtures' Z homed at 60 with the lift coordinate 50.
inline const std::vector<StopCondition>& machine_stops() {
  static const std::vector<StopCondition> stops = {
      {"Z not homed", [] { GSET(G_BZHOMEDONE, 0); }, [] { GSET(G_BZHOMEDONE, 1); }},
      {"Z homing state lost", [] { z_homing_state(false); }, [] { z_homing_state(true); }},
      {"Z below the lift level", [] { GSET(G_FZCOORDINATE, 10.0); }, [] { GSET(G_FZCOORDINATE, 60.0); }},
      {"lift level not a number", [] { GSET(G_FLIFTCOORD, std::numeric_limits<double>::quiet_NaN()); },
       [] { GSET(G_FLIFTCOORD, 50.0); }},
      {"program started", [] { GSET(G_BPLCSTARTBUFFER, 1); }, [] { GSET(G_BTABLEMOVEFORBID, 0); }},
      {"head touches the sheet", [] { GSET(G_BTOUCHPANEL, 1); }, [] { GSET(G_BTOUCHPANEL, 0); }},
      {"HMI not up", [] { GSET(G_BHMISTART_UP, 0); }, [] { GSET(G_BHMISTART_UP, 1); }},
      {"HMI heartbeat lost", [] { GSET(G_BHEARTCHECKWITHHMI, 0); }, [] { GSET(G_BHEARTCHECKWITHHMI, 1); }},
      {"emergency stop", [] { GSET(G_BOEMERGENCYSTOPOUT, 0); }, [] { GSET(G_BOEMERGENCYSTOPOUT, 1); }},
      {"X/Y moving", [] { GSET(G_FIXYCURRENTSPEED, 200.0); }, [] { GSET(G_FIXYCURRENTSPEED, 0.0); }},
      {"pause", [] { GSET(G_BPLCPAUSEBUFFER, 1); }, [] {}},
      {"reset", [] { GSET(G_BPLCRESETBUFFER, 1); }, [] {}},
      {"program stop", [] { GSET(G_BPLCSTOPBUFFER, 1); }, [] {}},
  };
  return stops;
}
