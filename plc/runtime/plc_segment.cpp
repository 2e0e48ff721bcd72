#include "plc/runtime/plc_segment.h"

#include <cstring>

PLCANDPIN_MOMERY* ALLMOMERY = nullptr;
PLCMOMERY* PLCSTRUCT = nullptr;
CNC_MCONTROL* PlcTOCncMControl = nullptr;
uint8_t* plc_module_area = nullptr;

#define PLC_LOCATED_VARIABLE(addr, T) T* __##addr = nullptr;
#include "plc/runtime/located_variables.inc"

void plc_bind_module_area(void* base) { plc_module_area = static_cast<uint8_t*>(base); }

void plc_bind_segment(void* base) {
  ALLMOMERY = static_cast<PLCANDPIN_MOMERY*>(base);
  PLCSTRUCT = &ALLMOMERY->plccom;
  PlcTOCncMControl = reinterpret_cast<CNC_MCONTROL*>(reinterpret_cast<uint8_t*>(base) + PLC_M_OFFSET);

#define PLC_LOCATED_VARIABLE(addr, T) \
  __##addr = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&ALLMOMERY->pincom) + offsetof(PINMOMERY, ____##addr));
#include "plc/runtime/located_variables.inc"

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
