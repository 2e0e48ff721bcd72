// The user-defined I/O blocks at their places in a heap segment, from the configuration's start
// state, with the M-code service in front of them as the main program runs it: a task-1 scan is the
// M-code block, then FB_USERDEFINELISTEN, then the PLC clock advanced; a task-2 scan is the alarm
// and input blocks.
#pragma once

#include <cstring>

#include "plc/program/mcode/FB_CNCMCONTROL.h"
#include "plc/program/userio/user_outputs.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/tests/segment_buffer.h"

// A global's value, by name.
#define G(name) (*__GET_GLOBAL_##name())

constexpr uint32_t kMcodeControlAt = PLC_INSTANCE1_OFFSET + 1434888 + 4;
constexpr uint32_t kUserDefineProcessAt = PLC_INSTANCE1_OFFSET + 2922008;  // 2,936,760
constexpr uint32_t kUserAlarmAt = 3716;                                    // inside FB_WARNINGLISTEN at 0
constexpr uint32_t kUserInputAt = 11016;
// Where the panel writes: entry k of the function table, the polarity of user input n.
constexpr uint32_t kFunctionTableAt = 2978828;
constexpr uint32_t polarity_place(int n) { return n == 1 ? 11028 : 11016 + 20 * n; }

struct UserIoWords {
  double P = 0, H = 0, Q = 0, I = 0, J = 0, K = 0;
};

struct UserIoScan {
  SegmentBuffer seg;
  FB_CNCMCONTROL& mcode = seg.record<FB_CNCMCONTROL>(kMcodeControlAt);
  FB_USERDEFINELISTEN& listen = seg.record<FB_USERDEFINELISTEN>(kUserDefineProcessAt);
  FB_USERDEFINEDALARM& alarms = seg.record<FB_USERDEFINEDALARM>(kUserAlarmAt);
  FB_USERDEFINEDIOINPUT& inputs = seg.record<FB_USERDEFINEDIOINPUT>(kUserInputAt);
  FB_USERDEFINECONTROL& wait = listen.FBUSERDEFINECONTROL;
  FB_USERDEFINECONTROLOUTPUT& outputs = listen.FBUSERDEFINEOUTPUT;

  UserIoScan() {
    config_init__();
    FB_CNCMCONTROL_init__(&mcode, 0);
    FB_USERDEFINELISTEN_init__(&listen, 0);
    FB_USERDEFINEDALARM_init__(&alarms, 0);
    FB_USERDEFINEDIOINPUT_init__(&inputs, 0);
  }

  // Task-1 scans.
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_CNCMCONTROL_body__(&mcode);
      FB_USERDEFINELISTEN_body__(&listen);
      updateTime();
    }
  }
  // Task-2 scans, each after one task-1 cycle of the clock.
  void warning_scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      updateTime();
      FB_USERDEFINEDALARM_body__(&alarms);
      FB_USERDEFINEDIOINPUT_body__(&inputs);
    }
  }
  // What the task-1 handshake does with a request of `code`.
  void request(int code, const UserIoWords& w) {
    const int e = code - 100;
    CNC_MCONTROL& m = G(M);
    m.PARAMETER_P[e] = w.P;
    m.PARAMETER_H[e] = w.H;
    m.PARAMETER_Q[e] = w.Q;
    m.PARAMETER_I[e] = w.I;
    m.PARAMETER_J[e] = w.J;
    m.PARAMETER_K[e] = w.K;
    m.ENABLE[e] = 1;
  }
  bool pending(int code) { return G(M).ENABLE[code - 100] != 0; }

  // The panel: a function table entry, a polarity of a user input.
  void set_function(int k, double code) { seg.put<double>(kFunctionTableAt + 8 * (k - 1), code); }
  void set_input_polarity(int n, bool v) { seg.put<uint8_t>(polarity_place(n), v); }

  uint32_t seg_offset(const void* p) { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - seg.bytes()); }
};
