// The PLC memory segment (key 500): program instances, global cells, the configuration's block
// instances, the located variables, the single-step fields and the capture channel records.
// Its layout is shared with the capture module and the HMI, which reach everything by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_types.h"

constexpr int PLC_SHMEM_KEY = 500;
constexpr uint32_t PLC_SEGMENT_BYTES = 3877456;

// Regions of PLCMOMERY.
constexpr uint32_t PLC_INSTANCE2_OFFSET = 0;          // PRG_Q7MVERSION2EXT, task 2
constexpr uint32_t PLC_INSTANCE2_BYTES = 14752;
constexpr uint32_t PLC_INSTANCE1_OFFSET = 14752;      // PRG_Q7MVERSION2, task 1
constexpr uint32_t PLC_INSTANCE1_BYTES = 3006460;
constexpr uint32_t PLC_INSTANCE3_OFFSET = 3021212;    // PRG_CNCPIN, task 3
constexpr uint32_t PLC_INSTANCE3_BYTES = 85824;
constexpr uint32_t PLC_CELLS_OFFSET = 3107036;        // global cells of configuration and resource
constexpr uint32_t PLC_CELLS_BYTES = 539536;
constexpr uint32_t PLC_BLOCKS_OFFSET = 3646572;       // block instances of the configuration
constexpr uint32_t PLC_BLOCKS_BYTES = 67108;
constexpr uint32_t PLC_MOMERY_BYTES = 3713680;

constexpr uint32_t PLC_PINMOMERY_OFFSET = 3713680;
constexpr uint32_t PLC_PINMOMERY_BYTES = 3484;
constexpr uint32_t PLC_M_OFFSET = 3168720;            // value of CONFIGURATION0__M
constexpr int PLC_SCOPE_CHANNELS = 10;

#pragma pack(push, 4)

// Program instances and the cell and block regions. The program records are filled in by the
// program code; until then each is held as its raw bytes. Cells and block instances are reached
// by their offsets (configuration0.h, resource0 globals).
struct PLCMOMERY {
  uint8_t RESOURCE0__INSTANCE2[PLC_INSTANCE2_BYTES];
  uint8_t RESOURCE0__INSTANCE1[PLC_INSTANCE1_BYTES];
  uint8_t RESOURCE0__INSTANCE3[PLC_INSTANCE3_BYTES];
  uint8_t cells[PLC_CELLS_BYTES];
  uint8_t blocks[PLC_BLOCKS_BYTES];
};

// The located variables, one member per variable in the located-variable order.
struct PINMOMERY {
#define PLC_LOCATED_VARIABLE(addr, T) T ____##addr;
#include "plc/runtime/located_variables.inc"
};

// One capture channel record of the capture module.
struct SCOPEMEMORY {
  uint32_t offset;
  int16_t isplcoffset;
  int16_t hal_datatype;
  uint32_t haloffset;
  union {
    int64_t tmpi_data[2000];
    double tmpd_data[2000];
  } data;
  int16_t readflag;
  int16_t readalreadyflag;
  int16_t typeflag;
  int32_t nowchangeindex;
  int32_t nowchangeindex_1;
};

struct PLCANDPIN_MOMERY {
  PLCMOMERY plccom;
  PINMOMERY pincom;
  int32_t singleflag;
  int32_t timeflag;
  SCOPEMEMORY scopecom[PLC_SCOPE_CHANNELS];
  int32_t scopereadFlag;
};

#pragma pack(pop)

