// Global variable cells, references into the PLC memory segment and the write guard.
//
// A global without located address lives in a cell {value, flags} inside the PLC memory segment.
// A located global, and every reference a block keeps to a global, is a record {value reference,
// flags, forced value}. References stored in the segment are 32-bit offsets from the segment base,
// so the records keep their 32-bit sizes and stay valid wherever the segment is mapped.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>

#include "plc/runtime/iec_types.h"

struct PLCANDPIN_MOMERY;

// Segment base; set once by plc_bind_segment() (plc_segment.h), never changed while the module is loaded.
extern PLCANDPIN_MOMERY* ALLMOMERY;

// Base and size of the module-side area that holds records living outside the segment but referenced
// from it (the located arrays' pointer tables). Set once by plc_bind_module_area().
extern uint8_t* plc_module_area;
extern uint32_t plc_module_area_bytes;
void plc_bind_module_area(void* base, uint32_t bytes);

// Bytes of the PLC memory segment (PLC_SEGMENT_BYTES, plc_segment.h): every segment reference stays
// inside them.
constexpr uint32_t PLC_SEGMENT_REF_SPAN = 3877456;

// References are words of the segment that anyone attached to it can write. A reference whose
// target does not lie wholly inside its segment (or module area) leads to a scratch value of the
// module instead: a write through it changes nothing of the segment, a read gives what the scratch
// holds. Each such access is counted in plc_refused_references.
extern uint32_t plc_refused_references;
template <class T>
T* plc_reference_sink() {
  alignas(16) static unsigned char sink[sizeof(T)];
  __atomic_fetch_add(&plc_refused_references, 1u, __ATOMIC_RELAXED);
  return reinterpret_cast<T*>(sink);
}

// Flags byte bits.
constexpr IEC_BYTE PLC_FLAG_KEEP = 0x01;    // a block leaves this member / writes nothing through this reference
constexpr IEC_BYTE PLC_FLAG_FORCED = 0x02;  // reported by __IS_GLOBAL_<name>_FORCED
constexpr IEC_BYTE PLC_FLAG_RETAIN = 0x04;  // retain mark

// Flags bytes can be written by another process through the segment: read them with acquire.
inline IEC_BYTE plc_load_flags(const IEC_BYTE* flags) { return __atomic_load_n(flags, __ATOMIC_ACQUIRE); }

#pragma pack(push, 4)

// Reference to a T inside the PLC memory segment: byte offset from the segment base.
// Offset 0 is the task-2 program instance, which is never referenced, so a zero reference is unbound.
template <class T>
struct SegmentRef {
  uint32_t offset;

  static_assert(sizeof(T) <= PLC_SEGMENT_REF_SPAN, "a segment reference's target fits the segment");
  // The word is read once: the bound holds for the offset that is used.
  T* get() const {
    const uint32_t at = __atomic_load_n(&offset, __ATOMIC_RELAXED);
    if (__builtin_expect(at > PLC_SEGMENT_REF_SPAN - sizeof(T), 0)) return plc_reference_sink<T>();
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(ALLMOMERY) + at);
  }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  bool bound() const { return offset != 0; }

  static SegmentRef of(const T* p) {
    return SegmentRef{static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(p) -
                                            reinterpret_cast<const uint8_t*>(ALLMOMERY))};
  }
};

// Reference to a T in the module-side area (plc_module_area): byte offset from that area's base.
// Used for the located arrays, whose pointer tables are module memory while the blocks that refer
// to them live in the segment.
template <class T>
struct ModuleRef {
  uint32_t offset;

  T* get() const {
    const uint32_t at = __atomic_load_n(&offset, __ATOMIC_RELAXED);
    if (__builtin_expect(uint64_t{at} + sizeof(T) > plc_module_area_bytes, 0)) return plc_reference_sink<T>();
    return reinterpret_cast<T*>(plc_module_area + at);
  }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }

  static ModuleRef of(const T* p) {
    return ModuleRef{static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(p) - plc_module_area)};
  }
};

// Cell of a global without located address: the value, then the flags byte right behind it.
template <class T>
struct IecCell {
  T value;
  IEC_BYTE flags;
};

// Record of a located global, and of a block's reference to a global: where the value is, the
// flags byte, and the forcing value (kept for the layout; nothing reads or writes it).
template <class T, template <class> class Ref = SegmentRef>
struct IecRef {
  Ref<T> value;
  IEC_BYTE flags;
  T fvalue;
};

#pragma pack(pop)

static_assert(sizeof(SegmentRef<double>) == 4 && sizeof(ModuleRef<double>) == 4, "32-bit references");

#define PLC_DECLARE_IEC_CELLS(T) \
  typedef IecCell<T> __IEC_##T##_t; \
  typedef IecRef<T> __IEC_##T##_p;

