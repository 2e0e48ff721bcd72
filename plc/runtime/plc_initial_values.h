// Initial values of the globals and the family that writes them (PLC_GLOBALS_EXPAND INIT), for the
// start-state initialisation (config_init.cpp, resource0_init.cpp).
//
// The initial-value column of a declaration list holds a literal of the global's type, {} for zero,
// or PLC_MEMBERS_START_NONZERO for a record with preset members. Elementary values are written from
// a constant of their type; zero records and strings from one zero block in module memory, so no
// record-sized constant exists per global.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "plc/runtime/plc_block_inits.h"
#include "plc/runtime/plc_globals.h"

// Zero bytes for every record and string value of the tables; never written.
constexpr size_t PLC_ZERO_BLOCK_BYTES = sizeof(ST_CALIBRATEDATA);
extern const uint8_t* const plc_zero_block;

// Marks for the initial-value column.
struct PlcZero {};  // {} of a record or string
struct PlcPresetRecord {  // a record whose preset value plc_preset_record<T>() gives
  explicit constexpr PlcPresetRecord(int) {}
};
#define PLC_MEMBERS_START_NONZERO PlcPresetRecord(0)

template <class T>
constexpr bool plc_literal_value = std::is_arithmetic<T>::value || std::is_same<T, IEC_TIMESPEC>::value;

template <class T, std::enable_if_t<plc_literal_value<T>, int> = 0>
inline void plc_write_initial(void (*init)(const T*), const T& value) {
  init(&value);
}
template <class T, std::enable_if_t<!plc_literal_value<T>, int> = 0>
inline void plc_write_initial(void (*init)(const T*), PlcZero) {
  static_assert(sizeof(T) <= PLC_ZERO_BLOCK_BYTES, "the zero block covers every record");
  init(reinterpret_cast<const T*>(plc_zero_block));
}
template <class T>
inline void plc_write_initial(void (*init)(const T*), PlcPresetRecord) {
  static constexpr T value = plc_preset_record<T>();
  init(&value);
}

// An element of a located array: bound first (all 11), then written.
#define PLC_GLOBAL_INIT_ARRAY_WRITE(name, i, addr) std::memcpy(GLOBAL__##name->value.table[i].get(), &value, sizeof value);

#define PLC_GLOBAL_INIT_CELL(scope, name, T, off, init) plc_write_initial<T>(__INIT_GLOBAL_##name, init);
#define PLC_GLOBAL_INIT_LOCATED(scope, name, T, addr, init) \
  scope##__##name.value = SegmentRef<T>::of(__##addr);      \
  plc_write_initial<T>(__INIT_GLOBAL_##name, init);
#define PLC_GLOBAL_INIT_BLOCK(scope, name, B, off) B##_init__(GLOBAL__##name, 0);
#define PLC_GLOBAL_INIT_LOCATED_ARRAY(scope, name, T, init, ...)             \
  {                                                                          \
    PLC_ARRAY_ELEMENTS(PLC_GLOBAL_BIND_ARRAY_ELEMENT, name, __VA_ARGS__)     \
    const T value = init;                                                    \
    PLC_ARRAY_ELEMENTS(PLC_GLOBAL_INIT_ARRAY_WRITE, name, __VA_ARGS__)       \
  }
