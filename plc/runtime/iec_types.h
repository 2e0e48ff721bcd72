// IEC 61131-3 elementary types as the PLC stores them.
//
// Every record that lives in the PLC memory segment keeps the 32-bit x86 layout that the segment's
// other users (capture module, HMI) read by offset: fixed-width fields, 8-byte values on 4-byte
// boundaries. Headers that declare such records wrap them in #pragma pack(push, 4).
#pragma once

#include <cstdint>

typedef uint8_t IEC_BOOL;  // 0 = FALSE, 1 = TRUE; tested for non-zero
typedef int8_t IEC_SINT;
typedef uint8_t IEC_USINT;
typedef uint8_t IEC_BYTE;
typedef int16_t IEC_INT;
typedef uint16_t IEC_UINT;
typedef uint16_t IEC_WORD;
typedef int32_t IEC_DINT;
typedef uint32_t IEC_UDINT;
typedef uint32_t IEC_DWORD;
typedef int64_t IEC_LINT;
typedef uint64_t IEC_ULINT;
typedef uint64_t IEC_LWORD;
typedef float IEC_REAL;
typedef double IEC_LREAL;

typedef int32_t __strlen_t;
constexpr int STR_MAX_LEN = 128;

#pragma pack(push, 4)

// TIME, DATE, TOD and DT: 32-bit seconds then 32-bit nanoseconds.
struct IEC_TIMESPEC {
  int32_t tv_sec;
  int32_t tv_nsec;
};

// STRING: character count then a fixed 128-byte body.
struct IEC_STRING {
  __strlen_t len;
  uint8_t body[STR_MAX_LEN];
};

#pragma pack(pop)

typedef IEC_TIMESPEC IEC_TIME;

// The names the PLC program's own code uses.
typedef IEC_BOOL BOOL;
typedef IEC_SINT SINT;
typedef IEC_USINT USINT;
typedef IEC_BYTE BYTE;
typedef IEC_INT INT;
typedef IEC_UINT UINT;
typedef IEC_WORD WORD;
typedef IEC_DINT DINT;
typedef IEC_UDINT UDINT;
typedef IEC_DWORD DWORD;
typedef IEC_LINT LINT;
typedef IEC_ULINT ULINT;
typedef IEC_LWORD LWORD;
typedef IEC_REAL REAL;
typedef IEC_LREAL LREAL;
typedef IEC_TIME TIME;
typedef IEC_STRING STRING;

static_assert(sizeof(IEC_TIMESPEC) == 8 && alignof(IEC_TIMESPEC) == 4, "TIME is two int32");
static_assert(sizeof(IEC_STRING) == 132 && alignof(IEC_STRING) == 4, "STRING is int32 len + 128 bytes");
