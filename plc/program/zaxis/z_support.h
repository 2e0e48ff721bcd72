// What the Z blocks' sources share: binding of the reference lists, guarded writes into globals and
// into the global motion instances, the M-code acknowledgement and the axis state.
#pragma once

#include <cmath>

#include "plc/program/axis/block_support.h"
#include "plc/program/scan_helpers.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/program/zaxis/z_requests.h"
#include "plc/runtime/plc_module_params.h"

// Used inside B_init__(data__, retain): bind every reference of a list and every instance.
#define ZAXIS_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define ZAXIS_BIND_INSTANCE(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());

// Read and guarded write of the global behind a block's reference.
#define ZG(name) PLC_GLOBAL(name)
#define ZSET(name, v) PLC_WRITE_GLOBAL(name, (v))

// Guarded write of an input of a global motion instance (skipped while the member is forced).
#define ZIN(instance, member, v) plc_set_unforced(data__->instance->member, (v))
// An output of a global motion instance.
#define ZOUT(instance, member) (data__->instance->member.value != 0)

// The axis state of AXIS_Z as the last executor run left it.
#define ZAXISSTATE() (data__->AXIS_Z.value->NCTOPLC.AXISSTATE)

// Acknowledges the M code of element `n` of M.ENABLE.
template <class B>
inline void zaxis_acknowledge(B* data__, int n) {
  if (n >= 0 && n < PLC_MCODE_ENTRIES && PLC_MAY_WRITE(M)) data__->M.value->ENABLE[n] = 0;
}

// AXIS_Z.NCADDR from the module parameter, unless AXIS_Z is forced.
template <class B>
inline void zaxis_bind_ncaddr(B* data__) {
  if (PLC_MAY_WRITE(AXIS_Z)) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}
