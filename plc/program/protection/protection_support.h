// What the protection and edge-finding sources share: binding of the reference lists, guarded writes
// into globals and into the global motion instances, and the Z axis handle.
#pragma once

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_module_params.h"

// Used inside B_init__(data__, retain): bind every reference of a list and every instance.
#define PROTECTION_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define PROTECTION_BIND_INSTANCE(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());

#define PG(name) PLC_GLOBAL(name)
#define PSET(name, v) PLC_WRITE_GLOBAL(name, (v))

// Guarded write of an input of a global motion instance (skipped while the member is forced).
#define PIN(instance, member, v) plc_set_unforced(data__->instance->member, (v))

// The Z axis handle as the last executor run left it.
inline const AXIS_REF& protection_axis_z() { return *__GET_GLOBAL_AXIS_Z(); }

// AXIS_Z.NCADDR from the module parameter, unless AXIS_Z is forced.
inline void protection_bind_ncaddr() {
  if (__GET_GLOBALFLAGS_AXIS_Z() == 0) __GET_GLOBAL_AXIS_Z()->NCADDR = NA_Axis_Z;
}
