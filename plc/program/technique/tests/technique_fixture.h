// A heap segment in its start state, the PLC clock, and a scripted Z axis and focus that answer the
// techniques' requests as the Z blocks (z_requests.h) and the focus dispatcher do, a chosen number
// of scans after they take a request. In the main scan the Z and focus containers run before the
// cutting container, so each scan here is: responder, technique, clock + 1 ms.
//
// The responder logs what it was asked ("follow 1", "rel 2 v0", ...) and the scans record laser,
// gas and motion-hold changes, so a test can compare a whole start with its expected road.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_layer_records.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "plc/runtime/tests/global_access.h"

inline std::string num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// The Z axis and the focus as the techniques see them. A delay is the number of scans from taking a
// request to the reply; kNever never replies.
struct Responder {
  static constexpr int kNever = -1;
  int follow_scans = 2, out_scans = 1, smooth_scans = 3, rel_scans = 2, abs_scans = 2, stop_scans = 1,
      focus_scans = 1;
  int stop_refusals = 0;  // the next stop requests that the axis refuses (ERROR 7 in place of DONE)
  std::vector<std::string> log;
  LREAL z = 0.0;  // set position of Z, moved by relative and absolute moves

  void never() { follow_scans = out_scans = smooth_scans = rel_scans = abs_scans = stop_scans = focus_scans = kNever; }

  void step() {
    follow_in();
    follow_out();
    smooth();
    relative();
    absolute();
    stop();
    focus();
    reinterpret_cast<AXIS_REF*>(__GET_GLOBAL_AXIS_Z())->NCTOPLC.SETPOS = z;
  }

 private:
  // Countdown of one running request: -1 idle, else scans left until the reply.
  struct Pending {
    int left = -1;
    bool start(int scans) {
      left = scans;
      return scans == 0;
    }
    bool tick() {
      if (left <= 0) return false;
      return --left == 0;
    }
  };
  Pending follow_, out_, smooth_, rel_, abs_, stop_, focus_;
  bool rel_prev_ = false, abs_prev_ = false, smooth_prev_ = false, stop_prev_ = false;
  LREAL rel_target_ = 0.0, abs_target_ = 0.0;

  // Level, taken when the follow-in is idle; request cleared on acceptance.
  void follow_in() {
    if (follow_.tick()) GSET(G_BZFOLLOWDONE, 1);
    if (GGET(G_BZFOLLOWEXECUTE) && follow_.left <= 0) {
      GSET(G_BZFOLLOWEXECUTE, 0);
      GSET(G_BZFOLLOWDONE, 0);
      log.push_back("follow " + num(GGET(G_FZFOLLOWHEIGHT)));
      if (follow_.start(follow_scans)) GSET(G_BZFOLLOWDONE, 1);
    }
  }
  // Level, cleared the same scan.
  void follow_out() {
    if (out_.tick()) GSET(G_BZFOLLOWOUTDONE, 1);
    if (GGET(G_BZFOLLOWCLOSE)) {
      GSET(G_BZFOLLOWCLOSE, 0);
      GSET(G_BZFOLLOWOUTDONE, 0);
      log.push_back("out");
      if (out_.start(out_scans)) GSET(G_BZFOLLOWOUTDONE, 1);
    }
  }
  // Rising edge, cleared at the edge.
  void smooth() {
    if (smooth_.tick()) GSET(G_BZFOLLOWSMOOTHPIERCEEND, 1);
    const bool req = GGET(G_BZFOLLOWSMOOTHEXECUTE);
    if (req && !smooth_prev_) {
      GSET(G_BZFOLLOWSMOOTHEXECUTE, 0);
      GSET(G_BZFOLLOWSMOOTHPIERCEEND, 0);
      log.push_back("smooth " + num(GGET(G_BZFOLLOWSMOOTHPIERCEHT)) + ">" + num(GGET(G_BZFOLLOWSMOOTHCUTHT)) + " " +
                    num(GGET(G_BZFOLLOWSMOOTHPIERCETIME)) + "ms");
      if (smooth_.start(smooth_scans)) GSET(G_BZFOLLOWSMOOTHPIERCEEND, 1);
    }
    smooth_prev_ = GGET(G_BZFOLLOWSMOOTHEXECUTE);
  }
  // Rising edge, not cleared: the requester takes it back.
  void relative() {
    if (rel_.tick()) {
      z = rel_target_;
      GSET(G_BZRELDONE, 1);
    }
    const bool req = GGET(G_BZRELEXECUTE);
    if (req && !rel_prev_) {
      GSET(G_BZRELDONE, 0);
      rel_target_ = z + GGET(G_FZRELDISTANCE);
      log.push_back("rel " + num(GGET(G_FZRELDISTANCE)) + " v" + num(GGET(G_FZRELVELOCITY)));
      if (rel_.start(rel_scans)) {
        z = rel_target_;
        GSET(G_BZRELDONE, 1);
      }
    }
    if (!req) rel_.left = -1;  // withdrawn: the move is no longer waited for
    rel_prev_ = req;
  }
  void absolute() {
    if (abs_.tick()) {
      z = abs_target_;
      GSET(G_BZABSDONE, 1);
    }
    const bool req = GGET(G_BZABSEXECUTE);
    if (req && !abs_prev_) {
      GSET(G_BZABSDONE, 0);
      abs_target_ = GGET(G_FZABSPOSITION);
      log.push_back("abs " + num(abs_target_));
      if (abs_.start(abs_scans)) {
        z = abs_target_;
        GSET(G_BZABSDONE, 1);
      }
    }
    abs_prev_ = req;
  }
  // The stop block: DONE while EXECUTE stays TRUE after the stop; a refused stop shows ERROR until
  // EXECUTE falls and leaves a relative move running.
  void stop() {
    MC_STOP& s = *__GET_GLOBAL_G_ZMOVESTOP();
    if (stop_.tick()) s.DONE.value = 1;
    if (s.EXECUTE.value && !stop_prev_) {
      log.push_back("stop");
      if (stop_refusals > 0) {
        --stop_refusals;
        s.ERROR.value = 1;
        s.ERRORID.value = 7;
      } else {
        rel_.left = -1;
        if (stop_.start(stop_scans)) s.DONE.value = 1;
      }
    }
    if (!s.EXECUTE.value) {
      s.DONE.value = 0;
      s.ERROR.value = 0;
      s.ERRORID.value = 0;
    }
    stop_prev_ = s.EXECUTE.value;
  }
  // The focus device: takes the request (clears it and the done flag), replies done.
  void focus() {
    if (focus_.tick()) GSET(G_BFOCUSDONE, 1);
    if (GGET(G_BFOCUSENABLE)) {
      GSET(G_BFOCUSENABLE, 0);
      GSET(G_BFOCUSDONE, 0);
      std::string entry = "focus " + num(GGET(G_DZOOMPOSITION));
      if (GGET(G_BFPROGRESSFOCUSABS)) {
        GSET(G_BFPROGRESSFOCUSABS, 0);
        entry += " v" + num(GGET(G_BFPROGRESSFOCUSVEL));
      }
      log.push_back(entry);
      if (focus_.start(focus_scans)) GSET(G_BFOCUSDONE, 1);
    }
  }
};

