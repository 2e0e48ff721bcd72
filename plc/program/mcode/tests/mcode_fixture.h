// The two M-code blocks at their places in a heap segment, from the configuration's start state,
// scanned as the data-exchange block runs them: FB_CNCMNUMBLE, then FB_CNCMCONTROL, then the PLC
// clock advanced as task 1 does after its scan.
#pragma once

#include <cstring>
#include <initializer_list>

#include "plc/program/mcode/FB_CNCMCONTROL.h"
#include "plc/program/mcode/FB_CNCMNUMBLE.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/tests/segment_buffer.h"

// A global's value, by name.
#define G(name) (*__GET_GLOBAL_##name())

// The data-exchange block of the machine program and its two M-code members.
constexpr uint32_t kDataListenAt = PLC_INSTANCE1_OFFSET + 1434888;
constexpr uint32_t kMcodeControlAt = kDataListenAt + 4;
constexpr uint32_t kMcodeCountersAt = kDataListenAt + 407632;

struct McodeWords {
  double P = 0, H = 0, Q = 0, I = 0, J = 0, K = 0;
};

struct McodeScan {
  SegmentBuffer seg;
  FB_CNCMCONTROL& ctl = seg.record<FB_CNCMCONTROL>(kMcodeControlAt);
  FB_CNCMNUMBLE& num = seg.record<FB_CNCMNUMBLE>(kMcodeCountersAt);

  McodeScan() {
    config_init__();
    FB_CNCMNUMBLE_init__(&num, 0);
    FB_CNCMCONTROL_init__(&ctl, 0);
  }

  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_CNCMNUMBLE_body__(&num);
      FB_CNCMCONTROL_body__(&ctl);
      updateTime();
    }
  }
  // What the task-1 handshake does with a request of `code`.
  void request(int code, const McodeWords& w = {}) {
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
  // Scans while `output` stays TRUE; the number of scans after which it was TRUE, counting the one
  // before the call.
  int scans_while_true(const BOOL& output, int limit = 10000) {
    int high = 0;
    while (output && high < limit) {
      ++high;
      scan();
    }
    return high;
  }
  INT& entry(int code) { return G(M).ENABLE[code - 100]; }
  bool pending(int code) { return entry(code) != 0; }

  // Places in the layer technology: the cutting height of the active layer record and of standard
  // layer n (1 to 9), the focus of the active layer record.
  void set_active_layer_height(double h) { std::memcpy(&G(CURUSELAYEROBJ), &h, sizeof h); }
  double active_layer_focus() { return seg.get<double>(seg_offset(&G(CURUSELAYEROBJ)) + 40); }
  void set_layer_height(int n, double h) {
    std::memcpy(reinterpret_cast<uint8_t*>(&G(G_TECHDATA)) + 1336 * (n - 1) + 4, &h, sizeof h);
  }
  double start_point(char axis, int row) {
    return seg.get<double>(seg_offset(&G(LAYSTARTPOINTARR)) + 8 * (row + (axis == 'Y' ? 2001 : 0)));
  }
  uint32_t seg_offset(const void* p) { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - seg.bytes()); }
};
