// Every global of the configuration and the resource as one row, in declaration order, for tests that
// check the whole table.
#pragma once

#include <cstdint>
#include <vector>

#include "plc/runtime/configuration0.h"
#include "plc/runtime/resource0.h"

struct GlobalRow {
  enum Kind { cell, located, block, located_array };
  const char* scope;
  const char* name;
  Kind kind;
  const char* type;
  const char* initial;   // the list's initial-value column as written
  uint32_t offset;       // cell and block: place in PLCMOMERY
  uint32_t value_bytes;  // size of the value (of one element of a located array); block: room of the instance
  uint32_t cell_bytes;   // cell: value, flags byte and fill; block: room of the instance
  uint32_t align;
  const void* (*get)();                 // __GET_GLOBAL_
  const void* (*variable)(int element); // located: the located variable it must be bound to (element 0..10)
  const void* (*element)(int element);  // located array: where element i points
  IEC_BYTE (*flags)();
  IEC_BYTE (*forced)();
  void (*init)(const void* value);
};

#define PLC_GLOBAL_TABLE_CELL(scope, name, T, off, init)                                                 \
  {#scope, #name, GlobalRow::cell, #T, #init, off, sizeof(T), sizeof(__IEC_##T##_t), alignof(__IEC_##T##_t), \
   []() -> const void* { return __GET_GLOBAL_##name(); }, nullptr, nullptr, __GET_GLOBALFLAGS_##name,     \
   __IS_GLOBAL_##name##_FORCED, [](const void* v) { __INIT_GLOBAL_##name(static_cast<const T*>(v)); }},
#define PLC_GLOBAL_TABLE_LOCATED(scope, name, T, addr, init)                                          \
  {#scope, #name, GlobalRow::located, #T, #init, 0, sizeof(T), 0, alignof(T),                        \
   []() -> const void* { return __GET_GLOBAL_##name(); }, [](int) -> const void* { return __##addr; }, \
   nullptr, __GET_GLOBALFLAGS_##name, __IS_GLOBAL_##name##_FORCED,                                    \
   [](const void* v) { __INIT_GLOBAL_##name(static_cast<const T*>(v)); }},
#define PLC_GLOBAL_TABLE_BLOCK(scope, name, B, off)                                                            \
  {#scope, #name, GlobalRow::block, #B, "", off, plc_block_bytes<B>, plc_block_bytes<B>, plc_block_align<B>, \
   []() -> const void* { return __GET_GLOBAL_##name(); }, nullptr, nullptr, nullptr, nullptr, nullptr},
#define PLC_GLOBAL_TABLE_ARRAY_VARIABLE(x, i, addr) __##addr,
#define PLC_GLOBAL_TABLE_LOCATED_ARRAY(scope, name, T, init, ...)                                             \
  {#scope, #name, GlobalRow::located_array, #T, #init, 0, sizeof(T), 0, alignof(T),                          \
   []() -> const void* { return __GET_GLOBAL_##name(); },                                                    \
   [](int i) -> const void* {                                                                                \
     const void* v[] = {PLC_ARRAY_ELEMENTS(PLC_GLOBAL_TABLE_ARRAY_VARIABLE, x, __VA_ARGS__)};                \
     return v[i];                                                                                            \
   },                                                                                                        \
   [](int i) -> const void* { return __GET_GLOBAL_##name()->table[i].get(); }, __GET_GLOBALFLAGS_##name,      \
   __IS_GLOBAL_##name##_FORCED, nullptr},

inline const std::vector<GlobalRow>& configuration_rows() {
  static const std::vector<GlobalRow> rows = {
#define PLC_GLOBALS_EXPAND TABLE
#include "plc/runtime/configuration0_globals.inc"
  };
  return rows;
}

inline const std::vector<GlobalRow>& resource_rows() {
  static const std::vector<GlobalRow> rows = {
#define PLC_GLOBALS_EXPAND TABLE
#include "plc/runtime/resource0_globals.inc"
  };
  return rows;
}

inline std::vector<GlobalRow> all_rows() {
  std::vector<GlobalRow> rows = configuration_rows();
  rows.insert(rows.end(), resource_rows().begin(), resource_rows().end());
  return rows;
}
