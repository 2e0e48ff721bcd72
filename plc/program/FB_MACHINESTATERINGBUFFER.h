// The machine-state ring: every change of seven sequence state numbers, as the state number plus a
// code naming the sequence, in a ring of 100 entries that the operator panel reads by place
// (global instance MACHINESSTATERINGBUFFER). The main program writes the seven inputs and runs the
// ring once per scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/program/program_block.h"
#include "plc/runtime/plc_block_types.h"

// Table size, index limit and initial MAXLENGTH in one. A change moves every member behind the
// table and breaks the offset checks below.
constexpr uint32_t PLC_RING_ENTRIES = 100;

// Codes of the seven sources, added to the state number.
constexpr int32_t PLC_RING_LAYERSTART = 100000;
// The codes lie 100000 apart, so a state from 0 to 99999 can be split off again: state 35 is
// stored as 200035, code 200000 and state 35.
constexpr int32_t PLC_RING_LAYEREND = 200000;
// Paired with the input NHPOWERSTATEIN.
constexpr int32_t PLC_RING_PIERCING = 300000;
constexpr int32_t PLC_RING_FOLLOW = 400000;
constexpr int32_t PLC_RING_FOLLOWMANU = 500000;
constexpr int32_t PLC_RING_LIFT = 600000;
constexpr int32_t PLC_RING_ZLEAP = 700000;

#pragma pack(push, 4)

// Wrapped in a single cell, so all 100 entries share one flags field: 60 + 100 * 4 puts it at
// offset 460.
struct PLC_RING_TABLE {
  DINT table[PLC_RING_ENTRIES];
};
typedef IecCell<PLC_RING_TABLE> __IEC_PLC_RING_TABLE_t;

// Inputs, ring and previous inputs sit at fixed offsets because the panel reads by place. The body
// compares each input with its _1 member, records the differences and then updates all _1 members.
// While EN is false the _1 members stand still, so a difference that remains is recorded once in
// the next enabled scan.
struct FB_MACHINESTATERINGBUFFER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  // A change to 0 is recorded as well and leaves the bare code, here 100000.
  __IEC_DINT_t LAYERSTARTSTATEIN;
  __IEC_DINT_t LAYERENDSTATEIN;
  __IEC_DINT_t NFOLLOWSTATEIN;
  __IEC_DINT_t NFOLLOWMANUSTATEIN;
  __IEC_DINT_t NLIFTSTATEIN;
  __IEC_DINT_t NHPOWERSTATEIN;
  __IEC_DINT_t NZLEAPSTATEIN;
  __IEC_PLC_RING_TABLE_t MACHINESTATEBUFFER;
  // Number of elements in use: with 10, head 9 wraps to (9 + 1) % 10 = 0.
  __IEC_DINT_t MAXLENGTH;
  // Index of the newest entry, not of the next free one, as it advances before the write. From the
  // initial 0 the first change lands in element 1, the 99th in 99 and the 100th in element 0.
  __IEC_DINT_t HEADIDX;
  // Start at 0, so an input that is already nonzero in the first scan is recorded as a change.
  __IEC_DINT_t LAYERSTARTSTATEIN_1;
  __IEC_DINT_t LAYERENDSTATEIN_1;
  __IEC_DINT_t NFOLLOWSTATEIN_1;
  __IEC_DINT_t NFOLLOWMANUSTATEIN_1;
  __IEC_DINT_t NLIFTSTATEIN_1;
  __IEC_DINT_t NHPOWERSTATEIN_1;
  __IEC_DINT_t NZLEAPSTATEIN_1;
};

#pragma pack(pop)

static_assert(sizeof(FB_MACHINESTATERINGBUFFER) == 536, "ring instance");
static_assert(offsetof(FB_MACHINESTATERINGBUFFER, LAYERSTARTSTATEIN) == 4 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, LAYERENDSTATEIN) == 12 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NFOLLOWSTATEIN) == 20 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NFOLLOWMANUSTATEIN) == 28 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NLIFTSTATEIN) == 36 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NHPOWERSTATEIN) == 44 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NZLEAPSTATEIN) == 52,
              "ring inputs");
static_assert(offsetof(FB_MACHINESTATERINGBUFFER, MACHINESTATEBUFFER) == 60 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, MACHINESTATEBUFFER.flags) == 460 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, MAXLENGTH) == 464 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, HEADIDX) == 472,
              "ring table, length and head");
// Seven cells of 8 bytes from offset 480 end at 536, the instance size.
static_assert(offsetof(FB_MACHINESTATERINGBUFFER, LAYERSTARTSTATEIN_1) == 480 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, LAYERENDSTATEIN_1) == 488 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NFOLLOWSTATEIN_1) == 496 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NFOLLOWMANUSTATEIN_1) == 504 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NLIFTSTATEIN_1) == 512 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NHPOWERSTATEIN_1) == 520 &&
                  offsetof(FB_MACHINESTATERINGBUFFER, NZLEAPSTATEIN_1) == 528,
              "previous inputs");
PLC_CHECK_BLOCK_ROOM(FB_MACHINESTATERINGBUFFER);

PLC_DECLARE_BLOCK(FB_MACHINESTATERINGBUFFER)
