// Test support: where the machine blocks lie in the PLC memory segment, and typed access to globals.
#pragma once

#include <cstdint>
#include <cstring>

#include "plc/runtime/iec_types.h"

// Places of the blocks: the signal program's instance starts at 0 of the segment, the main
// program's at 14,752.
constexpr uint32_t kWarningListen = 0;
constexpr uint32_t kMainProgram = 14752;
constexpr uint32_t kIoInputFilterAt = kMainProgram + 2226912;
constexpr uint32_t kHardSignalHandleAt = kWarningListen + 2920;
constexpr uint32_t kHomeSignalCheckAt = kWarningListen + 7488;
constexpr uint32_t kTricolourLightAt = kWarningListen + 13916;
constexpr uint32_t kRunFrameLaserDotAt = kMainProgram + 2862392;

// Values of globals, through their accessors (8-byte values lie on 4-byte boundaries: copied).
template <class T>
T get(const T* global) {
  T v;
  std::memcpy(&v, global, sizeof v);
  return v;
}
template <class T, class V>
void set(T* global, const V& v) {
  const T value = static_cast<T>(v);
  std::memcpy(global, &value, sizeof value);
}

// The flags byte of a global cell lies right behind its value.
template <class T>
IEC_BYTE* cell_flags(T* global) {
  return reinterpret_cast<IEC_BYTE*>(global) + sizeof(T);
}
