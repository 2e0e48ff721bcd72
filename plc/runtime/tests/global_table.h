// Every global of the configuration and the resource as one row, in declaration order, for tests that
// check the whole table.
#pragma once

#include <cstdint>
#include <vector>

#include "plc/runtime/configuration0.h"
#include "plc/runtime/resource0.h"

struct GlobalRow {
  enum Kind { cell, located, block };
  const char* scope;
  const char* name;
  Kind kind;
  uint32_t offset;       // cell and block: place in PLCMOMERY
  uint32_t value_bytes;  // cell and located: size of the value; block: room of the instance
  uint32_t cell_bytes;   // cell: value, flags byte and fill; block: room of the instance
  uint32_t align;
  const void* (*get)();
  const void* (*located_variable)();  // located: the located-variable pointer it must be bound to
  IEC_BYTE (*flags)();
  IEC_BYTE (*forced)();
  void (*init)(const void* value);
};

#define PLC_GLOBAL_TABLE_CELL(scope, name, T, off, init)                                                 \
  {#scope, #name, GlobalRow::cell, off, sizeof(T), sizeof(__IEC_##T##_t), alignof(__IEC_##T##_t),      \
   []() -> const void* { return __GET_GLOBAL_##name(); }, nullptr, __GET_GLOBALFLAGS_##name,           \
   __IS_GLOBAL_##name##_FORCED, [](const void* v) { __INIT_GLOBAL_##name(static_cast<const T*>(v)); }},
#define PLC_GLOBAL_TABLE_LOCATED(scope, name, T, addr, init)                                  \
  {#scope, #name, GlobalRow::located, 0, sizeof(T), 0, alignof(T),                           \
   []() -> const void* { return __GET_GLOBAL_##name(); }, []() -> const void* { return __##addr; }, \
   __GET_GLOBALFLAGS_##name, __IS_GLOBAL_##name##_FORCED,                                     \
   [](const void* v) { __INIT_GLOBAL_##name(static_cast<const T*>(v)); }},
#define PLC_GLOBAL_TABLE_BLOCK(scope, name, B, off)                                                  \
  {#scope, #name, GlobalRow::block, off, plc_block_bytes<B>, plc_block_bytes<B>, plc_block_align<B>, \
   []() -> const void* { return __GET_GLOBAL_##name(); }, nullptr, nullptr, nullptr, nullptr},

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
