#include "plc/runtime/mcode_handshake.h"

void plc_mcode_handshake(Cnc_Mcontrol* request, CNC_MCONTROL* table, McodeLatches& latches) {
  if (request == nullptr || table == nullptr) return;

  // _running hands the record over: read it first, with acquire, then the rest.
  // A latch held while nothing is pending is a request the task controller withdrew: its entry is
  // cleared as well, so that the program sees the next request of that code as a new one.
  if (__atomic_load_n(&request->_running, __ATOMIC_ACQUIRE) == 0) {
    for (int m = 1; latches.held != 0 && m < PLC_MCODE_ENTRIES; ++m) {
      if (latches.temp_enable[m] == 0) continue;
      latches.temp_enable[m] = 0;
      table->ENABLE[m] = 0;
      --latches.held;
    }
    latches.held = 0;
    return;
  }
  const int32_t m = __atomic_load_n(&request->m_Num, __ATOMIC_RELAXED);
  if (m < 1 || m >= PLC_MCODE_ENTRIES) return;

  if (latches.temp_enable[m] == 0) {
    table->ENABLE[m] = 1;
    latches.temp_enable[m] = 1;
    ++latches.held;
    table->PARAMETER_H[m] = request->h_number;
    table->PARAMETER_I[m] = request->i_number;
    table->PARAMETER_J[m] = request->j_number;
    table->PARAMETER_K[m] = request->k_number;
    table->PARAMETER_P[m] = request->p_number;
    table->PARAMETER_Q[m] = request->q_number;
  } else if (table->ENABLE[m] == 0) {
    latches.temp_enable[m] = 0;
    --latches.held;
    __atomic_store_n(&request->_running, 0, __ATOMIC_RELEASE);
  }
}
