// Single-producer single-consumer rings of the NC memory segment, and the flag bytes
// through which the two sides hand entries back and forth.
//
// Every ring record is {RdIdx, WdIdx, entries[N]}. Only the producer writes WdIdx, only
// the consumer (the kernel) writes RdIdx. The producer writes the whole entry and then
// publishes it with a release store of WdIdx; the consumer reads WdIdx with acquire before
// it reads the entry, writes the handshake fields and then releases the slot with a
// release store of RdIdx. One slot always stays empty: a ring holds at most N-1 entries
// and (WdIdx + 1) mod N == RdIdx means full.
//
// Each side indexes entries only with its own index; an index read from the other side
// is only compared, and one outside 0..N-1 makes the ring read as full (producer) or
// empty (consumer), so a stray value in the segment never leads outside the ring. The
// consumer repairs a stray value in its own index (resync_read).
//
// No locks, no allocation: usable from real-time code on both sides.
#ifndef NC_RING_H
#define NC_RING_H

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "nc/NC_Interpolation.h"
#include "nc/NC_Motion.h"

namespace nc_ring {

// ---- fields written by the other side ----------------------------------------------

// A flag byte (Done, Active, Error, Execute, ...) reads true when non-zero.
inline bool load_flag(const uint8_t& flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE) != 0; }
inline void store_flag(uint8_t& flag, bool value) {
  __atomic_store_n(&flag, static_cast<uint8_t>(value ? 1 : 0), __ATOMIC_RELEASE);
}

// A 32-bit field (ring index, ErrorID) shared between the two sides.
inline int32_t load_acquire(const int32_t& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
// A value another program may rewrite at any time, read once.
template <class T>
T read_once(const T& v) {
  return *static_cast<const volatile T*>(&v);
}
inline int32_t load_relaxed(const int32_t& v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); }
inline void store_release(int32_t& v, int32_t value) { __atomic_store_n(&v, value, __ATOMIC_RELEASE); }
inline void store_relaxed(int32_t& v, int32_t value) { __atomic_store_n(&v, value, __ATOMIC_RELAXED); }

// ---- ring records --------------------------------------------------------------------

inline auto& entries(MC_Axis_BufQueue& q) { return q.CmdBuf; }
inline auto& entries(MC_Axis_CmdQueue& q) { return q.CmdBuf; }
inline auto& entries(MC_Axis_RdWdPara& q) { return q.RWBuf; }
inline auto& entries(MC_Profile_FormQueue& q) { return q.Form; }
inline auto& entries(MC_Superimposed_BufQueue& q) { return q.CmdBuf; }
inline auto& entries(Itp_BufQueue& q) { return q.CmdBuf; }
inline auto& entries(Itp_CmdQueue& q) { return q.CmdBuf; }

template <typename Q>
using entry_t = std::remove_reference_t<decltype(entries(std::declval<Q&>())[0])>;

// Number of slots N of a ring record.
template <typename Q>
constexpr int32_t slots() {
  return static_cast<int32_t>(std::extent<std::remove_reference_t<decltype(entries(std::declval<Q&>()))>>::value);
}

template <int32_t N>
constexpr bool in_range(int32_t idx) {
  return idx >= 0 && idx < N;
}

template <int32_t N>
constexpr int32_t next(int32_t idx) {
  return (idx + 1) % N;
}

// Entries between a read and a write index (both in range).
template <int32_t N>
constexpr int32_t distance(int32_t rd, int32_t wd) {
  return (wd - rd + N) % N;
}

// ---- handshake fields of an entry -----------------------------------------------------
// Axis_Cmd_t, Axis_Buf_t and Superimposed_ctrl carry Done, Active, Error and ErrorID;
// Axis_RdWd_t carries Done, Error and ErrorID; channel entries and profile forms none.

