#include "plc/runtime/mcode_handshake.h"

#include <cstring>

namespace {

// The six words of the request record, in the order the handshake copies them.
void read_words(const Cnc_Mcontrol& request, double (&w)[6]) {
  w[0] = request.h_number;
  w[1] = request.i_number;
  w[2] = request.j_number;
  w[3] = request.k_number;
  w[4] = request.p_number;
  w[5] = request.q_number;
}

// Ends the latch of entry m: the request it stood for is gone; its entry is cleared so that the
// program sees the next request of that code as a new one.
void end_latch(CNC_MCONTROL* table, McodeLatches& latches, int m) {
  latches.temp_enable[m] = 0;
  table->ENABLE[m] = 0;
  if (latches.held > 0) --latches.held;
}

}  // namespace

void plc_mcode_handshake(Cnc_Mcontrol* request, CNC_MCONTROL* table, McodeLatches& latches) {
  if (request == nullptr || table == nullptr) return;

  // _running hands the record over: read it first, with acquire, then the rest.
  // A latch held while nothing is pending is a request the task controller withdrew: its entry is
  // cleared as well, so that the program sees the next request of that code as a new one.
  if (__atomic_load_n(&request->_running, __ATOMIC_ACQUIRE) == 0) {
    for (int m = 1; latches.held != 0 && m < PLC_MCODE_ENTRIES; ++m)
      if (latches.temp_enable[m] != 0) end_latch(table, latches, m);
    latches.held = 0;
    return;
  }
  const int32_t m = __atomic_load_n(&request->m_Num, __ATOMIC_RELAXED);
  if (m < 1 || m >= PLC_MCODE_ENTRIES) return;

  // The record carries one request at a time: a latch of another entry belongs to a request that the
  // task controller withdrew and replaced within one period.
  const int32_t own = latches.temp_enable[m] != 0 ? 1 : 0;
  for (int n = 1; latches.held > own && n < PLC_MCODE_ENTRIES; ++n)
    if (n != m && latches.temp_enable[n] != 0) end_latch(table, latches, n);

  double words[6];
  read_words(*request, words);
  if (latches.temp_enable[m] == 0) {
    table->ENABLE[m] = 1;
    latches.temp_enable[m] = 1;
    ++latches.held;
    table->PARAMETER_H[m] = words[0];
    table->PARAMETER_I[m] = words[1];
    table->PARAMETER_J[m] = words[2];
    table->PARAMETER_K[m] = words[3];
    table->PARAMETER_P[m] = words[4];
    table->PARAMETER_Q[m] = words[5];
    std::memcpy(latches.words, words, sizeof words);
  } else if (std::memcmp(latches.words, words, sizeof words) != 0) {
    // Other words for the same entry: a new request that replaced the latched one within one period.
    // The entry falls for this call (the program sees the old request end) and rises with the new
    // words in the next.
    end_latch(table, latches, m);
  } else if (table->ENABLE[m] == 0) {
    latches.temp_enable[m] = 0;
    --latches.held;
    __atomic_store_n(&request->_running, 0, __ATOMIC_RELEASE);
  }
}
