// What the fly-cut blocks' sources share: binding of the reference lists and of the axis slots,
// guarded writes into globals and into the global motion instances, the M-code acknowledgement.
#pragma once

#include <cmath>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/flycut/FB_FLYCUTLINSTEN.h"
#include "plc/program/number_word.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_module_params.h"

#define FLYCUT_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define FLYCUT_BIND_INSTANCE(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());

#define FG(name) PLC_GLOBAL(name)
#define FSET(name, v) PLC_WRITE_GLOBAL(name, (v))
// Guarded write of an input of a global motion instance (skipped while the member is forced).
#define FIN(instance, member, v) plc_set_unforced(data__->instance->member, (v))
#define FOUT(instance, member) (data__->instance->member.value != 0)
// The wait on a stop instance (stop_wait.h): the request raised, dropped at any end; the outcome.
#define FSTOP_WAIT(instance) plc_stop_wait(*data__->instance)

// The holders of the absolute move instances of the master, load and B axes, which the absolute moves
// and the homings' offset moves share (stop_wait.h).
namespace flycut_holder {
constexpr int32_t kAbsolute = 1;
constexpr int32_t kHoming = 2;
constexpr int32_t kAbsoluteM507 = 3;  // the master's move asked by M507: M505 is no answer of it
}  // namespace flycut_holder

// Axis states of NCTOPLC.AXISSTATE.
namespace flycut_state {
constexpr DINT kDisabled = 1;
constexpr DINT kStandstill = 2;
constexpr DINT kErrorStop = 3;
constexpr DINT kHoming = 5;
constexpr DINT kContinuous = 7;
constexpr DINT kSynchronised = 8;
}  // namespace flycut_state

// The axis slot of an axis reference from its module parameter, unless the global is forced.
#define FLYCUT_BIND_NCADDR(name, parameter) \
  if (PLC_MAY_WRITE(name)) data__->name.value->NCADDR = (parameter);

// Acknowledges M code `code` (element code - 100 of M.ENABLE).
template <class B>
inline void flycut_acknowledge(B* data__, int code) {
  const int n = code - 100;
  if (n >= 0 && n < PLC_MCODE_ENTRIES && PLC_MAY_WRITE(M)) data__->M.value->ENABLE[n] = 0;
}

// MC_MOVEVELOCITY direction: 1 positive, 3 negative (also for 0).
inline INT flycut_direction(LREAL v) { return v <= 0.0 ? 3 : 1; }

// A global BOOL or LREAL seen through a block's reference, with the global's flags of this scan, so
// that one per-axis routine can serve the four axes. A view without a reference reads FALSE / 0.0
// and ignores writes.
template <class T>
struct FlyGlobal {
  IecRef<T>* ref = nullptr;
  IEC_BYTE global_flags = 0;
  T get() const { return ref ? plc_read(*ref) : T{}; }
  void set(T v) const {
    if (ref) plc_guarded_store(*ref, global_flags, v);
  }
};
#define FLY_BOOL(name) (FlyGlobal<BOOL>{&data__->name, __GET_GLOBALFLAGS_##name()})
#define FLY_LREAL(name) (FlyGlobal<LREAL>{&data__->name, __GET_GLOBALFLAGS_##name()})
