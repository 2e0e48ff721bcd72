#include "plc/runtime/plc_clock.h"

#include <cstdint>

IEC_TIME __CURRENT_TIME1 = {0, 0};

void updateTime() {
  constexpr uint32_t second = 1000000000u;
  // Summed without sign so that no value the clock may hold overflows; compared with sign.
  const int32_t nsec = static_cast<int32_t>(static_cast<uint32_t>(__CURRENT_TIME1.tv_nsec) +
                                            static_cast<uint32_t>(common_ticktime__));
  __CURRENT_TIME1.tv_nsec = nsec;
  if (nsec >= static_cast<int32_t>(second)) {
    const uint32_t carry = (static_cast<uint32_t>(nsec) - second) / second + 1;
    __CURRENT_TIME1.tv_sec = static_cast<int32_t>(static_cast<uint32_t>(__CURRENT_TIME1.tv_sec) + carry);
    __CURRENT_TIME1.tv_nsec = static_cast<int32_t>(static_cast<uint32_t>(nsec) - carry * second);
  }
}