template <typename T, typename = void>
struct has_handshake : std::false_type {};
template <typename T>
struct has_handshake<T, std::void_t<decltype(std::declval<T&>().Done), decltype(std::declval<T&>().Error),
                                    decltype(std::declval<T&>().ErrorID)>> : std::true_type {};

template <typename T, typename = void>
struct has_active : std::false_type {};
template <typename T>
struct has_active<T, std::void_t<decltype(std::declval<T&>().Active)>> : std::true_type {};

// Producer, before publishing: every handshake field false or 0.
template <typename T>
inline void clear_handshake(T& e) {
  if constexpr (has_handshake<T>::value) {
    e.Done = 0;
    e.Error = 0;
    e.ErrorID = 0;
    if constexpr (has_active<T>::value) e.Active = 0;
  }
}

// Kernel: the entry was accepted and is executing.
template <typename T>
inline void mark_active(T& e) {
  static_assert(has_active<T>::value, "entry has no Active flag");
  store_flag(e.Active, true);
}

// Kernel: the entry finished normally (Done, ErrorID 0, Active and Error cleared).
template <typename T>
inline void finish_done(T& e) {
  static_assert(has_handshake<T>::value, "entry has no handshake fields");
  store_relaxed(e.ErrorID, MC_ERROR_NO_ERROR);
  store_flag(e.Error, false);
  if constexpr (has_active<T>::value) store_flag(e.Active, false);
  store_flag(e.Done, true);
}

// Kernel: the entry was refused or ended with an error. ErrorID is written before the
// flag, so a producer that sees Error reads the code that goes with it.
template <typename T>
inline void finish_error(T& e, int32_t error_id) {
  static_assert(has_handshake<T>::value, "entry has no handshake fields");
  store_relaxed(e.ErrorID, error_id);
  store_flag(e.Done, false);
  if constexpr (has_active<T>::value) store_flag(e.Active, false);
  store_flag(e.Error, true);
}

// ---- producer side -------------------------------------------------------------------

template <typename Q>
inline bool empty(const Q& q) {
  return load_acquire(q.RdIdx) == load_acquire(q.WdIdx);
}

// Entries waiting (posted and not yet released by the consumer).
template <typename Q>
inline int32_t count(const Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t rd = load_acquire(q.RdIdx);
  const int32_t wd = load_acquire(q.WdIdx);
  if (!in_range<N>(rd) || !in_range<N>(wd)) return 0;
  return distance<N>(rd, wd);
}

template <typename Q>
inline bool full(const Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t wd = load_relaxed(q.WdIdx);
  const int32_t rd = load_acquire(q.RdIdx);
  return !in_range<N>(wd) || !in_range<N>(rd) || next<N>(wd) == rd;
}

// The free slot at WdIdx, or nullptr when the ring is full. The producer fills the whole
// entry and then calls publish(); nothing is visible to the consumer before that.
template <typename Q>
inline entry_t<Q>* reserve(Q& q) {
  if (full(q)) return nullptr;
  return &entries(q)[load_relaxed(q.WdIdx)];
}

// Makes the entry at WdIdx visible; returns its slot index.
template <typename Q>
inline int32_t publish(Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t wd = load_relaxed(q.WdIdx);
  store_release(q.WdIdx, next<N>(wd));
  return wd;
}

// Writes a copy of the entry with cleared handshake fields and publishes it. Returns the
// slot index, which the producer keeps to poll the handshake, or -1 when the ring is full
// (nothing is changed then).
template <typename Q>
inline int32_t post(Q& q, const entry_t<Q>& e) {
  entry_t<Q>* slot = reserve(q);
  if (slot == nullptr) return -1;
  std::memcpy(static_cast<void*>(slot), static_cast<const void*>(&e), sizeof(e));
  clear_handshake(*slot);
  return publish(q);
}

// ---- consumer side ---------------------------------------------------------------------

