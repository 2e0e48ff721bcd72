// The unit capture memory segment (key 490) of segmod: two groups of ten capture channels, each
// with a double buffer of 2 x 1000 samples, and one buffer selector per group. An outside reader
// configures the channels, flips the selectors and reads the finished halves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace segmod {

constexpr int SEGMOD_SHMEM_KEY = 490;
constexpr uint32_t SEGMOD_SHMEM_BYTES = 320648;
constexpr int SEGMOD_GROUPS = 2;
constexpr int SEGMOD_GROUP_CHANNELS = 10;
constexpr int SEGMOD_HALF_SAMPLES = 1000;  // elements of one buffer half

#pragma pack(push, 4)

// One capture channel. Source fields, `readflag` and `typeflag` are the reader's; `data`,
// `readalreadyflag` and the two indices the module's.
struct SCOPEMEMORY {
  uint32_t offset;        // PLC source: byte offset of the variable's value in the PLC memory segment
  int16_t isplcoffset;    // 1: PLC variable; otherwise a HAL object
  int16_t plcid;          // PLC source: which PLC project (0 is the one served)
  int16_t hal_datatype;   // HAL source: 0 pin, 1 signal, 2 parameter
  uint8_t reserved0[2];
  uint32_t haloffset;     // HAL source: offset of the pin, signal or parameter record in HAL memory
  union {
    int64_t tmpi_data[2 * SEGMOD_HALF_SAMPLES];
    double tmpd_data[2 * SEGMOD_HALF_SAMPLES];
  } data;                 // half h: elements 1000 h .. 1000 h + 999
  int16_t readflag;       // -1: channel off
  int16_t readalreadyflag;  // the half being filled, -1 before the first sample
  int16_t typeflag;       // type code of the source value (capture/sample_store.h)
  uint8_t reserved1[2];
  int32_t nowchangeindex;    // last element written in half 0
  int32_t nowchangeindex_1;  // last element written in half 1
};

struct SEGMOD_MOMERY {
  SCOPEMEMORY scopecom[SEGMOD_GROUPS][SEGMOD_GROUP_CHANNELS];
  int32_t scopereadFlag[SEGMOD_GROUPS];  // per group: low 16 bits choose the half being filled
};

#pragma pack(pop)

static_assert(offsetof(SCOPEMEMORY, offset) == 0 && offsetof(SCOPEMEMORY, isplcoffset) == 4 &&
                  offsetof(SCOPEMEMORY, plcid) == 6 && offsetof(SCOPEMEMORY, hal_datatype) == 8 &&
                  offsetof(SCOPEMEMORY, haloffset) == 12 && offsetof(SCOPEMEMORY, data) == 16 &&
                  offsetof(SCOPEMEMORY, readflag) == 16016 && offsetof(SCOPEMEMORY, readalreadyflag) == 16018 &&
                  offsetof(SCOPEMEMORY, typeflag) == 16020 && offsetof(SCOPEMEMORY, nowchangeindex) == 16024 &&
                  offsetof(SCOPEMEMORY, nowchangeindex_1) == 16028,
              "capture channel fields");
static_assert(sizeof(SCOPEMEMORY) == 16032, "capture channel record");
static_assert(offsetof(SEGMOD_MOMERY, scopecom[1][0]) == 160320 && offsetof(SEGMOD_MOMERY, scopecom[0][1]) == 16032,
              "channel c of group g at 160,320 g + 16,032 c");
static_assert(offsetof(SEGMOD_MOMERY, scopereadFlag) == 320640, "buffer selectors");
static_assert(sizeof(SEGMOD_MOMERY) == SEGMOD_SHMEM_BYTES, "unit capture memory segment");

}  // namespace segmod
