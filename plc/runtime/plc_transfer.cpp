#include "plc/runtime/plc_transfer.h"

#include <limits>

#include "plc/runtime/plc_segment.h"

namespace {

// Pin to variable, by the variable's IEC type. Integers keep the low bits of the 32-bit pin.
inline BOOL in_BOOL(bool v) { return v ? 1 : 0; }
inline SINT in_SINT(int32_t v) { return static_cast<SINT>(v); }
inline INT in_INT(int32_t v) { return static_cast<INT>(v); }
inline DINT in_DINT(int32_t v) { return v; }
inline USINT in_USINT(uint32_t v) { return static_cast<USINT>(v); }
inline BYTE in_BYTE(uint32_t v) { return static_cast<BYTE>(v); }
inline UINT in_UINT(uint32_t v) { return static_cast<UINT>(v); }
inline WORD in_WORD(uint32_t v) { return static_cast<WORD>(v); }
inline UDINT in_UDINT(uint32_t v) { return v; }
inline DWORD in_DWORD(uint32_t v) { return v; }
// The nearest single; a double beyond the single range (where rounding to nearest leaves it) is
// the infinity of its sign, written out because converting it is undefined in C++.
inline REAL in_REAL(double v) {
  constexpr double overflow = 0x1.ffffffp127;  // half-way between FLT_MAX and 2^128
  constexpr float inf = std::numeric_limits<float>::infinity();
  return v >= overflow ? inf : v <= -overflow ? -inf : static_cast<float>(v);
}
inline LREAL in_LREAL(double v) { return v; }

// Variable to pin: signed types sign-extended, unsigned ones zero-extended, REAL widened exactly.
inline bool out_BOOL(BOOL v) { return v != 0; }
inline int32_t out_SINT(SINT v) { return v; }
inline int32_t out_INT(INT v) { return v; }
inline int32_t out_DINT(DINT v) { return v; }
inline uint32_t out_USINT(USINT v) { return v; }
inline uint32_t out_BYTE(BYTE v) { return v; }
inline uint32_t out_UINT(UINT v) { return v; }
inline uint32_t out_WORD(WORD v) { return v; }
inline uint32_t out_UDINT(UDINT v) { return v; }
inline uint32_t out_DWORD(DWORD v) { return v; }
inline double out_REAL(REAL v) { return v; }
inline double out_LREAL(LREAL v) { return v; }

}  // namespace

void plc_copy_inputs(const emcplc_slave_t* b) {
#define PLC_LOCATED_VARIABLE(addr, T) \
  if constexpr (PLC_LOCATED_IS_INPUT(addr)) *__##addr = in_##T(*b->__##addr);
#include "plc/runtime/located_variables.inc"
}

void plc_copy_outputs(const emcplc_slave_t* b) {
#define PLC_LOCATED_VARIABLE(addr, T) \
  if constexpr (!PLC_LOCATED_IS_INPUT(addr)) *b->__##addr = out_##T(*__##addr);
#include "plc/runtime/located_variables.inc"
}