// The entry at RdIdx, or nullptr when the ring is empty.
template <typename Q>
inline entry_t<Q>* front(Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t rd = load_relaxed(q.RdIdx);
  const int32_t wd = load_acquire(q.WdIdx);
  if (rd == wd || !in_range<N>(rd) || !in_range<N>(wd)) return nullptr;
  return &entries(q)[rd];
}

// Slot index of front(), -1 when empty.
template <typename Q>
inline int32_t front_index(Q& q) {
  entry_t<Q>* e = front(q);
  return e == nullptr ? -1 : static_cast<int32_t>(e - entries(q));
}

// The entry `ahead` places behind the front (0 = front), or nullptr when fewer are
// waiting. Lets the consumer look at a newer entry (an aborting move) before it takes the
// current one off.
template <typename Q>
inline entry_t<Q>* peek(Q& q, int32_t ahead) {
  constexpr int32_t N = slots<Q>();
  const int32_t rd = load_relaxed(q.RdIdx);
  const int32_t wd = load_acquire(q.WdIdx);
  if (ahead < 0 || !in_range<N>(rd) || !in_range<N>(wd) || ahead >= distance<N>(rd, wd)) return nullptr;
  return &entries(q)[(rd + ahead) % N];
}

// Releases the front slot after its handshake fields are written. No effect when empty.
template <typename Q>
inline void pop(Q& q) {
  if (front(q) == nullptr) return;
  constexpr int32_t N = slots<Q>();
  store_release(q.RdIdx, next<N>(load_relaxed(q.RdIdx)));
}

// Discards every waiting entry (reset, abort): each one with handshake fields ends with
// Error and MC_ERROR_COMMANDABORT, then RdIdx := WdIdx. Returns the number discarded.
template <typename Q>
inline int32_t abort_pending(Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t rd = load_relaxed(q.RdIdx);
  const int32_t wd = load_acquire(q.WdIdx);
  if (!in_range<N>(rd) || !in_range<N>(wd)) return 0;
  const int32_t n = distance<N>(rd, wd);
  for (int32_t i = 0; i < n; ++i) {
    auto& e = entries(q)[(rd + i) % N];
    if constexpr (has_handshake<entry_t<Q>>::value) finish_error(e, MC_ERROR_COMMANDABORT);
    (void)e;
  }
  store_release(q.RdIdx, wd);
  return n;
}

// Consumer: the ring has something for it: an entry waiting, or a read index to repair.
template <typename Q>
inline bool has_work(const Q& q) {
  const int32_t rd = load_relaxed(q.RdIdx);
  return !in_range<slots<Q>()>(rd) || rd != load_acquire(q.WdIdx);
}

// Consumer: the read index it owns is in range. One that is not (a stray write into the segment)
// makes the ring read as empty to the consumer and as full to the producer, for good.
template <typename Q>
inline bool read_index_ok(const Q& q) {
  return in_range<slots<Q>()>(load_relaxed(q.RdIdx));
}

// Consumer: repairs a read index out of range. It is set to the write index when that is in range
// (the producer's again), and every entry that is not finished (no answer yet, or Done together with
// Active: still running), but the producer's next slot, is answered with MC_ERROR_COMMANDABORT:
// which of them were pending is lost with the index. True when the ring can be used again.
template <typename Q>
inline bool resync_read(Q& q) {
  constexpr int32_t N = slots<Q>();
  const int32_t wd = load_acquire(q.WdIdx);
  if (!in_range<N>(wd)) return false;
  if constexpr (has_handshake<entry_t<Q>>::value) {
    for (int32_t i = 0; i < N; ++i) {
      auto& e = entries(q)[i];
      bool running = !load_flag(e.Done);
      if constexpr (has_active<entry_t<Q>>::value) running = running || load_flag(e.Active);
      if (i != wd && running && !load_flag(e.Error)) finish_error(e, MC_ERROR_COMMANDABORT);
    }
  }
  store_release(q.RdIdx, wd);
  return true;
}

}  // namespace nc_ring

#endif  // NC_RING_H
