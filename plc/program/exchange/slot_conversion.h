// The conversion of an exchange slot (an LREAL the panel wrote) into the type of the field it
// feeds, as the IEC conversions define it: LREAL unchanged; BOOL TRUE unless the slot is 0.0;
// signed integers rounded half away from zero, unsigned ones 0 below zero and rounded half up, both
// cut to the field's width; TIME from milliseconds. A NaN or out-of-range slot gives a defined value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "plc/interface/iec_std_functions.h"
#include "plc/interface/iec_time.h"
#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

template <class T>
T plc_slot_to(LREAL x);

template <>
inline LREAL plc_slot_to<LREAL>(LREAL x) { return x; }
template <>
inline BOOL plc_slot_to<BOOL>(LREAL x) { return LREAL_TO_BOOL(1, nullptr, x); }
template <>
inline INT plc_slot_to<INT>(LREAL x) { return LREAL_TO_INT(1, nullptr, x); }
template <>
inline DINT plc_slot_to<DINT>(LREAL x) { return LREAL_TO_DINT(1, nullptr, x); }
template <>
inline UINT plc_slot_to<UINT>(LREAL x) { return LREAL_TO_UINT(1, nullptr, x); }
template <>
inline UDINT plc_slot_to<UDINT>(LREAL x) { return LREAL_TO_UDINT(1, nullptr, x); }
template <>
inline TIME plc_slot_to<TIME>(LREAL x) { return LREAL_TO_TIME(1, nullptr, x * 0.001); }

// One slot of a panel table into a field of a record: the slot, the field's byte offset in the
// record, and the conversion into the field's type with the store.
struct PlcFieldSlot {
  int16_t slot;
  uint16_t field;
  void (*store)(uint8_t* field, LREAL x);
};
template <class T>
void plc_store_slot(uint8_t* field, LREAL x) {
  const T v = plc_slot_to<T>(x);
  std::memcpy(field, &v, sizeof v);
}
#define PLC_FIELD_SLOT(slot, Record, field) \
  PlcFieldSlot { slot, offsetof(Record, field), &plc_store_slot<decltype(std::declval<Record&>().field)> }
// Stores the rows' slots of `table` into the record at `record`.
template <size_t N>
void plc_apply_field_slots(uint8_t* record, const LREAL* table, const PlcFieldSlot (&rows)[N]) {
  for (const PlcFieldSlot& r : rows) r.store(record + r.field, table[r.slot]);
}

// One slot of a panel table into a global, through the block's reference to it with the force rule:
// the slot, the reference's byte offset in the block, the conversion into the global's type with the
// guarded write, and the global's flags byte.
struct PlcRefSlot {
  int16_t slot;
  uint16_t ref;
  void (*store)(const uint8_t* ref, IEC_BYTE flags, LREAL x);
  IEC_BYTE (*flags)();
};
template <class T>
void plc_store_ref_slot(const uint8_t* ref, IEC_BYTE flags, LREAL x) {
  plc_guarded_store(*reinterpret_cast<const IecRef<T>*>(ref), flags, plc_slot_to<T>(x));
}
#define PLC_REF_SLOT(slot, Block, name)                                                                  \
  PlcRefSlot {                                                                                           \
    slot, offsetof(Block, name), &plc_store_ref_slot<decltype(std::declval<Block&>().name.fvalue)>,     \
        &__GET_GLOBALFLAGS_##name                                                                        \
  }
template <class Block>
void plc_apply_ref_slot(Block* b, const PlcRefSlot& r, LREAL x) {
  r.store(reinterpret_cast<const uint8_t*>(b) + r.ref, r.flags(), x);
}
