// A PLC memory segment on the heap, bound like the module binds the real one.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_segment.h"
#include "plc/runtime/resource0.h"

struct SegmentBuffer {
  std::vector<uint64_t> storage = std::vector<uint64_t>((PLC_SEGMENT_BYTES + 7) / 8);

  explicit SegmentBuffer(uint8_t fill = 0) {
    std::memset(bytes(), fill, PLC_SEGMENT_BYTES);
    bind();
  }
  void bind() {
    plc_bind_segment(bytes());
    configuration0_bind();
    resource0_bind();
  }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
  // Values at their offsets; LREAL values may lie on 4-byte boundaries, so they are copied.
  template <class T>
  T get(uint32_t offset) {
    T v;
    std::memcpy(&v, bytes() + offset, sizeof v);
    return v;
  }
  template <class T>
  void put(uint32_t offset, const T& v) {
    std::memcpy(bytes() + offset, &v, sizeof v);
  }
  template <class T>
  T& record(uint32_t offset) {  // a record of 4-byte alignment
    static_assert(alignof(T) <= 4, "segment records are 4-aligned");
    return *reinterpret_cast<T*>(bytes() + offset);
  }
};