static_assert(sizeof(PLCMOMERY) == PLC_MOMERY_BYTES, "PLCMOMERY size");
static_assert(offsetof(PLCMOMERY, RESOURCE0__INSTANCE2) == PLC_INSTANCE2_OFFSET, "task-2 program");
static_assert(offsetof(PLCMOMERY, RESOURCE0__INSTANCE1) == PLC_INSTANCE1_OFFSET, "task-1 program");
static_assert(offsetof(PLCMOMERY, RESOURCE0__INSTANCE3) == PLC_INSTANCE3_OFFSET, "task-3 program");
static_assert(offsetof(PLCMOMERY, cells) == PLC_CELLS_OFFSET, "cell region");
static_assert(offsetof(PLCMOMERY, blocks) == PLC_BLOCKS_OFFSET, "block instance region");
static_assert(sizeof(PINMOMERY) == PLC_PINMOMERY_BYTES, "PINMOMERY size");
static_assert(offsetof(PINMOMERY, ____IX0_0) == 0 && offsetof(PINMOMERY, ____IX0_1) == 1 &&
                  offsetof(PINMOMERY, ____IL0_0) == 4 && offsetof(PINMOMERY, ____IL0_1) == 12 &&
                  offsetof(PINMOMERY, ____QX0_0) == 20 && offsetof(PINMOMERY, ____ID0_0) == 24 &&
                  offsetof(PINMOMERY, ____ID0_01) == 28,
              "first located variables");
static_assert(offsetof(PINMOMERY, ____QX0_2) == 32 && offsetof(PINMOMERY, ____IL0_3) == 36 &&
                  offsetof(PINMOMERY, ____QW4_05) == 98 && offsetof(PINMOMERY, ____QX1_243) + 1 == 1890,
              "located variables of the configuration, packed in declaration order");
static_assert(offsetof(PINMOMERY, ____QW0_14) == 1890, "the resource's located variables follow the configuration's");
static_assert(offsetof(PINMOMERY, ____QX8_22) == 3482, "last located variable");
static_assert(sizeof(SCOPEMEMORY) == 16028, "capture channel record");
static_assert(offsetof(SCOPEMEMORY, data) == 12 && offsetof(SCOPEMEMORY, readflag) == 16012 &&
                  offsetof(SCOPEMEMORY, readalreadyflag) == 16014 && offsetof(SCOPEMEMORY, typeflag) == 16016 &&
                  offsetof(SCOPEMEMORY, nowchangeindex) == 16020 && offsetof(SCOPEMEMORY, nowchangeindex_1) == 16024,
              "capture channel fields");
static_assert(sizeof(PLCANDPIN_MOMERY) == PLC_SEGMENT_BYTES, "PLC memory segment size");
static_assert(offsetof(PLCANDPIN_MOMERY, pincom) == PLC_PINMOMERY_OFFSET, "PINMOMERY offset");
static_assert(offsetof(PLCANDPIN_MOMERY, singleflag) == 3717164, "singleflag");
static_assert(offsetof(PLCANDPIN_MOMERY, timeflag) == 3717168, "timeflag");
static_assert(offsetof(PLCANDPIN_MOMERY, scopecom) == 3717172, "capture channels");
static_assert(offsetof(PLCANDPIN_MOMERY, scopereadFlag) == 3877452, "scopereadFlag");
static_assert(offsetof(PLCANDPIN_MOMERY, scopecom) + 9 * sizeof(SCOPEMEMORY) + offsetof(SCOPEMEMORY, readflag) ==
                  3877436,
              "channel 9 readflag");
static_assert(PLC_M_OFFSET >= PLC_CELLS_OFFSET && PLC_M_OFFSET + sizeof(IecCell<CNC_MCONTROL>) <= PLC_BLOCKS_OFFSET,
              "M lies in the cell region");

// Module pointers into the segment, bound once by plc_bind_segment().
extern PLCANDPIN_MOMERY* ALLMOMERY;
extern PLCMOMERY* PLCSTRUCT;
extern CNC_MCONTROL* PlcTOCncMControl;

// Located-variable pointers (__IX0_0, ...), one per located variable, into PINMOMERY.
#define PLC_LOCATED_VARIABLE(addr, T) extern T* __##addr;
#include "plc/runtime/located_variables.inc"

// Binds every module pointer to the segment at `base` and gives the capture channels their start
// values. Clears nothing else: cells, flags bytes and the single-step fields keep their content.
void plc_bind_segment(void* base);

// Offset of `p` from the segment base.
inline uint32_t plc_segment_offset(const void* p) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(ALLMOMERY));
}
