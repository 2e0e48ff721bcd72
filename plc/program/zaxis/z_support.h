// What the Z blocks' sources share: binding of the reference lists, guarded writes into globals and
// into the global motion instances, the M-code acknowledgement and the axis state.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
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
// A height or speed into an input of a motion instance only when it is a number: a command that runs
// keeps the last number it had.
#define ZIN_NUMBER(instance, member, v)            \
  do {                                             \
    const LREAL v__ = (v);                         \
    if (std::isfinite(v__)) ZIN(instance, member, v__); \
  } while (0)
// An output of a global motion instance.
#define ZOUT(instance, member) (data__->instance->member.value != 0)
// The wait on G_ZMOVESTOP (stop_wait.h): the request raised, dropped at any end; the outcome.
#define ZSTOP_WAIT() plc_stop_wait(*data__->G_ZMOVESTOP)
// G_ZMOVESTOP has ended without being in force (aborted, or refused with Z at rest).
#define ZSTOP_GIVEN_UP() plc_stop_given_up(*data__->G_ZMOVESTOP)

// The axis state of AXIS_Z as the last executor run left it.
#define ZAXISSTATE() (data__->AXIS_Z.value->NCTOPLC.AXISSTATE)

// The holders of the Z move instances that more than one block commands (G_ZMOVEABS: the absolute
// block, the lift and the cyclic move's return; G_ZMOVEREL: the relative block and the cyclic move).
namespace zaxis_holder {
constexpr int32_t kAbsolute = 1;
constexpr int32_t kRelative = 2;
constexpr int32_t kLift = 3;
constexpr int32_t kCycle = 4;
}  // namespace zaxis_holder

// A speed word of a Z move: 0 stands for the default speed `fallback` (the kernel's default speed
// when that is 0 as well); a speed below 0 or no number is refused (NaN).
inline LREAL zaxis_speed(LREAL word, LREAL fallback) {
  const LREAL v = word == 0.0 ? fallback : word;
  return v >= 0.0 ? v : std::numeric_limits<LREAL>::quiet_NaN();
}

// Acknowledges the M code of element `n` of M.ENABLE.
template <class B>
inline void zaxis_acknowledge(B* data__, int n) {
  if (n >= 0 && n < PLC_MCODE_ENTRIES && PLC_MAY_WRITE(M)) data__->M.value->ENABLE[n] = 0;
}

// Z in a state from which no follow-out reply will come: error stop or disabled.
#define ZAXIS_LOST() (ZAXISSTATE() == zaxis_state::kErrorStop || ZAXISSTATE() == zaxis_state::kDisabled)

// The wait of a block that asked for a follow-out (G_BZFOLLOWCLOSE): done on the reply; failed when
// the follow-out reports its error (seen by every block in the scan after the executor's call that
// reported it) or Z is lost. A block without the follow-out instance tests only the axis.
enum class ZFollowOut { kWaiting, kDone, kFailed };
template <class B, class = void>
struct zaxis_sees_follow_out : std::false_type {};
template <class B>
struct zaxis_sees_follow_out<B, std::void_t<decltype(std::declval<B&>().G_ZFOLLOWOUT)>> : std::true_type {};
template <class B>
inline ZFollowOut zaxis_follow_out_wait(B* data__) {
  if (ZG(G_BZFOLLOWOUTDONE)) return ZFollowOut::kDone;
  if (ZAXIS_LOST()) return ZFollowOut::kFailed;
  if constexpr (zaxis_sees_follow_out<B>::value) {
    if (ZOUT(G_ZFOLLOWOUT, ERROR)) return ZFollowOut::kFailed;
  }
  return ZFollowOut::kWaiting;
}

// The wait of a block that asked the lift (G_BZLIFTINGEXECUTE or G_BZTOUCHPANELAUTOLIFTEXCUT, whose
// flag is `requested`): done on the lift's reply once the lift has taken the request; failed when
// the lift has taken it and is back at idle without the reply (refused, stopped or failed). The lift
// runs after the calibration blocks in the container and publishes its state in G_NTESTLIFTSTATE.
enum class ZLift { kWaiting, kDone, kFailed };
template <class B>
inline ZLift zaxis_lift_wait(B* data__, bool requested) {
  if (requested) return ZLift::kWaiting;
  if (ZG(G_BZLIFTINGDONE)) return ZLift::kDone;
  return ZG(G_NTESTLIFTSTATE) == 0 ? ZLift::kFailed : ZLift::kWaiting;
}

// AXIS_Z.NCADDR from the module parameter, unless AXIS_Z is forced.
template <class B>
inline void zaxis_bind_ncaddr(B* data__) {
  if (PLC_MAY_WRITE(AXIS_Z)) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}
