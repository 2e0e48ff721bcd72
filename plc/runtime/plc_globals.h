// Generators of the global-variable accessors.
//
// A declaration list is an include file with one line per global, in declaration order
// (configuration0_globals.inc, resource0_globals.inc):
//   PLC_CELL(scope, name, T, offset, initial)     global without located address; its cell lies at
//                                                 `offset` of PLCMOMERY
//   PLC_LOCATED(scope, name, T, address, initial) located global, bound to the located variable __<address>
//   PLC_BLOCK(scope, name, B, offset)             global block instance of type B at `offset` of PLCMOMERY
//   PLC_LOCATED_ARRAY(scope, name, T, initial, a0, ..., a10)
//                                                 array of 11 T, element i bound to the located variable
//                                                 __<ai>; its record lies in module memory
// `initial` is the initial value: a literal of the type, {} for zero (of every element of an array).
//
// Including a list with PLC_GLOBALS_EXPAND set to a family F turns every line into
// PLC_GLOBAL_<F>_CELL(...), PLC_GLOBAL_<F>_LOCATED(...), PLC_GLOBAL_<F>_BLOCK(...) or
// PLC_GLOBAL_<F>_LOCATED_ARRAY(...); the list undefines PLC_GLOBALS_EXPAND at its end:
//   #define PLC_GLOBALS_EXPAND DECLARE
//   #include "plc/runtime/configuration0_globals.inc"
// The families below give
//   __INIT_GLOBAL_<name>(const T*)    writes the initial value, whatever the flags byte holds
//   __IS_GLOBAL_<name>_FORCED()       flags & 0x02
//   __GET_GLOBAL_<name>()             address of the value
//   __GET_GLOBALFLAGS_<name>()        the whole flags byte; a program writes the global only while it is 0
// (a block instance has the getter only, a located array no initialiser), the module pointers
// GLOBAL__<name> and the located records <scope>__<name>, their binding, and the compile-time checks
// of every place. The initialisation family is plc_initial_values.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "plc/runtime/plc_block_types.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

#define PLC_GLOBALS_FAMILY_(family, kind) PLC_GLOBAL_##family##_##kind
#define PLC_GLOBALS_FAMILY(family, kind) PLC_GLOBALS_FAMILY_(family, kind)
#define PLC_CELL(...) PLC_GLOBALS_FAMILY(PLC_GLOBALS_EXPAND, CELL)(__VA_ARGS__)
#define PLC_LOCATED(...) PLC_GLOBALS_FAMILY(PLC_GLOBALS_EXPAND, LOCATED)(__VA_ARGS__)
#define PLC_BLOCK(...) PLC_GLOBALS_FAMILY(PLC_GLOBALS_EXPAND, BLOCK)(__VA_ARGS__)
#define PLC_LOCATED_ARRAY(...) PLC_GLOBALS_FAMILY(PLC_GLOBALS_EXPAND, LOCATED_ARRAY)(__VA_ARGS__)

// M(x, i, ai) for each of the 11 located variables of an array.
#define PLC_ARRAY_ELEMENTS(M, x, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)                              \
  M(x, 0, a0) M(x, 1, a1) M(x, 2, a2) M(x, 3, a3) M(x, 4, a4) M(x, 5, a5) M(x, 6, a6) M(x, 7, a7) M(x, 8, a8) \
      M(x, 9, a9) M(x, 10, a10)

// --- declarations (header) ---