PLC_DECLARE_IEC_CELLS(BOOL)
PLC_DECLARE_IEC_CELLS(SINT)
PLC_DECLARE_IEC_CELLS(USINT)
PLC_DECLARE_IEC_CELLS(BYTE)
PLC_DECLARE_IEC_CELLS(INT)
PLC_DECLARE_IEC_CELLS(UINT)
PLC_DECLARE_IEC_CELLS(WORD)
PLC_DECLARE_IEC_CELLS(DINT)
PLC_DECLARE_IEC_CELLS(UDINT)
PLC_DECLARE_IEC_CELLS(DWORD)
PLC_DECLARE_IEC_CELLS(REAL)
PLC_DECLARE_IEC_CELLS(LREAL)
PLC_DECLARE_IEC_CELLS(TIME)
PLC_DECLARE_IEC_CELLS(STRING)

// The write guard of a block: write through `ref` only while the reference's own keep bit is clear
// and the global's whole flags byte (from __GET_GLOBALFLAGS_<name>) is 0; otherwise skip this write.
// LREAL values lie on 4-byte boundaries, so the store goes through memcpy (one move).
template <class T, template <class> class Ref, class V>
inline void plc_guarded_store(const IecRef<T, Ref>& ref, IEC_BYTE global_flags, const V& v) {
  if (((ref.flags & PLC_FLAG_KEEP) | global_flags) == 0) {
    const T value = v;
    std::memcpy(ref.value.get(), &value, sizeof(T));
  }
}

// Guarded write of the global `name` through the block's reference `ref`.
#define PLC_SET_GLOBAL(name, ref, v) plc_guarded_store((ref), __GET_GLOBALFLAGS_##name(), (v))

static_assert(sizeof(__IEC_BOOL_t) == 2 && offsetof(__IEC_BOOL_t, flags) == 1, "BOOL cell");
static_assert(sizeof(__IEC_USINT_t) == 2 && offsetof(__IEC_USINT_t, flags) == 1, "USINT cell");
static_assert(sizeof(__IEC_INT_t) == 4 && offsetof(__IEC_INT_t, flags) == 2, "INT cell");
static_assert(sizeof(__IEC_UINT_t) == 4 && offsetof(__IEC_UINT_t, flags) == 2, "UINT cell");
static_assert(sizeof(__IEC_DINT_t) == 8 && offsetof(__IEC_DINT_t, flags) == 4, "DINT cell");
static_assert(sizeof(__IEC_UDINT_t) == 8 && offsetof(__IEC_UDINT_t, flags) == 4, "UDINT cell");
static_assert(sizeof(__IEC_REAL_t) == 8 && offsetof(__IEC_REAL_t, flags) == 4, "REAL cell");
static_assert(sizeof(__IEC_LREAL_t) == 12 && offsetof(__IEC_LREAL_t, flags) == 8, "LREAL cell");
static_assert(sizeof(__IEC_TIME_t) == 12 && offsetof(__IEC_TIME_t, flags) == 8, "TIME cell");
static_assert(sizeof(__IEC_STRING_t) == 136 && offsetof(__IEC_STRING_t, flags) == 132, "STRING cell");
static_assert(alignof(__IEC_BOOL_t) == 1, "BOOL cells may start at odd offsets");
static_assert(sizeof(__IEC_BOOL_p) == 8 && offsetof(__IEC_BOOL_p, flags) == 4 && offsetof(__IEC_BOOL_p, fvalue) == 5,
              "BOOL reference");
static_assert(sizeof(__IEC_SINT_p) == 8 && offsetof(__IEC_SINT_p, fvalue) == 5, "SINT reference");
static_assert(sizeof(__IEC_USINT_p) == 8 && offsetof(__IEC_USINT_p, fvalue) == 5, "USINT reference");
static_assert(sizeof(__IEC_INT_p) == 8 && offsetof(__IEC_INT_p, fvalue) == 6, "INT reference");
static_assert(sizeof(__IEC_UINT_p) == 8 && offsetof(__IEC_UINT_p, fvalue) == 6, "UINT reference");
static_assert(sizeof(__IEC_WORD_p) == 8 && offsetof(__IEC_WORD_p, fvalue) == 6, "WORD reference");
static_assert(sizeof(__IEC_DINT_p) == 12 && offsetof(__IEC_DINT_p, fvalue) == 8, "DINT reference");
static_assert(sizeof(__IEC_UDINT_p) == 12 && offsetof(__IEC_UDINT_p, fvalue) == 8, "UDINT reference");
static_assert(sizeof(__IEC_REAL_p) == 12 && offsetof(__IEC_REAL_p, fvalue) == 8, "REAL reference");
static_assert(sizeof(__IEC_LREAL_p) == 16 && offsetof(__IEC_LREAL_p, fvalue) == 8, "LREAL reference");
