// IEC standard functions of the PLC: type conversions, numerical, selection, bit-string and string
// functions.
//
// Every function with an upper-case name takes EN and ENO (may be null) ahead of its operands, as the
// program calls them; the standard functions compute from the operands alone and neither test EN nor
// write ENO. The functions of a variable operand list (AND, OR, MAX, MIN, EQ_STRING) take param_count
// after ENO; the program always passes two operands, and these take exactly two. Overloads are named
// function, result type and operand types joined by double underscores (SHL__DWORD__DWORD__SINT).
// Internal helpers (two leading underscores, new_str_cmp) take only their operands.
#pragma once

#include <cmath>
#include <cstdint>

#include "plc/runtime/iec_types.h"

// --- identity moves, one per target type ---

inline LREAL __move_LREAL(LREAL op1) { return op1; }
inline REAL __move_REAL(REAL op1) { return op1; }
inline INT __move_INT(INT op1) { return op1; }
inline UINT __move_UINT(UINT op1) { return op1; }
inline DINT __move_DINT(DINT op1) { return op1; }
inline UDINT __move_UDINT(UDINT op1) { return op1; }
inline WORD __move_WORD(WORD op1) { return op1; }
inline DWORD __move_DWORD(DWORD op1) { return op1; }
inline BYTE __move_BYTE(BYTE op1) { return op1; }

// --- integer to integer: two's-complement casts, the target keeps the low bits of its width ---

#define PLC_INT_TO_INT(S, T) \
  inline T S##_TO_##T(BOOL EN, BOOL* ENO, S op) { return static_cast<T>(op); }
PLC_INT_TO_INT(BYTE, UDINT)
PLC_INT_TO_INT(DINT, DWORD)
PLC_INT_TO_INT(DINT, UDINT)
PLC_INT_TO_INT(DINT, UINT)
PLC_INT_TO_INT(DINT, WORD)
PLC_INT_TO_INT(DWORD, UDINT)
PLC_INT_TO_INT(INT, DINT)
PLC_INT_TO_INT(INT, DWORD)
PLC_INT_TO_INT(INT, UINT)
PLC_INT_TO_INT(UDINT, BYTE)
PLC_INT_TO_INT(UDINT, DINT)
PLC_INT_TO_INT(UDINT, DWORD)
PLC_INT_TO_INT(UDINT, INT)
PLC_INT_TO_INT(UDINT, WORD)
PLC_INT_TO_INT(UINT, DINT)
PLC_INT_TO_INT(UINT, DWORD)
PLC_INT_TO_INT(UINT, INT)
PLC_INT_TO_INT(UINT, UDINT)
PLC_INT_TO_INT(USINT, INT)
PLC_INT_TO_INT(USINT, UINT)
#undef PLC_INT_TO_INT

inline INT BOOL_TO_INT(BOOL EN, BOOL* ENO, BOOL op) { return op != 0; }

// --- to BOOL: TRUE when not zero (a NaN is not zero; -0.0 is) ---

inline BOOL DWORD_TO_BOOL(BOOL EN, BOOL* ENO, DWORD op) { return op != 0; }
inline BOOL INT_TO_BOOL(BOOL EN, BOOL* ENO, INT op) { return op != 0; }
inline BOOL WORD_TO_BOOL(BOOL EN, BOOL* ENO, WORD op) { return op != 0; }
inline BOOL LREAL_TO_BOOL(BOOL EN, BOOL* ENO, LREAL op) { return op != 0.0; }

// --- to LREAL (exact) and REAL (nearest) ---

inline LREAL BOOL_TO_LREAL(BOOL EN, BOOL* ENO, BOOL op) { return op != 0 ? 1.0 : 0.0; }
#define PLC_TO_REAL(S, T) \
  inline T S##_TO_##T(BOOL EN, BOOL* ENO, S op) { return static_cast<T>(op); }
PLC_TO_REAL(BYTE, LREAL)
PLC_TO_REAL(DINT, LREAL)
PLC_TO_REAL(DWORD, LREAL)
PLC_TO_REAL(INT, LREAL)
PLC_TO_REAL(UDINT, LREAL)
PLC_TO_REAL(UINT, LREAL)
PLC_TO_REAL(WORD, LREAL)
PLC_TO_REAL(REAL, LREAL)
PLC_TO_REAL(DINT, REAL)
PLC_TO_REAL(INT, REAL)
#undef PLC_TO_REAL

// --- real to integer ---

// y truncated toward zero into 64 bits; a y outside the 64-bit range, or not a number, gives -2^63.
inline LINT __real_round(LREAL y) {
  if (y >= -9223372036854775808.0 && y < 9223372036854775808.0) return static_cast<LINT>(y);
  return INT64_MIN;
}
// Rounding half away from zero (a NaN takes the negative branch, and so gives -2^63).
inline LINT __preal_to_sint(LREAL x) { return __real_round(x >= 0 ? x + 0.5 : x - 0.5); }
inline LINT __real_to_sint(LREAL x) { return __preal_to_sint(x); }
// Rounding half up; negatives and NaN give 0.
inline ULINT __preal_to_uint(LREAL x) {
  if (!(x >= 0)) return 0;
  return static_cast<ULINT>(__real_round(x + 0.5));
}
inline ULINT __real_to_uint(LREAL x) { return __preal_to_uint(x); }
inline ULINT __real_to_bit(LREAL x) { return __preal_to_uint(x); }

