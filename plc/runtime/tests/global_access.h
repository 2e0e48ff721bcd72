// Reading and writing the PLC's globals by name in a test, through their (packed, possibly unaligned)
// places in the memory segment.
#pragma once

#include <cstdint>
#include <cstring>

template <class T, class V>
void global_put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}
template <class T>
T global_get(const T* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
#define GSET(name, v) global_put(__GET_GLOBAL_##name(), (v))
#define GGET(name) global_get(__GET_GLOBAL_##name())
// The flags byte of a cell global (right behind its value): forcing it from outside.
#define GFLAGS(name) (reinterpret_cast<uint8_t*>(__GET_GLOBAL_##name())[sizeof(*__GET_GLOBAL_##name())])
