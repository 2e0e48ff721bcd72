// Test support: the PLC clock driven as task 1 drives it, one millisecond after every scan.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "plc/runtime/plc_clock.h"

struct ScanClock {
  explicit ScanClock(IEC_TIME start = {0, 0}) { __CURRENT_TIME1 = start; }
  ~ScanClock() { __CURRENT_TIME1 = {0, 0}; }

  // One executed task-1 cycle: the clock moves on by 1 ms after the scan.
  void tick() {
    __CURRENT_TIME1.tv_nsec += 1000000;
    if (__CURRENT_TIME1.tv_nsec >= 1000000000) {
      __CURRENT_TIME1.tv_nsec -= 1000000000;
      __CURRENT_TIME1.tv_sec = static_cast<int32_t>(static_cast<uint32_t>(__CURRENT_TIME1.tv_sec) + 1u);  // wraps
    }
  }
  void ticks(long n) {
    for (long i = 0; i < n; ++i) tick();
  }
};

inline bool operator==(const IEC_TIME& a, const IEC_TIME& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
inline std::ostream& operator<<(std::ostream& os, const IEC_TIME& t) {
  return os << "{" << t.tv_sec << " s, " << t.tv_nsec << " ns}";
}
constexpr IEC_TIME ms(int32_t n) { return IEC_TIME{n / 1000, (n % 1000) * 1000000}; }

// A fresh instance: zero memory (a fresh segment), then the block's initialisation.
template <class B>
B fresh(void (*init)(B*, BOOL), BOOL retain = 0) {
  B b;
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  init(&b, retain);
  return b;
}

// Bytes of a record, for "nothing else changed" checks.
template <class B>
bool same_bytes(const B& a, const B& b) {
  return std::memcmp(&a, &b, sizeof(B)) == 0;
}

// A body called with EN FALSE while the clock runs on: ENO goes FALSE and every other byte of the
// instance stays as it was (nested blocks are not called either).
template <class B, class Body>
void expect_frozen(B& block, Body body, ScanClock& clock, long ticks) {
  block.EN.value = 0;
  const B before = block;
  clock.ticks(ticks);
  body(&block);
  EXPECT_EQ(block.ENO.value, 0);
  block.ENO.value = before.ENO.value;
  EXPECT_TRUE(same_bytes(block, before));
  block.EN.value = 1;
}
