// The posting rule of the CNC command ring, shared by the writers and the dispatchers.
//
// The ring's `write_number` names the entry written last (unlike the NC segment's rings, whose write
// index names the next free slot): a post fills (write_number + 1) mod 100 and then publishes it by
// storing that index into `write_number` with release order. `read_number`, written by the task
// controller after it took an entry, is read with acquire order, so the entry it released is no
// longer read when the PLC overwrites it. An index outside 0..99 makes the ring read as full.
#pragma once

#include <cstdint>

#include "plc/interface/orvex_cmd_ring.h"

namespace orvex_post {

// The entry the next post fills, or -1 when the ring has no free entry.
inline int32_t nextEntry(const ambrelplc_user_cmd_t& ring) {
  const int32_t w = __atomic_load_n(&ring.write_number, __ATOMIC_RELAXED);
  const int32_t r = __atomic_load_n(&ring.read_number, __ATOMIC_ACQUIRE);
  if (w < 0 || w >= ORVEX_CMD_RING_ENTRIES || r < 0 || r >= ORVEX_CMD_RING_ENTRIES) return -1;
  if (orvexCheckQueneIsFull(r, w + 1) != 0) return -1;
  return (w + 1) % ORVEX_CMD_RING_ENTRIES;
}

inline int noCheck(const ambrelplc_cnc_data_t&) { return 0; }

// The task controller keeps ORVEX_AXES axis records: an axis number outside 0..8 names none of them
// and is refused with -1 (ORVEX_ERROR_AXIS_NOT_POWER), by the writers with and without a state check.
inline bool axisExists(int axis) { return axis >= 0 && axis < ORVEX_AXES; }
inline auto axisNumberCheck(int axis) {
  return [axis](const ambrelplc_cnc_data_t&) { return axisExists(axis) ? 0 : int{ORVEX_ERROR_AXIS_NOT_POWER}; };
}

// Posts one command: the full test, then `check(record)` (a refusal is stored through `error` when
// given and returned), then `fill(parameters)` after `cmd_type`, then `write_number`.
template <class Check, class Fill>
inline int post(int32_t code, int* error, Check check, Fill fill) {
  ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr) return ORVEX_ERROR_QUENE_IS_FULL;
  const int32_t n = nextEntry(d->userCmd);
  if (n < 0) return ORVEX_ERROR_QUENE_IS_FULL;
  if (const int refusal = check(*d); refusal != 0) {
    if (error != nullptr) *error = refusal;
    return refusal;
  }
  ambrelplc_cmd_msg& entry = d->userCmd.cmd_msg[n];
  entry.cmd_type = code;
  fill(entry.cmd_para);
  __atomic_store_n(&d->userCmd.write_number, n, __ATOMIC_RELEASE);
  return 0;
}

template <class Fill>
inline int post(int32_t code, Fill fill) {
  return post(code, nullptr, noCheck, fill);
}

}  // namespace orvex_post
