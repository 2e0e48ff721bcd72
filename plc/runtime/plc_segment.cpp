/*
 * Defines the module's pointers into the PLC memory segment and aims them all at one base address.
 * They stay null until plc_bind_segment() has run, so everything that reaches the segment through
 * them depends on that call.
 */
#include "plc/runtime/plc_segment.h"

#include <cstring>

PLCANDPIN_MOMERY* ALLMOMERY = nullptr;
PLCMOMERY* PLCSTRUCT = nullptr;
CNC_MCONTROL* PlcTOCncMControl = nullptr;
uint8_t* plc_module_area = nullptr;
uint32_t plc_module_area_bytes = 0;
uint32_t plc_refused_references = 0;
static_assert(PLC_SEGMENT_REF_SPAN == PLC_SEGMENT_BYTES, "segment references are bounded by the segment");

#define PLC_LOCATED_VARIABLE(addr, T) T* __##addr = nullptr;
#include "plc/runtime/located_variables.inc"

void plc_bind_module_area(void* base, uint32_t bytes) {
  plc_module_area = static_cast<uint8_t*>(base);
  plc_module_area_bytes = base != nullptr ? bytes : 0;
}

void plc_bind_segment(void* base) {
  ALLMOMERY = static_cast<PLCANDPIN_MOMERY*>(base);
  PLCSTRUCT = &ALLMOMERY->plccom;
  // PLC_M_OFFSET is added to the segment base, which matches an offset within PLCMOMERY because
  // plccom is the segment's first member.
  PlcTOCncMControl = reinterpret_cast<CNC_MCONTROL*>(reinterpret_cast<uint8_t*>(base) + PLC_M_OFFSET);

#define PLC_LOCATED_VARIABLE(addr, T) \
  __##addr = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&ALLMOMERY->pincom) + offsetof(PINMOMERY, ____##addr));
#include "plc/runtime/located_variables.inc"

  // Runs on every bind, even to a segment already in use; haloffset and the captured data are left
  // alone.
  for (SCOPEMEMORY& channel : ALLMOMERY->scopecom) {
    channel.offset = 0;
    channel.isplcoffset = 0;
    channel.hal_datatype = -1;
    channel.readflag = -1;
    channel.readalreadyflag = -1;
    channel.typeflag = 0;
    channel.nowchangeindex = 0;
  }
}
