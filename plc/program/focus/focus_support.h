// What the focus blocks' sources share: binding of the reference lists, guarded writes into globals
// and into the global motion instances.
#pragma once

#include <cmath>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_module_params.h"

// Used inside B_init__(data__, retain): bind every reference of a list and every instance.
#define FOCUS_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define FOCUS_BIND_INSTANCE(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());

#define FG(name) PLC_GLOBAL(name)
#define FSET(name, v) PLC_WRITE_GLOBAL(name, (v))
// Guarded write of an input of a global motion instance (skipped while the member is forced).
#define FIN(instance, member, v) plc_set_unforced(data__->instance->member, (v))
#define FOUT(instance, member) (data__->instance->member.value != 0)
// The wait on G_FPAUSE (stop_wait.h): the request raised, dropped at any end; the outcome.
#define FSTOP_WAIT() plc_stop_wait(*data__->G_FPAUSE)

// Every F block's initialisation points G_FAXIS at the NC axis of the module parameter NA_g_FAxis.
inline void faxis_bind_ncaddr() {
  if (__GET_GLOBALFLAGS_G_FAXIS() == 0) __GET_GLOBAL_G_FAXIS()->NCADDR = NA_g_FAxis;
}

// Focus device types of G_NFAXISCONTROLTYPE.
namespace focus_type {
constexpr INT kNone = 0;
constexpr INT kServo = 2;
constexpr INT kPrester = 3;
constexpr INT kBM11X = 4;
constexpr INT kBS12K = 5;
constexpr INT kBM115E = 6;
constexpr INT kAnalogPositionOnly = 7;
constexpr INT kBM111E = 8;
constexpr INT kBM114E = 9;
constexpr INT kBS06K = 10;
constexpr INT kBS04K = 11;
constexpr INT kBS12KE = 12;
}  // namespace focus_type
