// What the general-axis sources share: binding of the reference lists, element access of the
// 11-element arrays with the force guard, and the nested motion calls on an axis reference.
#pragma once

#include <cstring>
#include <initializer_list>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/generalaxis/general_axis.h"
#include "plc/program/scan_helpers.h"

// Used inside B_init__(data__, retain).
#define GENERALAXIS_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define GENERALAXIS_BIND_LOCATED(T, name) \
  data__->name.value = ModuleRef<_S__ARRAY_OF_##T##_11>::of(__GET_GLOBAL_##name());

// Element i of an array global; the guarded write of element i.
#define GA_AT(name, i) (data__->name.value->table[(i)])
#define GA_SET(name, i, v)                                     \
  do {                                                         \
    if (PLC_MAY_WRITE(name)) data__->name.value->table[(i)] = (v); \
  } while (0)
// Element i of a located array global; its guarded write.
#define GA_LOCATED(name, i) (*data__->name.value->table[(i)])
#define GA_SET_LOCATED(name, i, v)                                                          \
  do {                                                                                      \
    if (((data__->name.flags & PLC_FLAG_KEEP) | __GET_GLOBALFLAGS_##name()) == 0) \
      *data__->name.value->table[(i)] = (v);                                                \
  } while (0)

// One call of a nested motion instance on `axis`: the reference copied in, the instance's reference
// copied back, so the status the instance refreshed reaches the caller's reference.
template <class B>
inline void general_axis_call(B& block, void (*body)(B*), __IEC_AXIS_REF_t& axis) {
  if (!plc_member_kept(block.AXIS)) std::memcpy(&block.AXIS.value, &axis.value, sizeof(AXIS_REF));
  body(&block);
  if (!plc_member_kept(axis)) std::memcpy(&axis.value, &block.OUTAXIS.value, sizeof(AXIS_REF));
}

// Acknowledges the M code of element `n` of M.ENABLE.
template <class B>
inline void general_axis_acknowledge(B* data__, int n) {
  if (n >= 0 && n < PLC_MCODE_ENTRIES && PLC_MAY_WRITE(M)) data__->M.value->ENABLE[n] = 0;
}