#define PLC_GLOBAL_DECLARE_CELL(scope, name, T, off, init)                                   \
  extern __IEC_##T##_t* GLOBAL__##name;                                                      \
  inline void __INIT_GLOBAL_##name(const T* value) { std::memcpy(GLOBAL__##name, value, sizeof(T)); } \
  inline IEC_BYTE __IS_GLOBAL_##name##_FORCED() {                                            \
    return static_cast<IEC_BYTE>(plc_load_flags(&GLOBAL__##name->flags) & PLC_FLAG_FORCED); \
  }                                                                                          \
  inline T* __GET_GLOBAL_##name() { return reinterpret_cast<T*>(GLOBAL__##name); }           \
  inline IEC_BYTE __GET_GLOBALFLAGS_##name() { return plc_load_flags(&GLOBAL__##name->flags); }

#define PLC_GLOBAL_DECLARE_LOCATED(scope, name, T, addr, init)                                                 \
  extern __IEC_##T##_p scope##__##name;                                                                      \
  inline void __INIT_GLOBAL_##name(const T* value) { std::memcpy(scope##__##name.value.get(), value, sizeof(T)); } \
  inline IEC_BYTE __IS_GLOBAL_##name##_FORCED() {                                                            \
    return static_cast<IEC_BYTE>(scope##__##name.flags & PLC_FLAG_FORCED);                                   \
  }                                                                                                          \
  inline T* __GET_GLOBAL_##name() { return scope##__##name.value.get(); }                                   \
  inline IEC_BYTE __GET_GLOBALFLAGS_##name() { return scope##__##name.flags; }

#define PLC_GLOBAL_DECLARE_BLOCK(scope, name, B, off) \
  extern B* GLOBAL__##name;                           \
  inline B* __GET_GLOBAL_##name() { return GLOBAL__##name; }

#define PLC_GLOBAL_DECLARE_LOCATED_ARRAY(scope, name, T, init, ...)                                             \
  extern __IEC__S__ARRAY_OF_##T##_11_t* const GLOBAL__##name;                                                 \
  inline IEC_BYTE __IS_GLOBAL_##name##_FORCED() { return static_cast<IEC_BYTE>(GLOBAL__##name->flags & PLC_FLAG_FORCED); } \
  inline _S__ARRAY_OF_##T##_11* __GET_GLOBAL_##name() { return &GLOBAL__##name->value; }                      \
  inline IEC_BYTE __GET_GLOBALFLAGS_##name() { return GLOBAL__##name->flags; }

// --- compile-time checks of the places ---

#define PLC_GLOBAL_CHECK_CELL(scope, name, T, off, init)                                                      \
  static_assert((off) >= PLC_CELLS_OFFSET && (off) + sizeof(__IEC_##T##_t) <= PLC_BLOCKS_OFFSET &&           \
                    (off) % alignof(__IEC_##T##_t) == 0,                                                     \
                #scope "__" #name " lies in the cell region, aligned");
#define PLC_GLOBAL_CHECK_LOCATED(scope, name, T, addr, init)                             \
  static_assert(std::is_same<decltype(PINMOMERY::____##addr), T>::value,               \
                #scope "__" #name " has the type of its located variable " #addr);
#define PLC_GLOBAL_CHECK_BLOCK(scope, name, B, off)                                              \
  static_assert((off) >= PLC_BLOCKS_OFFSET && (off) + plc_block_bytes<B> <= PLC_MOMERY_BYTES && \
                    (off) % plc_block_align<B> == 0,                                            \
                #scope "__" #name " lies in the block instance region, aligned");
#define PLC_GLOBAL_CHECK_ARRAY_ELEMENT(T, i, addr) std::is_same<decltype(PINMOMERY::____##addr), T>::value&&
#define PLC_GLOBAL_CHECK_LOCATED_ARRAY(scope, name, T, init, ...)                         \
  static_assert(PLC_ARRAY_ELEMENTS(PLC_GLOBAL_CHECK_ARRAY_ELEMENT, T, __VA_ARGS__) true, \
                #scope "__" #name " has the type of its located variables");

// --- definitions (one source file per list) ---

#define PLC_GLOBAL_DEFINE_CELL(scope, name, T, off, init) __IEC_##T##_t* GLOBAL__##name = nullptr;
#define PLC_GLOBAL_DEFINE_LOCATED(scope, name, T, addr, init) __IEC_##T##_p scope##__##name = {};
#define PLC_GLOBAL_DEFINE_BLOCK(scope, name, B, off) B* GLOBAL__##name = nullptr;
#define PLC_GLOBAL_DEFINE_LOCATED_ARRAY(scope, name, T, init, ...) \
  __IEC__S__ARRAY_OF_##T##_11_t* const GLOBAL__##name = &scope##_module_area.name;

// The module area of a list's located arrays: one record each, in declaration order.
//   struct <scope>_ModuleArea {
//   #define PLC_GLOBALS_EXPAND AREA
//   #include "...globals.inc"
//   };
#define PLC_GLOBAL_AREA_CELL(scope, name, T, off, init)
#define PLC_GLOBAL_AREA_LOCATED(scope, name, T, addr, init)
#define PLC_GLOBAL_AREA_BLOCK(scope, name, B, off)
#define PLC_GLOBAL_AREA_LOCATED_ARRAY(scope, name, T, init, ...) __IEC__S__ARRAY_OF_##T##_11_t name;

// --- binding: cells and instances to PLCSTRUCT + offset, located records to their variables ---
// Expanded where `plc_base` holds PLCSTRUCT as bytes, read once.

#define PLC_GLOBAL_BIND_CELL(scope, name, T, off, init) \
  GLOBAL__##name = reinterpret_cast<__IEC_##T##_t*>(plc_base + (off));
#define PLC_GLOBAL_BIND_LOCATED(scope, name, T, addr, init) scope##__##name.value = SegmentRef<T>::of(__##addr);
#define PLC_GLOBAL_BIND_BLOCK(scope, name, B, off) GLOBAL__##name = reinterpret_cast<B*>(plc_base + (off));
#define PLC_GLOBAL_BIND_ARRAY_ELEMENT(name, i, addr) GLOBAL__##name->value.table[i].offset = plc_segment_offset(__##addr);
#define PLC_GLOBAL_BIND_LOCATED_ARRAY(scope, name, T, init, ...) \
  PLC_ARRAY_ELEMENTS(PLC_GLOBAL_BIND_ARRAY_ELEMENT, name, __VA_ARGS__)
