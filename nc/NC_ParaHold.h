// The hold on the parameter block. While a program rewrites the block (the configuration loader)
// it raises UpdatePara, and the PLC posts no parameter writes. The holder also sets a lease in
// milliseconds and keeps renewing it; the kernel counts the lease down every cycle, and a hold
// whose lease runs out is dropped with it. A holder that dies inside its hold (killed, crashed)
// therefore never leaves the PLC locked out for longer than its lease. A raised UpdatePara
// without a lease (lease 0) belongs to no holder the kernel knows and is left as it is.
//
// UpdatePara, a spare byte and the 16-bit lease form the first 32-bit word of the block, changed
// only as a whole, so the kernel never drops a hold that its holder renewed in the same instant.
#ifndef NC_PARAHOLD_H
#define NC_PARAHOLD_H

#include <cstdint>

#include "nc/NC_Para.h"

namespace nc_para_hold {

constexpr uint16_t kMaxLeaseMs = 0xFFFF;

inline uint32_t *Word(MC_Para_t &p) { return reinterpret_cast<uint32_t *>(&p.UpdatePara); }
inline uint32_t Pack(bool flag, uint16_t lease_ms) { return (flag ? 1u : 0u) | (uint32_t(lease_ms) << 16); }
inline bool Flag(uint32_t word) { return (word & 0xFFu) != 0; }
inline uint16_t Lease(uint32_t word) { return uint16_t(word >> 16); }

inline uint32_t Load(MC_Para_t &p) { return __atomic_load_n(Word(p), __ATOMIC_ACQUIRE); }

// Raises UpdatePara with a lease of `lease_ms`; returns the word found before.
inline uint32_t Take(MC_Para_t &p, uint16_t lease_ms) {
  return __atomic_exchange_n(Word(p), Pack(true, lease_ms), __ATOMIC_ACQ_REL);
}

// Renews a hold that still stands; false when it was dropped meanwhile (its lease ran out).
inline bool Renew(MC_Para_t &p, uint16_t lease_ms) {
  uint32_t w = Load(p);
  while (Flag(w) && Lease(w) != 0) {
    if (__atomic_compare_exchange_n(Word(p), &w, Pack(true, lease_ms), false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      return true;
  }
  return false;
}

// Ends the hold: UpdatePara back to `flag`, no lease.
inline void Release(MC_Para_t &p, bool flag) { __atomic_store_n(Word(p), Pack(flag, 0), __ATOMIC_RELEASE); }

// The kernel's count-down by `elapsed_ms`: a lease that runs out drops UpdatePara with it.
inline void Tick(MC_Para_t &p, uint32_t elapsed_ms) {
  uint32_t w = __atomic_load_n(Word(p), __ATOMIC_RELAXED);
  while (Lease(w) != 0) {
    const uint32_t left = Lease(w) > elapsed_ms ? Lease(w) - elapsed_ms : 0;
    const uint32_t next = left == 0 ? 0u : ((w & 0xFFFFu) | (left << 16));
    if (__atomic_compare_exchange_n(Word(p), &w, next, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) return;
  }
}

}  // namespace nc_para_hold

#endif  // NC_PARAHOLD_H
