// Stand-in for the task controller's side of the M-code handshake: posts one request at a time into
// its request record (segment 105) the way the task controller does, and sees when the PLC has
// completed it.
#pragma once

#include "ulapi_segment.h"

#include "plc/interface/CNCInterface.h"

// The parameter words of one request.
struct McodeRequestWords {
  double P = 0, Q = 0, H = 0, I = 0, J = 0, K = 0;
};

class TaskControllerStandIn {
 public:
  using Words = McodeRequestWords;

  bool attached() const { return segment_.get() != nullptr; }

  // Requests M code `code` (100 to 899) with its parameter words.
  void post(int code, const Words& w = {}) {
    Cnc_Mcontrol* r = record();
    r->m_Num = code - 100;
    r->h_number = w.H;
    r->i_number = w.I;
    r->j_number = w.J;
    r->k_number = w.K;
    r->p_number = w.P;
    r->q_number = w.Q;
    __atomic_store_n(&r->_running, 1, __ATOMIC_RELEASE);
  }
  // True until the PLC has completed the posted request.
  bool running() const { return __atomic_load_n(&record()->_running, __ATOMIC_ACQUIRE) != 0; }
  // Withdraws the request, as the task controller does when the part program is aborted.
  void withdraw() { __atomic_store_n(&record()->_running, 0, __ATOMIC_RELEASE); }

 private:
  Cnc_Mcontrol* record() const { return static_cast<Cnc_Mcontrol*>(segment_.get()); }

  UlapiSegment segment_{105, CNC_MCONTROL_SHMEM_BYTES, "task_controller"};
};
