// The axis capture memory segment (key 600) of pinprobe: two sample rings of the coarse feedback
// positions of axes 0 and 1, and the sampling flag the consumer (the engine's circle check) sets.
// Each ring has one producer (pinprobe) and one consumer: the producer writes the element, then
// advances `writeindex`; the consumer reads while `readindex` differs from `writeindex` and advances
// `readindex`; one element stays free, so a ring holds at most 1,999 samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pinprobe {

constexpr int PINPROBE_SHMEM_KEY = 600;
constexpr uint32_t PINPROBE_SHMEM_BYTES = 32044;
constexpr int PINPROBE_RINGS = 2;
constexpr int PINPROBE_RING_SAMPLES = 2000;

#pragma pack(push, 4)

// One sample ring.
struct SCOPEMEMORY {
  int16_t hal_datatype;  // not used by the producer
  uint8_t reserved0[2];
  uint32_t haloffset;    // offset of the sampled pin's record in HAL memory (producer)
  int16_t typeflag;      // type code of the pin value (producer: 9, double)
  int16_t readflag;      // 0: ring off (producer)
  int32_t readindex;     // next element the consumer reads (consumer)
  int32_t writeindex;    // next element the producer writes (producer)
  union {
    int64_t tmpi_data[PINPROBE_RING_SAMPLES];
    double tmpd_data[PINPROBE_RING_SAMPLES];
  } data;
};

struct SEGMOD_MOMERY {
  SCOPEMEMORY scopecom[PINPROBE_RINGS];  // ring 0: axis.0.coarse-pos-fb, ring 1: axis.1.coarse-pos-fb
  int32_t scopereadFlag;                 // sampling flag: 0 off (consumer)
};

#pragma pack(pop)

static_assert(offsetof(SCOPEMEMORY, hal_datatype) == 0 && offsetof(SCOPEMEMORY, haloffset) == 4 &&
                  offsetof(SCOPEMEMORY, typeflag) == 8 && offsetof(SCOPEMEMORY, readflag) == 10 &&
                  offsetof(SCOPEMEMORY, readindex) == 12 && offsetof(SCOPEMEMORY, writeindex) == 16 &&
                  offsetof(SCOPEMEMORY, data) == 20,
              "sample ring fields");
static_assert(sizeof(SCOPEMEMORY) == 16020, "sample ring record");
static_assert(offsetof(SEGMOD_MOMERY, scopecom[1]) == 16020, "ring 1");
static_assert(offsetof(SEGMOD_MOMERY, scopereadFlag) == 32040, "sampling flag");
static_assert(sizeof(SEGMOD_MOMERY) == PINPROBE_SHMEM_BYTES, "axis capture memory segment");

}  // namespace pinprobe
