// The leading members of the HAL's own records in HAL memory (the HAL data head, pins, signals and
// parameters), as LinuxCNC 2.9 lays them out, and the checked way from a record's offset to the value
// it shows. The HAL's private header is not installed; the HAL test of the capture modules proves
// these members against the HAL's own value queries.
//
// Records in HAL memory name each other by offsets from the start of HAL memory, each as wide as a
// pointer (the HAL's rtapi_intptr_t): a pin names the signal it is linked to (0 when unlinked), a
// signal or parameter names its value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace capture {

// Start of HAL memory: the HAL's version code and the mutex that guards its lists.
struct HalDataHead {
  int version;
  unsigned long mutex;
};

// A pin's own value, used while the pin is linked to no signal (the HAL's data union).
union alignas(8) HalValue {
  bool b;
  int32_t s;
  uint32_t u;
  double f;
  int p;
};

using HalOffset = intptr_t;

struct HalPinHead {
  HalOffset next_ptr;
  HalOffset data_ptr_addr;
  HalOffset owner_ptr;
  HalOffset signal;  // offset of the linked signal's record, 0 when unlinked
  HalValue dummysig;
};

struct HalSigHead {
  HalOffset next_ptr;
  HalOffset data_ptr;  // offset of the signal's value
};

struct HalParamHead {
  HalOffset next_ptr;
  HalOffset data_ptr;  // offset of the parameter's value
};

static_assert(offsetof(HalPinHead, signal) == 3 * sizeof(HalOffset) &&
                  offsetof(HalPinHead, dummysig) == (sizeof(HalOffset) == 8 ? 32 : 16),
              "HAL pin record");
static_assert(offsetof(HalSigHead, data_ptr) == sizeof(HalOffset) && offsetof(HalParamHead, data_ptr) == sizeof(HalOffset),
              "HAL signal and parameter records");

// A thread's leading members: its place in the HAL's list, its floating-point flag and its period.
struct HalThreadHead {
  HalOffset next_ptr;
  int uses_fp;
  long period;  // nanoseconds, as the HAL runs the thread
};
static_assert(offsetof(HalThreadHead, period) == (sizeof(HalOffset) == 8 ? 16 : 8), "HAL thread record");

// Kinds of HAL source a capture channel names.
enum HalSourceKind : int { kHalPin = 0, kHalSignal = 1, kHalParam = 2 };

// HAL memory as this process sees it: its base and its size in bytes (0: unknown, nothing resolves).
struct HalMemory {
  const uint8_t* base = nullptr;
  uint32_t size = 0;

  // `bytes` bytes at `offset` lie inside HAL memory, past its head.
  bool holds(uint32_t offset, uint32_t bytes) const {
    return base != nullptr && offset >= sizeof(HalDataHead) && offset <= size && bytes <= size - offset;
  }
  // A whole record of type R at `offset`, aligned as the HAL aligns it.
  template <typename R>
  const R* record(HalOffset offset) const {
    if (offset < 0 || offset > HalOffset{UINT32_MAX}) return nullptr;
    const uint32_t o = static_cast<uint32_t>(offset);
    if (o % alignof(R) != 0 || !holds(o, sizeof(R))) return nullptr;
    return reinterpret_cast<const R*>(base + o);
  }
  // `bytes` of value at `offset` (values are read bytewise: no alignment needed).
  const void* value(HalOffset offset, uint32_t bytes) const {
    if (offset < 0 || offset > HalOffset{UINT32_MAX} || !holds(static_cast<uint32_t>(offset), bytes)) return nullptr;
    return base + offset;
  }
};

// Offsets in a record are written by the HAL (a `net` or `unlinkp` may change a pin's signal at any
// time): each is read once.
inline HalOffset hal_offset(const HalOffset& field) { return __atomic_load_n(&field, __ATOMIC_RELAXED); }

// The `bytes` bytes of value that the signal record at `offset` shows; null when the record or its
// value lies outside HAL memory.
inline const void* hal_signal_value(const HalMemory& m, HalOffset offset, uint32_t bytes) {
  const HalSigHead* s = m.record<HalSigHead>(offset);
  return s ? m.value(hal_offset(s->data_ptr), bytes) : nullptr;
}

inline const void* hal_param_value(const HalMemory& m, HalOffset offset, uint32_t bytes) {
  const HalParamHead* p = m.record<HalParamHead>(offset);
  return p ? m.value(hal_offset(p->data_ptr), bytes) : nullptr;
}

// A pin shows its signal's value while linked, else its own.
inline const void* hal_pin_value(const HalMemory& m, HalOffset offset, uint32_t bytes) {
  const HalPinHead* p = m.record<HalPinHead>(offset);
  if (p == nullptr || bytes > sizeof(HalValue)) return nullptr;
  const HalOffset signal = hal_offset(p->signal);
  if (signal != 0) return hal_signal_value(m, signal, bytes);
  return &p->dummysig;
}

inline const void* hal_source_value(const HalMemory& m, int kind, HalOffset offset, uint32_t bytes) {
  switch (kind) {
    case kHalPin: return hal_pin_value(m, offset, bytes);
    case kHalSignal: return hal_signal_value(m, offset, bytes);
    case kHalParam: return hal_param_value(m, offset, bytes);
    default: return nullptr;
  }
}

}  // namespace capture