// The laser, gas and motion-hold outputs as they change from scan to scan.
struct OutputTrace {
  std::vector<std::string> log;
  bool laser = false, gas = false, hold = false;
  UINT gas_type = 0;

  void step() {
    const bool l = GGET(G_BLASERCUTTINGENABLE), g = GGET(G_BGAS_ENABLE), h = GGET(G_BOCNCMOVEDISABLE);
    const UINT t = GGET(G_UGAS_TYPE);
    if (g && (!gas || t != gas_type)) log.push_back("gas " + num(t));
    if (!g && gas) log.push_back("gas off");
    if (l != laser) log.push_back(l ? "laser on" : "laser off");
    if (h != hold) log.push_back(h ? "hold" : "release");
    laser = l, gas = g, hold = h, gas_type = t;
  }
};

struct TechniqueFixture : ::testing::Test {
  SegmentBuffer seg;
  ScanClock clock;
  Responder z;
  OutputTrace out;

  TechniqueFixture() { config_init__(); }

  ST_TECHDATAH& layer() { return *__GET_GLOBAL_CURUSELAYEROBJ(); }
  ST_MULTIL_PERFORM_CUTTINGH& level(int n) { return layer().MULTIL_PIERCING_CUTTING[n - 1]; }
  ST_DIRECT_CUTTINGH& cut() { return layer().DIRECUT_CUTTING; }

  template <class B>
  std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
    std::unique_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))));
    std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
    init(b.get(), 0);
    return b;
  }

  // One task-1 scan: the Z axis and focus, the block, the clock.
  template <class B>
  void scan(B* b, void (*body)(B*)) {
    z.step();
    body(b);
    out.step();
    clock.tick();
  }
  // The sequencer's pair: one scan BINITIALIZE TRUE, then BSTART TRUE.
  template <class B>
  void initialise(B* b, void (*body)(B*)) {
    b->BINITIALIZE.value = 1;
    b->BSTART.value = 0;
    scan(b, body);
    b->BINITIALIZE.value = 0;
    b->BSTART.value = 1;
  }
  // Scans with BSTART TRUE until BDONE or `limit` scans; the number of scans run.
  template <class B>
  int run_until_done(B* b, void (*body)(B*), int limit = 5000) {
    for (int i = 1; i <= limit; ++i) {
      scan(b, body);
      if (b->BDONE.value) return i;
    }
    return limit;
  }
  // Scans until the state global reads `state`; the number of scans, or -1 after `limit`.
  template <class B>
  int run_until_state(B* b, void (*body)(B*), const INT* state, INT wanted, int limit = 5000) {
    for (int i = 1; i <= limit; ++i) {
      scan(b, body);
      if (global_get(state) == wanted) return i;
    }
    return -1;
  }
};

#define STATE_OF(name) static_cast<const INT*>(__GET_GLOBAL_##name())
