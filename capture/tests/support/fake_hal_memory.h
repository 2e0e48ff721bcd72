// HAL memory laid out by hand for unit tests: a head, then pin, signal and parameter records and
// values where a test puts them, addressed by offsets as in the HAL's own memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/hal_records.h"

class FakeHalMemory {
 public:
  explicit FakeHalMemory(uint32_t size = 4096) : words_(size / 8), size_(size) {}

  capture::HalMemory view() const { return {bytes(), size_}; }
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(const_cast<uint64_t*>(words_.data())); }
  uint32_t size() const { return size_; }

  template <typename R>
  R& at(uint32_t offset) { return *reinterpret_cast<R*>(bytes() + offset); }

  // A value slot of 8 bytes holding `v` (as its own type, the rest zero).
  template <typename T>
  uint32_t value(T v) {
    const uint32_t o = take(8);
    set(o, v);
    return o;
  }
  template <typename T>
  void set(uint32_t offset, T v) { std::memcpy(bytes() + offset, &v, sizeof v); }

  // A pin whose own value is `v` (unlinked).
  template <typename T>
  uint32_t pin(T v) {
    const uint32_t o = take(sizeof(capture::HalPinHead));
    std::memcpy(&at<capture::HalPinHead>(o).dummysig, &v, sizeof v);
    return o;
  }
  uint32_t signal(uint32_t value_offset) {
    const uint32_t o = take(sizeof(capture::HalSigHead));
    at<capture::HalSigHead>(o).data_ptr = value_offset;
    return o;
  }
  uint32_t param(uint32_t value_offset) {
    const uint32_t o = take(sizeof(capture::HalParamHead));
    at<capture::HalParamHead>(o).data_ptr = value_offset;
    return o;
  }
  void link(uint32_t pin, capture::HalOffset signal) { at<capture::HalPinHead>(pin).signal = signal; }

 private:
  uint32_t take(uint32_t n) {
    const uint32_t o = next_;
    next_ += (n + 7) & ~7u;
    return o;
  }
  std::vector<uint64_t> words_;
  uint32_t size_;
  uint32_t next_ = 64;  // past the head
};