inline DINT LREAL_TO_DINT(BOOL EN, BOOL* ENO, LREAL op) { return static_cast<DINT>(__real_to_sint(op)); }
inline INT LREAL_TO_INT(BOOL EN, BOOL* ENO, LREAL op) { return static_cast<INT>(__real_to_sint(op)); }
inline DINT REAL_TO_DINT(BOOL EN, BOOL* ENO, REAL op) { return static_cast<DINT>(__real_to_sint(op)); }
inline UINT LREAL_TO_UINT(BOOL EN, BOOL* ENO, LREAL op) { return static_cast<UINT>(__real_to_uint(op)); }
inline UDINT LREAL_TO_UDINT(BOOL EN, BOOL* ENO, LREAL op) { return static_cast<UDINT>(__real_to_uint(op)); }
inline DWORD LREAL_TO_DWORD(BOOL EN, BOOL* ENO, LREAL op) { return static_cast<DWORD>(__real_to_bit(op)); }

// Toward zero into 16 bits; outside -32,768..32,767, or not a number: -32,768.
inline INT TRUNC__INT__LREAL(BOOL EN, BOOL* ENO, LREAL IN) {
  const double whole = std::trunc(IN);
  return whole >= -32768.0 && whole <= 32767.0 ? static_cast<INT>(whole) : INT{-32768};
}

// --- numerical ---

inline LREAL ABS_LREAL(BOOL EN, BOOL* ENO, LREAL IN) { return IN < 0 ? -IN : IN; }
inline LREAL ABS__LREAL__LREAL(BOOL EN, BOOL* ENO, LREAL IN) { return ABS_LREAL(EN, ENO, IN); }
// |x| in 32 bits: the most negative DINT stays as it is.
inline DINT ABS_DINT(BOOL EN, BOOL* ENO, DINT IN) {
  return IN < 0 ? static_cast<DINT>(0u - static_cast<uint32_t>(IN)) : IN;
}
inline DINT ABS__DINT__DINT(BOOL EN, BOOL* ENO, DINT IN) { return ABS_DINT(EN, ENO, IN); }
inline LREAL SQRT_LREAL(BOOL EN, BOOL* ENO, LREAL IN) { return std::sqrt(IN); }
inline LREAL SQRT__LREAL__LREAL(BOOL EN, BOOL* ENO, LREAL IN) { return SQRT_LREAL(EN, ENO, IN); }
inline LREAL __expt(LREAL IN1, LREAL IN2) { return std::pow(IN1, IN2); }
inline LREAL EXPT__LREAL__LREAL__SINT(BOOL EN, BOOL* ENO, LREAL IN1, SINT IN2) { return __expt(IN1, IN2); }
inline LREAL EXPT__LREAL__LREAL__REAL(BOOL EN, BOOL* ENO, LREAL IN1, REAL IN2) { return __expt(IN1, IN2); }

// --- selection: on a tie or a NaN the first operand ---

inline LREAL MAX__LREAL__LREAL(BOOL EN, BOOL* ENO, UINT param_count, LREAL op1, LREAL op2) {
  return op2 > op1 ? op2 : op1;
}
inline LREAL MIN__LREAL__LREAL(BOOL EN, BOOL* ENO, UINT param_count, LREAL op1, LREAL op2) {
  return op1 > op2 ? op2 : op1;
}
// MN when IN <= MN or IN is not a number, IN below MX, else MX.
inline LREAL LIMIT__LREAL__LREAL__LREAL__LREAL(BOOL EN, BOOL* ENO, LREAL MN, LREAL IN, LREAL MX) {
  if (!(IN > MN)) return MN;
  return IN < MX ? IN : MX;
}

// --- bit strings; shift counts are taken modulo 32 ---

#define PLC_BITWISE(T)                                                                               \
  inline T AND__##T##__##T(BOOL EN, BOOL* ENO, UINT param_count, T op1, T op2) { return op1 & op2; } \
  inline T OR__##T##__##T(BOOL EN, BOOL* ENO, UINT param_count, T op1, T op2) { return op1 | op2; }
PLC_BITWISE(BYTE)
PLC_BITWISE(WORD)
PLC_BITWISE(DWORD)
#undef PLC_BITWISE

inline uint32_t plc_shift_count(int64_t N) { return static_cast<uint32_t>(N) & 31u; }
inline DWORD SHL__DWORD__DWORD__SINT(BOOL EN, BOOL* ENO, DWORD IN, SINT N) { return IN << plc_shift_count(N); }
inline DWORD SHL__DWORD__DWORD__INT(BOOL EN, BOOL* ENO, DWORD IN, INT N) { return IN << plc_shift_count(N); }
inline DWORD SHL__DWORD__DWORD__DINT(BOOL EN, BOOL* ENO, DWORD IN, DINT N) { return IN << plc_shift_count(N); }
inline DWORD SHR__DWORD__DWORD__DINT(BOOL EN, BOOL* ENO, DWORD IN, DINT N) { return IN >> plc_shift_count(N); }
inline WORD SHR__WORD__WORD__SINT(BOOL EN, BOOL* ENO, WORD IN, SINT N) {
  return static_cast<WORD>(static_cast<uint32_t>(IN) >> plc_shift_count(N));
}

// --- strings ---

// 0 when the two texts are equal (case-sensitive); otherwise non-zero, negative when the first is
// less: a shorter text with an equal prefix is less. Lengths are clamped to 0..128, so a STRING
// with a damaged len is never read beyond its body.
int8_t new_str_cmp(const uint8_t* str1, const uint8_t* str2, __strlen_t str1len, __strlen_t str2len);

BOOL EQ_STRING(BOOL EN, BOOL* ENO, UINT param_count, const STRING& op1, const STRING& op2);
