// Type codes of the capture records (`typeflag`) and how one source value becomes an 8-byte sample
// element: integers widened to 64 bits (zero- or sign-extended), 64-bit values copied, a 32-bit float
// converted to double.
#pragma once

#include <cstdint>
#include <cstring>

namespace capture {

enum SampleType : int {
  kSampleU8 = 0,
  kSampleU16 = 1,
  kSampleU32 = 2,
  kSample64 = 3,
  kSampleS8 = 4,
  kSampleS16 = 5,
  kSampleS32 = 6,
  kSample64b = 7,
  kSampleFloat = 8,
  kSampleDouble = 9,
};

// Bytes a source value of type `code` occupies; 0 for a code outside the table.
inline uint32_t sample_width(int code) {
  switch (code) {
    case kSampleU8: case kSampleS8: return 1;
    case kSampleU16: case kSampleS16: return 2;
    case kSampleU32: case kSampleS32: case kSampleFloat: return 4;
    case kSample64: case kSample64b: case kSampleDouble: return 8;
    default: return 0;
  }
}

template <typename T>
inline T read_as(const void* src) {
  T v;
  std::memcpy(&v, src, sizeof v);
  return v;
}

// Stores the value at `src` into the 8-byte `element` as `code` says; a code outside the table
// stores nothing (false).
inline bool store_sample(void* element, const void* src, int code) {
  int64_t i = 0;
  switch (code) {
    case kSampleU8: i = read_as<uint8_t>(src); break;
    case kSampleU16: i = read_as<uint16_t>(src); break;
    case kSampleU32: i = read_as<uint32_t>(src); break;
    case kSampleS8: i = read_as<int8_t>(src); break;
    case kSampleS16: i = read_as<int16_t>(src); break;
    case kSampleS32: i = read_as<int32_t>(src); break;
    case kSample64: case kSample64b: case kSampleDouble: i = read_as<int64_t>(src); break;
    case kSampleFloat: {
      const double d = read_as<float>(src);
      std::memcpy(&i, &d, sizeof d);
      break;
    }
    default: return false;
  }
  std::memcpy(element, &i, sizeof i);
  return true;
}

// Index fields of the capture records: the element is written first, then the index, with a release
// store, so a reader that loads the index with acquire finds the element written.
inline void publish_index(int32_t& index, int32_t value) { __atomic_store_n(&index, value, __ATOMIC_RELEASE); }
template <typename T>
inline T load_acquire(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}
template <typename T>
inline T load_relaxed(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

}  // namespace capture
